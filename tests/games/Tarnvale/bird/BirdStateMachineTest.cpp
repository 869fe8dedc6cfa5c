// The bird's state machine: its states, which exist with which components,
// the order in which its transition tables are tried and the events a change
// sends.
#include "games/Tarnvale/GameFixture.h"

#include "Tarnvale/bird/BirdStateMachine.h"
#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/bird/Pilot.h"
#include "Tarnvale/combat/Stunnable.h"
#include "Tarnvale/environment/Water.h"
#include "core/Notices.h"
#include "core/Property.h"
#include "core/stateMachine/State.h"
#include "core/stateMachine/StateMachine.h"
#include "core/stateMachine/Transition.h"

#include <functional>
#include <string>
#include <vector>

namespace KorrinGames::Test {

namespace {

// The listener is a plain function with no context argument, so what it hears has to live at file
// scope. SetUp empties the list, and within one test it gathers the warnings of every node loaded,
// which is why the tests can count a warning across several birds.
std::vector<std::string> birdMachineNotices;
void hearBirdMachineNotice(KRN::WarnLevel::Levels level, const char* text, KRN::Node*)
{
    // Other levels are dropped, so the text searches in the tests count warnings alone.
    if (level == KRN::WarnLevel::Warning)
        birdMachineNotices.emplace_back(text);
}

// Every event a bird machine sends.
std::vector<std::string> birdMachineEventNames()
{
    // A name that is not built here is not listened for. The tests compare whole event lists, so
    // an extra event from a state absent here, such as "landed" or "skygrab", would pass
    // unnoticed.
    std::vector<std::string> names{"stateChanged", "enterGrab", "exitGrab"};
    for (const char* state :
         {"alive", "activeFlight", "fly", "buildupFlap", "doTheFlap", "finishFlap", "flutter", "nosedive", "skydive",
          "dash", "buildupDash", "stunned", "hurt", "idleAir", "idleGround", "springLocked", "burn", "underWater",
          "swim", "bath", "swimDragging", "waterflap", "buildupWaterflap", "waterDamage", "grabbed", "biting",
          "dead"}) {
        std::string cap = state;
        // Upper-cases the first letter by its offset from 'a': "fly" gives "Fly", hence "enterFly"
        // and "exitFly". This holds only while each state name starts with a lower-case ASCII
        // letter.
        cap[0] = char(cap[0] - 'a' + 'A');
        names.push_back("enter" + cap);
        names.push_back("exit" + cap);
    }
    return names;
}

} // namespace

class BirdStateMachineTest : public GameTest {
public:
    // Public because the table lambdas reach it through a BirdStateMachineTest pointer, and a test
    // body, being in a derived class, may not use a protected member that way. bird() sets it; a
    // test that loads its own node leaves it as it was.
    Pilot* m_pilot = nullptr;

protected:
    void SetUp() override
    {
        GameTest::SetUp();
        birdMachineNotices.clear();
        // Subscribing hands back the former subscriber, which is kept so that TearDown can restore
        // it.
        m_previous = KRN::Notices::subscribe(&hearBirdMachineNotice);
    }
    void TearDown() override
    {
        // Without this, warnings from later tests in the same process would still land in this
        // file's list.
        KRN::Notices::subscribe(m_previous);
        GameTest::TearDown();
    }

