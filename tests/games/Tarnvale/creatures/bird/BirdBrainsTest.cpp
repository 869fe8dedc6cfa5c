// The buzzard's, daw's and robin's brains on birds with their real flight
// and dash: the species tags, the buzzard's attack from above with its
// hysteresis, its event rows, the daw's grab rows and the robin's rest.
#include "games/Tarnvale/creatures/bird/AiBirdFixture.h"

#include "Tarnvale/bird/BirdDashMovement.h"
#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/creatures/bird/BirdBrains.h"
#include "Tarnvale/environment/Grabable.h"
#include "components/ai/WorldView.h"
#include "core/stateMachine/State.h"
#include "core/stateMachine/Transition.h"

#include <string>
#include <vector>

namespace KorrinGames::Test {

namespace {

// The tag bit that intrude() sets or clears on the intruder. With it the buzzard may start its
// attack, without it the buzzard stays in alarm at the same distance.
constexpr u64 birdBrainsTestMammal = u64(1) << 14;

// Each test builds one bird into m_bird and m_brain, sets what its world view holds with intrude()
// or calm(), forces a state with putIn() and steps the brain with think(). The helpers dereference
// these pointers unchecked, so the bird must be loaded first, with a WorldView for intrude() and
// calm(), and below() also needs an earlier intrude().
class BirdBrainsTest : public AiBirdTest {
protected:
    void SetUp() override
    {
        AiBirdTest::SetUp();
        // The bird's own gravityScale is 0 already; this takes gravity from the rest of the world
        // as well.
        KRN::Box2dManager::setGravity(KRN::V2f(0.0f, 0.0f));
        // It has to exist before a bird is loaded, since the tests count the notices raised while
        // a brain wires itself.
        Singleton<KRN::GUIManager>::instance(); // hears the brains' notices
    }

    // A buzzard at height 20 with the flight rig, a dash of that reach, a
    // world view, a game health and a brain; without the observer or the
    // dash when asked.
    KRN::Node* buzzard(bool observer = true, bool dash = true, float reach = 10.0f)
    {
        std::string parts = flyingRig() + "<WorldView/>";
        if (dash)
            parts += "<BirdDashMovement maxDistance=\"" + std::to_string(reach) + "\"/>";
        // Without this component the brain has no attackFromAbove state at all, just as without
        // the dash.
        if (observer)
            parts += "<CreaturesObserver/>";
        m_bird = bird({0.0f, 20.0f}, parts + "<BuzzardBrain/>", "buzzard");
        // Looked up by the base type, so the same field also serves the daw and the robin.
        m_brain = m_bird->getComponent<GameBrain>();
        return m_bird;
    }
    // The intruder, seen and suspicious; a mammal or not.
    void intrude(bool mammal)
    {
        // The node is made once and kept, so a second call can turn the same intruder from mammal
        // to no mammal, and it outlives a bird destroyed in mid-test.
        if (!m_intruder)
            m_intruder = load(R"(<node name="intruder"/>)");
        // Cleared first, because intrude(false) after intrude(true) would otherwise leave the bit
        // set.
        m_intruder->removeTags(birdBrainsTestMammal, false);
        if (mammal)
            m_intruder->addTags(birdBrainsTestMammal, false);
        KRN::WorldView* view = m_bird->getComponent<KRN::WorldView>();
        view->setIntruder(m_intruder, nullptr);
        view->setIntruderVisible(true);
        view->setSuspicious(true);
    }
    // Takes back the three view settings of intrude(), but m_intruder and its tag stay for the
    // next call.
    void calm()
    {
        KRN::WorldView* view = m_bird->getComponent<KRN::WorldView>();
        view->setIntruder(nullptr, nullptr);
        view->setIntruderVisible(false);
        view->setSuspicious(false);
    }
    // The intruder `height` below the buzzard.
    void below(float height) { m_intruder->setPosition({0.0f, m_bird->position().y - height}); }
    // Counts as entering the state: the robin's test relies on an event heard earlier being
    // forgotten by it.
    void putIn(const char* state) { m_brain->setCurrentStateName(KRN::Symbolize(state)); }
    // Runs a single brain update and returns the state it ends in. An emitted event therefore
    // shows its effect at the think() that follows it.
    std::string think()
    {
        m_brain->update(KRN::UpdateStage::FrameAnimate);
        return m_brain->currentStateName().c_str();
    }
    void emit(const char* event) { send(m_bird, event, nullptr); }
    // Gives a notice's text once for each time it was raised, going by its count, so a size of 1
    // proves that it was not repeated.
    std::vector<std::string> noticesAbout(const char* word) const
    {
        std::vector<std::string> out;
        for (const auto& n : notifications())
            if (n.text.find(word) != std::string::npos)
                out.insert(out.end(), n.count, n.text);
        return out;
    }

