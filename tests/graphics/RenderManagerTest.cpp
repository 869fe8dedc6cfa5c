// Faces into vertex pools, cameras from the configuration, camera masks and
// the director's camera, without a GL context (nothing is drawn here).
#include "DrawingTestSupport.h"
#include "GraphicsTestSupport.h"

#include <numeric>
#include <vector>

using namespace KRN;

namespace {

// Fixture for tests that look at the manager's bookkeeping after a call: vertex pools, camera
// lists and the buckets of a camera's renderer. Tests with cameras write the configuration first,
// then call loadCameras, then register faces. Without loaded cameras a face still lands in its
// pool, which is why the pool tests below skip that step.
class RenderManagerTest : public KRN::Test::DrawingTest {
protected:
    // The vertex pools and what the manager reported go with the test.
    void TearDown() override
    {
        // The manager is used after the base class has torn down, so DrawingTest::TearDown must
        // leave that pointer usable.
        DrawingTest::TearDown();
        manager->shutdown();
    }

    // camera1 and camera3 used, camera2 not, in this (shuffled) order of
    // configuration.
    void threeCameras()
    {
        // The groups are written in reverse name order, so a list that comes back as camera1,
        // camera3 proves that loading sorts by name. camera2 is still created; it is only kept out
        // of the active list.
        configure("camera3", "used", "true");
        configure("camera2", "used", "false");
        configure("camera1", "used", "true");
        manager->loadCameras();
    }

    // Copies the names in the order of activeCameras, so comparing two results checks the order as
    // well as the members, and a result outlives the cameras it was read from.
    std::vector<std::string> activeNames() const
    {
        std::vector<std::string> names;
        for (Camera2D* camera : manager->activeCameras())
            names.push_back(camera->name().c_str());
        return names;
    }
};

// One vertex format and the layout expected for it, both counted in floats. A vertex is 3 for the
// position, plus 2 with texture coordinates, plus 4 with colours; colorOffset is what comes before
// the colour, and has a value even when there is none.
struct FormatCase {
    bool texCoords, colours, indexed, persistent;
    uint32_t vertexSize, colorOffset;
};

class VertexFormat : public RenderManagerTest, public testing::WithParamInterface<FormatCase> {};

TEST_P(VertexFormat, FaceGoesToThePoolOfItsFormatWithTheVerticesInOrder)
{
    const FormatCase c = GetParam();
    RenderInfo info = DefaultRenderInfo();
    info.mask = maskOf(Layer::Main, c.texCoords, c.colours, c.indexed, c.persistent);
    // Registering the mask up front creates the pool, and registering an equal format again
    // returns the same pointer. The sizes passed need not match: the second call below gives 0 and
    // 0 and still finds this pool.
    RenderManager::RenderData* pool = manager->registerMask(info.mask, 64, 16);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->vertexSize, c.vertexSize);
    EXPECT_EQ(pool->colorOffset, c.colorOffset);
    EXPECT_EQ(pool->persistent(), c.persistent);
    // Another layer or primitive is the same format: the same pool.
    EXPECT_EQ(manager->registerMask(maskOf(Layer::Front, c.texCoords, c.colours, c.indexed, c.persistent, 5), 0, 0),
              pool);

    // Counting up from 1 makes each float different, so a swapped, dropped or shifted value shows.
    // With 9 floats per vertex the three vertices hold 1 to 27.
    std::vector<float> vertices(3 * c.vertexSize);
    std::iota(vertices.begin(), vertices.end(), 1.0f);
    const uint32_t before = pool->faceCount();
    const uint32_t face = manager->registerFace(RenderManager::AllCameras, info, vertices.data(), 3);
    EXPECT_EQ(face, before);
    // faceOffsets has one entry more than there are faces, so a face's vertex count is the next
    // entry minus its own. For the newest face the next entry is the last one.
    EXPECT_EQ(pool->faceOffsets.back() - pool->faceOffsets[face], 3u);
    ASSERT_GE(pool->vertices.size(), vertices.size());
    // Offsets count vertices, not floats, hence the multiplication by the vertex size before
    // reading the pool.
    const float* stored = pool->vertices.data() + size_t(pool->faceOffsets[face]) * c.vertexSize;
    EXPECT_EQ(std::vector<float>(stored, stored + vertices.size()), vertices);