    // A bird with a pilot, health, stun, a wing and what `extra` adds,
    // started; it is in "fly" and the events heard so far are cleared.
    KRN::Node* bird(const std::string& extra = "")
    {
        // The components in `extra` come after the state machine in the node, and the wing child
        // is part of every bird made here. That child is what keeps the "no wing node" warning out
        // of the counts.
        const std::string xml = R"(<node name="bird"><Pilot/><Health healthMax="10"/><Stunnable/><BirdStateMachine/>)" +
                                extra + R"(<node name="wingFront"><TransformationAnimator/></node></node>)";
        KRN::Node* node = load(xml.c_str());
        start();
        startLevel();
        m_machine = node->getComponent<BirdStateMachine>();
        m_pilot = node->getComponent<Pilot>();
        // These pointers lead into the strings of m_eventNames, a fixture member, so they stay
        // valid after this local vector is gone.
        std::vector<const char*> names;
        for (const std::string& name : m_eventNames)
            names.push_back(name.c_str());
        // Listening begins only after startLevel, so the events of the first "fly" are not
        // recorded. Names heard from an earlier bird remain in `heard` until the caller clears or
        // replaces it.
        for (const char* name : names)
            heard.listen(node, {name});
        return node;
    }
    // Puts the machine in a state directly, then forgets the events.
    void putIn(const char* state)
    {
        // Sets the state without consulting the transition tables, so a bird can be placed where
        // its conditions would not hold. Those conditions count again at the next tick, which may
        // take it straight out.
        m_machine->changeState(KRN::Symbolize(state));
        heard.clear();
    }
    // One tick makes one change at most in these tests: a flying bird with no health needs two to
    // reach "dead" by way of "flutter".
    void tick() { m_machine->update(KRN::UpdateStage::TickLogic); }
    std::string current() const { return m_machine->currentStateName().c_str(); }
    static void setHealth(KRN::Node* node, float health) { node->setPropertyValue("Health", "health", &health); }

