// Grabbing through brain states on real bodies: the pilot's flag and the
// Grabber's target node as the only levers, the delayed chase of the
// intruder, its filters and the exits.
#include "games/Tarnvale/creatures/ActionsFixture.h"

namespace KorrinGames::Test {

using GrabBehavioursTest = ActionsTest;

// GrabBehaviour wants whatever is in reach: entering its state clears the Grabber's target node,
// and the logic pass raises the pilot's flag once something can be caught. Leaving the state
// lowers the flag again, catch or no catch.
TEST_F(GrabBehavioursTest, GrabAnythingInReachAndLetGoOnRelease)
{
    KRN::Node* h = hunter("<GrabBehaviour state=\"alarm\"/>");
    Grabber* grabber = h->getComponent<Grabber>();
    KRN::Node* crate = load(grabPreyXml("crate", "8 0"));
    // Set before entering on purpose, so that the null target checked below proves that the entry
    // cleared it.
    grabber->setTargetNode(crate);
    enter(h, "alarm");
    EXPECT_EQ(grabber->targetNode(), nullptr) << "anything in reach";
    tick();
    logic(h);
    EXPECT_FALSE(grabbing(h)) << "nothing in reach";
    // From 8 units away to 1.5. The tick and the logic pass have to run again before the flag can
    // reflect the new position.
    crate->getComponent<KRN::Box2dBody>()->setPosition(KRN::V2f(1.5f, 0.0f));
    tick();
    logic(h);
    EXPECT_TRUE(grabbing(h));
    grabNow(h);
    ASSERT_TRUE(grabber->hasTarget());
    enter(h, "routine");
    EXPECT_FALSE(grabbing(h)) << "stopGrabbingOnExit lowers the flag even while holding";
}

TEST_F(GrabBehavioursTest, ExitKeepsACatchOnlyWhenAskedAndReleaseLowersInAnyState)
{
    KRN::Node* h = hunter("<GrabBehaviour state=\"alarm\" stopGrabbingOnExit=\"false\"/>");
    load(grabPreyXml("crate", "1.5 0"));
    enter(h, "alarm");
    tick();
    logic(h);
    grabNow(h);
    ASSERT_TRUE(h->getComponent<Grabber>()->hasTarget());
    enter(h, "routine");
    EXPECT_TRUE(grabbing(h)) << "carried into the next state";
    // The hunter is in "routine" by now, so the behaviour has to hear this message outside its own
    // state. Otherwise the flag carried over from "alarm" would stay up after the catch is gone.
    send(h, "targetReleased", nullptr);
    EXPECT_FALSE(grabbing(h)) << "outside its state too";
}

TEST_F(GrabBehavioursTest, TheChaseStartsAtTheEndOfTheEntryFrameAndFollowsIntruderChanges)
{
    KRN::Node* h = hunter("<GrabTargetBehaviour state=\"alarm\"/>");
    KRN::Node* crate = load(grabPreyXml("crate", "8 0"));
    KRN::Node* other = load(grabPreyXml("other", "-8 0"));
    setIntruder(h, crate);
    enter(h, "alarm");
    EXPECT_FALSE(chaser(h)->isChasing()) << "not before the frame ends";
    EXPECT_TRUE(chaser(h)->startPending());
    // No startDelayRange is given and this frame adds no time, yet the chase starts: by default
    // the start waits for the end of the frame and for nothing else.
    endFrame(0.0);
    EXPECT_TRUE(chaser(h)->isChasing());
    EXPECT_EQ(h->getComponent<Grabber>()->targetNode(), crate);
    // A null intruder changes nothing.
    send(h, "intruderChanged", nullptr);
    EXPECT_TRUE(chaser(h)->isChasing());
    EXPECT_EQ(h->getComponent<Grabber>()->targetNode(), crate);
    // A change during the chase chases the new one at once.
    setIntruder(h, other);
    EXPECT_TRUE(chaser(h)->isChasing());
    EXPECT_EQ(h->getComponent<Grabber>()->targetNode(), other);
}

TEST_F(GrabBehavioursTest, AChangeWhileTheStartIsPendingTakesTheNewIntruderWithoutANewDraw)
{
    // Equal bounds pin the drawn delay to 2, so the times below can be exact.
    KRN::Node* h = hunter(R"(<GrabTargetBehaviour state="alarm" startDelayRange="2 2"/>)");
    KRN::Node* crate = load(grabPreyXml("crate", "8 0"));
    KRN::Node* other = load(grabPreyXml("other", "-8 0"));
    setIntruder(h, crate);
    enter(h, "alarm");
    endFrame(1.5);
    setIntruder(h, other);
    EXPECT_FALSE(chaser(h)->isChasing());
    // 1.5 + 0.6 = 2.1 passes the first delay of 2. Had the change at 1.5 drawn a new delay, the
    // start would be due at 3.5 and there would be no chase yet.
    endFrame(0.6);
    EXPECT_TRUE(chaser(h)->isChasing()) << "the first delay stands";
    EXPECT_EQ(h->getComponent<Grabber>()->targetNode(), other);
}

TEST_F(GrabBehavioursTest, GrabOnlyUnmatchedLeavesTheTargetUntouched)
{
    KRN::Node* h = hunter(R"(<GrabTargetBehaviour state="alarm" grabOnly="Health,Shard"/>)");
    KRN::Node* crate = load(grabPreyXml("crate", "8 0"));
    // Has Health but no Shard, so one match from the grabOnly list must be enough.
    KRN::Node* victim = load(grabPreyXml("victim", "-8 0", "<Grabable/><Health/>"));
    KRN::Node* marker = load(R"(<node name="marker"/>)");
    // A target that is neither null nor the crate tells "left alone" apart from both "cleared" and
    // "set to the refused intruder".
    h->getComponent<Grabber>()->setTargetNode(marker);
    setIntruder(h, crate);
    enter(h, "alarm");
    endFrame(0.0);
    EXPECT_FALSE(chaser(h)->isChasing());
    EXPECT_EQ(h->getComponent<Grabber>()->targetNode(), marker);
    setIntruder(h, victim);
    // The state is not entered again: a fitting intruder alone starts the chase that the crate did
    // not.
    endFrame(0.0);
    EXPECT_TRUE(chaser(h)->isChasing());
    EXPECT_EQ(h->getComponent<Grabber>()->targetNode(), victim);
}

TEST_F(GrabBehavioursTest, AggressiveDecidesAboutATargetSomebodyElseHolds)
{
    for (bool aggressive : {false, true}) {
        KRN::Node* h = hunter(std::string(R"(<GrabTargetBehaviour state="alarm" aggressive=")") +
                              (aggressive ? "true" : "false") + "\"/>");
        KRN::Node* rival = load(R"(<node name="rival"><Grabber/></node>)");
        KRN::Node* crate = load(grabPreyXml("crate", "1.5 0"));
        // The rival has to hold the crate before the chase starts, so that the decision falls on a
        // target already taken.
        holdBy(rival, crate->getComponent<Grabable>());
        startChase(h, crate);
        EXPECT_EQ(grabbing(h), aggressive) << aggressive;
        // False in both rounds: aggressive raises the flag, but no grabNow follows to turn it into
        // a catch.
        EXPECT_FALSE(chaser(h)->hasTarget());
        // The next round loads a crate at the same spot, so this one must not remain in reach.
        KRN::NodeManager::destroy(h, false);
        KRN::NodeManager::destroy(rival, false);
        KRN::NodeManager::destroy(crate, false);
    }
}

// What leaving "alarm" does to flag, chase and target. With stopGrabbingOnExit, "routine" ends the
// chase and clears the target, but lowers the flag only if nothing is held, unlike GrabBehaviour,
// which lowers it even then. "accomplished" ends the chase too, yet keeps flag and target. Without
// stopGrabbingOnExit all three carry on.
TEST_F(GrabBehavioursTest, ExitTable)
{
    struct Row {
        bool stopGrabbingOnExit;
        bool holding;
        const char* next;
        bool flag;
        bool chasing;
        bool targetKept;
    };
    for (Row row : {Row{true, false, "routine", false, false, false}, Row{true, true, "routine", true, false, false},
                    Row{true, false, "accomplished", true, false, true}, Row{true, true, "accomplished", true, false, true},
                    Row{false, false, "routine", true, true, true}, Row{false, true, "routine", true, true, true}}) {
        const std::string what = std::string(row.stopGrabbingOnExit ? "stop" : "keep") +
                                 (row.holding ? " holding " : " chasing ") + row.next;
        KRN::Node* h = hunter(std::string(R"(<GrabTargetBehaviour state="alarm" stopGrabbingOnExit=")") +
                              (row.stopGrabbingOnExit ? "true" : "false") + "\"/>");
        KRN::Node* crate = load(grabPreyXml("crate", "1.5 0"));
        startChase(h, crate);
        ASSERT_TRUE(grabbing(h)) << what;
        if (row.holding) {
            // The raised flag alone is no catch; this call makes the difference between a
            // "chasing" and a "holding" row.
            grabNow(h);
            ASSERT_TRUE(chaser(h)->hasTarget()) << what;
        }
        enter(h, row.next);
        EXPECT_EQ(grabbing(h), row.flag) << what;
        EXPECT_EQ(chaser(h)->isChasing(), row.chasing) << what;
        EXPECT_EQ(h->getComponent<Grabber>()->targetNode() == crate, row.targetKept) << what;
        KRN::NodeManager::destroy(h, false);
        KRN::NodeManager::destroy(crate, false);
    }
}

TEST_F(GrabBehavioursTest, ItsOwnGrabShortensTheTimeoutAndItsReleaseEndsTheChase)
{
    KRN::Node* h = hunter(R"(<GrabTargetBehaviour state="alarm"/>)");
    KRN::Node* crate = load(grabPreyXml("crate", "1.5 0", R"(<Grabable timeout="5"/>)"));
    Grabable* g = crate->getComponent<Grabable>();
    setIntruder(h, crate);
    enter(h, "alarm");
    endFrame(0.0);
    g->onGrab(load(R"(<node name="stranger"/>)"));
    EXPECT_FLOAT_EQ(g->timeout(), 5.0f) << "somebody else's grab";
    // The stranger has to let go first, so that the hunter's grab below is a fresh one on a free
    // crate.
    g->forceRelease();
    tick();
    logic(h);
    grabNow(h);
    ASSERT_TRUE(chaser(h)->hasTarget());
    EXPECT_FLOAT_EQ(g->timeout(), 1.0f);
    EXPECT_TRUE(g->restoreTimeoutOnGrab);
    // Lowering the flag releases the crate at once, with no tick or logic pass between, and that
    // release is what ends the chase.
    h->getComponent<KRN::PilotBase>()->setIsGrabbing(false);
    EXPECT_FALSE(g->isGrabbedBy(h));
    EXPECT_FALSE(chaser(h)->isChasing());
}

TEST_F(GrabBehavioursTest, TheChasedNodeDestroyedCountsAsNoneAndTheFlagDrops)
{
    KRN::Node* h = hunter(R"(<GrabTargetBehaviour state="alarm"/>)");
    KRN::Node* crate = load(grabPreyXml("crate", "1.5 0"));
    startChase(h, crate);
    ASSERT_TRUE(grabbing(h));
    KRN::NodeManager::destroy(crate, false);
    tick();
    logic(h);
    EXPECT_FALSE(grabbing(h));
    EXPECT_FALSE(chaser(h)->hasTarget());
    // The exit has to cope with a chased node that no longer exists.
    enter(h, "routine");
    EXPECT_FALSE(chaser(h)->isChasing());
}

TEST_F(GrabBehavioursTest, WithoutAGrabberItWarnsOnceAndStaysInert)
{
    notifications(); // the editor's list listens from here on
    KRN::Node* h = load(R"(<node name="bare"><Brain/><WorldView/><PilotBase/><GrabTargetBehaviour state="alarm"/><GrabBehaviour state="alarm"/></node>)");
    KRN::Node* crate = load(grabPreyXml("crate", "1.5 0"));
    setIntruder(h, crate);
    enter(h, "alarm");
    endFrame(0.0);
    logic(h);
    // A second pass, because a warning repeated on each update would push the count above 2.
    logic(h);
    EXPECT_FALSE(chaser(h)->isChasing());
    EXPECT_FALSE(grabbing(h));
    size_t warnings = 0;
    // Entries are summed by their count, so repeats gathered in one entry are not missed.
    for (const auto& n : notifications())
        warnings += (n.text.find("Grabber") != std::string::npos) ? n.count : 0;
    EXPECT_EQ(warnings, 2u) << "one per behaviour";
}

} // namespace KorrinGames::Test
