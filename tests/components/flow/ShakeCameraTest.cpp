// Camera shakes by action: timed shakes with their start and stop events
// and random repeats.
#include "components/rendering/EffectsTest.h"

#include "components/flow/ShakeCamera.h"
#include "core/tasks/TaskManager.h"

#include <cmath>
#include <cstdlib>
#include <vector>

using namespace KRN;
using KRN::Test::EffectsTest;

namespace {

// Keeps the payload of each event in order of arrival. The pointers are only compared with the
// expected shaker, so one whose component is gone by then does no harm here.
struct Witness {
    std::vector<void*> payloads;
    void on(void* p) { payloads.push_back(p); }
    size_t count() const { return payloads.size(); }
};

// The draws of a shake after srand(seed): duration, then pause.
float drawn(V2f range, int value) { return range.x + (range.y - range.x) * float(double(value) / 2147483647.0); }

// Two drivers move a shake: runActions() advances the game clock and the fade, up to the stop
// event, while TaskManager::update() starts a repeat that has come due. A test that calls only one
// of them holds the other half still.
class Shakes : public EffectsTest {
protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        EventManager* events = Singleton<EventManager>::instance();
        // The connection has to stand before a shaker loads, because an auto start fires
        // cameraShakeStarted during the load itself.
        events->getEvent(Symbolize("cameraShakeStarted"))->connectMethod<Witness, &Witness::on>(&started);
        events->getEvent(Symbolize("cameraShakeStopped"))->connectMethod<Witness, &Witness::on>(&stopped);
    }

    void TearDown() override
    {
        EventManager* events = Singleton<EventManager>::instance();
        // Both events are connected to members of this fixture, so they are unregistered before
        // those members go and before the base class tears down.
        events->unregisterEvent(Symbolize("cameraShakeStarted"));
        events->unregisterEvent(Symbolize("cameraShakeStopped"));
        EffectsTest::TearDown();
    }

    Camera2D* cameras(bool two)
    {
        // The settings of camera2 must be written before loadCameras(), which is what turns the
        // configuration into active cameras.
        if (two) {
            configure("camera2", "used", "true");
            configure("camera2", "size", "64 64");
        }
        Camera2D* camera = loadCameras();
        EXPECT_EQ(manager->activeCameras().size(), two ? 2u : 1u);
        return camera;
    }

    // The first argument goes on the component, the second on its node. Loading also runs the auto
    // start, so started may already count 1 on return. The result is null if the node did not
    // load.
    ShakeCamera* shaker(const char* attributes, const char* nodeAttributes = "")
    {
        const std::string xml = std::string(R"(<node name="quake" )") + nodeAttributes + "><ShakeCamera " +
                                attributes + "/></node>";
        Node* n = load(xml.c_str());
        return n ? n->getComponent<ShakeCamera>() : nullptr;
    }

    // Frames of 0.05 s of actions and tasks until the time has passed.
    static void run(double seconds)
    {
        // The sum of 0.05 steps can end a hair below the target. The slack of 1e-9 then prevents
        // an extra frame, so run(0.5) makes ten.
        for (double t = 0.0; t < seconds - 1e-9; t += 0.05) {
            runActions(0.05);
            Singleton<TaskManager>::instance()->update();
        }
    }

    Witness started, stopped;
};