    // clear() forgets the recorded names but goes on listening, whereas assigning a new
    // HeardEvents starts over for the next node.
    HeardEvents heard;
    BirdStateMachine* m_machine = nullptr;
    std::vector<std::string> m_eventNames = birdMachineEventNames();
    KRN::Notices::Subscriber m_previous = nullptr;
};

// Loads its own node because bird() starts listening too late for these events. The ancestors'
// enter events are listened for just to show that they are not sent here, unlike the return from
// "dead", which sends them.
TEST_F(BirdStateMachineTest, TheFirstFlyAtLevelStartSendsOnlyStateChangedAndEnterFly)
{
    KRN::Node* node =
        load(R"(<node name="bird"><Pilot/><Health healthMax="10"/><Stunnable/><BirdStateMachine/></node>)");
    start();
    // Has to sit between start() and startLevel(), since the change to "fly" happens in the
    // latter.
    HeardEvents first;
    first.listen(node, {"stateChanged", "enterFly", "enterActiveFlight", "enterAlive"});
    startLevel();
    EXPECT_EQ(first.names, (std::vector<std::string>{"stateChanged", "enterFly"}));
    EXPECT_EQ(std::string(node->getComponent<BirdStateMachine>()->currentStateName().c_str()), "fly");
}

TEST_F(BirdStateMachineTest, AnEventSentDuringALevelLoadIsHandledAtTheFirstUpdate)
{
    // before: the state the bird is in when the level loads (null: a new bird).
    struct Row {
        const char* before;
        const char* event;
        const char* to;
    };
    const std::vector<Row> rows{{nullptr, "buildupFlap", "buildupFlap"},
                                {nullptr, "burn", "burn"},
                                {"idleAir", "buildupFlap", "buildupFlap"},
                                {"swim", "burn", "burn"},
                                {"dead", "buildupFlap", "buildupFlap"}};
    for (const Row& row : rows) {
        const std::string name = std::string(row.before ? row.before : "new") + " " + row.event;
        KRN::Node* node = nullptr;
        if (row.before) {
            // bird() has already begun a level, so the startLevel below is a second one. It has to
            // bring the bird back to "fly" from "idleAir", "swim" and even "dead".
            node = bird();
            putIn(row.before);
            ASSERT_EQ(current(), row.before) << name;
        } else {
            node = load(R"(<node name="bird"><Pilot/><Health healthMax="10"/><Stunnable/><BirdStateMachine/></node>)");
            start();
            m_machine = node->getComponent<BirdStateMachine>();
        }
        // Sent before the level starts. The level start must neither handle the event nor drop it:
        // the bird is first in "fly", and only the tick acts on what was sent.
        send(node, row.event, nullptr);
        startLevel();
        ASSERT_EQ(current(), "fly") << name;
        tick();
        EXPECT_EQ(current(), row.to) << name;
        // m_machine is left pointing into the destroyed node until the next row sets it again.
        KRN::NodeManager::destroy(node, false);
        heard = HeardEvents();
    }
}

// Exits run from the innermost state outwards and stop below the ancestor both states share; then
// comes stateChanged, then the enters, also innermost first. From "swim" to "fly" the shared
// ancestor is "alive", so the list is exitSwim, exitUnderWater, stateChanged, enterFly,
// enterActiveFlight, with nothing sent for "alive".
TEST_F(BirdStateMachineTest, ChangesSendTheirExitAndEnterEventsInOrder)
{
    struct Row {
        const char* name;
        const char* from;
        std::function<void(KRN::Node*, BirdStateMachineTest*)> act;
        const char* to;
        std::vector<std::string> events;
    };
    // The row from "swim" to "dead" adds the underwater tag before ending the health, because a
    // swimming bird without the tag has a reason to go to "fly", as a later row shows. The restart
    // row expects an exit and an enter of the same state.
    const std::vector<Row> rows{
        {"idle air to fly on an enabled pilot", "idleAir",
         [](KRN::Node*, BirdStateMachineTest* t) { t->m_pilot->setEnabled(true); }, "fly",
         {"exitIdleAir", "stateChanged", "enterFly", "enterActiveFlight"}},
        {"swim to dead when the health ends", "swim",
         [](KRN::Node* n, BirdStateMachineTest*) {
             n->addTags(Water::UnderwaterTag, false);
             setHealth(n, 0.0f);
         },
         "dead", {"exitSwim", "exitUnderWater", "exitAlive", "stateChanged", "enterDead"}},
        {"a second buildupFlap restarts the state", "buildupFlap",
         [](KRN::Node* n, BirdStateMachineTest*) { send(n, "buildupFlap", nullptr); }, "buildupFlap",
         {"exitBuildupFlap", "stateChanged", "enterBuildupFlap"}},
        {"swim without the tag goes flying", "swim", [](KRN::Node*, BirdStateMachineTest*) {}, "fly",
         {"exitSwim", "exitUnderWater", "stateChanged", "enterFly", "enterActiveFlight"}},
        {"dead comes back to fly with health", "dead", [](KRN::Node* n, BirdStateMachineTest*) { setHealth(n, 5.0f); },
         "fly", {"exitDead", "stateChanged", "enterFly", "enterActiveFlight", "enterAlive"}},
        {"the flap chain: buildupFlapFinished", "buildupFlap",
         [](KRN::Node* n, BirdStateMachineTest*) { send(n, "buildupFlapFinished", nullptr); }, "doTheFlap",
         {"exitBuildupFlap", "stateChanged", "enterDoTheFlap"}},
        {"burn on the event, out of the air", "idleAir",
         [](KRN::Node* n, BirdStateMachineTest* t) {
             t->m_pilot->setEnabled(false); // else the enabled pilot flies off first
             send(n, "burn", nullptr);
         },
         "burn",
         {"exitIdleAir", "stateChanged", "enterBurn"}},
        {"folding dives", "idleAir", [](KRN::Node*, BirdStateMachineTest* t) { t->m_pilot->setIsFolding(true); },
         "nosedive", {"exitIdleAir", "stateChanged", "enterNosedive"}},
    };
    for (const Row& row : rows) {
        KRN::Node* node = bird();
        putIn(row.from);
        ASSERT_EQ(current(), row.from) << row.name;
        // The act only sets up a cause; the single tick that follows makes the change whose events
        // are compared.
        row.act(node, this);
        tick();
        EXPECT_EQ(current(), row.to) << row.name;
        EXPECT_EQ(heard.names, row.events) << row.name;
        KRN::NodeManager::destroy(node, false);
        heard = HeardEvents();
    }
}

TEST_F(BirdStateMachineTest, AnEventUsedByOneStateDoesNotFireAgainFromAnother)
{
    KRN::Node* node = bird();
    putIn("buildupFlap");
    send(node, "buildupFlap", nullptr);
    tick(); // restarts buildupFlap; activeFlight's rule is the same one and is used up
    send(node, "buildupFlapFinished", nullptr);
    tick();
    ASSERT_EQ(current(), "doTheFlap");
    // If activeFlight's rule still held the first buildupFlap event, one of these ticks would send
    // the bird from "doTheFlap" back to "buildupFlap".
    tick();
    tick();
    EXPECT_EQ(current(), "doTheFlap");
}

TEST_F(BirdStateMachineTest, SwimDraggingGoesBackToSwimOnEitherFlag)
{
    struct Row {
        bool grabbing;
        bool target;
        const char* to;
    };
    // Dragging goes on only while the pilot is grabbing and the grabber holds something. With
    // {true, false} the pilot still grabs but the grabber is Idle, so the bird returns to "swim".
    for (const Row& row : {Row{false, true, "swim"}, Row{true, false, "swim"}, Row{true, true, "swimDragging"}}) {
        KRN::Node* node = bird("<Grabber/>");
        // Keeps the bird under water, so that the two flags alone decide the outcome; losing the
        // tag is a reason of its own to leave the water.
        node->addTags(Water::UnderwaterTag, false);
        node->getComponent<Grabber>()->setGrabState(row.target ? Grabber::Holding : Grabber::Idle);
        m_pilot->setIsGrabbing(row.grabbing);
        putIn("swimDragging");
        tick();
        EXPECT_EQ(current(), row.to) << row.grabbing << row.target;
        KRN::NodeManager::destroy(node, false);
        heard = HeardEvents();
    }
}

TEST_F(BirdStateMachineTest, GrabStatesExistOnlyWithAGrabber)
{
    KRN::Node* plain = bird();
    for (const char* state : {"grab", "skygrab", "watergrab", "grabbedGrab", "grabbed", "biting"})
        EXPECT_EQ(m_machine->machine()->getState(state), nullptr) << state;
    // With no grab state to go to, the pilot's wish to grab leaves the bird in "fly".
    m_pilot->setIsGrabbing(true);
    tick();
    EXPECT_EQ(current(), "fly");
    KRN::NodeManager::destroy(plain, false);

    KRN::Node* grabber = bird("<Grabber/><Grabable/>");
    // "biting" is missing from this list because it is checked with a RiderGrabber in a test of
    // its own.
    for (const char* state : {"grab", "skygrab", "watergrab", "grabbedGrab", "grabbed"})
        EXPECT_NE(m_machine->machine()->getState(state), nullptr) << state;
    // `heard` was not replaced between the two birds, so anything the plain one sent has to go
    // before the exact comparison.
    heard.clear();
    m_pilot->setIsGrabbing(true);
    tick();
    EXPECT_EQ(current(), "grab");
    EXPECT_EQ(heard.names, (std::vector<std::string>{"exitFly", "exitActiveFlight", "stateChanged", "enterGrab"}));
    KRN::NodeManager::destroy(grabber, false);
}

TEST_F(BirdStateMachineTest, CanFlyIsFalseOnlyWhenStunnedOrBurning)
{
    KRN::Node* node = bird();
    const std::vector<std::pair<const char*, bool>> rows{
        {"dead", true}, {"hurt", true}, {"stunned", false}, {"burn", false}, {"fly", true}, {"swim", true}};
    for (const auto& [state, canFly] : rows) {
        putIn(state);
        // Starts as the opposite of the expected value, so a read that reports success without
        // writing anything fails the check.
        bool value = !canFly;
        ASSERT_TRUE(node->getPropertyValue("BirdStateMachine", "canFly", &value));
        EXPECT_EQ(value, canFly) << state;
    }
}

TEST_F(BirdStateMachineTest, IsInGameIsWrittenByNameAndNotSaved)
{
    KRN::Node* node = bird();
    EXPECT_TRUE(m_machine->isInGame());
    // The property is written through a pointer to the value, so it needs a named variable of the
    // property's own type.
    const bool off = false;
    EXPECT_TRUE(node->setPropertyValue("BirdStateMachine", "isInGame", &off));
    EXPECT_FALSE(m_machine->isInGame());
    // The trailing minus is the mark of a property that is not saved.
    EXPECT_EQ(propertiesWithSavedMark("BirdStateMachine"),
              (std::vector<std::string>{"isInGame-", "canFly-"}));
}

} // namespace KorrinGames::Test

