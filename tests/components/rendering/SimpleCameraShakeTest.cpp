// The constant camera shake: a magnitude on every active camera while on.
#include "EffectsTest.h"

#include "components/rendering/SimpleCameraShake.h"

using namespace KRN;
using KRN::Test::EffectsTest;

namespace {

// Runs with two cameras, so that a check can tell a shake given to each active camera from one
// given only to the camera the fixture returns.
class ConstantShake : public EffectsTest {
protected:
    Camera2D* twoCameras()
    {
        configure("camera2", "used", "true");
        configure("camera2", "size", "64 64");
        Camera2D* camera = loadCameras();
        EXPECT_EQ(manager->activeCameras().size(), 2u);
        return camera;
    }
};

TEST_F(ConstantShake, AConstantShakeActsOnlyAtSwitchesAfterTheLevelStarted)
{
    // loadCameras gives back one camera; the other is reached through the manager's active list.
    Camera2D* camera = twoCameras();
    Node* n = load(R"(<node name="tremor"><SimpleCameraShake magnitude="1.5"/></node>)");
    auto* simple = n->getComponent<SimpleCameraShake>();
    EXPECT_TRUE(simple->active());
    EXPECT_FLOAT_EQ(camera->shakeStrength(), 0.0f) << "nothing at the level start";
    // The component loaded active without shaking anything, so it is switched off first to make
    // the next write a real switch on.
    write(simple, "active", "false");
    write(simple, "active", "true");
    for (Camera2D* c : manager->activeCameras())
        EXPECT_FLOAT_EQ(c->shakeStrength(), 1.5f);
    // A magnitude written while the shake is on does not reach the camera, which stays at 1.5.
    write(simple, "magnitude", "3");
    EXPECT_FLOAT_EQ(camera->shakeStrength(), 1.5f);
    write(simple, "active", "false");
    for (Camera2D* c : manager->activeCameras())
        EXPECT_FLOAT_EQ(c->shakeStrength(), 0.0f);

    // Before LevelStarted a switch only stores.
    Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneObjectsLoaded);
    Node* early = load(R"(<node name="early"><SimpleCameraShake/></node>)");
    auto* waiting = early->getComponent<SimpleCameraShake>();
    // The same two writes gave 1.5 above; in this scene state the strength stays at the 0 left by
    // the last switch off.
    write(waiting, "active", "false");
    write(waiting, "active", "true");
    EXPECT_TRUE(waiting->active());
    EXPECT_FLOAT_EQ(camera->shakeStrength(), 0.0f);
}

} // namespace
