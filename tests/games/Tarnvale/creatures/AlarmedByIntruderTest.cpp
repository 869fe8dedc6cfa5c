// The alarm over a real trigger area: which node inside it selects, how the
// selection follows invincibility and death, its wiring of the creature
// brain, random intruders, and the own node.
#include "games/Tarnvale/environment/EnvironmentFixture.h"

#include "Tarnvale/creatures/AlarmedByIntruder.h"
#include "Tarnvale/creatures/CreatureBrain.h"
#include "Tarnvale/gameplay/Health.h"
#include "components/logic/Trigger.h"

#include <cstdlib>
#include <set>

namespace KorrinGames::Test {

namespace {

// Drives an alarm over a trigger area with real physics contacts: boxes are loaded far off, moved
// in or out with place(), and the resulting selection is read back. nest() has to run before
// alarm(), selected() and brainState(), which go through m_nest without a null check. The
// selection follows the physics step made inside place(), while the brain reacts only on think(),
// so the two can be checked apart. The ears keep the payload of each intruderTargetChanged in
// order, which shows the path of the selection and not just its end.
class AlarmedByIntruderTest : public EnvironmentTest {
protected:
    // A nest at the origin seeing through a static 30 x 30 sensor "sight".
    KRN::Node* nest(const std::string& alarm, const char* brain = "<CreatureBrain/>")
    {
        // Both sides of a contact must accept each other: the area is "creature" looking for
        // "dynamic", and the mice are "dynamic" with "creature" in their mask. Without either half
        // nothing would enter.
        m_nest = load("<node name=\"nest\"><Box2dBody bodyType=\"static\"/>"
                      "<Path points=\"-15 -15, 15 -15, 15 15, -15 15\"/>"
                      "<Box2dFixture collisionCategory=\"creature\" collisionMask=\"dynamic\"/>"
                      "<Trigger name=\"sight\"/>" +
                      std::string(brain) + "<AlarmedByIntruder triggerNode=\"sight\" " + alarm + "/></node>");
        // Listening starts after the load, so the recorded payloads cover only what the test does
        // afterwards.
        m_ears.listen(m_nest, {"intruderTargetChanged"});
        return m_nest;
    }
    // A dynamic 2 x 2 box far away, with a health and more components.
    KRN::Node* mouse(const char* name, const char* more = "")
    {
        // Without gravity and sleep a box stays where it is put and its body stays active. Its
        // corners at 100 100 are far beyond the area's edge at 15.
        return load(std::string("<node name=\"") + name +
                    "\" position=\"100 100\"><Box2dBody allowSleep=\"false\" gravityScale=\"0\"/>"
                    "<Path points=\"-1 -1, 1 -1, 1 1, -1 1\"/><Box2dFixture collisionCategory=\"dynamic\" "
                    "collisionMask=\"environment,dynamic,creature\"/><Health healthMax=\"3\" health=\"3\"/>" +
                    more + "</node>");
    }
    static void place(KRN::Node* node, KRN::V2f p)
    {
        // Node and body are moved together so that they agree when the step runs. The velocity is
        // cleared because boxes loaded on the same spot collide with each other and may have been
        // pushed; the step then begins or ends the contacts.
        node->setPosition(p);
        bodyOf(node)->setPosition(p);
        bodyOf(node)->setVelocity(KRN::V2f(0.0f, 0.0f));
        tick();
    }
    // The brain's tick after the physics one.
    static void think() { KRN::ComponentManager::updateComponents(KRN::UpdateStage::TickLogic); }
    AlarmedByIntruder* alarm() const { return m_nest->getComponent<AlarmedByIntruder>(); }
    std::string brainState() const { return m_nest->getComponent<CreatureBrain>()->currentStateName().c_str(); }
    std::string selected() const { return alarm()->selectedTargetName().c_str(); }