    // Only this format's pool grew.
    for (const auto& [mask, other] : manager->renderData()) {
        if (other != pool) {
            EXPECT_TRUE(other->vertices.empty());
        }
    }
}

// For example, texture coordinates and colours give 3 + 2 + 4 = 9 floats with the colour at 3 + 2
// = 5. Being indexed or persistent changes the pool but not the layout, as the last two cases
// show.
INSTANTIATE_TEST_SUITE_P(Formats, VertexFormat,
                         testing::Values(FormatCase{false, false, false, false, 3, 3},
                                         FormatCase{true, false, false, false, 5, 5},
                                         FormatCase{false, true, false, false, 7, 3},
                                         FormatCase{true, true, false, false, 9, 5},
                                         FormatCase{true, true, true, false, 9, 5},
                                         FormatCase{false, true, false, true, 7, 3}));

TEST_F(RenderManagerTest, IndexedFacesAreRebasedToThePool)
{
    // Two RenderInfos are needed because registerFace writes indexStart and indexCount into the
    // one it is given; a shared one would only show the second face's range.
    RenderInfo first = DefaultRenderInfo(), second = DefaultRenderInfo();
    first.mask = second.mask = maskOf(Layer::Main, false, false, true);
    RenderManager::RenderData* pool = manager->registerMask(first.mask, 0, 0);
    const float triangle[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const uint16_t local[3] = {0, 1, 2};
    manager->registerFace(RenderManager::AllCameras, first, triangle, 3, local, 3);
    manager->registerFace(RenderManager::AllCameras, second, triangle, 3, local, 3);

    ASSERT_EQ(pool->indices.size(), 6u);
    // Both faces pass the local indices 0, 1, 2. The second starts after the 3 vertices of the
    // first, so its indices are stored as 3, 4, 5.
    EXPECT_EQ(std::vector<uint32_t>(pool->indices.data(), pool->indices.data() + 6),
              (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(first.indexStart, 0u);
    EXPECT_EQ(second.indexStart, 3u);
    EXPECT_EQ(second.indexCount, 3u);
    EXPECT_EQ(pool->faceOffsets, (std::vector<uint32_t>{0, 3, 6}));
}

TEST_F(RenderManagerTest, CallerWrittenIndicesGetTheBaseVertex)
{
    RenderInfo info = DefaultRenderInfo();
    info.mask = maskOf(Layer::Main, false, false, true);
    const float triangle[9] = {};
    const uint16_t local[3] = {2, 1, 0};
    // This first face puts 3 vertices and 3 indices in the pool, so that the base vertex and index
    // start of the next one are not zero.
    manager->registerFace(RenderManager::AllCameras, info, triangle, 3, local, 3);

    float* vertices = nullptr;
    uint32_t* indices = nullptr;
    uint32_t base = 99;
    // This overload reserves room and hands back pointers for the caller to fill. The indices are
    // then the caller's to write, so it also reports the base vertex to add to them: 3 here. base
    // starts at 99 so that a value left unset would fail.
    manager->registerFace(RenderManager::AllCameras, info, &vertices, 4, &indices, 6, &base);
    ASSERT_NE(vertices, nullptr);
    ASSERT_NE(indices, nullptr);
    EXPECT_EQ(base, 3u);
    EXPECT_EQ(info.indexStart, 3u);
    EXPECT_EQ(info.indexCount, 6u);
    EXPECT_EQ(manager->getRenderData(info.mask)->indices.size(), 9u);
}

TEST_F(RenderManagerTest, EmptyOutPointerFaceLeavesThePointerAndRepeatsTheOffset)
{
    RenderInfo info = DefaultRenderInfo();
    info.mask = maskOf(Layer::Main, false, true);
    RenderManager::RenderData* pool = manager->registerMask(info.mask, 0, 0);
    float sentinel = 0;
    float* out = &sentinel;
    const float one[7] = {};
    manager->registerFace(RenderManager::AllCameras, info, one, 1);
    // A face without vertices still gets an id and an offset entry, which keeps ids and offsets in
    // step. Its range is 1 to 1, empty, and the out pointer is not touched, so a caller must not
    // take it for new storage.
    const uint32_t face = manager->registerFace(RenderManager::AllCameras, info, &out, 0);
    EXPECT_EQ(out, &sentinel);
    EXPECT_EQ(face, 1u);
    EXPECT_EQ(pool->faceOffsets, (std::vector<uint32_t>{0, 1, 1}));
}

// Past 65,535 vertices a 16-bit index would wrap to the pool's start.
TEST_F(RenderManagerTest, IndicesPastSixteenBitsKeepTheirValue)
{
    RenderInfo info = DefaultRenderInfo();
    info.mask = maskOf(Layer::Main, false, false, true);
    RenderManager::RenderData* pool = manager->registerMask(info.mask, 0, 0);
    std::vector<float> quad(4 * 3, 0.0f);
    const uint16_t local[6] = {0, 1, 2, 2, 1, 3};
    for (int i = 0; i < 17500; ++i) // 70,000 vertices
        manager->registerFace(RenderManager::AllCameras, info, quad.data(), 4, local, 6);
    EXPECT_EQ(pool->vertexCount(), 70000u);
    ASSERT_EQ(pool->indices.size(), 17500u * 6u);
    // The last quad starts at vertex 17,499 * 4 = 69,996, so its local indices 0, 1, 2, 2, 1, 3
    // become 69996 to 69999. Cut to 16 bits, 69,996 would read 4,460 and point at an early quad.
    const uint32_t* last = pool->indices.data() + pool->indices.size() - 6;
    EXPECT_EQ(std::vector<uint32_t>(last, last + 6), (std::vector<uint32_t>{69996, 69997, 69998, 69998, 69997, 69999}));
}

TEST_F(RenderManagerTest, FaceOfAnUnregisteredMaskIsStillKeptAndReported)
{
    KRN::Test::LogCapture log;
    RenderInfo info = DefaultRenderInfo();
    info.mask = maskOf(Layer::Main, true, true, false, true);
    const float vertex[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // There is no registerMask call before this one, so the first face makes the pool itself and
    // logs the message. The second finds the pool and stays quiet, and both vertices are kept.
    manager->registerFace(RenderManager::AllCameras, info, vertex, 1);
    manager->registerFace(RenderManager::AllCameras, info, vertex, 1);
    ASSERT_NE(manager->getRenderData(info.mask), nullptr);
    EXPECT_EQ(manager->getRenderData(info.mask)->vertexCount(), 2u);
    const std::string text = log.text();
    EXPECT_NE(text.find("before its mask"), std::string::npos);
    EXPECT_EQ(text.find("before its mask"), text.rfind("before its mask")) << "reported once";
}

TEST_F(RenderManagerTest, ClearFacesEmptiesPersistentPoolsToo)
{
    RenderInfo info = DefaultRenderInfo();
    info.mask = maskOf(Layer::Main, false, false, false, true);
    const float vertex[3] = {};
    manager->registerFace(RenderManager::AllCameras, info, vertex, 1);
    manager->clearFaces();
    RenderManager::RenderData* pool = manager->getRenderData(info.mask);
    EXPECT_TRUE(pool->vertices.empty());
    // The leading 0 stays after clearing, because it is the start of the next face's range; an
    // empty list would leave that face without one.
    EXPECT_EQ(pool->faceOffsets, (std::vector<uint32_t>{0}));
}

// A frame that is not drawn drops its faces as a drawn one does, so none
// show in the next drawn frame; a persistent pool keeps its own.
TEST_F(RenderManagerTest, AFrameNotDrawnDropsItsFacesButKeepsPersistentOnes)
{
    RenderInfo info = DefaultRenderInfo();
    info.mask = maskOf(Layer::Main, false, false, false, false);
    RenderInfo kept = DefaultRenderInfo();
    kept.mask = maskOf(Layer::Main, false, false, false, true);
    const float vertex[3] = {};
    manager->registerFace(RenderManager::AllCameras, info, vertex, 1);
    manager->registerFace(RenderManager::AllCameras, kept, vertex, 1);
    // The two masks differ only in the persistent key, which is part of the format, so the faces
    // sit in separate pools and can be dropped separately. clearFaces, tested above, makes no such
    // difference.
    manager->discardFrame();
    EXPECT_TRUE(manager->getRenderData(info.mask)->vertices.empty());
    EXPECT_EQ(manager->getRenderData(info.mask)->faceCount(), 0u);
    EXPECT_EQ(manager->getRenderData(kept.mask)->vertexCount(), 1u);
}

TEST_F(RenderManagerTest, CamerasComeFromCameraGroupsInNameOrder)
{
    // Everything has to be configured before threeCameras, since that is the call that loads. The
    // group notACamera is marked as used too, yet yields no camera because its name does not begin
    // like the others; the count of 5 below relies on it.
    configure("rendering", "designResolution", "1920 1080");
    configure("cameraX", "used", "true");
    configure("camera1", "position", "10 20");
    configure("camera1", "viewPort", "0 0 0.5 1");
    configure("camera1", "dontDraw", "main, front");
    configure("notACamera", "used", "true");
    threeCameras();

    EXPECT_EQ(activeNames(), (std::vector<std::string>{"camera1", "camera3", "cameraX"}));
    ASSERT_EQ(manager->cameras().size(), 5u); // camera1, camera2, camera3, cameraX, the director's
    Camera2D* camera1 = manager->getCamera("camera1");
    Camera2D* camera2 = manager->getCamera("camera2");
    ASSERT_NE(camera1, nullptr);
    ASSERT_NE(camera2, nullptr);
    EXPECT_EQ(manager->defaultCam(), camera1);
    EXPECT_EQ(camera1->index(), 0u);
    // A camera that is not used shares its index with the next used one.
    EXPECT_EQ(camera2->index(), 1u);
    // An index is the number of used cameras before this one in name order: camera1 has 0, camera3
    // has 1 and cameraX has 2. The director's camera follows them with 3.
    EXPECT_EQ(manager->getCamera("camera3")->index(), 1u);
    EXPECT_EQ(manager->directorsCam()->index(), 3u);
    EXPECT_FALSE(camera2->used());

    EXPECT_EQ(camera1->position(), V2f(10, 20));
    // The viewport is configured as fractions of the window: 0.5 of 1280 is 640 pixels wide and 1
    // of 1024 is the full height.
    EXPECT_EQ(camera1->viewport(), glm::ivec4(0, 0, 640, 1024));
    EXPECT_FALSE(camera1->shouldDrawLayer(Layer::Main));
    EXPECT_FALSE(camera1->shouldDrawLayer(Layer::Front));
    EXPECT_TRUE(camera1->shouldDrawLayer(Layer::Back));
    EXPECT_EQ(camera1->designResolution(), V2f(1920, 1080));

    Camera2D* director = manager->directorsCam();
    // The director's size has the shape of the window: 256 * 1024 / 1280 = 204.8.
    EXPECT_EQ(director->baseSize(), V2f(256.0f, 204.8f));
    EXPECT_FALSE(director->shouldDrawLayer(Layer::Camera1Fb0));
    EXPECT_FALSE(director->shouldDrawLayer(Layer::Camera2Fb0));
    EXPECT_TRUE(director->shouldDrawLayer(Layer::KorrinDirectorsCamFb0));

    // An empty symbol and an unknown name both give null, so a caller has to check the result of a
    // lookup by name.
    EXPECT_EQ(manager->getCamera(FixedSymbol()), nullptr);
    EXPECT_EQ(manager->getCamera("nobody"), nullptr);
}

TEST_F(RenderManagerTest, CameraGroupValuesReachTheCameraProperties)
{
    configure("camera1", "used", "true");
    configure("camera1", "size", "400 300");
    configure("camera1", "secondary", "true");
    configure("camera1", "listenerID", "-1");
    manager->loadCameras();
    Camera2D* camera = manager->getCamera("camera1");
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(camera->secondary());
    EXPECT_EQ(camera->listenerID(), -1);
    // The width holds; the height follows the 1280 x 1024 window. The base
    // size is read through the bound entry, after the camera fitted it.
    EXPECT_FLOAT_EQ(camera->size().x, 400.0f);
    // The configured height of 300 gives way: 400 * 1024 / 1280 = 320. Since the base size is
    // bound to its entry, it reads the fitted value too.
    EXPECT_FLOAT_EQ(camera->size().y, 320.0f);
    EXPECT_EQ(camera->baseSize(), camera->size());

    // Unloading lets go of the bindings: the entries keep their values.
    manager->unloadCameras();
    EXPECT_EQ(config->getValue<std::string>(config->getEntry("secondary", "camera1")), "true");
    manager->loadCameras();
    EXPECT_TRUE(manager->getCamera("camera1")->secondary());
}

TEST_F(RenderManagerTest, LoadingTheCamerasAgainReplacesTheOldOnes)
{
    threeCameras();
    manager->loadCameras();
    EXPECT_EQ(activeNames(), (std::vector<std::string>{"camera1", "camera3"}));
    // The lookup by name and the active list must lead to the same objects. A lookup that still
    // held a camera of the first load would return another pointer here.
    for (Camera2D* camera : manager->activeCameras())
        EXPECT_EQ(manager->getCamera(camera->name()), camera);
    EXPECT_EQ(manager->cameras().size(), 4u);
    EXPECT_EQ(manager->directorsCam()->index(), 2u);
}

TEST_F(RenderManagerTest, DirectorsCamTakesOverAndGivesBackTheCameraList)
{
    threeCameras();
    Camera2D* camera1 = manager->getCamera("camera1");
    // Place and zoom are set before the switch, because the director's camera takes them over from
    // the default camera at that moment. They differ from the origin and from a zoom of 1 so that
    // a missing copy shows.
    camera1->setTargetPosition(V2f(50, -20), true);
    camera1->setZoom(2.0f, true);
    const std::vector<std::string> before = activeNames();

    manager->useDirectorsCam(true);
    Camera2D* director = manager->directorsCam();
    EXPECT_EQ(manager->activeCameras(), std::vector<Camera2D*>{director});
    EXPECT_EQ(director->position(), V2f(50, -20));
    EXPECT_EQ(director->targetZoom(), 2.0f);
    EXPECT_EQ(director->size(), camera1->size());

    manager->useDirectorsCam(false);
    EXPECT_EQ(activeNames(), before);
}

TEST_F(RenderManagerTest, CameraMaskAddressesCamerasByIndexAndLayer)
{
    configure("camera1", "used", "true");
    configure("camera2", "used", "true");
    configure("camera2", "onlyDraw", "UI");
    manager->loadCameras();
    Renderer* r1 = manager->getCamera("camera1")->renderer();
    Renderer* r2 = manager->getCamera("camera2")->renderer();

    RenderInfo info = DefaultRenderInfo();
    info.mask = maskOf(Layer::Main, false, false);
    const float vertex[3] = {};
    manager->registerFace(RenderManager::AllCameras, info, vertex, 1); // camera2 does not draw "main"
    // Bit n of the camera mask stands for the camera with index n, so 0b10 is camera2. Being
    // addressed is not enough: camera2 only draws the UI layer and refuses this face on the main
    // layer.
    manager->registerFace(0b10, info, vertex, 1);                      // camera2 only
    info.mask = maskOf(Layer::UI, false, false);
    manager->registerFace(0b10, info, vertex, 1);
    manager->registerFace(0, info, vertex, 1); // nobody

    EXPECT_EQ(r1->faceCount(), 1u);
    EXPECT_EQ(r2->faceCount(), 1u);
    // The face carries its range in the pool.
    const auto& bucket = r2->buckets().begin()->second;
    ASSERT_EQ(bucket.size(), 1u);
    // The pool stores a face even if no camera takes it, and the layer is not part of the format.
    // The UI face is therefore the third in the shared pool, after two main faces, and has range
    // 2.
    EXPECT_EQ(bucket.front().vertexRange, 2u);
}

TEST_F(RenderManagerTest, FacesOfOneSortKeyShareABucketInRegistrationOrder)
{
    configure("camera1", "used", "true");
    manager->loadCameras();
    Renderer* renderer = manager->getCamera("camera1")->renderer();
    const float vertex[3] = {};
    RenderInfo a = DefaultRenderInfo(), b = DefaultRenderInfo(), c = DefaultRenderInfo();
    a.mask = maskOf(Layer::Main, false, false);
    a.setTexture(7);
    b.mask = maskOf(Layer::Main, false, false, false, false, 5); // another primitive
    b.setTexture(9);                                             // and texture: same bucket
    c.mask = maskOf(Layer::Front, false, false);                 // another layer: another bucket
    // The face on the front layer is registered between the two main ones, so the main bucket has
    // to join faces that did not arrive side by side and still keep a before b.
    manager->registerFace(RenderManager::AllCameras, a, vertex, 1);
    manager->registerFace(RenderManager::AllCameras, c, vertex, 1);
    manager->registerFace(RenderManager::AllCameras, b, vertex, 1);

    ASSERT_EQ(renderer->buckets().size(), 2u);
    // The buckets are ordered by sort key, and the layer ranks above the other keys that differ
    // here. The main layer comes first and the front layer last.
    const auto& main = renderer->buckets().begin()->second;
    ASSERT_EQ(main.size(), 2u);
    EXPECT_EQ(main[0].textureName, 7u);
    EXPECT_EQ(main[1].textureName, 9u);
    EXPECT_EQ(RenderMask::getMaskValue(renderer->buckets().rbegin()->first, RenderMask::LayerId), uint32_t(Layer::Front));
}

TEST_F(RenderManagerTest, ScreenPointsBeyondTheWindowAreClampedToItsEdge)
{
    configure("camera1", "used", "true");
    configure("camera1", "viewPort", "0.5 0 0.5 1");
    manager->loadCameras();
    Camera2D* camera = manager->getCamera("camera1");
    // The camera covers the right half of the window, from x = 640. A point at 5000 is pulled back
    // to the right edge and falls inside it, while 100 lies in the uncovered left half and finds
    // no camera.
    EXPECT_EQ(manager->getCamera(V2f(5000, 10)), camera);
    EXPECT_EQ(manager->getCamera(V2f(100, 10)), nullptr);
}

TEST_F(RenderManagerTest, ActiveCameraBoxIsTheUnionAndEmptyWithoutCameras)
{
    AxisAlignedBox2<float> none = manager->getActiveCameraAABB();
    // The empty box is inside out, with the largest float as its minimum and the lowest as its
    // maximum. Joining a box to it then gives that box unchanged, so the union needs no special
    // first step.
    EXPECT_EQ(none.min, V2f(3.4028235e38f));
    EXPECT_EQ(none.max, V2f(-3.4028235e38f));

    threeCameras();
    // The cameras are moved well apart so that the left edge of the union can only come from
    // camera1 and the right edge from camera3.
    manager->getCamera("camera1")->setTargetPosition(V2f(-1000, 0), true);
    manager->getCamera("camera3")->setTargetPosition(V2f(1000, 0), true);
    AxisAlignedBox2<float> box = manager->getActiveCameraAABB();
    EXPECT_EQ(box.min.x, manager->getCamera("camera1")->bounds().min.x);
    EXPECT_EQ(box.max.x, manager->getCamera("camera3")->bounds().max.x);
}

// The two strings as the driver would report them, and the version and flags expected from them.
struct ProbeCase {
    const char* version;
    const char* extensions;
    float glVersion;
    bool shader4, instanced;
};

class CapabilityProbe : public RenderManagerTest, public testing::WithParamInterface<ProbeCase> {};

TEST_P(CapabilityProbe, VersionAndExtensionsSetTheFlags)
{
    const ProbeCase c = GetParam();
    manager->probeCapabilities(c.version, c.extensions);
    EXPECT_FLOAT_EQ(manager->glVersion(), c.glVersion);
    EXPECT_EQ(manager->hasExtensionShader4(), c.shader4);
    EXPECT_EQ(manager->hasExtensionDrawArrayInstanced(), c.instanced);
}

// Version 3.2 sets both flags without an extension, while 2.1 needs the names in the list. The two
// sources work on their own: with an empty version the number is 0 but a listed extension still
// counts. Null strings are accepted and give nothing.
INSTANTIATE_TEST_SUITE_P(
    Strings, CapabilityProbe,
    testing::Values(ProbeCase{"2.1 Mesa 22.3.6", "GL_ARB_instanced_arrays GL_EXT_gpu_shader4", 2.1f, true, true},
                    ProbeCase{"2.1 Mesa 22.3.6", "GL_ARB_instanced_arrays", 2.1f, false, true},
                    ProbeCase{"2.1", "", 2.1f, false, false},
                    ProbeCase{"3.2 Mesa", "", 3.2f, true, true},
                    ProbeCase{"", "GL_EXT_gpu_shader4", 0.0f, true, false},
                    // Whole names only, not the start or the end of a longer one.
                    ProbeCase{"2.1", "GL_EXT_gpu_shader4_x XGL_ARB_instanced_arrays", 2.1f, false, false},
                    ProbeCase{"2.1", "GL_A GL_ARB_instanced_arrays_2 GL_ARB_instanced_arrays", 2.1f, false, true},
                    ProbeCase{nullptr, nullptr, 0.0f, false, false}));

} // namespace