TEST_F(Shakes, TheDefaultsShakeAtTheLevelStartFadingTheMagnitudeAndComeAgainAfterARandomPause)
{
    Camera2D* camera = cameras(false);
    std::srand(7);
    const int r1 = std::rand(), r2 = std::rand();
    // Seeding again with 7 makes the shaker draw r1 and r2 itself. This holds only while nothing
    // else calls rand() between here and its shake.
    std::srand(7);
    // Read before the load, since the shake starts in it and both the duration and the repeat are
    // measured from that moment.
    const double t0 = gameTime();
    ShakeCamera* shake = shaker("");
    ASSERT_NE(shake, nullptr);
    EXPECT_EQ(shake->durationRange(), V2f(0.3f, 1.0f));
    EXPECT_EQ(shake->pauseRange(), V2f(5.0f, 10.0f));
    EXPECT_FLOAT_EQ(shake->startMagnitude(), 2.0f);
    EXPECT_FLOAT_EQ(shake->endMagnitude(), 0.0f);
    EXPECT_TRUE(shake->active());
    ASSERT_EQ(started.count(), 1u);
    EXPECT_EQ(started.payloads[0], shake);

    // The first draw sets the duration, the second the pause. A raw value of 0 gives 0.3 s,
    // 2147483647 gives 1 s, and one halfway about 0.65 s.
    const float d = drawn(V2f(0.3f, 1.0f), r1);
    const float p = drawn(V2f(5.0f, 10.0f), r2);
    EXPECT_TRUE(shake->repeatPending());
    // The wait is counted from the start of the shake, so it includes the duration: between 5.3
    // and 11 s with the default ranges.
    EXPECT_NEAR(shake->timeUntilRepeat(), d + p, 1e-3f);

    // The magnitude falls linearly from 2 to 0 over d, then the stop event.
    runActions(0.05);
    EXPECT_NEAR(camera->shakeStrength(), 2.0f * (1.0f - 0.05f / d), 1e-3f);
    double last = 2.0;
    // The limit of 2 s ends the loop if no stop event comes; the longest default shake lasts 1 s.
    while (stopped.count() == 0 && gameTime() - t0 < 2.0) {
        runActions(0.05);
        EXPECT_LE(camera->shakeStrength(), last + 1e-6);
        last = camera->shakeStrength();
    }
    ASSERT_EQ(stopped.count(), 1u);
    EXPECT_EQ(stopped.payloads[0], shake);
    // The end is noticed on a frame, so it may come up to one step of 0.05 s late.
    EXPECT_NEAR(gameTime() - t0, d, 0.051);
    EXPECT_FLOAT_EQ(camera->shakeStrength(), 0.0f);

    // The next shake comes d + p after the first started.
    setClocks(t0 + d + p - 0.01, realTime(), 0.0);
    Singleton<TaskManager>::instance()->update();
    EXPECT_EQ(started.count(), 1u);
    setClocks(t0 + d + p + 0.01, realTime(), 0.0);
    Singleton<TaskManager>::instance()->update();
    EXPECT_EQ(started.count(), 2u);
    EXPECT_TRUE(shake->repeatPending());
}

TEST_F(Shakes, OneShakeOfTwoCamerasStartsOnceAndStopsOncePerCamera)
{
    cameras(true);
    // Equal bounds take the chance out of a range: each shake lasts 0.2 s, and a pause of 0 means
    // no repeat.
    ShakeCamera* shake = shaker(R"(durationRange="0.2 0.2" pauseRange="0 0")");
    run(0.5);
    EXPECT_EQ(started.count(), 1u);
    ASSERT_EQ(stopped.count(), 2u);
    EXPECT_EQ(stopped.payloads[0], shake);
    EXPECT_EQ(stopped.payloads[1], shake);
    for (Camera2D* camera : manager->activeCameras())
        EXPECT_FLOAT_EQ(camera->shakeStrength(), 0.0f);
}

TEST_F(Shakes, WithoutAPauseEachSwitchOnRoundAndCallShakesOnceWithoutRepeating)
{
    cameras(false);
    ShakeCamera* shake = shaker(R"(durationRange="0.1 0.2" pauseRange="0 0")");
    EXPECT_EQ(started.count(), 1u);
    EXPECT_FALSE(shake->repeatPending());
    // Longer than the 11 s that the default ranges could take at most, so a pause wrongly left at
    // its default would show up as a second start.
    run(20.0);
    EXPECT_EQ(started.count(), 1u);

    emitGlobal("roundStarts", nullptr);
    EXPECT_EQ(started.count(), 2u);
    call(shake, "shake");
    EXPECT_EQ(started.count(), 3u);
    // Only the change to true shakes; the write of false before it is needed to make that a
    // change.
    write(shake, "active", "false");
    write(shake, "active", "true");
    EXPECT_EQ(started.count(), 4u);
    run(20.0);
    EXPECT_EQ(started.count(), 4u);
    // The last three shakes began with no time between them, yet each sends its own stop event to
    // the single camera.
    EXPECT_EQ(stopped.count(), 4u);
}

TEST_F(Shakes, SwitchingOffDuringAPauseCancelsTheNextShakeAndSwitchingOnShakesAtOnce)
{
    Camera2D* camera = cameras(false);
    ShakeCamera* shake = shaker(R"(durationRange="0.2 0.2" pauseRange="1 1")");
    // Half a second lies after the end of the shake at 0.2 s and before the repeat at 1.2 s, so
    // the switch falls in the pause.
    run(0.5);
    ASSERT_EQ(started.count(), 1u);
    ASSERT_TRUE(shake->repeatPending());
    write(shake, "active", "false");
    EXPECT_FALSE(shake->repeatPending());
    run(3.0);
    EXPECT_EQ(started.count(), 1u);

    write(shake, "active", "true");
    EXPECT_EQ(started.count(), 2u);
    runActions(0.05);
    EXPECT_GT(camera->shakeStrength(), 0.0f);
    // Off during the shake: it runs to its end all the same.
    write(shake, "active", "false");
    run(0.5);
    EXPECT_EQ(stopped.count(), 2u);
    EXPECT_FLOAT_EQ(camera->shakeStrength(), 0.0f);
}