namespace KorrinGames::Test {

TEST_F(BirdStateMachineTest, AMissingFoldMovementIsReportedOnceAndItsConditionsNeverHold)
{
    KRN::Node* node = bird();
    putIn("fly");
    // Twenty rounds of sending and ticking give the conditions many chances to warn, so a warning
    // repeated at each evaluation would push the count above one.
    for (int i = 0; i < 20; ++i) {
        send(node, "buildupFlap", nullptr);
        tick();
    }
    int fold = 0;
    // Each comparison adds 0 or 1, so the sum is the number of warnings containing the text.
    for (const std::string& text : birdMachineNotices)
        fold += text.find("no BirdFoldMovement") != std::string::npos;
    EXPECT_EQ(fold, 1);
    // "isAboveClouds" never holds, either way: skydive never leads anywhere.
    putIn("skydive");
    m_pilot->setIsFolding(true);
    tick();
    EXPECT_EQ(current(), "skydive");
    // Without a wing node the water flaps are reported too.
    KRN::Node* wingless = load(R"(<node name="wingless"><Pilot/><Health/><Stunnable/><BirdStateMachine/></node>)");
    int wing = 0;
    for (const std::string& text : birdMachineNotices)
        wing += text.find("no wing node") != std::string::npos;
    EXPECT_EQ(wing, 1);
    KRN::NodeManager::destroy(wingless, false);
}

} // namespace KorrinGames::Test