    KRN::Node* m_bird = nullptr;
    KRN::Node* m_intruder = nullptr;
    // Points into m_bird's node, so after that node is destroyed both pointers are stale until the
    // next bird is loaded.
    GameBrain* m_brain = nullptr;
};

} // namespace

TEST_F(BirdBrainsTest, EachBrainTagsItsOwnNodeOnly)
{
    struct Case {
        const char* brain;
        u64 species;
    };
    // The two bits that each of the three brains must set next to the one of its species.
    const u64 birdAndCreature = (u64(1) << 18) | (u64(1) << 13);
    for (const Case c : {Case{"BuzzardBrain", u64(1) << 2}, Case{"DawBrain", u64(1) << 3},
                         Case{"RobinBrain", u64(1) << 1}}) {
        KRN::Node* node = load(std::string("<node name=\"b\"><") + c.brain + R"(/><node name="wing"/></node>)");
        EXPECT_EQ(node->tags() & (birdAndCreature | c.species), birdAndCreature | c.species) << c.brain;
        // The mask covers bits 1 to 4. For the buzzard (bit 2) bits 1, 3 and 4 remain, and all of
        // them must be clear.
        EXPECT_EQ(node->tags() & (u64(0xf) << 1) & ~c.species, 0u) << c.brain << ": no other species";
        // The tags belong to the brain's node alone; a child such as the wing must not get them.
        EXPECT_EQ(node->getChild(KRN::Symbolize("wing"), false)->tags() & birdAndCreature, 0u) << c.brain;
        EXPECT_EQ(node->getComponent<GameBrain>()->currentStateName(), KRN::Symbolize("routine")) << c.brain;
        // Each round loads a node of the same name, so the last one goes first.
        KRN::NodeManager::destroy(node, false);
    }
}

TEST_F(BirdBrainsTest, BuzzardAttacksFromAboveWithinHalfItsReachAndGivesUpBeyondTheWhole)
{
    buzzard();
    auto* brain = static_cast<BuzzardBrain*>(m_brain);
    ASSERT_NE(brain->attackFromAbove(), nullptr);
    EXPECT_EQ(brain->attackFromAbove()->parent(), brain->state("conscious"));
    intrude(true);
    putIn("alarm");
    // Each row starts in the state the row before left, so their order matters. After 10.5 ends
    // the attack, 5.5 does not restart it, being over 5, though an attack under way would have
    // held there. At -3 the intruder is above the bird, and being within 5 still starts the
    // attack.
    struct Step {
        float height;
        const char* state;
    };
    // Half the reach is 5: at 6 it does not start, once started it holds to 10.
    for (const Step s : {Step{6.0f, "alarm"}, Step{4.0f, "attackFromAbove"}, Step{6.0f, "attackFromAbove"},
                         Step{10.0f, "attackFromAbove"}, Step{10.5f, "alarm"}, Step{5.5f, "alarm"},
                         Step{-3.0f, "attackFromAbove"}}) {
        below(s.height);
        EXPECT_EQ(think(), s.state) << s.height;
    }
}

TEST_F(BirdBrainsTest, BuzzardReadsTheReachOnceWhenWiring)
{
    buzzard(true, true, 20.0f);
    auto* brain = static_cast<BuzzardBrain*>(m_brain);
    EXPECT_FLOAT_EQ(brain->dashDistance(), 20.0f);
    auto* dash = m_bird->getComponent<BirdDashMovement>();
    const float shorter = 4.0f;
    // Changes the live dash after the brain was wired; the brain must go on with the 20 it read
    // then.
    dash->getProperty("maxDistance")->setValue(dash, &shorter);
    intrude(true);
    putIn("alarm");
    below(8.0f); // within half of 20, not of 4
    EXPECT_EQ(think(), "attackFromAbove");
    // Held, since 19 is within 20; with a reach of 4 the attack would have ended here.
    below(19.0f);
    EXPECT_EQ(think(), "attackFromAbove");
}

TEST_F(BirdBrainsTest, BuzzardWithoutAReadyDashOrAMammalStaysInAlarm)
{
    buzzard();
    intrude(true);
    putIn("alarm");
    below(2.0f);
    EXPECT_EQ(think(), "attackFromAbove");
    emit("enterBuildupDash"); // the wind-up takes the dash
    ASSERT_FALSE(m_bird->getComponent<BirdDashMovement>()->canDash());
    // All three heights are within the starting range of 5, so only the dash that is not ready
    // keeps the bird in alarm.
    for (float h : {2.0f, -5.0f, 0.0f}) {
        below(h);
        EXPECT_EQ(think(), "alarm") << h;
    }
    emit("exitDash");
    ASSERT_TRUE(m_bird->getComponent<BirdDashMovement>()->canDash());
    // The intruder is still at height 0 from the loop, so the dash becoming ready is enough to
    // attack again.
    EXPECT_EQ(think(), "attackFromAbove");

    // The player (no mammal) never, however near; the buzzard already
    // attacking gives up when the intruder turns out no mammal.
    intrude(false);
    // Nothing has moved since the last attack; losing the mammal tag alone ends it.
    EXPECT_EQ(think(), "alarm");
    for (float h : {0.0f, 2.0f, 4.9f}) {
        below(h);
        EXPECT_EQ(think(), "alarm") << h;
    }
}

TEST_F(BirdBrainsTest, BuzzardEventRowsWorkWithOrWithoutTheAttack)
{
    struct Case {
        bool observer, dash;
    };
    // The event rows must work the same whether or not the attack state was built, which takes
    // both the observer and the dash.
    for (const Case c : {Case{true, true}, Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(std::to_string(c.observer) + std::to_string(c.dash));
        buzzard(c.observer, c.dash);
        auto* brain = static_cast<BuzzardBrain*>(m_brain);
        EXPECT_EQ(brain->attackFromAbove() != nullptr, c.observer && c.dash);
        EXPECT_EQ(brain->state("attackFromAbove") != nullptr, c.observer && c.dash);
        calm();
        putIn("resting");
        EXPECT_EQ(think(), "resting");
        emit("flyAway");
        EXPECT_EQ(think(), "routine"); // 1
        intrude(true);
        // Far beyond the reach of 10, so no attack can start and only the event rows move the
        // brain.
        below(30.0f);
        putIn("alarm");
        EXPECT_EQ(think(), "alarm");
        emit("dashHit");
        EXPECT_EQ(think(), "accomplished"); // 3
        // A second update without a new event must leave the state alone.
        EXPECT_EQ(think(), "accomplished");
        emit("readyToAttack");
        EXPECT_EQ(think(), "alarm"); // 4
        emit("dashHit");
        EXPECT_EQ(think(), "accomplished");
        calm();
        // No event this time: the view no longer being suspicious leads out of accomplished.
        EXPECT_EQ(think(), "routine"); // 2
        KRN::NodeManager::destroy(m_bird, false);
        // The intruder is reused by the next round, so it goes back to its starting place.
        m_intruder->setPosition({0.0f, 0.0f});
    }
}

TEST_F(BirdBrainsTest, DashHitHeardInRoutineIsForgottenByAlarm)
{
    buzzard();
    calm();
    // Heard outside alarm, the event must neither act now nor be kept for later. The two quiet
    // updates in alarm show that it is gone, and the fresh dashHit after them shows that the row
    // itself works.
    emit("dashHit");
    EXPECT_EQ(think(), "routine");
    intrude(true);
    below(30.0f);
    putIn("alarm");
    EXPECT_EQ(think(), "alarm");
    EXPECT_EQ(think(), "alarm");
    emit("dashHit");
    EXPECT_EQ(think(), "accomplished");
}

TEST_F(BirdBrainsTest, DawGrabbingInAlarmIsAccomplishedUntilItLetsGo)
{
    m_bird = bird({0.0f, 20.0f}, flyingRig() + "<WorldView/><Grabber/><DawBrain/>", "daw");
    m_brain = m_bird->getComponent<GameBrain>();
    KRN::Node* prey = load(R"(<node name="prey"><Grabable/></node>)");
    auto* grabber = m_bird->getComponent<Grabber>();
    intrude(false);
    putIn("alarm");
    EXPECT_EQ(think(), "alarm");
    grabber->setTargetGrabable(prey->getComponent<Grabable>());
    grabber->setGrabState(Grabber::Pulling);
    EXPECT_EQ(think(), "accomplished");
    grabber->setGrabState(Grabber::Holding);
    EXPECT_EQ(think(), "accomplished");
    // calm() is never called, so letting go is enough to leave accomplished for routine, although
    // the view is still suspicious.
    grabber->setGrabState(Grabber::Idle);
    EXPECT_EQ(think(), "routine");
    EXPECT_TRUE(noticesAbout("Grabber").empty());
}

TEST_F(BirdBrainsTest, DawWithoutAGrabberWarnsOnceAndKeepsItsOtherRows)
{
    m_bird = bird({0.0f, 20.0f}, flyingRig() + "<WorldView/><DawBrain/>", "daw");
    m_brain = m_bird->getComponent<GameBrain>();
    const std::vector<std::string> notices = noticesAbout("Grabber");
    // An assertion that stops the test, since the next line reads the first element.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("DawBrain"), std::string::npos) << notices[0];
    EXPECT_EQ(notifications().back().level, KRN::WarnLevel::Warning);
    for (KRN::Transition* t : m_brain->state("alarm")->transitions())
        EXPECT_NE(t->target(), m_brain->state("accomplished")) << "no grab row";
    EXPECT_TRUE(m_brain->state("accomplished")->transitions().empty());
    intrude(false);
    putIn("alarm");
    EXPECT_EQ(think(), "alarm");
    calm();
    putIn("resting");
    EXPECT_EQ(think(), "resting");
    emit("flyAway");
    EXPECT_EQ(think(), "routine");
    // Still one after all the updates: the warning comes from loading the bird, not from running
    // it.
    EXPECT_EQ(noticesAbout("Grabber").size(), 1u);
}

TEST_F(BirdBrainsTest, BuzzardWithoutAWorldViewWarnsOnceAndLeavesItsCalmRowOut)
{
    m_bird = bird({0.0f, 20.0f}, flyingRig() + "<BuzzardBrain/>", "buzzard");
    m_brain = m_bird->getComponent<GameBrain>();
    const std::vector<std::string> notices = noticesAbout("readyToAttack");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("BuzzardBrain: no WorldView"), std::string::npos) << notices[0];
    const std::vector<KRN::Transition*>& fromAccomplished = m_brain->state("accomplished")->transitions();
    ASSERT_EQ(fromAccomplished.size(), 1u) << "only the event row";
    // Forced directly, because intrude() would dereference the WorldView this bird does not have.
    putIn("accomplished");
    EXPECT_EQ(think(), "accomplished");
    emit("readyToAttack");
    EXPECT_EQ(think(), "alarm");
}

TEST_F(BirdBrainsTest, RobinRestsUntilFlyAwayOrSomethingSuspicious)
{
    m_bird = bird({0.0f, 20.0f}, flyingRig() + "<WorldView/><RobinBrain/>", "robin");
    m_brain = m_bird->getComponent<GameBrain>();
    putIn("resting");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(think(), "resting");
    emit("flyAway");
    EXPECT_EQ(think(), "routine");
    putIn("resting");
    EXPECT_EQ(think(), "resting") << "the event is forgotten once resting is entered again";
    intrude(false);
    EXPECT_EQ(think(), "routine") << "the generic way out";
    // The flyAway row and the generic way out, and no more.
    EXPECT_EQ(m_brain->state("resting")->transitions().size(), 2u);
}

} // namespace KorrinGames::Test
