// The action manager and the actions built so far: sequences, delays, event
// sends and renderer fades.
#include "actions/ActionFixture.h"

#include "actions/ComponentActions.h"
#include "actions/NodeActions.h"
#include "base/Initializer.h"
#include "common/ComponentSupport.h"
#include "common/TestSupport.h"
#include "platform/os/Logger.h"

#include <algorithm>

namespace KRN::Test {

using namespace Actions;

// The first update of 0.7 s spends 0.5 s on "a" and passes the other 0.2 s to "b", which then
// stands at 0.2 / 0.5 = 0.40. The one-shot has no length of its own and waits until "b" completes
// at 1.0 s.
TEST_F(ActionTest, ASequenceHandsTheTimeLeftOverToItsNextChild)
{
    bool fired = false;
    actions->runSequence({new Probe(&log, "a", 0.5f), new Probe(&log, "b", 0.5f), new Call([&] { fired = true; })});
    actions->advance(0.7f, 0.7f);
    EXPECT_EQ(log, (std::vector<std::string>{"a start", "a 1.00", "b start", "b 0.40"}));
    EXPECT_FALSE(fired);
    EXPECT_EQ(actions->numActions(), 1u);
    actions->advance(0.3f, 0.3f);
    EXPECT_TRUE(fired) << "the one-shot fires in the update that completes the second child";
    EXPECT_EQ(actions->numActions(), 0u);
}

// Summed frame steps and summed child durations round differently: the
// sequence must still step its last children to the end and fire the
// one-shot after them (ending on its own elapsed time, it often did not).
TEST_F(ActionTest, ASequenceInManySmallStepsReachesItsLastChild)
{
    for (float dt : {1.0f / 60.0f, 0.1f, 1.0f / 30.0f, 0.07f, 1.0f / 144.0f, 0.11f}) {
        for (float d : {0.1f, 0.3f, 0.35f, 0.7f}) {
            SCOPED_TRACE(std::to_string(dt) + " " + std::to_string(d));
            int fired = 0;
            log.clear();
            actions->runSequence({new Delay(d), new Probe(&log, "a", 0.7f), new Probe(&log, "b", d), new Call([&] { ++fired; })});
            // The frame cap turns a sequence that never ends into a failed check instead of a
            // hang. The longest case stays well below it: 0.7 + 0.7 + 0.7 = 2.1 s at 1/144 s is
            // about 303 frames.
            for (int frame = 0; frame < 1000 && actions->numActions(); ++frame)
                actions->advance(dt, dt);
            EXPECT_EQ(fired, 1);
            EXPECT_EQ(log.back(), "b 1.00");
            EXPECT_EQ(actions->numActions(), 0u);
        }
    }
}

TEST_F(ActionTest, AZeroDurationActionStepsOnceWhenTimeMovesAndWaitsWhilePaused)
{
    int deleted = 0;
    actions->runAction(new Probe(&log, "now", 0.0f, &deleted));
    // The first argument is the scaled time, the second the real time, so this is a frame of a
    // paused game. The action starts in it but is not stepped, since a step would complete and
    // delete it at once.
    actions->advance(0.0f, 0.016f);
    EXPECT_EQ(log, (std::vector<std::string>{"now start"}));
    EXPECT_EQ(deleted, 0);
    actions->advance(0.016f, 0.016f);
    EXPECT_EQ(log, (std::vector<std::string>{"now start", "now 1.00"}));
    EXPECT_EQ(deleted, 1);
}

TEST_F(ActionTest, RealTimeActionsGoOnWhileScaledOnesArePaused)
{
    actions->runAction(new Probe(&log, "game", 1.0f));
    actions->runRealtimeAction(new Probe(&log, "real", 1.0f));
    // Half a second passes in real time and none in scaled time. Both actions start in this pass,
    // but only the one run with runRealtimeAction is stepped, to 0.5 / 1.0 = 0.50.
    actions->advance(0.0f, 0.5f);
    EXPECT_EQ(log, (std::vector<std::string>{"game start", "real start", "real 0.50"}));
}

TEST_F(ActionTest, AnActionRunDuringThePassStartsInTheNextFrame)
{
    // The one-shot runs inside the pass, so the probe it adds stays pending until the next
    // advance. Its first step is therefore 0.10 and not 0.20.
    actions->runAction(new Call([&] { actions->runAction(new Probe(&log, "later", 1.0f)); }));
    actions->advance(0.1f, 0.1f);
    EXPECT_TRUE(log.empty());
    actions->advance(0.1f, 0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"later start", "later 0.10"}));
}