namespace KorrinGames::Test {

TEST_F(BirdStateMachineTest, FlysOwnRowsComeBeforeThoseOfItsAncestors)
{
    // Without a body the bird never glides: "flutter" wins over "dead".
    KRN::Node* node = bird("<BirdFlyingMovement/>");
    putIn("fly");
    // From here the way to "dead" is open too, but the bird is in "fly", whose own rows are tried
    // first. The first tick therefore gives "flutter" without leaving "alive", and the second
    // gives "dead".
    setHealth(node, 0.0f);
    tick();
    EXPECT_EQ(current(), "flutter");
    EXPECT_EQ(heard.names, (std::vector<std::string>{"exitFly", "stateChanged", "enterFlutter"}));
    tick();
    EXPECT_EQ(current(), "dead");
}

TEST_F(BirdStateMachineTest, BitingLiesOutsideAliveAndIgnoresDeath)
{
    KRN::Node* node = bird("<RiderGrabber/>");
    EXPECT_NE(m_machine->machine()->getState("biting"), nullptr);
    int head = 0;
    for (const std::string& text : birdMachineNotices)
        head += text.find("no head node") != std::string::npos;
    EXPECT_EQ(head, 1) << "without a head the bite never ends";
    // An enabled pilot would take the bird from "idleAir" to "fly" instead of letting the bite
    // through.
    m_pilot->setEnabled(false);
    putIn("idleAir");
    send(node, "bite", nullptr);
    tick();
    ASSERT_EQ(current(), "biting");
    EXPECT_EQ(heard.names, (std::vector<std::string>{"exitIdleAir", "exitAlive", "stateChanged", "enterBiting"}));
    // Entering "biting" sent exitAlive, so the rule that leads from "alive" to "dead" is no longer
    // among those tried.
    setHealth(node, 0.0f);
    tick();
    EXPECT_EQ(current(), "biting");
}

} // namespace KorrinGames::Test

namespace KorrinGames::Test {

// A bird that walks (it carries a BirdGroundMovement) stands and walks in
// "landed", below "idleGround"; one that does not has no such state. A
// "landed" the data already listed is taken, not made twice.
TEST_F(BirdStateMachineTest, AWalkerHasALandedStateBelowIdleGround)
{
    KRN::Node* plain = bird();
    EXPECT_EQ(m_machine->machine()->getState("landed"), nullptr);
    KRN::NodeManager::destroy(plain, false);

    // The second form lists "landed" in the data, the first leaves it to be made. The nodes are
    // written out by hand because bird() fixes the machine's attributes.
    for (const char* machine :
         {"<BirdStateMachine/>", R"(<BirdStateMachine useDynamicStates="true" allStates="landed"/>)"}) {
        const std::string extra = machine;
        KRN::Node* walker = load((R"(<node name="walker"><Pilot/><Health healthMax="10"/><Stunnable/>)" + extra +
                                  R"(<BirdGroundMovement/><node name="wingFront"><TransformationAnimator/></node></node>)")
                                     .c_str());
        m_machine = walker->getComponent<BirdStateMachine>();
        // Taken before start() to show that starting does not replace the state. As `landed` is
        // asserted non-null, the later comparison also fails if the state did not exist right
        // after loading.
        const KRN::State* loaded = m_machine->machine()->getState("landed");
        start();
        startLevel();
        const KRN::State* landed = m_machine->machine()->getState("landed");
        ASSERT_NE(landed, nullptr) << extra;
        EXPECT_EQ(landed, loaded) << extra << ": one state all along";
        ASSERT_NE(landed->parent(), nullptr) << extra;
        EXPECT_STREQ(landed->parent()->name().c_str(), "idleGround") << extra;
        m_machine->changeState(KRN::Symbolize("landed"));
        // isInState also answers for the ancestors of the current state, so being in "landed"
        // counts as being in "idleGround".
        EXPECT_TRUE(m_machine->isInState(KRN::Symbolize("idleGround"))) << extra;
        KRN::NodeManager::destroy(walker, false);
    }
}

} // namespace KorrinGames::Test

