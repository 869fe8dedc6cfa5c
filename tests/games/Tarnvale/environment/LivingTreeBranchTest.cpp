// The living tree branch: its states and their entry actions, its tasks in
// game time, what it does with a caught shard and with anything else, the
// intruder it follows, and what it needs.
#include "games/Tarnvale/environment/EnvironmentFixture.h"

#include "Tarnvale/GameStructs.h"
#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/environment/Grabable.h"
#include "Tarnvale/environment/LivingTreeBranch.h"
#include "components/ai/WorldView.h"
#include "components/animation/AnimationStateMachine.h"
#include "components/animation/InverseKinemator.h"
#include "components/logic/Trigger.h"

#include <cstdio>
#include <string>

namespace KorrinGames::Test {

namespace {

// The branch's root at the origin: its world view and animation states; the
// tip "ik" at (0, 4) with the grabber on a child of it, its reach a sensor
// circle. The transit point is a node of its own.
std::string branchXml(const char* branchAttributes, const char* grabberNode = "grabber")
{
    char xml[1536];
    std::snprintf(xml, sizeof xml, R"(<node name="tree" position="0 0">
        <WorldView/>
        <AnimationStateMachine useDynamicStates="true" allStates="idle, panic" defaultState="idle"/>
        <LivingTreeBranch %s/>
        <node name="limb"><node name="ik" position="0 4"><InverseKinemator/>
            <node name="%s"><Box2dBody gravityScale="0"/>
                <Path points="1 0, 0 1, -1 0, 0 -1"/>
                <Box2dFixture name="reach" density="0" collisionCategory="grabber" collisionMask="dynamic"/>
                <Trigger name="grabberTrigger" fixture="reach"/><Grabber/></node></node></node></node>)",
                  branchAttributes, grabberNode);
    return xml;
}

// Cuts the tag out of the standard XML by its exact text. If the spelling in branchXml changes,
// find returns npos and erase throws std::out_of_range, so both must change together.
std::string branchXmlWithoutWorldView()
{
    std::string xml = branchXml("");
    const std::string view = "<WorldView/>";
    xml.erase(xml.find(view), view.size());
    return xml;
}

} // namespace

class LivingTreeBranchTest : public EnvironmentTest {
protected:
    // The tree is loaded before the hollow, so the transit name cannot be matched to its node
    // while the branch loads; the branch looks it up on entering Carrying. The default attribute
    // names the hollow, and a test may pass another name to make the lookup miss.
    void makeBranch(const char* attributes = "transitPointName=\"hollow\"")
    {
        tree = load(branchXml(attributes));
        hollow = load(R"(<node name="hollow" position="6 4"/>)");
        branch = tree->getComponent<LivingTreeBranch>();
        grabberNode = tree->getChild(KRN::Symbolize("grabber"), true);
        grabber = grabberNode->getComponent<Grabber>();
    }
    // Something grabbable near the tip, tagged as asked.
    KRN::Node* thing(const char* name, u64 tags)
    {
        // The spot is 0.5 above the tip at (0, 4). The body has no fixture, and Box2D makes
        // contacts between fixtures, so the reach does not pick the thing up by itself: a catch
        // happens when a test calls catchIt.
        KRN::Node* node = load(std::string(R"(<node name=")") + name +
                               R"(" position="0 4.5"><Box2dBody gravityScale="0"/><Grabable/></node>)");
        node->addTags(tags, false);
        return node;
    }
    void catchIt(KRN::Node* node)
    {
        grabber->grabTarget(node->getComponent<Grabable>(), node->worldPosition(), true);
    }
    bool reachOn() const { return grabber->trigger()->active(); }
    KRN::Node* ikTarget() const
    {
        return tree->getChild(KRN::Symbolize("ik"), true)->getComponent<KRN::InverseKinemator>()->targetNode();
    }
    std::string animation() const
    {
        return tree->getComponent<KRN::AnimationStateMachine>()->currentStateName().c_str();
    }

    // Plain pointers that own nothing. Once a test destroys the tree or the grabber's node, the
    // matching members dangle, and helpers that go through them, such as reachOn, must not be
    // called.
    KRN::Node* tree = nullptr;
    KRN::Node* hollow = nullptr;
    LivingTreeBranch* branch = nullptr;
    KRN::Node* grabberNode = nullptr;
    Grabber* grabber = nullptr;
};