TEST_F(ActionTest, HandlesAreNeverZeroAndNameNothingOnceTheirActionIsGone)
{
    int deleted = 0;
    const PoolHandle other = actions->runAction(new Probe(&log, "o", 1.0f, &deleted));
    const PoolHandle running = actions->runAction(new Probe(&log, "r", 1.0f, &deleted));
    EXPECT_FALSE(other.isNull());
    EXPECT_NE(other, running);
    EXPECT_FALSE(actions->isRunning(running)) << "not advanced yet";

    actions->advance(0.1f, 0.1f);
    EXPECT_TRUE(actions->isRunning(running));
    actions->removeAction(running);
    EXPECT_EQ(deleted, 0) << "a running action goes at the end of the next pass";
    // Removing twice before the pass must not count twice: the pass deletes one action and the
    // count goes to 1. The third call further down uses a stale handle and does nothing.
    actions->removeAction(running);
    actions->advance(0.1f, 0.1f);
    EXPECT_EQ(deleted, 1);
    EXPECT_TRUE(actions->isRunning(other));
    EXPECT_EQ(actions->getAction(running), nullptr);
    actions->removeAction(running);

    // A pending action is deleted at once.
    const PoolHandle fresh = actions->runAction(new Probe(&log, "f", 1.0f, &deleted));
    actions->removeAction(fresh);
    EXPECT_EQ(deleted, 2);
    EXPECT_NE(fresh, other);
    EXPECT_NE(fresh, running);
}

TEST_F(ActionTest, KillingAllDeletesPreservedActionsToo)
{
    int deleted = 0;
    auto* kept = new Probe(&log, "kept", 1.0f, &deleted);
    kept->preserve(true);
    actions->runAction(kept);
    actions->runAction(new Probe(&log, "plain", 1.0f, &deleted));
    actions->advance(0.1f, 0.1f);
    // Called outside a pass, this deletes the actions at once, with no further advance, and the
    // preserve flag does not hold one back.
    actions->killAll();
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(actions->numActions(), 0u);
}

TEST_F(ActionTest, KillingAllFromInsideAnActionWaitsForThePassToEnd)
{
    int deleted = 0;
    // The kill comes from the first action while the pass is still going on, so the deletion is
    // put off until the pass is over. "after" comes later in the same pass and is deleted without
    // its start() having been called.
    actions->runAction(new Call([&] { actions->killAll(); }));
    actions->runAction(new Probe(&log, "after", 1.0f, &deleted));
    actions->advance(0.1f, 0.1f);
    EXPECT_TRUE(log.empty()) << "nothing is advanced after the kill";
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(actions->numActions(), 0u);
}

// ---- Actions on nodes

