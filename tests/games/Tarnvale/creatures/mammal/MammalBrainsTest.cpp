// The four mammal species brains: their tags and first states, the rows each
// adds to the creature graph, and what a brain does when its node lacks what
// its rows read. Brains are stepped by hand, except where the update stage
// itself is under test; triggers fill through real physics steps.
#include "games/Tarnvale/creatures/mammal/MammalFixture.h"

#include "Tarnvale/GameStructs.h"
#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/creatures/GameBrain.h"
#include "Tarnvale/creatures/mammal/LynxBrain.h"
#include "Tarnvale/environment/Grabable.h"
#include "Tarnvale/gameplay/Health.h"
#include "components/ai/Navigate.h"
#include "components/ai/WorldView.h"
#include "components/logic/Trigger.h"
#include "core/stateMachine/State.h"
#include "core/stateMachine/StateMachine.h"
#include "core/stateMachine/Transition.h"

#include <map>
#include <string>
#include <vector>

namespace KorrinGames::Test {

namespace {

// Records the node's tags as it finds them at DefApplied and at Created
// (placed after the brain, so it runs after it in each stage).
class MammalBrainsTagProbe : public KRN::Component {
    KRN_COMPONENT(MammalBrainsTagProbe, KRN::Component, 0)
public:
    // Calls the base first, then takes two samples. Comparing them tells a brain that tags its
    // node at DefApplied from one whose tags are there only by Created.
    void init(void* data, KRN::InitStage::Enum stage) override
    {
        KRN::Component::init(data, stage);
        if (stage == KRN::InitStage::DefApplied)
            atDefApplied = owner()->tags();
        else if (stage == KRN::InitStage::Created)
            atCreated = owner()->tags();
    }
    void update(KRN::UpdateStage::Enum) {}
    // Zero doubles as "no tags found", so a squirrel's expected value at DefApplied equals the
    // initial one.
    u64 atDefApplied = 0;
    u64 atCreated = 0;
};
KRN_REGISTER_COMPONENT(MammalBrainsTagProbe)

// A sensor of radius 4 around the mammal's node: the trigger of that name.
std::string mammalBrainsTrigger(const char* name)
{
    // Three names must agree: the fixture finds its shape in the child node called name plus
    // "Area", and the trigger finds the fixture by name. The four path points all lie 4 from the
    // centre, which gives the circle its radius. The category and mask pair is the mirror of the
    // one in visitor(); change one side and nothing is sensed.
    return std::string("<node name=\"") + name + R"(Area"><Path points="4 0, 0 4, -4 0, 0 -4"/></node>
        <Box2dFixture name=")" + name + R"(" shapeType="circle" pathNode=")" + name +
           R"(Area" collisionCategory="grabber" collisionMask="dynamic"/>
        <Trigger name=")" + name + "\" fixture=\"" + name + "\"/>";
}

// The helpers below act on m_node. mammal() sets it, but a test that loads its own node has to
// assign it before calling now(), enter(), think() or sees().
class MammalBrainsTest : public MammalTest {
protected:
    // A mammal at (0, y) on a static body, with a world view, a health of
    // 10 (critical at 1), a grabber holding nothing, that brain and `parts`.
    KRN::Node* mammal(const char* brain, const std::string& parts = "", float y = 0.0f,
                      const std::string& brainAttributes = "")
    {
        // The brain element goes last, so the components in `parts` on the same node have been
        // through each init stage before the brain looks for them.
        m_node = load(std::string("<node name=\"mammal\" position=\"0 ") + std::to_string(y) +
                      "\"><Box2dBody bodyType=\"static\"/><WorldView/><Health healthMax=\"10\" health=\"10\"/><Grabber/>" + parts +
                      "<" + brain + " " + brainAttributes + "/></node>");
        return m_node;
    }
    KRN::Brain* brain() const { return m_node->getComponent<KRN::Brain>(); }
    // Returns a std::string so that EXPECT_EQ compares text and not character pointers.
    std::string now() const { return brain()->currentStateName().c_str(); }
    // Puts the brain straight into the state, whether or not a transition leads there, so each
    // test can start right before the row it is about.
    void enter(const std::string& state) const { brain()->setCurrentStateName(KRN::Symbolize(state.c_str())); }
    // One evaluation, whatever the brain's own update stage.
    void think() const { brain()->update(KRN::UpdateStage::FrameAnimate); }
    void health(float points) const
    {
        auto* h = m_node->getComponent<Health>();
        // The property takes its value by address, so the variable behind the pointer must have
        // the property's own type, here float.
        h->getProperty("health")->setValue(h, &points);
    }
    void holding(bool on) const
    {
        // Only the grab state changes and no Grabable is set as target; for the rows tested here
        // the state alone counts as holding.
        m_node->getComponent<Grabber>()->setGrabState(on ? Grabber::Holding : Grabber::Idle);
    }
    // The world view's intruder (a node of its own, made on first use) and moods.
    void sees(bool suspicious, bool visible, KRN::Node* intruder = nullptr)
    {
        if (!intruder) {
            // The default intruder has no tags and no Grabber, so it is neither a player nor
            // armed. It is kept apart from m_node, so it can outlive one mammal and serve the
            // next.
            if (!m_stranger)
                m_stranger = load(R"(<node name="stranger" position="0 0"/>)");
            intruder = m_stranger;
        }
        auto* view = m_node->getComponent<KRN::WorldView>();
        view->setIntruder(intruder, nullptr);
        view->setSuspicious(suspicious);
        view->setIntruderVisible(visible);
    }
    // A player-tagged node at (0, y) with a Grabber, holding a weapon or not.
    KRN::Node* intruder(float y, bool armed, bool player = true)
    {
        // An unarmed intruder still has a Grabber, so armed and unarmed cases differ in what is
        // held and not in which components exist.
        KRN::Node* n = load(std::string("<node name=\"intruder\" position=\"0 ") + std::to_string(y) +
                            "\"><Grabber/></node>");
        if (player)
            n->addTags(GameTags::player, false);
        if (armed) {
            KRN::Node* weapon = load(R"(<node name="stick"><Grabable/></node>)");
            weapon->addTags(GameTags::weapon, false);
            // Armed takes three things together: a Grabable on a weapon-tagged node, that Grabable
            // as the target, and the Holding state.
            n->getComponent<Grabber>()->setTargetGrabable(weapon->getComponent<Grabable>());
            n->getComponent<Grabber>()->setGrabState(Grabber::Holding);
        }
        return n;
    }
    // A weightless body at (x, 0) that the mammal's triggers notice, after a step.
    static KRN::Node* visitor(float x)
    {
        // Without gravity the body is still at x after the step. It is a square of side 1, so at x
        // = 1 it lies well inside a sensor of radius 4 around the origin.
        KRN::Node* n = load(std::string("<node name=\"visitor\" position=\"") + std::to_string(x) +
                            R"( 0"><Box2dBody gravityScale="0"/><Path points="-0.5 -0.5, 0.5 -0.5, 0.5 0.5, -0.5 0.5"/>
            <Box2dFixture density="1" collisionCategory="dynamic" collisionMask="grabber"/></node>)");
        settle();
        return n;
    }
    static void settle()
    {
        // A trigger's contents change only through a physics step and the stage after it. Tests
        // also call this after destroying a visitor, so that the trigger empties.
        step();
        postPhysics();
    }
    // The species brain's own notices (not the engine brain's).
    std::vector<std::string> brainNotices(const char* brainClass) const
    {
        std::vector<std::string> out;
        // A notice counts when its text starts with the class name and also mentions "the rows".
        // It is added n.count times, so one notice raised twice gives two entries and the "once"
        // checks can fail on a repeat.
        for (const auto& n : notifications())
            if (n.text.find(brainClass) == 0 && n.text.find("the rows") != std::string::npos)
                out.insert(out.end(), n.count, n.text);
        return out;
    }
    static int transitionsTo(const KRN::Brain* b, const char* from, const char* to)
    {
        // Counts the direct transitions in the list of `from`, which must exist because it is
        // dereferenced. A missing `to` compares as null and gives 0, so 0 means either no such row
        // or no such state.
        int count = 0;
        for (const KRN::Transition* t : b->state(from)->transitions())
            count += t->target() == b->state(to);
        return count;
    }

