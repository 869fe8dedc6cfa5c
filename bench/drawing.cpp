// 10,000 sprite faces a frame: registered with the render manager and
// submitted (their pool uploaded into its vertex buffer), against a
// hand-written loop that writes the same vertices and uploads them into a GL
// buffer. Goal: registration and submission at most 1.5x the hand-written
// fill. A third figure draws the registered frame through a camera, one draw
// call per face, for information.
//
// Needs a GL context: run under a display, e.g.
//     xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bin/bench_drawing
#include "GLBenchSupport.h"

#include "core/ConfigurationManager.h"
#include "core/Enum.h"
#include "core/Layer.h"
#include "core/PropertyManager.h"
#include "core/tasks/TaskManager.h"
#include "graphics/Camera2D.h"
#include "graphics/MaterialManager.h"
#include "graphics/RenderManager.h"
#include "graphics/RenderMask.h"
#include "graphics/ResourceFiles.h"
#include "graphics/ShaderManager.h"
#include "platform/os/System.h"
#include "platform/window/RenderContext.h"

#include <GL/glew.h>
#include <SFML/Window.hpp>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace KRN;

namespace {

constexpr int spriteCount = 10000;
constexpr uint32_t floatsPerVertex = 5; // position and texture coordinates
constexpr uint32_t verticesPerSprite = 4;

struct Sprite {
    RenderInfo info; // what a sprite renderer keeps between frames
    V2f position;
};

// A hidden window with a GL 2.1 context, the shaders and materials of
// data/global, a 256 x 256 screen seen by "camera1", and the sprites.
struct Scene {
    sf::Window* window = nullptr;
    std::vector<Sprite> sprites;
    bool ready = false;
    std::string error;

    Scene()
    {
        window = Bench::openHiddenWindow(256, 256, "Korrin drawing benchmark", error);
        if (!window)
            return;
        Bench::registerGraphicsProperties();
        Bench::useHeadlessScreen(256);
        if (!loadShadersAndMaterials()) {
            error = "the resources of data/global did not load";
            return;
        }

        RenderManager* manager = Bench::startCamera1("256 256");

        const Material* textured = Singleton<MaterialManager>::instance()->get(FixedSymbolize("textured"));
        GLuint texture = 0;
        glGenTextures(1, &texture);
        sprites.resize(spriteCount);
        for (int i = 0; i < spriteCount; ++i) {
            Sprite& s = sprites[size_t(i)];
            s.info = DefaultRenderInfo();
            RenderMask::setMaskValue(s.info.mask, RenderMask::LayerId, Layer::Main);
            RenderMask::setMaskValue(s.info.mask, RenderMask::Primitive, GL_TRIANGLE_STRIP);
            s.info.setMaterial(textured);
            s.info.setTexture(texture);
            s.position = V2f(float(i % 100) * 2.0f - 100.0f, float(i / 100) * 2.0f - 100.0f);
            s.info.transform[2] = s.position;
        }
        manager->registerMask(sprites.front().info.mask, spriteCount * verticesPerSprite * floatsPerVertex, 0);
        ready = manager->getRenderData(sprites.front().info.mask)->vertexSize == floatsPerVertex;
        if (!ready)
            error = "the textured material does not take positions and texture coordinates";
    }

    static bool loadShadersAndMaterials() { return Bench::loadGlobalResources(false); }
};

Scene& scene()
{
    static Scene s;
    return s;
}

// The four corners of a 2 x 2 sprite around its node, at the depth of "main".
inline void writeSprite(float* out)
{
    static const float depth = Layer::depth(8.0f, Layer::Main);
    const float v[verticesPerSprite * floatsPerVertex] = {-1, -1, depth, 0, 1, -1, 1, depth, 0, 0,
                                                          1,  -1, depth, 1, 1, 1,  1, depth, 1, 0};
    std::memcpy(out, v, sizeof v);
}

void registerSprites(RenderManager* manager, std::vector<Sprite>& sprites)
{
    for (Sprite& s : sprites) {
        float* out = nullptr;
        manager->registerFace(RenderManager::AllCameras, s.info, &out, verticesPerSprite);
        writeSprite(out);
    }
}

void BM_RegisterAndSubmit(benchmark::State& state)
{
    Scene& s = scene();
    if (!s.ready) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    RenderManager* manager = Singleton<RenderManager>::instance();
    for (auto _ : state) {
        registerSprites(manager, s.sprites);
        manager->uploadRenderData();
        glFlush();
        // The frame's end: pools and buckets emptied for the next one.
        manager->clearFaces();
    }
    state.SetItemsProcessed(state.iterations() * spriteCount);
}
BENCHMARK(BM_RegisterAndSubmit)->Unit(benchmark::kMicrosecond);

void BM_HandWrittenFill(benchmark::State& state)
{
    Scene& s = scene();
    if (!s.ready) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    std::vector<float> vertices(size_t(spriteCount) * verticesPerSprite * floatsPerVertex);
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    for (auto _ : state) {
        float* out = vertices.data();
        for (int i = 0; i < spriteCount; ++i, out += verticesPerSprite * floatsPerVertex)
            writeSprite(out);
        benchmark::DoNotOptimize(vertices.data());
        const GLsizeiptr bytes = GLsizeiptr(vertices.size() * sizeof(float));
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
        glBufferData(GL_ARRAY_BUFFER, bytes, vertices.data(), GL_STREAM_DRAW);
        glFlush();
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &buffer);
    state.SetItemsProcessed(state.iterations() * spriteCount);
}
BENCHMARK(BM_HandWrittenFill)->Unit(benchmark::kMicrosecond);

// For information: the whole frame, drawn through "camera1".
void BM_RegisterAndDrawFrame(benchmark::State& state)
{
    Scene& s = scene();
    if (!s.ready) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    RenderManager* manager = Singleton<RenderManager>::instance();
    for (auto _ : state) {
        registerSprites(manager, s.sprites);
        manager->draw();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * spriteCount);
}
BENCHMARK(BM_RegisterAndDrawFrame)->Unit(benchmark::kMicrosecond);

} // namespace
