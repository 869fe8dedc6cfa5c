// The action manager and the actions built so far: sequences, delays, event
// sends and renderer fades.
#include "common/ComponentSupport.h"
#include "components/rendering/RenderBase2D.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/actions/ActionManager.h"
#include "core/actions/CoreActions.h"
#include "core/actions/NodeActions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace KRN::Test {

using namespace Actions;

namespace {

// Notes its starts, steps and deletion.
class Probe : public FiniteTimeAction {
public:
    // Both log and deleted belong to the test and must outlive the action. A null deleted means
    // that deletions aren't counted.
    Probe(std::vector<std::string>* log, std::string tag, float duration, int* deleted = nullptr)
        : FiniteTimeAction(duration), m_log(log), m_tag(std::move(tag)), m_deleted(deleted)
    {
    }
    // The tests hand over their probes with new and don't delete them, so this count shows when
    // the manager does.
    ~Probe() override
    {
        if (m_deleted)
            ++*m_deleted;
    }
    void start() override
    {
        FiniteTimeAction::start();
        m_log->push_back(m_tag + " start");
    }
    void step(float t) override
    {
        // t is the share of the duration that has passed, cut to four characters: 0.4 is logged as
        // "0.40". Cutting instead of rounding means that 0.999 would show as "0.99" and not as the
        // end.
        m_log->push_back(m_tag + " " + std::to_string(t).substr(0, 4));
        FiniteTimeAction::step(t);
    }

private:
    std::vector<std::string>* m_log;
    std::string m_tag;
    int* m_deleted;
};

// Runs a function of the test from inside the manager's pass, which lets tests change the manager
// while it is advancing.
class Call : public Oneshot {
public:
    explicit Call(std::function<void()> f) : m_f(std::move(f)) {}
    void trigger() override { m_f(); }

private:
    std::function<void()> m_f;
};

} // namespace

// The manager is one for the whole process, so each test initialises it and leaves it empty.
class ActionTest : public ::testing::Test {
protected:
    void SetUp() override { actions = Singleton<ActionManager>::instance(), actions->init(); }
    // Leftover probes are deleted here, while the log they point to still exists.
    void TearDown() override { actions->killAll(); }

    ActionManager* actions = nullptr;
    std::vector<std::string> log;
};

