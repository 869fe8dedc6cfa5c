// A frame the size of the demo level's, through the render manager and
// "camera1", against the same faces drawn from one upload, in the same run.
//
// The demo registers about 85 faces a frame in seven vertex formats (two of
// them the persistent triangle soup), on a dozen layers, opaque and
// transparent, some runs of them mergeable; its camera issues about 65 draw
// calls. The engine's frame here registers such faces as renderers do and
// lets the manager draw (each pool uploaded once, faces drawn as ranges of
// it, mergeable runs as one call). The reference writes every face's
// vertices and indices into one array pair, uploads that once into buffers
// that keep their store, and draws each face by hand with its program,
// texture and uniforms. Both clear the screen first and end with glFinish.
// The process keeps its freed memory as the game's does.
//
// Needs a GL context: run under a display, e.g.
//     xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bin/bench_frame
#include "GLBenchSupport.h"

#include "core/Layer.h"
#include "graphics/MaterialManager.h"
#include "graphics/RenderManager.h"
#include "graphics/RenderMask.h"
#include "graphics/Shader.h"
#include "platform/OpenGL/Framebuffer.h"
#include "platform/os/System.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

using namespace KRN;

namespace {

constexpr int screenSize = 256;

// One kind of face of the demo's frame.
struct FaceKind {
    const char* material;
    int faces;
    int vertices; // per face
    int indices;  // per face; 0: drawn as arrays
    uint32_t primitive;
    bool persistent;
    int textures; // faces cycle through this many textures (0: untextured)
};

// Modelled on the demo's pools (faces, vertices a face, format): outlines
// and fans, sprites and strips of two textures, one indexed text label,
// coloured shapes, particles, and the baked soup of two formats.
const FaceKind Kinds[] = {
    {"flat", 21, 30, 0, GL_TRIANGLE_FAN, false, 0},
    {"textured", 48, 4, 0, GL_TRIANGLE_STRIP, false, 2},
    {"font", 1, 84, 126, GL_TRIANGLES, false, 1},
    {"flatVColored", 2, 24, 0, GL_TRIANGLES, false, 0},
    {"particles", 4, 246, 0, GL_TRIANGLES, false, 1},
    {"flat", 5, 3, 0, GL_TRIANGLES, true, 0},
    {"flatVColored", 4, 75, 0, GL_TRIANGLES, true, 0},
};

const Layer::Value Layers[] = {Layer::Back01, Layer::Back03, Layer::Back, Layer::Main,   Layer::Front,
                               Layer::Front01, Layer::Front02, Layer::Front03, Layer::UIWorld, Layer::UI};

struct Face {
    RenderInfo info;
    std::vector<float> vertices;
    std::vector<uint16_t> indices;
    const Shader* shader = nullptr;
    uint32_t vertexSize = 3;
    bool texCoords = false, colours = false;
    uint32_t persistentFace = 0; // its face in the persistent pool
    // Where the reference keeps it in its one upload.
    size_t firstFloat = 0, firstIndex = 0;
};

// A face of `n` vertices spread around (x, y) inside the view, in the
// vertex format of its material.
std::vector<float> shape(int n, float x, float y, uint32_t size, bool texCoords, bool colours, float depth)
{
    std::vector<float> v;
    v.reserve(size_t(n) * size);
    for (int i = 0; i < n; ++i) {
        const float a = float(i) * 2.39996f;
        const float r = 4.0f + float(i % 7);
        v.insert(v.end(), {x + r * std::cos(a), y + r * std::sin(a), depth});
        if (texCoords)
            v.insert(v.end(), {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
        if (colours)
            v.insert(v.end(), {0.3f, 0.6f, float(i % 5) * 0.2f, 1.0f});
    }
    return v;
}

// A hidden window with a GL 2.1 context, the global shaders and materials,
// a 256 x 256 screen seen by "camera1", and the frame's faces; the
// persistent ones are in their pool once.
struct Scene {
    sf::Window* window = nullptr;
    std::vector<Face> faces;
    GLuint textures[2] = {};
    bool ready = false;
    std::string error;

    Scene()
    {
        System::keepFreedMemory();
        window = Bench::openHiddenWindow(screenSize, screenSize, "Korrin frame benchmark", error);
        if (!window)
            return;
        Bench::registerGraphicsProperties();
        Bench::useHeadlessScreen(screenSize);
        if (!Bench::loadGlobalResources(false)) {
            error = "the resources of data/global did not load";
            return;
        }
        RenderManager* manager = Bench::startCamera1("256 256");

        glGenTextures(2, textures);
        const uint32_t texels[2][16] = {{0xff2060c0u}, {0xffc06020u}};
        for (int t = 0; t < 2; ++t) {
            glBindTexture(GL_TEXTURE_2D, textures[t]);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels[t]);
        }
        glBindTexture(GL_TEXTURE_2D, 0);

        MaterialManager* materials = Singleton<MaterialManager>::instance();
        int n = 0;
        for (const FaceKind& kind : Kinds) {
            const Material* material = materials->get(FixedSymbolize(kind.material));
            if (!material || !material->shader()) {
                error = std::string("no material ") + kind.material;
                return;
            }
            for (int i = 0; i < kind.faces; ++i, ++n) {
                Face f;
                f.info = DefaultRenderInfo();
                // Runs of four faces share a layer, so some of them merge.
                const Layer::Value layer = Layers[size_t(n / 4) % std::size(Layers)];
                RenderMask::setMaskValue(f.info.mask, RenderMask::LayerId, layer);
                RenderMask::setMaskValue(f.info.mask, RenderMask::Primitive, kind.primitive);
                RenderMask::setMaskValue(f.info.mask, RenderMask::Indexed, kind.indices ? 1 : 0);
                RenderMask::setMaskValue(f.info.mask, RenderMask::Persistent, kind.persistent ? 1 : 0);
                f.info.setMaterial(material);
                if (kind.textures)
                    f.info.setTexture(textures[(i / 2) % kind.textures]);
                // Every fifth face is see-through: drawn in the transparent pass.
                if (n % 5 == 4)
                    f.info.blendColor.a = 0.8f;
                f.shader = material->shader();
                f.vertexSize = RenderMask::getVertexSize(f.info.mask);
                f.texCoords = RenderMask::getMaskValue(f.info.mask, RenderMask::TexCoords) != 0;
                f.colours = RenderMask::getMaskValue(f.info.mask, RenderMask::VertexColors) != 0;
                const float x = float((n * 37) % 200) - 100.0f, y = float((n * 61) % 200) - 100.0f;
                f.vertices = shape(kind.vertices, x, y, f.vertexSize, f.texCoords, f.colours, Layer::depth(8.0f, layer));
                for (int k = 0; k < kind.indices; ++k)
                    f.indices.push_back(uint16_t((k * 7) % kind.vertices));
                manager->registerMask(f.info.mask, 0, 0);
                if (kind.persistent) {
                    RenderInfo once = f.info;
                    f.persistentFace = manager->registerFace(0, once, f.vertices.data(), uint32_t(kind.vertices));
                }
                faces.push_back(std::move(f));
            }
        }
        ready = true;
    }
};

Scene& scene()
{
    static Scene s;
    return s;
}

// The frame as renderers make it: faces registered with their vertices
// written into the pools, the persistent ones handed to the camera again.
void engineFrame(Scene& s)
{
    RenderManager* manager = Singleton<RenderManager>::instance();
    for (Face& f : s.faces) {
        const uint32_t count = uint32_t(f.vertices.size() / f.vertexSize);
        if (RenderMask::getMaskValue(f.info.mask, RenderMask::Persistent)) {
            manager->registerWithCamera(RenderManager::AllCameras, FaceInfo(f.persistentFace, f.info));
        } else if (f.indices.empty()) {
            float* out = nullptr;
            manager->registerFace(RenderManager::AllCameras, f.info, &out, count);
            std::copy(f.vertices.begin(), f.vertices.end(), out);
        } else {
            manager->registerFace(RenderManager::AllCameras, f.info, f.vertices.data(), count, f.indices.data(),
                                  uint32_t(f.indices.size()));
        }
    }
    manager->draw();
    glFinish();
}

// The same faces from one upload: all vertices and indices into one array
// pair, written into kept buffers at once, then one draw per face with the
// state it needs.
struct OneUpload {
    std::vector<float> vertices;
    std::vector<uint32_t> indices;
    GLuint buffers[2] = {};
    size_t stored[2] = {};
    const Camera2D* camera = Singleton<RenderManager>::instance()->getCamera("camera1");

    explicit OneUpload(Scene& s)
    {
        size_t floats = 0, count = 0;
        for (Face& f : s.faces) {
            f.firstFloat = floats;
            f.firstIndex = count;
            floats += f.vertices.size();
            count += f.indices.size();
        }
        vertices.resize(floats);
        indices.resize(count);
        glGenBuffers(2, buffers);
    }
    ~OneUpload() { glDeleteBuffers(2, buffers); }

    void upload(GLenum target, int which, const void* data, size_t bytes)
    {
        glBindBuffer(target, buffers[which]);
        if (bytes > stored[which]) {
            stored[which] = 2 * bytes;
            glBufferData(target, GLsizeiptr(stored[which]), nullptr, GL_STREAM_DRAW);
        }
        glBufferSubData(target, 0, GLsizeiptr(bytes), data);
    }

    void frame(Scene& s)
    {
        for (const Face& f : s.faces) {
            std::copy(f.vertices.begin(), f.vertices.end(), vertices.begin() + std::ptrdiff_t(f.firstFloat));
            std::copy(f.indices.begin(), f.indices.end(), indices.begin() + std::ptrdiff_t(f.firstIndex));
        }
        Framebuffer::activatePrimary({0, 0, screenSize, screenSize});
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        upload(GL_ARRAY_BUFFER, 0, vertices.data(), vertices.size() * sizeof(float));
        upload(GL_ELEMENT_ARRAY_BUFFER, 1, indices.data(), indices.size() * sizeof(uint32_t));
        GLuint program = 0, texture = 0;
        glEnableVertexAttribArray(0);
        for (const Face& f : s.faces) {
            if (f.shader->program() != program) {
                program = f.shader->program();
                glUseProgram(program);
            }
            if (f.info.textureName != texture) {
                texture = f.info.textureName;
                glBindTexture(GL_TEXTURE_2D, texture);
            }
            const uint32_t layer = RenderMask::getMaskValue(f.info.mask, RenderMask::LayerId);
            const M44f mvp = camera->layerProjection(layer);
            glUniformMatrix4fv(f.shader->mvpMatrixLocation(), 1, GL_FALSE, &mvp[0][0]);
            const Color4f& c = f.info.blendColor;
            glUniform4f(f.shader->blendColorLocation(), c.r, c.g, c.b, c.a);
            const GLsizei stride = GLsizei(f.vertexSize * sizeof(float));
            auto at = [&](size_t floats) { return reinterpret_cast<const void*>((f.firstFloat + floats) * sizeof(float)); };
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(0));
            (f.texCoords ? glEnableVertexAttribArray : glDisableVertexAttribArray)(1);
            if (f.texCoords)
                glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, at(3));
            (f.colours ? glEnableVertexAttribArray : glDisableVertexAttribArray)(2);
            if (f.colours)
                glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, at(f.texCoords ? 5 : 3));
            const GLenum mode = RenderMask::getMaskValue(f.info.mask, RenderMask::Primitive);
            if (f.indices.empty())
                glDrawArrays(mode, 0, GLsizei(f.vertices.size() / f.vertexSize));
            else
                glDrawElements(mode, GLsizei(f.indices.size()), GL_UNSIGNED_INT,
                               reinterpret_cast<const void*>(f.firstIndex * sizeof(uint32_t)));
        }
        glDisableVertexAttribArray(2);
        glDisableVertexAttribArray(1);
        glDisableVertexAttribArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glUseProgram(0);
        glFinish();
    }
};