TEST_F(NodeActionTest, FadeNodeToFadesEveryActiveRendererOfTheSubtree)
{
    Node* root = NodeManager::create("lamps", FixedSymbol());
    Node* child = NodeManager::create("bulb", FixedSymbol());
    root->addChild(child->handle);
    LampRenderer* own = addLamp(root);
    LampRenderer* below = addLamp(child);
    LampRenderer* off = addLamp(child);
    LampRenderer* gone = addLamp(child);
    off->setActive(false);

    // The fade collects its renderers when it is built. The inactive one is counted too, hence 4,
    // and is passed over when the colours are set.
    auto* fade = new FadeNodeTo(root, 1.0f, 0.0f);
    EXPECT_EQ(fade->numRenderers(), 4u);
    actions->runAction(fade);
    actions->advance(0.25f, 0.25f);
    EXPECT_FLOAT_EQ(alpha(own), 0.75f);
    EXPECT_FLOAT_EQ(alpha(below), 0.75f);
    EXPECT_FLOAT_EQ(alpha(off), 1.0f) << "inactive renderers are left alone";
    // Frees one of the collected renderers while the fade is running. The fade must pass over it
    // and still bring the others to 0.
    child->removeComponent(gone, true);
    actions->advance(1.0f, 1.0f);
    EXPECT_FLOAT_EQ(alpha(own), 0.0f);
    EXPECT_FLOAT_EQ(alpha(below), 0.0f);
    EXPECT_FLOAT_EQ(alpha(off), 1.0f);
    EXPECT_EQ(actions->numActions(), 0u);

    // To a whole colour.
    actions->runAction(new FadeNodeTo(child, 0.5f, Color4f(0.0f, 0.0f, 0.0f, 0.5f)));
    actions->advance(0.5f, 0.5f);
    EXPECT_EQ(below->renderInfo().blendColor, Color4f(0.0f, 0.0f, 0.0f, 0.5f));
    // "own" sits on the root, outside the child's subtree, so it keeps what the first fade left:
    // white at alpha 0.
    EXPECT_EQ(own->renderInfo().blendColor, Color4f(1.0f, 1.0f, 1.0f, 0.0f));
}

TEST_F(NodeActionTest, SendEventEmitsTheNodesEventWithItsPayload)
{
    Node* node = NodeManager::create("bell", FixedSymbol());
    void* received = nullptr;
    struct Receiver {
        void** out;
        void on(void* payload) { *out = payload; }
    } receiver{&received};
    Singleton<EventManager>::instance()->getEvent(node, "ring")->connectMethod<Receiver, &Receiver::on>(&receiver);
    int payload = 7;
    // The event goes out once the delay is over: not at 0.4 s, but at 0.4 + 0.2 = 0.6 s, past the
    // 0.5 s. The receiver stores the pointer it is handed, so the checks compare addresses.
    actions->runSequence({new Delay(0.5f), new SendEvent(node, Symbolize("ring"), &payload)});
    actions->advance(0.4f, 0.4f);
    EXPECT_EQ(received, nullptr);
    actions->advance(0.2f, 0.2f);
    EXPECT_EQ(received, &payload);
}

} // namespace KRN::Test

namespace KRN::Test {

// Static initialisers run in no fixed order across files: the registration
// numbers the records by name, from 1.
TEST_F(ActionTest, ClassRecordsAreNumberedFromOneInTheOrderOfTheirNames)
{
    Initializer::Initialize();
    const std::vector<std::string> names = {
        "ActionBase", "Blink", "BypassLowpass", "BypassPitchShift", "CameraAction", "ChangeTimeScale", "Delay",
        "Ease", "EaseIn", "EaseInOut", "EaseOut", "Fade", "FadeAlpha", "FadeGroupVolume", "FadeInNode",
        "FadeLowpassCutoff", "FadeNodeTo", "FadeOutNode", "FadePitchShift", "FadeSoundVolume",
        "FiniteTimeAction", "FrameZoomCameraTo", "MoveCameraTo", "MoveNodeBy", "MoveNodeTo", "NodeAction",
        "Oneshot", "Parallel", "Print", "PrintTimeAction", "Queue", "RandomDelay", "Repeat", "RepeatForever",
        "Reverse", "RotateNodeBy", "RotateNodeTo", "Scale", "ScaleNodeBy", "ScaleNodeTo", "SendEvent",
        "Sequence", "SetAlpha", "SetBlendColor", "SetForceSafeFrame", "SetFrame", "SetNodeColor", "SetSize",
        "Speed", "Task", "ZoomCameraTo"};
    ASSERT_TRUE(std::is_sorted(names.begin(), names.end()));
    u32 last = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const ActionClass* record = ActionClass::find(name.c_str());
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(record->name.c_str(), name.c_str());
        // Ids have to rise from name to name but not follow one another, so registered classes
        // that are not in the list may lie in between.
        EXPECT_GT(record->id, last);
        // u32(-1) is the largest value and would pass the check above, so it is ruled out by
        // itself.
        EXPECT_NE(record->id, u32(-1));
        last = record->id;
    }
    EXPECT_EQ(ActionClass::find("ActionBase")->id, 1u);
    EXPECT_EQ(ActionClass::find("Sequence"), &Sequence::_class);
    EXPECT_EQ(ActionClass::find("NoSuchAction"), nullptr);
}