    KRN::Node* m_node = nullptr;
    KRN::Node* m_stranger = nullptr;
};

} // namespace

// Loads each species with a probe behind its brain and a child node, then checks when the tags
// appear, that they stay on the mammal's own node, and which state is both current and default.
TEST_F(MammalBrainsTest, TagsOnTheOwnNodeAtTheirStageAndTheFirstState)
{
    struct Case {
        const char* brain;
        u64 species;
        bool tagsAtDefApplied;
        const char* first;
    };
    for (const Case c : {Case{"SquirrelBrain", GameTags::squirrel, false, "routine"},
                         Case{"LynxBrain", GameTags::lynx, true, "routine"},
                         Case{"RabbitBrain", GameTags::rabbit, true, "resting"},
                         Case{"StagBrain", GameTags::stag, true, "routine"}}) {
        KRN::Node* n = load(std::string(R"(<node name="m"><WorldView/><Health/><node name="leg"/><)") + c.brain +
                            "/><MammalBrainsTagProbe/></node>");
        m_node = n;
        const u64 all = GameTags::mammal | GameTags::creature | c.species;
        auto* probe = n->getComponent<MammalBrainsTagProbe>();
        // The mask holds all four species, so a wrong extra tag fails too: a lynx that also
        // carried the rabbit tag would differ from mammal, creature and lynx. Tags outside the
        // mask are ignored.
        const u64 mask = GameTags::mammal | GameTags::creature | GameTags::squirrel | GameTags::lynx |
                         GameTags::rabbit | GameTags::stag;
        EXPECT_EQ(probe->atDefApplied & mask, c.tagsAtDefApplied ? all : 0u) << c.brain;
        EXPECT_EQ(probe->atCreated & mask, all) << c.brain;
        EXPECT_EQ(n->tags() & mask, all) << c.brain;
        EXPECT_EQ(n->getChild(KRN::Symbolize("leg"), false)->tags() & mask, 0u) << c.brain << ": not the children";
        EXPECT_EQ(now(), c.first) << c.brain;
        EXPECT_EQ(brain()->machine()->defaultState()->name().c_str(), std::string(c.first)) << c.brain;
        KRN::NodeManager::destroy(n, false);
    }
}

// Runs whole update stages through the component manager in place of think(), since think() calls
// the brain directly and would hide which stage it listens to.
TEST_F(MammalBrainsTest, ASquirrelEvaluatesEveryTickTheOthersOnceAFrame)
{
    struct Case {
        const char* brain;
        KRN::UpdateStage::Enum evaluates;
        KRN::UpdateStage::Enum ignores;
    };
    for (const Case c : {Case{"SquirrelBrain", KRN::UpdateStage::TickControl, KRN::UpdateStage::FrameAnimate},
                         Case{"LynxBrain", KRN::UpdateStage::FrameAnimate, KRN::UpdateStage::TickControl},
                         Case{"RabbitBrain", KRN::UpdateStage::FrameAnimate, KRN::UpdateStage::TickControl},
                         Case{"StagBrain", KRN::UpdateStage::FrameAnimate, KRN::UpdateStage::TickControl}}) {
        m_node = load(std::string(R"(<node name="m"><WorldView/><Health/><)") + c.brain + "/></node>");
        enter("alert"); // not suspicious: back to routine at the next evaluation
        // The ignored stage has to run first. After the evaluating stage the brain is already in
        // routine, and a wrong evaluation could no longer be seen.
        KRN::ComponentManager::updateComponents(c.ignores);
        EXPECT_EQ(now(), "alert") << c.brain;
        KRN::ComponentManager::updateComponents(c.evaluates);
        EXPECT_EQ(now(), "routine") << c.brain;
        KRN::NodeManager::destroy(m_node, false);
    }
}

TEST_F(MammalBrainsTest, ASquirrelDefendsAgainstThePlayerWhileNoShardIsWatched)
{
    struct Case {
        const char* from;
        bool player;
        bool shardWatched;
        bool holding;
        const char* expected;
    };
    // Expected states follow the order of the rows. In accomplished with the player there, a
    // holding squirrel defends, while one with empty claws goes to routine because that row is
    // asked first. In alarm the grab row wins over defending in the same way.
    const Case cases[] = {
        {"alert", true, false, false, "defend"},
        {"alarm", true, false, false, "defend"},
        {"accomplished", true, false, true, "defend"},
        {"accomplished", true, false, false, "routine"}, // row 1 first: it holds nothing
        {"alarm", true, false, true, "accomplished"},    // the grab row comes first
        {"alarm", true, true, false, "alarm"},
        {"alarm", false, false, false, "alarm"},
    };
    for (const Case& c : cases) {
        mammal("SquirrelBrain", "<Observer/><PilotGround/><Navigate/>" + mammalBrainsTrigger("shardObserverTrigger"));
        // The visitor is made after the mammal, at the sensor's centre, and its own step fills the
        // trigger before the brain is evaluated.
        KRN::Node* guest = c.shardWatched ? visitor(0.0f) : nullptr;
        // From alert the intruder is kept out of sight, so the defend row is shown to need no
        // visible player. At height 20 it stands far outside the sensor's radius of 4.
        sees(true, std::string(c.from) != "alert", intruder(20.0f, false, c.player));
        holding(c.holding);
        enter(c.from);
        think();
        EXPECT_EQ(now(), c.expected) << c.from << " player " << c.player << " watched " << c.shardWatched;
        // The message is built only when the expectation fails, so [0] is not read on an empty
        // list.
        EXPECT_TRUE(brainNotices("SquirrelBrain").empty()) << brainNotices("SquirrelBrain")[0];
        KRN::NodeManager::destroy(m_node, false);
        if (guest)
            KRN::NodeManager::destroy(guest, false);
        // One more step after the guest is gone, so no contact from this case reaches the next
        // one.
        settle();
    }
}

TEST_F(MammalBrainsTest, ASquirrelLeavesDefendWhenCalmAndAwayOrWhenThePlayerIsGone)
{
    struct Case {
        bool suspicious;
        bool nearTarget;
        bool player;
        const char* expected;
    };
    for (const Case c : {Case{false, false, true, "routine"}, Case{true, false, true, "defend"},
                         Case{false, true, true, "defend"}, Case{true, false, false, "accomplished"},
                         Case{false, false, false, "routine"}}) { // row 2 before row 7
        // Nearness is switched by targetReachedDistance alone: 5 counts as near and 0 does not,
        // with mammal and intruder at the same spot in both. A calm squirrel leaves defend only
        // when not near, and a missing player sends it to accomplished only while it is
        // suspicious.
        mammal("SquirrelBrain", std::string("<Observer/><PilotGround/><Navigate targetReachedDistance=\"") +
                                    (c.nearTarget ? "5" : "0") + "\"/>" +
                                    mammalBrainsTrigger("shardObserverTrigger"));
        sees(c.suspicious, true, intruder(0.0f, false, c.player));
        enter("defend");
        think();
        EXPECT_EQ(now(), c.expected) << c.suspicious << c.nearTarget << c.player;
        KRN::NodeManager::destroy(m_node, false);
    }
}

TEST_F(MammalBrainsTest, ASquirrelWithoutItsObserverOrShardTriggerWarnsOnceAndGrabsOn)
{
    struct Case {
        std::string parts;
        const char* missing;
        bool defendsBack; // row 7 still there
    };
    // The row into defend needs both the Observer and the trigger, while the row from defend to
    // accomplished needs the Observer alone. So only the case with an Observer and no trigger
    // keeps the way back.
    const Case cases[] = {
        {mammalBrainsTrigger("shardObserverTrigger"), "Observer", false},
        {"<CreaturesObserver/>" + mammalBrainsTrigger("shardObserverTrigger"), "Observer", false}, // not exactly
        {"<Observer/>", "shardObserverTrigger", true},
        {"", "Observer, Trigger \"shardObserverTrigger\"", false},
    };
    for (const Case& c : cases) {
        mammal("SquirrelBrain", "<PilotGround/><Navigate/>" + c.parts);
        const std::vector<std::string> notices = brainNotices("SquirrelBrain");
        ASSERT_EQ(notices.size(), 1u) << c.missing;
        EXPECT_NE(notices[0].find(c.missing), std::string::npos) << notices[0];
        EXPECT_EQ(transitionsTo(brain(), "alert", "defend"), 0) << c.missing;
        EXPECT_EQ(transitionsTo(brain(), "defend", "accomplished"), c.defendsBack ? 1 : 0) << c.missing;
        // A visible player and a suspicious squirrel would lead from alarm to defend in the full
        // graph; here the brain must stay in alarm until it holds something.
        sees(true, true, intruder(0.0f, false));
        enter("alarm");
        think();
        EXPECT_EQ(now(), "alarm") << c.missing;
        holding(true);
        think();
        EXPECT_EQ(now(), "accomplished") << c.missing << ": the grab row works";
        holding(false);
        think();
        EXPECT_EQ(now(), "routine") << c.missing;
        think();
        EXPECT_EQ(brainNotices("SquirrelBrain").size(), 1u) << "once";
        KRN::NodeManager::destroy(m_node, false);
        // Notices would otherwise add up over the cases, and each case expects exactly one of its
        // own.
        Singleton<KRN::GUIManager>::destroyInstance();
    }
    // The retry row's reader counts only for a squirrel that can get lost.
    for (const bool retries : {false, true}) {
        // With wireLost on, the squirrel needs the behaviour for state "lost" as well, and its
        // absence is the one thing reported. The same parts without wireLost raise no notice in
        // the defend test above.
        mammal("SquirrelBrain",
               "<Observer/><PilotGround/><Navigate/>" + mammalBrainsTrigger("shardObserverTrigger") +
                   (retries ? R"(<ObserveUnreachableTargetBehaviour state="lost"/>)" : ""),
               0.0f, R"(wireLost="true")");
        const std::vector<std::string> notices = brainNotices("SquirrelBrain");
        ASSERT_EQ(notices.size(), retries ? 0u : 1u);
        if (!retries) {
            EXPECT_NE(notices[0].find("ObserveUnreachableTargetBehaviour"), std::string::npos) << notices[0];
        }
        KRN::NodeManager::destroy(m_node, false);
        Singleton<KRN::GUIManager>::destroyInstance();
    }
}

TEST_F(MammalBrainsTest, ALynxTurnsCautiousBelowAnArmedIntruder)
{
    struct Case {
        float height; // of the lynx, the intruder at 0
        bool armed;
        const char* from;
        const char* expected;
    };
    // Two limits apply, depending on the state. From alarm the lynx turns cautious at the
    // intruder's height or below, so 0 does and 0.5 does not. Once cautious it stays so up to 15
    // above and leaves at 15.5. An unarmed intruder ends caution at any height tested.
    const Case cases[] = {
        {-3.0f, true, "alarm", "cautious"},  {0.0f, true, "alarm", "cautious"},  {0.5f, true, "alarm", "alarm"},
        {0.0f, false, "alarm", "alarm"},     {15.0f, true, "cautious", "cautious"},
        {15.5f, true, "cautious", "alarm"},  {0.0f, false, "cautious", "alarm"},
    };
    for (const Case& c : cases) {
        mammal("LynxBrain", "<CreaturesObserver/>" + mammalBrainsTrigger("preyTrigger"), c.height);
        sees(true, true, intruder(0.0f, c.armed));
        enter(c.from);
        think();
        EXPECT_EQ(now(), c.expected) << c.height << " armed " << c.armed << " from " << c.from;
        KRN::NodeManager::destroy(m_node, false);
    }
    // Checked once after the loop, because notices outlast the nodes and cover all cases together.
    EXPECT_TRUE(brainNotices("LynxBrain").empty());
}

TEST_F(MammalBrainsTest, ALynxInAlarmGrabsThenPanicsBeforeTurningCautious)
{
    struct Case {
        bool holding;
        bool critical;
        bool preyInside;
        const char* expected;
    };
    // Each case drops the reason that won before it. Holding beats critical health, critical
    // health with an empty prey trigger beats the armed intruder, and prey inside the trigger
    // rules out panic, which leaves caution.
    for (const Case c : {Case{true, true, false, "accomplished"}, Case{false, true, false, "panic"},
                         Case{false, true, true, "cautious"}, Case{false, false, false, "cautious"}}) {
        mammal("LynxBrain", "<CreaturesObserver/>" + mammalBrainsTrigger("preyTrigger"));
        KRN::Node* prey = c.preyInside ? visitor(1.0f) : nullptr;
        sees(true, true, intruder(0.0f, true));
        health(c.critical ? 1.0f : 10.0f);
        holding(c.holding);
        enter("alarm");
        think();
        EXPECT_EQ(now(), c.expected) << c.holding << c.critical << c.preyInside;
        if (std::string(c.expected) == "panic") {
            // The visitor fills the trigger while health stays critical, so the way back depends
            // on the prey alone. The result is alarm and not cautious, although the intruder is
            // still armed and level: one evaluation takes one transition.
            KRN::Node* late = visitor(-1.0f); // prey comes in: back to the hunt
            think();
            EXPECT_EQ(now(), "alarm");
            KRN::NodeManager::destroy(late, false);
        }
        KRN::NodeManager::destroy(m_node, false);
        if (prey)
            KRN::NodeManager::destroy(prey, false);
        settle();
    }
}

TEST_F(MammalBrainsTest, ALynxLeavesCautiousForItsGrabOrForRoutine)
{
    for (const bool grabbing : {true, false}) {
        mammal("LynxBrain", "<CreaturesObserver/>" + mammalBrainsTrigger("preyTrigger"));
        // Not suspicious in both runs, so the row to routine is open each time. With a catch in
        // its grip the lynx must still go to accomplished first, and reach routine only after
        // letting go.
        sees(false, true, intruder(0.0f, true));
        holding(grabbing);
        enter("cautious");
        think();
        EXPECT_EQ(now(), grabbing ? "accomplished" : "routine");
        if (grabbing) {
            holding(false);
            think();
            EXPECT_EQ(now(), "routine");
        }
        KRN::NodeManager::destroy(m_node, false);
    }
}

TEST_F(MammalBrainsTest, ALynxKeepsTheHeightItWasWiredWith)
{
    mammal("LynxBrain", "<CreaturesObserver/>" + mammalBrainsTrigger("preyTrigger"), 6.0f,
           R"(attackArmedIntruderHeight="5")");
    auto* lynx = m_node->getComponent<LynxBrain>();
    EXPECT_EQ(lynx->attackArmedIntruderHeight, 5.0f);
    sees(true, true, intruder(0.0f, true));
    KRN::PropertyBase* height = lynx->getProperty("attackArmedIntruderHeight");
    const float later = 100.0f;
    // Set after the brain has wired its rows. With 100 in force a lynx 6 above the intruder would
    // stay cautious; with the wired 5 it returns to alarm, since 6 is more than 5.
    height->setValue(lynx, &later);
    enter("cautious");
    think();
    EXPECT_EQ(now(), "alarm") << "6 above, more than the 5 it was wired with";
    EXPECT_EQ(classPropertyNames("LynxBrain"), (std::vector<std::string>{"attackArmedIntruderHeight"}));
    // A second lynx without the attribute shows the default of 15, so the late change stayed with
    // the first instance.
    KRN::Node* fresh = mammal("LynxBrain", "<CreaturesObserver/>" + mammalBrainsTrigger("preyTrigger"));
    EXPECT_EQ(fresh->getComponent<LynxBrain>()->attackArmedIntruderHeight, 15.0f);
}

TEST_F(MammalBrainsTest, ALynxWithoutItsObserverOrPreyTriggerKeepsTheRest)
{
    // No CreaturesObserver of exactly that class: no caution, by design, unreported.
    mammal("LynxBrain", "<Observer/>" + mammalBrainsTrigger("preyTrigger"));
    // The state itself is absent, not merely its rows, so code that looks up "cautious" must
    // expect null.
    EXPECT_EQ(brain()->state("cautious"), nullptr);
    EXPECT_TRUE(brainNotices("LynxBrain").empty());
    sees(true, true, intruder(0.0f, true));
    enter("alarm");
    think();
    EXPECT_EQ(now(), "alarm");
    // Panic needs only the prey trigger, here present and empty, so critical health still works
    // without the observer.
    health(1.0f);
    think();
    EXPECT_EQ(now(), "panic");
    KRN::NodeManager::destroy(m_node, false);

    // No "preyTrigger": one warning, no panic rows, caution and grabbing work.
    mammal("LynxBrain", "<CreaturesObserver/>");
    // ASSERT, not EXPECT, because the next line reads element 0.
    ASSERT_EQ(brainNotices("LynxBrain").size(), 1u);
    EXPECT_NE(brainNotices("LynxBrain")[0].find("preyTrigger"), std::string::npos);
    EXPECT_EQ(transitionsTo(brain(), "alarm", "panic"), 0);
    EXPECT_EQ(transitionsTo(brain(), "panic", "alarm"), 0);
    sees(true, true, intruder(0.0f, true));
    // Critical health would win over caution in the full graph. With the panic rows gone, the same
    // setup falls through to cautious.
    health(1.0f);
    enter("alarm");
    think();
    EXPECT_EQ(now(), "cautious");
    holding(true);
    think();
    EXPECT_EQ(now(), "accomplished");
    think();
    EXPECT_EQ(brainNotices("LynxBrain").size(), 1u);
}

TEST_F(MammalBrainsTest, ARabbitIsGrabbedInPanicAndLandsBeforeItsRoutine)
{
    // The brain rides on the walking rig because its landing row asks for real ground contact; the
    // rig brings the PilotGround itself. Starting at y = 20 leaves a long fall.
    makeFox(0.0f, 20.0f, "", R"(<WorldView/><Health healthMax="3"/><Grabable/><Navigate/><RabbitBrain/>)");
    ground = box("ground", -200.0f, -2.0f, 200.0f, 0.0f);
    // The brain helpers read m_node and movement() reads fox, so both must name the same node.
    m_node = fox;
    EXPECT_EQ(now(), "resting");
    KRN::Node* hawk = load(R"(<node name="hawk"><Grabber/></node>)");
    auto* grabable = fox->getComponent<Grabable>();
    sees(true, true);
    for (const char* from : {"panic", "lost"}) {
        enter(from);
        holdBy(hawk, grabable);
        think();
        EXPECT_EQ(now(), "grabbed") << from;
    }
    grabable->grabbers.clear(); // dropped high above the ground
    int ticks = 0;
    // The cap of 600 ticks ends the loop if the rabbit does not land, and the assertion after it
    // then fails. think() is the only evaluation here, as mammalTick() runs no FrameAnimate stage
    // and a rabbit ignores the tick stages.
    while (!movement()->nearGround() && ticks < 600) {
        think();
        ASSERT_EQ(now(), "grabbed") << "falling, tick " << ticks;
        mammalTick();
        ++ticks;
    }
    ASSERT_TRUE(movement()->nearGround());
    EXPECT_GT(ticks, 60);
    // Holding it again on the ground separates the two conditions: near the ground but held stays
    // grabbed, as did free but falling. Only free and near the ground leads to routine.
    holdBy(hawk, grabable); // held on the ground
    think();
    EXPECT_EQ(now(), "grabbed");
    grabable->grabbers.clear();
    think();
    EXPECT_EQ(now(), "routine");
    EXPECT_TRUE(brainNotices("RabbitBrain").empty()) << brainNotices("RabbitBrain")[0];
}

TEST_F(MammalBrainsTest, ARabbitRestsWhenDoneAndAnswersMatingAndReunion)
{
    mammal("RabbitBrain", R"(<Grabable/><PilotGround/><Navigate/>)");
    auto* nav = m_node->getComponent<KRN::Navigate>();
    sees(false, true);
    enter("routine");
    // Without a target, navigation is done but not reached, so this tells a row that reads done()
    // from one that reads targetReached().
    ASSERT_TRUE(nav->done()) << "no target yet";
    ASSERT_FALSE(nav->targetReached());
    think();
    EXPECT_EQ(now(), "resting") << "done, though not reached";
    KRN::PropertyBase* straight = nav->getProperty("overrideUsePathFinder");
    const bool no = false;
    straight->setValue(nav, &no);
    nav->setTarget(KRN::V2f(50.0f, 0.0f));
    ASSERT_FALSE(nav->done());
    enter("routine");
    think();
    EXPECT_EQ(now(), "routine") << "on its way";

    struct Case {
        const char* from;
        const char* event;
        const char* expected;
    };
    // Suspicion stays on, so alarm and panic are not left for being calm and only the events can
    // move the brain.
    sees(true, true);
    for (const Case c : {Case{"accomplished", "mated", "routine"}, Case{"alarm", "reunited", "accomplished"},
                         Case{"panic", "reunited", "accomplished"}, Case{"alarm", "mated", "alarm"},
                         Case{"accomplished", "reunited", "accomplished"}}) {
        enter(c.from);
        // This first evaluation proves that the state holds by itself, so a later change is due to
        // the event. It also shows that the "mated" left unanswered in alarm does not linger: the
        // next case enters accomplished and must still be there.
        think();
        ASSERT_EQ(now(), c.from);
        send(m_node, c.event, nullptr);
        think();
        EXPECT_EQ(now(), c.expected) << c.from << " " << c.event;
    }
}

TEST_F(MammalBrainsTest, ARabbitFleesWhatEntersItsFleeTriggerOnly)
{
    mammal("RabbitBrain", "<Grabable/>" + mammalBrainsTrigger("fleeTrigger"));
    sees(true, true);
    // With the trigger empty neither state may move, which makes the visitor the only difference
    // in the second loop.
    for (const char* from : {"alarm", "accomplished"}) {
        enter(from);
        think();
        EXPECT_EQ(now(), from);
    }
    KRN::Node* fox = visitor(1.0f);
    for (const char* from : {"alarm", "accomplished"}) {
        enter(from);
        think();
        EXPECT_EQ(now(), "panic") << from;
    }
    // The last pass left the brain in panic. Destroying the visitor is not enough; the step in
    // settle() empties the trigger before the evaluation.
    KRN::NodeManager::destroy(fox, false);
    settle();
    think();
    EXPECT_EQ(now(), "alarm") << "empty and still suspicious";
    KRN::NodeManager::destroy(m_node, false);

    // Without a trigger of exactly that class and name: no flee rows, no warning.
    for (const std::string& parts : {std::string(""), mammalBrainsTrigger("otherTrigger")}) {
        mammal("RabbitBrain", "<Grabable/><PilotGround/><Navigate/>" + parts);
        EXPECT_EQ(transitionsTo(brain(), "alarm", "panic"), 0);
        EXPECT_EQ(transitionsTo(brain(), "panic", "alarm"), 0);
        // Other notices are tolerated here; only one that mentions a trigger fails.
        for (const std::string& notice : brainNotices("RabbitBrain"))
            EXPECT_EQ(notice.find("Trigger"), std::string::npos) << notice;
        KRN::NodeManager::destroy(m_node, false);
    }
}

TEST_F(MammalBrainsTest, AStagHasExactlyTheGenericGraph)
{
    const std::string parts = R"(<PilotGround/><Navigate/>)";
    // Flattens a brain's graph to text: for each state its transition targets in order, then its
    // parent's name or "-". Vectors compare element by element, so a changed row order counts as a
    // difference, while the map sorts states by name. Conditions are not compared, only targets.
    auto graph = [&](const char* brainClass) {
        mammal(brainClass, parts, 0.0f, R"(wireLost="true" wireFollow="true")");
        std::map<std::string, std::vector<std::string>> g;
        for (const auto& [name, state] : brain()->machine()->states()) {
            std::vector<std::string>& targets = g[name.c_str()];
            for (const KRN::Transition* t : state->transitions())
                targets.emplace_back(t->target()->name().c_str());
            targets.emplace_back(state->parent() ? state->parent()->name().c_str() : "-");
        }
        // The names were copied into strings, so the map stays valid after the brain and its
        // states are gone.
        KRN::NodeManager::destroy(m_node, false);
        return g;
    };
    const auto generic = graph("GameBrain");
    EXPECT_EQ(graph("StagBrain"), generic);
    // Guards against two empty graphs comparing equal. Both optional attributes are on, so the
    // states they add are part of the ten.
    EXPECT_EQ(generic.size(), 10u);
    EXPECT_NE(graph("LynxBrain"), generic) << "the comparison sees species rows";
}

} // namespace KorrinGames::Test