    KRN::Node* m_nest = nullptr;
    EnvironmentEars m_ears;
};

} // namespace

TEST_F(AlarmedByIntruderTest, ThePriorityListPicksTheFirstOfTheTopClassInTriggerOrder)
{
    nest(R"(priorityList="Grabber,Stunnable")");
    KRN::Node* a = mouse("a", "<Stunnable/>");
    KRN::Node* b = mouse("b", "<Stunnable/>");
    KRN::Node* plain = mouse("plain");
    // A box of no listed class goes in first, so being first inside is not enough to be selected.
    place(plain, KRN::V2f(-5.0f, 0.0f));
    EXPECT_FALSE(alarm()->hasIntruder()) << "none of the listed classes";
    place(a, KRN::V2f(0.0f, 0.0f));
    place(b, KRN::V2f(5.0f, 0.0f));
    EXPECT_EQ(selected(), "a");
    KRN::Node* grabbing = mouse("grabbing", "<Grabber/>");
    place(grabbing, KRN::V2f(0.0f, 5.0f));
    EXPECT_EQ(selected(), "grabbing") << "a higher class takes over on entering";
    place(grabbing, KRN::V2f(100.0f, -100.0f));
    EXPECT_EQ(selected(), "a");
    // b adds no entry: it ranks level with a and came later. plain adds none either, so three
    // changes are all there is.
    EXPECT_EQ(m_ears.payloads, (std::vector<void*>{a, grabbing, a}));
}

TEST_F(AlarmedByIntruderTest, TheBrainGoesToAlarmWhileSelectedAndBack)
{
    nest("");
    // A tick with an empty area shows that the brain starts in "routine" and stays there by
    // itself.
    think();
    EXPECT_EQ(brainState(), "routine");
    KRN::Node* a = mouse("a");
    place(a, KRN::V2f(0.0f, 0.0f));
    EXPECT_EQ(brainState(), "routine") << "the brain looks at its next tick";
    think();
    EXPECT_EQ(brainState(), "alarm");
    place(a, KRN::V2f(100.0f, 100.0f));
    EXPECT_EQ(selected(), "");
    think();
    EXPECT_EQ(brainState(), "routine");
    // Losing the last intruder is announced too, with a null payload.
    EXPECT_EQ(m_ears.payloads, (std::vector<void*>{a, nullptr}));
}

TEST_F(AlarmedByIntruderTest, AListNobodyMatchesKeepsTheBrainInRoutine)
{
    nest(R"(priorityList="PlayableCharacter")");
    place(mouse("a"), KRN::V2f(0.0f, 0.0f));
    place(mouse("b", "<Grabber/>"), KRN::V2f(2.0f, 0.0f));
    // Several ticks, so that a transition coming late would still be noticed.
    for (int i = 0; i < 5; ++i)
        think();
    // Both boxes really are inside, so it is the list that rules them out and not a missed
    // contact.
    EXPECT_EQ(alarm()->trigger()->numNodesInside(), 2u);
    EXPECT_FALSE(alarm()->hasIntruder());
    EXPECT_EQ(brainState(), "routine");
    EXPECT_TRUE(m_ears.names.empty());
}

TEST_F(AlarmedByIntruderTest, InvincibilityAndDeathMoveTheSelection)
{
    nest("");
    KRN::Node* a = mouse("a");
    KRN::Node* b = mouse("b");
    place(a, KRN::V2f(0.0f, 0.0f));
    place(b, KRN::V2f(5.0f, 0.0f));
    ASSERT_EQ(selected(), "a");
    m_ears.clear();
    b->getComponent<Health>()->setInvincible(true);
    EXPECT_TRUE(m_ears.names.empty()) << "an intruder not selected";
    // b must be vincible again before a is shielded, or nobody would be left to take over.
    b->getComponent<Health>()->setInvincible(false);
    a->getComponent<Health>()->setInvincible(true);
    EXPECT_EQ(selected(), "b");
    EXPECT_EQ(m_ears.payloads, (std::vector<void*>{b}));
    a->getComponent<Health>()->setInvincible(false);
    // Order of entering decides again: a came in before b, so it wins although b is the current
    // selection.
    EXPECT_EQ(selected(), "a") << "back when vincible";
    m_ears.clear();
    a->getComponent<Health>()->kill();
    // The kill comes first, so the health is already dead when the message arrives.
    send(a, "enterDead", a);
    EXPECT_EQ(selected(), "b") << "dropped at its death";
    EXPECT_EQ(m_ears.payloads, (std::vector<void*>{b}));
}

TEST_F(AlarmedByIntruderTest, TheIgnoreFlagsOffSelectInvincibleAndDead)
{
    nest(R"(ignoreInvincible="false" ignoreDead="false")");
    KRN::Node* a = mouse("a");
    // Both conditions are set before the box enters, and with the default flags either one would
    // keep it from being selected.
    a->getComponent<Health>()->setInvincible(true);
    a->getComponent<Health>()->kill();
    place(a, KRN::V2f(0.0f, 0.0f));
    EXPECT_EQ(selected(), "a");
}

TEST_F(AlarmedByIntruderTest, TheOwnNodeIsNeitherSelectedNorDrawn)
{
    // The area is a node of its own, so the bird that watches it can also be inside it.
    KRN::Node* area = load("<node name=\"area\"><Box2dBody bodyType=\"static\"/>"
                           "<Path points=\"-15 -15, 15 -15, 15 15, -15 15\"/>"
                           "<Box2dFixture collisionCategory=\"creature\" collisionMask=\"dynamic\"/><Trigger/></node>");
    KRN::Node* bird = mouse("bird", R"(<CreatureBrain/><AlarmedByIntruder triggerNode="area"/>)");
    place(bird, KRN::V2f(0.0f, 0.0f));
    // The trigger does count the bird; leaving it out is the alarm's doing.
    ASSERT_EQ(area->getComponent<KRN::Trigger>()->numNodesInside(), 1u);
    auto* own = bird->getComponent<AlarmedByIntruder>();
    EXPECT_FALSE(own->hasIntruder());
    // A fixed seed keeps the draws repeatable.
    std::srand(3);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(own->getRandomIntruder(), nullptr);
    KRN::Node* other = mouse("other");
    place(other, KRN::V2f(3.0f, 0.0f));
    EXPECT_EQ(own->selected(), other);
    // With two nodes inside, an even draw that could return the bird would miss it 20 times in a
    // row only about once in a million runs.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(own->getRandomIntruder(), other);
}

TEST_F(AlarmedByIntruderTest, RandomIntrudersIgnoreDeathAndTheFlagsButNotInvincibility)
{
    nest(R"(ignoreDead="true")");
    EXPECT_EQ(alarm()->getRandomIntruder(), nullptr) << "nobody inside";
    KRN::Node* dead = mouse("dead");
    KRN::Node* shielded = mouse("shielded");
    // This one has no Health at all, and a node without one must still be drawable.
    KRN::Node* bare = load(R"(<node name="bare" position="100 100"><Box2dBody allowSleep="false" gravityScale="0"/>
        <Path points="-1 -1, 1 -1, 1 1, -1 1"/><Box2dFixture collisionCategory="dynamic" collisionMask="creature"/></node>)");
    place(dead, KRN::V2f(0.0f, 0.0f));
    place(shielded, KRN::V2f(3.0f, 0.0f));
    place(bare, KRN::V2f(-3.0f, 0.0f));
    dead->getComponent<Health>()->kill();
    shielded->getComponent<Health>()->setInvincible(true);
    std::srand(11);
    std::set<KRN::Node*> drawn;
    for (int i = 0; i < 60; ++i)
        drawn.insert(alarm()->getRandomIntruder());
    // The exact set also proves that no draw came back null, since a null would be a third member.
    EXPECT_EQ(drawn, (std::set<KRN::Node*>{dead, bare}));
}

TEST_F(AlarmedByIntruderTest, WithoutATriggerNothingAtAll)
{
    KRN::Node* node = load(R"(<node name="lonely"><CreatureBrain/><AlarmedByIntruder triggerNode="nowhere"/></node>)");
    auto* own = node->getComponent<AlarmedByIntruder>();
    EXPECT_EQ(own->trigger(), nullptr);
    EXPECT_EQ(own->getRandomIntruder(), nullptr);
    EXPECT_FALSE(own->hasIntruder());
    // With no trigger found the brain gets no transitions, so it cannot leave "routine" through
    // the alarm.
    EXPECT_TRUE(node->getComponent<CreatureBrain>()->routineState()->transitions().empty());
    EXPECT_TRUE(notifications().empty());
}

TEST_F(AlarmedByIntruderTest, ATriggerWithoutACreatureBrainIsReportedOnceAndWiresNoBrain)
{
    // The empty second argument leaves the brain out, so brainState() must not be called in this
    // test.
    nest("", "");
    ASSERT_EQ(noticeMark(), 1u);
    KRN::Node* a = mouse("a");
    place(a, KRN::V2f(0.0f, 0.0f));
    EXPECT_EQ(selected(), "a");
    EXPECT_EQ(noticeMark(), 1u);
}

TEST_F(AlarmedByIntruderTest, ADestroyedSelectionIsNone)
{
    nest("");
    KRN::Node* a = mouse("a");
    place(a, KRN::V2f(0.0f, 0.0f));
    think();
    ASSERT_EQ(brainState(), "alarm");
    KRN::NodeManager::destroy(a, false);
    // Asked before any further tick, so the selection has to be gone without waiting for a physics
    // step.
    EXPECT_FALSE(alarm()->hasIntruder());
    EXPECT_EQ(selected(), "");
    think();
    EXPECT_EQ(brainState(), "routine");
    tick();
    KRN::Node* b = mouse("b");
    place(b, KRN::V2f(0.0f, 0.0f));
    EXPECT_EQ(alarm()->selected(), b);
    // Only the last payload is compared, which leaves open whether the loss of a was announced.
    EXPECT_EQ(m_ears.payloads.back(), b);
}

TEST_F(AlarmedByIntruderTest, ARenamedTriggerServesTheSelectionButKeepsTheOldSubscriptions)
{
    nest("");
    KRN::Node* far = load("<node name=\"far\" position=\"200 0\"><Box2dBody bodyType=\"static\"/>"
                          "<Path points=\"-15 -15, 15 -15, 15 15, -15 15\"/>"
                          "<Box2dFixture collisionCategory=\"creature\" collisionMask=\"dynamic\"/><Trigger/></node>");
    KRN::Node* a = mouse("a");
    place(a, KRN::V2f(200.0f, 0.0f));
    alarm()->setTriggerNodeName(KRN::Symbolize("far"));
    EXPECT_EQ(alarm()->trigger(), far->getComponent<KRN::Trigger>());
    EXPECT_FALSE(alarm()->hasIntruder()) << "its enter went to nobody";
    // The random draw looks into the current trigger directly, so it finds a without having heard
    // it enter.
    EXPECT_EQ(alarm()->getRandomIntruder(), a);
    KRN::Node* b = mouse("b");
    place(b, KRN::V2f(0.0f, 0.0f)); // into the old trigger: its enter recomputes over the new one
    // b is inside the old area only, so it sets off the new choice but is no candidate for it.
    EXPECT_EQ(alarm()->selected(), a);
}

} // namespace KorrinGames::Test
