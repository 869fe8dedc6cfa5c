// 10,000 SpriteRenderer components on nodes that move every frame, through
// the whole path of a frame (node positions, the node manager's transform
// refresh, the draw stage's culling and registration, upload, the camera's
// drawing), against a hand-written loop in the same run that moves the same
// positions, writes the same quads into one GL buffer and draws them with the
// same shader and texture. Both clear the screen first and end with glFinish.
// The process keeps its freed memory as the game's does (System::keepFreedMemory).
// Goal: the components at most 1.25x the hand-written loop (the median of
// five runs of BM_ComponentsOverHandWritten's ratio; the Cpu variant times
// the same in processor time, for a busy machine).
//
// Needs a GL context: run under a display, e.g.
//     xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bin/bench_sprites
#include "GLBenchSupport.h"

#include "componentsystem/ComponentManager.h"
#include "components/rendering/SpriteRenderer.h"
#include "core/ConfigurationManager.h"
#include "base/Initializer.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/PropertyManager.h"
#include "core/SceneManager.h"
#include "base/Symbols.h"
#include "core/tasks/TaskManager.h"
#include "graphics/Camera2D.h"
#include "core/Layer.h"
#include "graphics/MaterialManager.h"
#include "graphics/RenderManager.h"
#include "graphics/ResourceFiles.h"
#include "graphics/ShaderManager.h"
#include "graphics/TextureAtlasManager.h"
#include "graphics/TextureManager.h"
#include "platform/OpenGL/Framebuffer.h"
#include "platform/window/RenderContext.h"
#include "platform/os/System.h"

#include <GL/glew.h>
#include <SFML/Window.hpp>
#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

using namespace KRN;

namespace {

constexpr int spriteCount = 10000;
constexpr int screen = 256;

// Where sprite i rests, and how far it swings in frame f.
V2f restingPlace(int i) { return V2f(float(i % 100) * 2.0f - 99.0f, float(i / 100) * 2.0f - 99.0f); }
V2f swing(int frame) { return V2f(std::sin(float(frame) * 0.05f), std::cos(float(frame) * 0.05f)) * 0.5f; }

// A hidden window with a GL 2.1 context, the global resources, a 256 x 256
// screen seen by "camera1" (220 world units across) and the sprites.
struct Scene {
    sf::Window* window = nullptr;
    std::vector<Node*> nodes;
    bool ready = false;
    std::string error;

    Scene()
    {
        System::keepFreedMemory();
        window = Bench::openHiddenWindow(screen, screen, "Korrin sprite benchmark", error);
        if (!window)
            return;
        Symbols::createSymbolDatabase();
        PropertyManager::initTypes();
        Initializer::Initialize();
        ComponentManager::init();
        ComponentManager::setSavedMaxAllocations(SpriteRenderer::_info.type, spriteCount);
        ComponentManager::recreatePools();
        NodeManager::initScene(spriteCount + 16);
        Bench::useHeadlessScreen(screen);
        if (!Bench::loadGlobalResources(true)) {
            error = "the resources of data/global did not load";
            return;
        }
        Bench::startCamera1("220 220");

        Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneRunning);
        nodes.reserve(spriteCount);
        for (int i = 0; i < spriteCount; ++i) {
            const V2f at = restingPlace(i);
            const std::string xml = "<node name=\"s" + std::to_string(i) + "\" layer=\"main\" position=\"" +
                                    std::to_string(at.x) + " " + std::to_string(at.y) +
                                    "\"><SpriteRenderer texture=\"grid2x2\" frame=\"3\" size=\"1.5 1.5\"/></node>";
            TiXmlDocument document;
            document.Parse(xml.c_str());
            Node* node = NodeManager::createFromXml(document.RootElement(), FixedSymbolize("level"));
            if (!node) {
                error = "a sprite node could not be made";
                return;
            }
            node->callInit(nullptr);
            nodes.push_back(node);
        }
        const SpriteRenderer* first = nodes.front()->getComponent<SpriteRenderer>();
        ready = first && RenderMask::getVertexSize(first->renderMask()) == 5 && first->hasTexture();
        if (!ready)
            error = "the sprites did not get the textured material and their texture";
    }

};

Scene& scene()
{
    static Scene s;
    return s;
}

// One frame of the components: positions, the node manager's refresh, the
// draw stage, the cameras.
void componentFrame(Scene& s, int frame)
{
    const V2f offset = swing(frame);
    for (int i = 0; i < spriteCount; ++i)
        s.nodes[size_t(i)]->setPosition(restingPlace(i) + offset);
    NodeManager::update();
    ComponentManager::updateComponents(UpdateStage::FrameDraw);
    Singleton<RenderManager>::instance()->draw();
    glFinish();
}

// The same frame by hand: positions, quads in world space, one buffer, one
// indexed draw with the sprites' program and texture.
struct HandWritten {
    const SpriteRenderer* sprite;
    const Shader* shader;
    M44f mvp;
    std::vector<V2f> positions;
    std::vector<float> vertices;
    std::vector<GLuint> indices;
    GLuint buffer = 0;