TEST_F(LivingTreeBranchTest, ACaughtShardIsCarriedToTheTransitPointAndTheBranchGivesUpWhenTheTipMissesIt)
{
    makeBranch();
    EXPECT_EQ(branch->branchState(), LivingTreeBranch::Seeking);
    KRN::Node* shard = thing("shard", GameTags::shard);
    catchIt(shard);
    EXPECT_EQ(branch->branchState(), LivingTreeBranch::Carrying);
    EXPECT_EQ(ikTarget(), hollow);
    EXPECT_TRUE(branch->hasShard());
    bool hasShard = false;
    EXPECT_TRUE(tree->getPropertyValue("LivingTreeBranch", "hasShard", &hasShard));
    EXPECT_TRUE(hasShard);
    const Grabable* grabable = shard->getComponent<Grabable>();
    EXPECT_FLOAT_EQ(grabable->timeout(), 1.0f) << "the branch's rest time, for this grab";
    EXPECT_TRUE(grabable->restoreTimeoutOnGrab);

    // The tip is 6 from the hollow: the check at 2 gives up, reach off.
    endFrame(1.9);
    EXPECT_EQ(branch->branchState(), LivingTreeBranch::Carrying);
    endFrame(0.1);
    EXPECT_EQ(branch->branchState(), LivingTreeBranch::Waiting);
    EXPECT_FALSE(reachOn());
    EXPECT_EQ(ikTarget(), nullptr);
    EXPECT_TRUE(grabber->hasTarget()) << "the shard stays held";
    // Rested at 3: still holding, so carrying again, reach on.
    endFrame(1.0);
    EXPECT_EQ(branch->branchState(), LivingTreeBranch::Carrying);
    EXPECT_TRUE(reachOn());
    // Within 5 now: the checks at 5 and 7 change nothing.
    hollow->setPosition(KRN::V2f(4.0f, 4.0f));
    // Carrying was entered afresh at 3, so the two second check starts over and falls at 5 and 7.
    // With the tip at (0, 4) and the hollow at (4, 4) the distance is 4.
    endFrame(2.0);
    endFrame(2.0);
    EXPECT_EQ(branch->branchState(), LivingTreeBranch::Carrying);
    // Still pending after two checks that passed: the distance check repeats while the branch
    // carries, it is not a single shot.
    EXPECT_TRUE(the<KRN::TaskManager>()->isPending(branch->distanceTask()));

    // Taken away: Waiting, and reaching again a second later.
    grabber->releaseTarget(true);
    // The branch learns of the release inside the call, with no frame between. The reach goes off
    // with it, so the tip cannot catch anything again until the rest of one second is over.
    EXPECT_EQ(branch->branchState(), LivingTreeBranch::Waiting);
    EXPECT_FALSE(reachOn());
    endFrame(1.0);
    EXPECT_EQ(branch->branchState(), LivingTreeBranch::Seeking);
    EXPECT_TRUE(reachOn());
}

// With no node to steer to, the ik target stays null and there is no distance to measure, so the
// check at 2 counts as a miss. The shard is still held throughout, which is why the rest ends in
// Carrying and not in Seeking.
TEST_F(LivingTreeBranchTest, ATransitNameThatNamesNoNodeIsMissedAtTheFirstCheck)
{
    makeBranch("transitPointName=\"nowhere\"");
    catchIt(thing("shard", GameTags::shard));
    EXPECT_EQ(branch->branchState(), LivingTreeBranch::Carrying);
    EXPECT_EQ(ikTarget(), nullptr);
    endFrame(2.0);
    EXPECT_EQ(branch->branchState(), LivingTreeBranch::Waiting);

    // A new name counts from the next entry into Carrying.
    const KRN::Symbol name = KRN::Symbolize("hollow");
    // Set while the branch is waiting: the name changes at once but the ik target does not, since
    // the lookup belongs to the entry into Carrying one second later.
    EXPECT_TRUE(tree->setPropertyValue("LivingTreeBranch", "transitPointName", &name));
    EXPECT_EQ(ikTarget(), nullptr);
    endFrame(1.0);
    EXPECT_EQ(branch->branchState(), LivingTreeBranch::Carrying);
    EXPECT_EQ(ikTarget(), hollow);
}