// Switching a freed component on would mark its free slot alive (or, in
// sanitizer builds, write into the poisoned slot).
TEST_F(NodeActionTest, SetComponentActiveSwitchesALiveComponentAndLeavesAFreedOneFree)
{
    Node* node = NodeManager::create("switchboard", FixedSymbol());
    LampRenderer* live = addLamp(node);
    LampRenderer* freed = addLamp(node);
    // Both actions are built while their components are alive. "freed" is released before its
    // action runs, so the action has to notice this at run time.
    auto* off = new SetComponentActive(live, false);
    auto* on = new SetComponentActive(freed, true);
    freed->setActive(false);
    node->removeComponent(freed, true);
    ASSERT_TRUE(isReleased(freed));

    actions->runAction(off);
    actions->runAction(on);
    actions->advance(0.1f, 0.1f);
    EXPECT_FALSE(live->active());
    EXPECT_TRUE(isReleased(freed));

    // Undone, the other way.
    SetComponentActive undoable(live, false);
    // This action has never run. undo() sets the opposite of the value it was given, so false
    // makes the component active.
    undoable.undo();
    EXPECT_TRUE(live->active());
}

TEST_F(ActionTest, AnActionMarkedForDeletionGoesAtTheEndOfThePassRunningOrJustRun)
{
    int deleted = 0;
    ActionBase* running = new Probe(&log, "running", 1.0f, &deleted);
    actions->runAction(running);
    actions->advance(0.1f, 0.1f);
    PoolHandle lateHandle;
    actions->runAction(new Call([&] {
        ActionBase* late = new Probe(&log, "late", 1.0f, &deleted);
        lateHandle = actions->runAction(late);
        actions->markForDeletion(&late);
        actions->markForDeletion(&running);
        // Marking the same action again must not delete it twice: three calls mark two actions,
        // and the count ends at 2.
        actions->markForDeletion(&running);
    }));
    log.clear();
    actions->advance(0.1f, 0.1f);
    EXPECT_EQ(deleted, 2);
    // "running" stands before the one-shot in the pass, so it gets one more step, to 0.1 + 0.1 =
    // 0.2 s, before it is marked. "late" is deleted while still pending and logs no start.
    EXPECT_EQ(log, (std::vector<std::string>{"running 0.20"}));
    EXPECT_EQ(actions->getAction(lateHandle), nullptr);
    EXPECT_EQ(actions->numActions(), 0u);
    actions->advance(0.1f, 0.1f);
    EXPECT_EQ(log.size(), 1u) << "neither is advanced again";
}

TEST_F(ActionTest, PrintLogsTheTreeWithItsDurations)
{
    logger.start(true);
    // The lengths come from the leaves: the sequence lasts 0.25 + 1.0 = 1.25 s, and the parallel
    // takes the longer of 0.5 and 1.25. print(1, ...) indents by one tab and each level adds
    // another; the text passed as second argument does not appear.
    Parallel tree({new Delay(0.5f), new Sequence({new Delay(0.25f), new Delay(1.0f)})});
    tree.print(1, "ignored");
    actions->testTask("yes");
    const std::string text = readFile(logger.path());
    logger.stop();
    EXPECT_NE(text.find("\tParallel  |  1.250\n"
                        "\t\tgenericAction  |  0.500\n"
                        "\t\tSequence  |  1.250\n"
                        "\t\t\tgenericAction  |  0.250\n"
                        "\t\t\tgenericAction  |  1.000\n"
                        "tasking works: yes\n"),
              std::string::npos)
        << text;
}

} // namespace KRN::Test
