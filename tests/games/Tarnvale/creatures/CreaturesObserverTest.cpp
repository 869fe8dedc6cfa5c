// The creatures observer: whom it does not notice, whether it is above its
// intruder and whether the intruder holds a weapon.
#include "games/Tarnvale/creatures/CreaturesFixture.h"

#include "Tarnvale/combat/Stunnable.h"
#include "Tarnvale/creatures/CreaturesObserver.h"
#include "Tarnvale/gameplay/Health.h"
#include "components/ai/WorldView.h"

using namespace KRN;
using namespace KRN::Test;

namespace KorrinGames::Test {

namespace {

// Puts an owl (m_node) and a second node side by side and puts the observer's questions to it
// directly. No trigger area takes part: sees() writes the intruder into the owl's WorldView by
// hand, so observer() has to run first. The table tests build both nodes anew for each row and
// destroy them at its end, since m_node remembers only the latest owl.
class CreaturesObserverTest : public CreaturesTest {
protected:
    CreaturesObserver* observer(const std::string& attributes = "", const char* position = "0 0")
    {
        m_node = level(std::string("<node name=\"owl\" position=\"") + position +
                       "\"><WorldView/><Grabber/><CreaturesObserver " + attributes + "/></node>");
        return get<CreaturesObserver>(m_node);
    }
    // Another node with a health, a stun and a grab target, in the given condition.
    Node* other(const char* name, bool invincible, bool dead, bool stunned)
    {
        Node* node = level(std::string("<node name=\"") + name +
                           "\"><Health healthMax=\"3\" health=\"3\"/><Stunnable/><Grabable/><Grabber/></node>");
        auto* health = get<Health>(node);
        // Death here is a health of 0, with no hit dealt. It is written before the stun, so the
        // row that is both dead and stunned needs a stun to take hold at zero health.
        if (dead)
            write(health, "health", 0.0f);
        if (invincible)
            health->setInvincible(true);
        if (stunned)
            get<Stunnable>(node)->stun(KRN::V2f(0.0f, 0.0f), 0.0f, -1.0f, -1.0f);
        return node;
    }
    void sees(Node* node) { get<WorldView>(m_node)->setIntruder(node, nullptr); }

    Node* m_node = nullptr;
};

} // namespace

TEST_F(CreaturesObserverTest, WhomTheRulesLeaveOut)
{
    struct Case {
        const char* what;
        const char* attributes;
        bool invincible, dead, stunned, grabbedByMe;
        bool ignored;
    };
    // The rules work one by one: with ignoreDead off a dead node is noticed, but one that is also
    // stunned is still ignored, as ignoreStunned keeps its default. Being held by the owl counts
    // only when ignoreGrabbedByMe is set, the one rule here that is off by default.
    const Case cases[] = {
        {"a plain creature", "", false, false, false, false, false},
        {"an invincible player", "", true, false, false, false, true},
        {"a dead creature", "", false, true, false, false, true},
        {"a stunned creature", "", false, false, true, false, true},
        {"the player in its own grabber", "", false, false, false, true, false},
        {"the player in its own grabber, ignored", R"(ignoreGrabbedByMe="true")", false, false, false, true, true},
        {"dead, not stunned, ignoreDead off", R"(ignoreDead="false")", false, true, false, false, false},
        {"dead and stunned, ignoreDead off", R"(ignoreDead="false")", false, true, true, false, true},
        {"invincible, ignoreInvincible off", R"(ignoreInvincible="false")", true, false, false, false, false},
        {"stunned, ignoreStunned off", R"(ignoreStunned="false")", false, false, true, false, false},
    };
    for (const Case& c : cases) {
        CreaturesObserver* o = observer(c.attributes);
        Node* node = other("other", c.invincible, c.dead, c.stunned);
        if (c.grabbedByMe)
            holdBy(m_node, get<Grabable>(node));
        EXPECT_EQ(o->ignoreIntruder(node), c.ignored) << c.what;
        NodeManager::destroy(node, false);
        NodeManager::destroy(m_node, false);
    }
    CreaturesObserver* o = observer();
    EXPECT_FALSE(o->ignoreIntruder(level(R"(<node name="bare"/>)"))) << "no health, stun or grab target";
}

TEST_F(CreaturesObserverTest, AboveTheIntruderStrictly)
{
    struct Case {
        float ownY, intruderY, offset;
        bool above;
    };
    // The test is own y > intruder y + offset. At 0.5 over 0 an offset of 0.5 gives 0.5 > 0.5,
    // which is false, while 0.6 passes. An owl at -1 counts as above an intruder at 0 when the
    // offset is -2, because -1 > -2.
    for (const Case c : {Case{0.0f, 0.0f, 0.0f, false}, Case{0.5f, 0.0f, 0.0f, true}, Case{0.5f, 0.0f, 0.5f, false},
                         Case{0.6f, 0.0f, 0.5f, true}, Case{-1.0f, 0.0f, -2.0f, true}}) {
        CreaturesObserver* o = observer("", ("0 " + std::to_string(c.ownY)).c_str());
        // So low an offset would let an intruder at these heights pass the comparison, so false
        // can only come from there being none.
        EXPECT_FALSE(o->isAboveIntruder(-100.0f)) << "no intruder";
        Node* intruder = other("mouse", false, false, false);
        intruder->setPosition(V2f(3.0f, c.intruderY));
        sees(intruder);
        EXPECT_EQ(o->isAboveIntruder(c.offset), c.above) << c.ownY << " over " << c.intruderY << " + " << c.offset;
        NodeManager::destroy(intruder, false);
        NodeManager::destroy(m_node, false);
    }
}

TEST_F(CreaturesObserverTest, TheIntruderHasAWeaponOnlyWhenItsGrabberHoldsOneTaggedSo)
{
    CreaturesObserver* o = observer();
    EXPECT_FALSE(o->intruderHasWeapon()) << "no intruder";
    Node* intruder = other("player", false, false, false);
    Node* stick = level(R"(<node name="stick"><Grabable/></node>)");
    Node* stone = level(R"(<node name="stone"><Grabable/></node>)");
    sees(intruder); // after the loads: the observer chooses anew when a level starts
    stick->addTags(GameTags::weapon, false);
    auto* grabber = get<Grabber>(intruder);
    EXPECT_FALSE(o->intruderHasWeapon()) << "an empty grabber";
    // The grabber stays in Holding while its target changes from stone to stick, so the weapon tag
    // alone makes the difference.
    grabber->setTargetGrabable(get<Grabable>(stone));
    grabber->setGrabState(Grabber::Holding);
    EXPECT_FALSE(o->intruderHasWeapon()) << "a stone";
    grabber->setTargetGrabable(get<Grabable>(stick));
    EXPECT_TRUE(o->intruderHasWeapon()) << "a stick";

    // The target is still the tagged stick, so the grab state alone decides the next two answers.
    grabber->setGrabState(Grabber::Reaching);
    EXPECT_FALSE(o->intruderHasWeapon()) << "still reaching for it";
    grabber->setGrabState(Grabber::Pulling);
    EXPECT_TRUE(o->intruderHasWeapon()) << "pulling it";
}

} // namespace KorrinGames::Test