TEST_F(LivingTreeBranchTest, ACaughtCreatureIsHeldInPanicForFiveSecondsThenLetGo)
{
    makeBranch();
    KRN::Node* bird = thing("bird", GameTags::creature);
    EnvironmentEars ears;
    // Listening starts before the catch, so the exact list compared later also shows that the
    // catch itself sends no damage.
    ears.listen(bird, {"damage"});
    catchIt(bird);
    EXPECT_EQ(branch->branchState(), LivingTreeBranch::TrashGrabbing);
    EXPECT_EQ(animation(), "panic");
    EXPECT_EQ(ikTarget(), nullptr);
    EXPECT_FLOAT_EQ(bird->getComponent<Grabable>()->timeout(), 0.0f) << "no override for a non-shard";
    endFrame(4.9);
    EXPECT_TRUE(grabber->hasTarget());
    // 4.9 and 0.1 make the five seconds of the hold. The release, the switch to Waiting, the idle
    // animation and the reach going off all happen in this one frame.
    endFrame(0.1);
    EXPECT_FALSE(grabber->hasTarget());
    EXPECT_EQ(branch->branchState(), LivingTreeBranch::Waiting);
    EXPECT_EQ(animation(), "idle");
    EXPECT_FALSE(reachOn());
    EXPECT_EQ(ears.names, (std::vector<std::string>{"damage"})) << "the unforced release stuns a bird";
    endFrame(0.95);
    EXPECT_EQ(branch->branchState(), LivingTreeBranch::Waiting) << "no reach for a second";
    endFrame(0.05);
    EXPECT_EQ(branch->branchState(), LivingTreeBranch::Seeking);
    EXPECT_TRUE(reachOn());
}

TEST_F(LivingTreeBranchTest, InSeekingTheTipFollowsTheIntruderAndElsewhereChangesAreIgnored)
{
    makeBranch();
    KRN::Node* player = load(R"(<node name="player" position="3 1"/>)");
    KRN::Node* other = load(R"(<node name="other" position="-3 1"/>)");
    auto* view = tree->getComponent<KRN::WorldView>();
    view->setIntruder(player, nullptr);
    EXPECT_EQ(ikTarget(), player);
    view->setIntruder(nullptr, nullptr);
    EXPECT_EQ(ikTarget(), nullptr) << "none: the rest posture";

    struct Row {
        const char* name;
        u64 tags;
        LivingTreeBranch::BranchState state;
    };
    for (const Row row : {Row{"shard", GameTags::shard, LivingTreeBranch::Carrying},
                          Row{"creature", GameTags::creature, LivingTreeBranch::TrashGrabbing}}) {
        SCOPED_TRACE(row.name);
        KRN::Node* caught = thing(row.name, row.tags);
        catchIt(caught);
        ASSERT_EQ(branch->branchState(), row.state);
        // The hollow for the shard, null for the creature; either way a new intruder must leave it
        // as it is.
        KRN::Node* before = ikTarget();
        view->setIntruder(other, nullptr);
        EXPECT_EQ(ikTarget(), before);
        EXPECT_EQ(branch->branchState(), row.state);
        grabber->releaseTarget(true);
        ASSERT_EQ(branch->branchState(), LivingTreeBranch::Waiting);
        // The branch ignores the change but the world view keeps it. Entering Seeking asks the
        // view for its intruder, so the player set here becomes the target after the rest.
        view->setIntruder(player, nullptr);
        EXPECT_EQ(ikTarget(), nullptr) << "ignored while waiting";
        endFrame(1.0);
        ASSERT_EQ(branch->branchState(), LivingTreeBranch::Seeking);
        EXPECT_EQ(ikTarget(), player) << "seeking again takes the current intruder";
        KRN::NodeManager::destroy(caught, false);
        view->setIntruder(nullptr, nullptr);
    }
}