TEST_F(ActionTest, ASequenceHandsTheTimeLeftOverToItsNextChild)
{
    bool fired = false;
    // The sequence takes over its children and counts as a single action in numActions.
    actions->runSequence({new Probe(&log, "a", 0.5f), new Probe(&log, "b", 0.5f), new Call([&] { fired = true; })});
    // Of the 0.7 s, a uses 0.5 and hands on 0.2, which is 0.40 of b's 0.5 s. The first argument is
    // the scaled game time, the second the real time.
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
    // None of these steps and durations add up without rounding, which is what brings out a
    // sequence that ends too early.
    for (float dt : {1.0f / 60.0f, 0.1f, 1.0f / 30.0f, 0.07f, 1.0f / 144.0f, 0.11f}) {
        for (float d : {0.1f, 0.3f, 0.35f, 0.7f}) {
            SCOPED_TRACE(std::to_string(dt) + " " + std::to_string(d));
            int fired = 0;
            log.clear();
            actions->runSequence({new Delay(d), new Probe(&log, "a", 0.7f), new Probe(&log, "b", d), new Call([&] { ++fired; })});
            // The limit keeps a stuck sequence from hanging the test. The longest case, 2.1 s in
            // steps of 1/144 s, needs about 300 frames.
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
    // The game is paused while real time goes on. The action is started but not stepped, even
    // though a duration of 0 would already be over.
    actions->advance(0.0f, 0.016f);
    EXPECT_EQ(log, (std::vector<std::string>{"now start"}));
    EXPECT_EQ(deleted, 0);
    actions->advance(0.016f, 0.016f);
    EXPECT_EQ(log, (std::vector<std::string>{"now start", "now 1.00"}));
    // The step to the end and the deletion happen in the same update.
    EXPECT_EQ(deleted, 1);
}

TEST_F(ActionTest, RealTimeActionsGoOnWhileScaledOnesArePaused)
{
    actions->runAction(new Probe(&log, "game", 1.0f));
    actions->runRealtimeAction(new Probe(&log, "real", 1.0f));
    // No game time and 0.5 s of real time: both actions start, but only the real-time one is
    // stepped.
    actions->advance(0.0f, 0.5f);
    EXPECT_EQ(log, (std::vector<std::string>{"game start", "real start", "real 0.50"}));
}

TEST_F(ActionTest, AnActionRunDuringThePassStartsInTheNextFrame)
{
    // The new action waits outside the list being walked, so the running pass isn't disturbed and
    // the first frame's time isn't counted for it.
    actions->runAction(new Call([&] { actions->runAction(new Probe(&log, "later", 1.0f)); }));
    actions->advance(0.1f, 0.1f);
    EXPECT_TRUE(log.empty());
    actions->advance(0.1f, 0.1f);
    // 0.10 and not 0.20: its time starts with the second frame.
    EXPECT_EQ(log, (std::vector<std::string>{"later start", "later 0.10"}));
}

TEST_F(ActionTest, HandlesAreNeverZeroAndNameNothingOnceTheirActionIsGone)
{
    int deleted = 0;
    const PoolHandle other = actions->runAction(new Probe(&log, "o", 1.0f, &deleted));
    const PoolHandle running = actions->runAction(new Probe(&log, "r", 1.0f, &deleted));
    EXPECT_FALSE(other.isNull());
    EXPECT_NE(other, running);
    // An action has a handle from the moment it is added, but counts as running only after its
    // first advance.
    EXPECT_FALSE(actions->isRunning(running)) << "not advanced yet";

    actions->advance(0.1f, 0.1f);
    EXPECT_TRUE(actions->isRunning(running));
    // This only marks the action. The second removal below must be harmless, and the count of 1
    // shows that the action is deleted once.
    actions->removeAction(running);
    EXPECT_EQ(deleted, 0) << "a running action goes at the end of the next pass";
    actions->removeAction(running);
    actions->advance(0.1f, 0.1f);
    EXPECT_EQ(deleted, 1);
    EXPECT_TRUE(actions->isRunning(other));
    EXPECT_EQ(actions->getAction(running), nullptr);
    // A handle whose action is gone can still be passed in and has no effect on the others.
    actions->removeAction(running);

    // A pending action is deleted at once.
    const PoolHandle fresh = actions->runAction(new Probe(&log, "f", 1.0f, &deleted));
    actions->removeAction(fresh);
    EXPECT_EQ(deleted, 2);
    // A new action must not get an old handle again, or a holder of the old one would control the
    // wrong action.
    EXPECT_NE(fresh, other);
    EXPECT_NE(fresh, running);
}

TEST_F(ActionTest, KillingAllDeletesPreservedActionsToo)
{
    int deleted = 0;
    auto* kept = new Probe(&log, "kept", 1.0f, &deleted);
    // Preserved actions are no exception for killAll.
    kept->preserve(true);
    actions->runAction(kept);
    actions->runAction(new Probe(&log, "plain", 1.0f, &deleted));
    // Makes both actions running ones, so killAll is tested on more than pending actions.
    actions->advance(0.1f, 0.1f);
    actions->killAll();
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(actions->numActions(), 0u);
}

TEST_F(ActionTest, KillingAllFromInsideAnActionWaitsForThePassToEnd)
{
    int deleted = 0;
    // The kill comes from the action being executed, so it can't be deleted on the spot. The probe
    // behind it is deleted at the end of the pass without having been started.
    actions->runAction(new Call([&] { actions->killAll(); }));
    actions->runAction(new Probe(&log, "after", 1.0f, &deleted));
    actions->advance(0.1f, 0.1f);
    EXPECT_TRUE(log.empty()) << "nothing is advanced after the kill";
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(actions->numActions(), 0u);
}

// ---- Actions on nodes

class LampRenderer : public RenderBase2D {
    // The least a renderer needs to be created by name. The fades change only the blend colour,
    // which it inherits.
    KRN_COMPONENT(LampRenderer, RenderBase2D, 0)
public:
    struct Def : RenderBase2D::Def {};
    void update(UpdateStage::Enum) {}
};
KRN_REGISTER_COMPONENT(LampRenderer)

class NodeActionTest : public ActionTest {
protected:
    void SetUp() override
    {
        // The manager is set up before the components. Clearing the events drops connections left
        // by earlier tests.
        ActionTest::SetUp();
        startComponents(64);
        Singleton<EventManager>::instance()->clear();
    }
    void TearDown() override
    {
        // Actions go first, while the nodes and renderers they refer to still exist.
        ActionTest::TearDown();
        releaseComponents();
        Singleton<EventManager>::instance()->clear();
    }

    // The component is created by its registered name and then initialised by hand, since it is
    // added to a node that already exists.
    static LampRenderer* addLamp(Node* node)
    {
        auto* lamp = static_cast<LampRenderer*>(node->addComponent(FixedSymbolize("LampRenderer")));
        node->initComponent(lamp);
        return lamp;
    }
    static float alpha(const LampRenderer* lamp) { return lamp->renderInfo().blendColor.a; }
};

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

    auto* fade = new FadeNodeTo(root, 1.0f, 0.0f);
    // The inactive renderer is counted too; whether a renderer is active matters only when the
    // fade changes it.
    EXPECT_EQ(fade->numRenderers(), 4u);
    actions->runAction(fade);
    // A quarter of the way from alpha 1 to 0 gives 0.75.
    actions->advance(0.25f, 0.25f);
    EXPECT_FLOAT_EQ(alpha(own), 0.75f);
    EXPECT_FLOAT_EQ(alpha(below), 0.75f);
    EXPECT_FLOAT_EQ(alpha(off), 1.0f) << "inactive renderers are left alone";
    // Removed in the middle of the fade: the remaining steps must pass over it without touching
    // the deleted renderer.
    child->removeComponent(gone, true);
    // Brings the total to 1.25 s for a fade of 1 s; the alpha stops at 0 instead of going below.
    actions->advance(1.0f, 1.0f);
    EXPECT_FLOAT_EQ(alpha(own), 0.0f);
    EXPECT_FLOAT_EQ(alpha(below), 0.0f);
    EXPECT_FLOAT_EQ(alpha(off), 1.0f);
    EXPECT_EQ(actions->numActions(), 0u);

    // To a whole colour.
    actions->runAction(new FadeNodeTo(child, 0.5f, Color4f(0.0f, 0.0f, 0.0f, 0.5f)));
    actions->advance(0.5f, 0.5f);
    EXPECT_EQ(below->renderInfo().blendColor, Color4f(0.0f, 0.0f, 0.0f, 0.5f));
    // root is outside the child's subtree, so its renderer keeps the result of the first fade:
    // alpha 0, with the other channels still at 1.
    EXPECT_EQ(own->renderInfo().blendColor, Color4f(1.0f, 1.0f, 1.0f, 0.0f));
}

TEST_F(NodeActionTest, SendEventEmitsTheNodesEventWithItsPayload)
{
    Node* node = NodeManager::create("bell", FixedSymbol());
    void* received = nullptr;
    // Stores the address it is given, so the test can check that the very same pointer arrives.
    struct Receiver {
        void** out;
        void on(void* payload) { *out = payload; }
    } receiver{&received};
    Singleton<EventManager>::instance()->getEvent(node, "ring")->connectMethod<Receiver, &Receiver::on>(&receiver);
    int payload = 7;
    // The action keeps the address until the delay is over, so the payload must still exist when
    // the event is sent.
    actions->runSequence({new Delay(0.5f), new SendEvent(node, Symbolize("ring"), &payload)});
    actions->advance(0.4f, 0.4f);
    EXPECT_EQ(received, nullptr);
    // The total of 0.6 s passes the delay of 0.5 s, and the event goes out in that same update.
    actions->advance(0.2f, 0.2f);
    EXPECT_EQ(received, &payload);
}

} // namespace KRN::Test