TEST_F(Shakes, AnInactiveShakerIgnoresRoundsButShakesOnCallAndSchedulesItsRepeat)
{
    cameras(false);
    ShakeCamera* shake = shaker(R"(autoStart="false" active="false" durationRange="0.2 0.2" pauseRange="1 1")");
    EXPECT_EQ(started.count(), 0u);
    emitGlobal("roundStarts", nullptr);
    EXPECT_EQ(started.count(), 0u);
    call(shake, "shake");
    EXPECT_EQ(started.count(), 1u);
    EXPECT_FALSE(shake->active());
    EXPECT_TRUE(shake->repeatPending());
    // The repeat is due 0.2 + 1 = 1.2 s after the call, and the one after it only at about 2.4 s,
    // so 1.3 s covers a single repeat.
    run(1.3);
    EXPECT_EQ(started.count(), 2u) << "the repeat comes whether on or not";
}

TEST_F(Shakes, AShakeDuringAPendingRepeatMovesTheRepeatAfterTheNewShake)
{
    cameras(false);
    ShakeCamera* shake = shaker(R"(durationRange="0.5 1" pauseRange="2 4")");
    run(1.0);
    const float left = shake->timeUntilRepeat();
    ASSERT_GT(left, 0.0f);
    std::srand(11);
    const int r1 = std::rand(), r2 = std::rand();
    std::srand(11);
    shake->shake();
    const float expected = drawn(V2f(0.5f, 1.0f), r1) + drawn(V2f(2.0f, 4.0f), r2);
    // Old and new waiting times must differ clearly, or the next check would also pass with the
    // repeat left where it was.
    ASSERT_GT(std::abs(expected - left), 0.01f) << "pick another seed";
    EXPECT_NEAR(shake->timeUntilRepeat(), expected, 1e-3f);
    EXPECT_EQ(started.count(), 2u);
}

TEST_F(Shakes, AutoStartShakesAlsoOnANodeThatWasInactiveAtLoad)
{
    cameras(false);
    ShakeCamera* shake = shaker(R"(pauseRange="0 0")", R"(active="false")");
    ASSERT_NE(shake, nullptr);
    EXPECT_FALSE(shake->owner()->active());
    // The component's own flag stays true although its node is off, and the auto start goes by
    // that flag.
    EXPECT_TRUE(shake->active());
    EXPECT_EQ(started.count(), 1u);
}

TEST_F(Shakes, AShakeBeforeTheSceneLoadedStillAnnouncesItselfAndSwitchesThenOnlyStore)
{
    cameras(false);
    // Set before the load so that the component stops short of SceneLoaded, which the assertion on
    // initStage() confirms.
    Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneLoading);
    ShakeCamera* shake = shaker(R"(autoStart="false" pauseRange="0 0")");
    ASSERT_NE(shake, nullptr);
    ASSERT_LT(shake->initStage(), InitStage::SceneLoaded);
    write(shake, "active", "false");
    write(shake, "active", "true");
    EXPECT_EQ(started.count(), 0u) << "switches before LevelStarted only store";
    call(shake, "shake");
    ASSERT_EQ(started.count(), 1u);
    EXPECT_EQ(started.payloads[0], shake);
}

TEST_F(Shakes, TheStopEventOfARemovedShakerCarriesNoPayloadAndItsRepeatIsGone)
{
    cameras(false);
    ShakeCamera* shake = shaker(R"(durationRange="0.3 0.3" pauseRange="1 1")");
    runActions(0.1);
    // Removed 0.1 s into a shake of 0.3 s. The fade goes on without its shaker, and its stop event
    // must then carry null instead of a pointer to a removed component.
    shake->owner()->removeComponent(shake, true);
    // Passes both the end of the shake at 0.3 s and the time of the dropped repeat at 1.3 s.
    run(3.0);
    ASSERT_EQ(stopped.count(), 1u);
    EXPECT_EQ(stopped.payloads[0], nullptr);
    EXPECT_EQ(started.count(), 1u) << "no repeat";
}

} // namespace