void BM_DemoSizedFrame(benchmark::State& state)
{
    Scene& s = scene();
    if (!s.ready) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    for (auto _ : state)
        engineFrame(s);
    state.SetItemsProcessed(state.iterations() * int64_t(s.faces.size()));
}
BENCHMARK(BM_DemoSizedFrame)->Unit(benchmark::kMicrosecond);

void BM_DemoSizedFrameFromOneUpload(benchmark::State& state)
{
    Scene& s = scene();
    if (!s.ready) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    OneUpload reference(s);
    for (auto _ : state)
        reference.frame(s);
    state.SetItemsProcessed(state.iterations() * int64_t(s.faces.size()));
}
BENCHMARK(BM_DemoSizedFrameFromOneUpload)->Unit(benchmark::kMicrosecond);

// Both in turn, each iteration, so the ratio holds while the machine's load
// changes during the run.
void BM_FrameOverOneUpload(benchmark::State& state)
{
    Scene& s = scene();
    if (!s.ready) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    using Clock = std::chrono::steady_clock;
    OneUpload reference(s);
    double engine = 0, oneUpload = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        engineFrame(s);
        const auto t1 = Clock::now();
        reference.frame(s);
        const auto t2 = Clock::now();
        engine += std::chrono::duration<double>(t1 - t0).count();
        oneUpload += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["engine_us"] = 1e6 * engine / double(state.iterations());
    state.counters["oneUpload_us"] = 1e6 * oneUpload / double(state.iterations());
    state.counters["ratio"] = oneUpload > 0 ? engine / oneUpload : 0;
}
BENCHMARK(BM_FrameOverOneUpload)->Unit(benchmark::kMicrosecond);

} // namespace