TEST_F(LivingTreeBranchTest, WithoutItsCompanionsTheBranchReportsOnceAndStaysIdle)
{
    struct Row {
        const char* name;
        std::string xml;
        const char* missing;
    };
    // Each row takes one companion away. The claw row still has its Grabber component but under
    // another node name, so the branch must find the grabber by the node's name and not by the
    // component alone.
    for (const Row& row :
         {Row{"no world view", branchXmlWithoutWorldView(), "WorldView"},
          Row{"no grabber", branchXml("", "claw"), "Grabber"},
          Row{"no ik", R"(<node name="tree"><WorldView/><LivingTreeBranch/><node name="grabber"><Box2dBody/>
             <Box2dFixture sensor="true"/><Trigger name="grabberTrigger"/><Grabber/></node></node>)",
              "InverseKinemator"},
          Row{"no reach", R"(<node name="tree"><WorldView/><LivingTreeBranch/><node name="ik"><InverseKinemator/>
             <node name="grabber"><Grabber/></node></node></node>)",
              "reach trigger"}}) {
        SCOPED_TRACE(row.name);
        const auto idle = [](const std::string& text) {
            return text.find("the branch stays idle") != std::string::npos;
        };
        // Notifications pile up over the rows, so each row counts from the number given so far.
        // The assert on before + 1 also guarantees that back() below has an entry to return.
        const std::size_t before = timesGiven(idle);
        KRN::Node* node = load(row.xml);
        auto* lonely = node->getComponent<LivingTreeBranch>();
        ASSERT_EQ(timesGiven(idle), before + 1);
        const KRN::GUIManager::Notification& last = notifications().back();
        EXPECT_TRUE(idle(last.text)) << last.text;
        EXPECT_NE(last.text.find(row.missing), std::string::npos) << last.text;
        EXPECT_EQ(last.level, KRN::WarnLevel::Warning);
        for (KRN::PoolHandle task : {lonely->waitTask(), lonely->distanceTask(), lonely->releaseTask()})
            EXPECT_FALSE(the<KRN::TaskManager>()->isValid(task)) << "no task made";
        // Counts by owner, so a task that none of the three handles names would show as well.
        EXPECT_EQ(the<KRN::TaskManager>()->numOwnedBy(lonely), 0u);
        send(node, "intruderChanged", nullptr);
        lonely->init(nullptr, KRN::InitStage::SceneLoaded);
        EXPECT_EQ(timesGiven(idle), before + 1) << "once";
        KRN::NodeManager::destroy(node, false);
    }
}

// Companions that went after the start read as none: no animation to
// switch, no world view to ask; the branch goes on without them.
TEST_F(LivingTreeBranchTest, CompanionsThatWentReadAsNone)
{
    makeBranch();
    tree->removeComponent(tree->getComponent<KRN::AnimationStateMachine>(), true);
    EXPECT_EQ(branch->animationMachine(), nullptr);
    catchIt(thing("bird", GameTags::creature));
    EXPECT_EQ(branch->branchState(), LivingTreeBranch::TrashGrabbing);
    endFrame(5.0);
    EXPECT_EQ(branch->branchState(), LivingTreeBranch::Waiting);
    // Removed while waiting, so that the next entry into Seeking finds no view to ask for an
    // intruder and leaves the tip without a target.
    tree->removeComponent(tree->getComponent<KRN::WorldView>(), true);
    EXPECT_EQ(branch->worldView(), nullptr);
    endFrame(1.0);
    EXPECT_EQ(branch->branchState(), LivingTreeBranch::Seeking);
    EXPECT_EQ(ikTarget(), nullptr);

    // Takes the grabber and the reach trigger along, as both sit on this node. The fixture's own
    // grabber pointers dangle from here on.
    KRN::NodeManager::destroy(grabberNode, false);
    EXPECT_EQ(branch->branchGrabber(), nullptr);
    EXPECT_EQ(branch->reachTrigger(), nullptr);
    EXPECT_FALSE(branch->hasShard());
    // Nothing can be caught any more, so Waiting is entered by hand. The rest must still end in
    // Seeking although there is no reach to switch on.
    branch->setWaiting(true);
    endFrame(1.0);
    EXPECT_EQ(branch->branchState(), LivingTreeBranch::Seeking);
}

TEST_F(LivingTreeBranchTest, ABranchDestroyedWithTasksPendingTakesThemAlong)
{
    makeBranch();
    catchIt(thing("bird", GameTags::creature));
    const KRN::PoolHandle release = branch->releaseTask();
    const KRN::PoolHandle wait = branch->waitTask();
    ASSERT_TRUE(the<KRN::TaskManager>()->isPending(release));
    KRN::NodeManager::destroy(tree, false);
    EXPECT_FALSE(the<KRN::TaskManager>()->isPending(release));
    EXPECT_FALSE(the<KRN::TaskManager>()->isPending(wait));
    // Six seconds go past both the five second hold and the one second rest.
    endFrame(6.0); // no task may reach the freed branch
    EXPECT_FALSE(the<KRN::TaskManager>()->isValid(release));
    EXPECT_FALSE(the<KRN::TaskManager>()->isValid(wait));
}

} // namespace KorrinGames::Test