    explicit HandWritten(const Scene& s)
        : sprite(s.nodes.front()->getComponent<SpriteRenderer>()), shader(sprite->materialInUse()->shader()),
          mvp(Singleton<RenderManager>::instance()->getCamera("camera1")->layerProjection(Layer::Main)),
          positions(spriteCount), vertices(size_t(spriteCount) * 4 * 5), indices(size_t(spriteCount) * 6)
    {
        for (GLuint i = 0; i < GLuint(spriteCount); ++i) {
            const GLuint q[6] = {4 * i, 4 * i + 1, 4 * i + 2, 4 * i + 2, 4 * i + 1, 4 * i + 3};
            std::copy(q, q + 6, indices.begin() + i * 6);
        }
        glGenBuffers(1, &buffer);
    }
    ~HandWritten() { glDeleteBuffers(1, &buffer); }

    void frame(int frame)
    {
        const float* quad = sprite->vertices(); // the sprite's own corners, depth and frame coordinates
        const V2f offset = swing(frame);
        for (int i = 0; i < spriteCount; ++i)
            positions[size_t(i)] = restingPlace(i) + offset;
        float* out = vertices.data();
        for (int i = 0; i < spriteCount; ++i) {
            const V2f p = positions[size_t(i)];
            for (int k = 0; k < 4; ++k, out += 5) {
                const float* v = quad + k * 5;
                out[0] = v[0] + p.x;
                out[1] = v[1] + p.y;
                out[2] = v[2];
                out[3] = v[3];
                out[4] = v[4];
            }
        }
        Framebuffer::activatePrimary({0, 0, screen, screen});
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(shader->program());
        glUniformMatrix4fv(shader->mvpMatrixLocation(), 1, GL_FALSE, &mvp[0][0]);
        glUniform4f(shader->blendColorLocation(), 1, 1, 1, 1);
        glActiveTexture(GL_TEXTURE0);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, sprite->renderInfo().textureName);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        const GLsizeiptr bytes = GLsizeiptr(vertices.size() * sizeof(float));
        glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
        glBufferData(GL_ARRAY_BUFFER, bytes, vertices.data(), GL_STREAM_DRAW);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float),
                              reinterpret_cast<const void*>(3 * sizeof(float)));
        glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_INT, indices.data());
        glDisableVertexAttribArray(1);
        glDisableVertexAttribArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glUseProgram(0);
        glFinish();
    }
};

void BM_SpriteComponents(benchmark::State& state)
{
    Scene& s = scene();
    if (!s.ready) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    int frame = 0;
    for (auto _ : state)
        componentFrame(s, frame++);
    state.SetItemsProcessed(state.iterations() * spriteCount);
}
BENCHMARK(BM_SpriteComponents)->Unit(benchmark::kMillisecond);

void BM_HandWrittenSprites(benchmark::State& state)
{
    Scene& s = scene();
    if (!s.ready) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    HandWritten hand(s);
    int frame = 0;
    for (auto _ : state)
        hand.frame(frame++);
    state.SetItemsProcessed(state.iterations() * spriteCount);
}
BENCHMARK(BM_HandWrittenSprites)->Unit(benchmark::kMillisecond);

// Both in turn, each iteration: the ratio of the summed times holds even
// while the machine's load changes during the run.
void BM_ComponentsOverHandWritten(benchmark::State& state)
{
    Scene& s = scene();
    if (!s.ready) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    using Clock = std::chrono::steady_clock;
    HandWritten hand(s);
    double components = 0, handWritten = 0;
    int frame = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        componentFrame(s, frame);
        const auto t1 = Clock::now();
        hand.frame(frame);
        const auto t2 = Clock::now();
        components += std::chrono::duration<double>(t1 - t0).count();
        handWritten += std::chrono::duration<double>(t2 - t1).count();
        ++frame;
    }
    state.counters["components_ms"] = 1000.0 * components / double(state.iterations());
    state.counters["hand_ms"] = 1000.0 * handWritten / double(state.iterations());
    state.counters["ratio"] = handWritten > 0 ? components / handWritten : 0;
}
BENCHMARK(BM_ComponentsOverHandWritten)->Unit(benchmark::kMillisecond);

// The process's processor time, the driver's threads included: on a busy
// core the wall clock also counts the time other processes took.
double processSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// As BM_ComponentsOverHandWritten, timed in processor time.
void BM_ComponentsOverHandWrittenCpu(benchmark::State& state)
{
    Scene& s = scene();
    if (!s.ready) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    HandWritten hand(s);
    double components = 0, handWritten = 0;
    int frame = 0;
    for (auto _ : state) {
        const double t0 = processSeconds();
        componentFrame(s, frame);
        const double t1 = processSeconds();
        hand.frame(frame);
        const double t2 = processSeconds();
        components += t1 - t0;
        handWritten += t2 - t1;
        ++frame;
    }
    state.counters["components_ms"] = 1000.0 * components / double(state.iterations());
    state.counters["hand_ms"] = 1000.0 * handWritten / double(state.iterations());
    state.counters["ratio"] = handWritten > 0 ? components / handWritten : 0;
}
BENCHMARK(BM_ComponentsOverHandWrittenCpu)->Unit(benchmark::kMillisecond);

} // namespace