namespace KorrinGames::Test {

// A walker's flight lands to walk by the ground movement's two rules, the
// take-back and the stalled flight, tried last of every flight state's
// ways: a flap, fold, grab, burn, water, stun or grip is never lost to a
// landing. No flight state has a way of its own into "landed".
TEST_F(BirdStateMachineTest, AFlightLandsToWalkOnlyAfterEveryWayOfItsOwn)
{
    KRN::Node* walker = bird("<Grabber/><Grabable/><BirdGroundMovement/>");
    const KRN::StateMachine& machine = *m_machine->machine();
    const KRN::State* landed = machine.getState("landed");
    ASSERT_NE(landed, nullptr);
    // The landing ways hang on "activeFlight" rather than on each flight state; since a state's
    // own rows are tried before its ancestors', they come after those of "fly" and the flaps as
    // well.
    const std::vector<KRN::Transition*>& ways = machine.getState("activeFlight")->transitions();
    ASSERT_GE(ways.size(), 2u);
    std::vector<std::string> conditions;
    for (std::size_t i = 0; i < ways.size(); ++i) {
        // True for the last two ways: with 5 of them, i = 3 and i = 4. Every other way must lead
        // somewhere other than "landed", so adding one after these two breaks the test.
        const bool last = i + 2 >= ways.size();
        EXPECT_EQ(ways[i]->target() == landed, last) << "way " << i << " of " << ways.size();
        // A landing way that is not a PropertyTransition adds no name, and a condition without a
        // property adds an empty one, so either makes the comparison below fail.
        if (const auto* p = dynamic_cast<const KRN::PropertyTransition*>(ways[i]); p && last)
            for (const auto& c : p->properties())
                conditions.push_back(c.property ? c.property->name().c_str() : "");
    }
    EXPECT_EQ(conditions, (std::vector<std::string>{"takesBack", "landsStalledFlight"}));
    for (const char* state : {"fly", "buildupFlap", "doTheFlap", "finishFlap", "flutter"})
        for (const KRN::Transition* t : machine.getState(state)->transitions())
            EXPECT_NE(t->target(), landed) << state;
    KRN::NodeManager::destroy(walker, false);
}

// Pushing into the ground the probe finds below, a bird that does not walk
// idles on it; a walker's flight goes on (a flap asked for comes) until the
// ground movement lands it, touching the ground.
TEST_F(BirdStateMachineTest, OnlyABirdThatDoesNotWalkIdlesWhenItPushesIntoTheGroundBelow)
{
    // Reads the transition table instead of flying the bird into the ground: it counts the ways
    // from "activeFlight" to "idleGround", one for a bird that does not walk and none for a
    // walker.
    for (const bool walks : {false, true}) {
        KRN::Node* node = bird(walks ? "<BirdGroundMovement/>" : "");
        const KRN::State* idleGround = m_machine->machine()->getState("idleGround");
        int ways = 0;
        for (const KRN::Transition* t : m_machine->machine()->getState("activeFlight")->transitions())
            ways += t->target() == idleGround;
        EXPECT_EQ(ways, walks ? 0 : 1) << (walks ? "a walker" : "a bird that does not walk");
        KRN::NodeManager::destroy(node, false);
    }
}

} // namespace KorrinGames::Test
