// The ram: its target from the notice area, the push it gives what enters
// its hit area while it charges sideways, and a target that goes away.
#include "games/Tarnvale/environment/EnvironmentFixture.h"

#include "Tarnvale/creatures/mammal/Ram.h"
#include "components/ai/PilotGround.h"

#include <glm/geometric.hpp>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace KorrinGames::Test {

namespace {

// The pushes "stunByEnvironment" brought, in order.
struct RamStuns {
    std::vector<KRN::V2f> pushes;
    EnvironmentEars ears;
    // The handler captures this object's address, so an instance has to stay where it was built.
    // The tests keep it as a local for as long as they listen.
    RamStuns()
    {
        ears.onHear = [this](const std::string&, void* payload) {
            // The vector is copied out of the event's untyped payload, so it can be compared after
            // the event is over. A missing payload is still recorded, as (-99, -99), which matches
            // no expected push.
            pushes.push_back(payload ? *static_cast<const KRN::V2f*>(payload) : KRN::V2f(-99.0f, -99.0f));
        };
    }
};

} // namespace

// The helpers send the trigger events straight to the ram, so most tests need neither bodies nor
// physics ticks. Only the last test lets real fixtures raise them.
class RamTest : public EnvironmentTest {
protected:
    // A ram at the origin whose pilot runs right, with the notice area's child.
    KRN::Node* makeRam()
    {
        // The notice area's node is the ram's only child here, so tests can reach it through
        // children().front() to send it "onLeave".
        KRN::Node* ram = load(R"(<node name="ram"><PilotGround/><Ram/><node name="noticeAreaTrigger"/></node>)");
        auto* pilot = ram->getComponent<KRN::PilotGround>();
        // Both settings matter: with the pilot disabled, or with no sideways direction, the ram
        // stuns nothing even when it has a target.
        pilot->setEnabled(true);
        pilot->setDirection(KRN::V2f(1.0f, 0.0f));
        return ram;
    }
    static KRN::Node* thing(const char* name, KRN::V2f at)
    {
        // The name goes into the XML as it stands, so it must not contain quotes or markup
        // characters.
        KRN::Node* node = load(std::string("<node name=\"") + name + "\"/>");
        node->setPosition(at);
        return node;
    }
    static void notice(KRN::Node* ram, KRN::Node* node) { send(ram, "noticeAreaTrigger_onEnter", node); }
    static void hit(KRN::Node* ram, KRN::Node* node) { send(ram, "hitAreaTrigger_onEnter", node); }
};

TEST_F(RamTest, RegistersTwoSavedTuningValuesAndTheReadOnlyTarget)
{
    // The lists are compared in order. "currentTarget" belongs to the class but not to its Def, as
    // it is read from the running ram and not saved.
    EXPECT_EQ(classPropertyNames("Ram"),
              (std::vector<std::string>{"warningDuration", "rammingDuration", "currentTarget"}));
    EXPECT_EQ(classPropertyNames("Ram::Def"), (std::vector<std::string>{"warningDuration", "rammingDuration"}));
    const Ram::Def def;
    EXPECT_EQ(def.warningDuration, 2.0f);
    EXPECT_EQ(def.rammingDuration, 3.0f);
    // The attributes 4 and 0.5 differ from the defaults 2 and 3, so an attribute that was not read
    // would show.
    const KRN::Node* ram = load(R"(<node name="ram"><Ram warningDuration="4" rammingDuration="0.5"/></node>)");
    float value = 0.0f;
    ASSERT_TRUE(ram->getPropertyValue("Ram", "warningDuration", &value));
    EXPECT_EQ(value, 4.0f);
    ASSERT_TRUE(ram->getPropertyValue("Ram", "rammingDuration", &value));
    EXPECT_EQ(value, 0.5f);
}

TEST_F(RamTest, PushesWhatItHitsAwayWithLengthThree)
{
    struct Case {
        KRN::V2f at;
        KRN::V2f push;
    };
    // The push is the direction from the ram at the origin to the victim, scaled to length 3. For
    // (-4, 3) the distance is 5, the direction (-0.8, 0.6) and the push (-2.4, 1.8).
    const Case cases[] = {
        {{2.0f, 0.0f}, {3.0f, 0.0f}},
        {{-4.0f, 3.0f}, {-2.4f, 1.8f}},
        {{0.0f, -0.5f}, {0.0f, -3.0f}},
        {{0.0f, 0.0f}, {0.0f, 0.0f}}, // on the ram's own spot: no direction, still stunned
    };
    KRN::Node* ram = makeRam();
    // The fox only gives the ram a target, without which a hit stuns nothing. The pushed node is
    // another one, so the push must follow the victim's position and not the target's.
    notice(ram, thing("fox", KRN::V2f(9.0f, 0.0f)));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.at.x) + " " + std::to_string(c.at.y));
        KRN::Node* victim = thing("victim", c.at);
        // A new recorder for each victim makes the expected count exactly one in every round.
        RamStuns stuns;
        stuns.ears.listen(victim, {"stunByEnvironment"});
        hit(ram, victim);
        ASSERT_EQ(stuns.pushes.size(), 1u);
        EXPECT_NEAR(stuns.pushes[0].x, c.push.x, 1e-5f);
        EXPECT_NEAR(stuns.pushes[0].y, c.push.y, 1e-5f);
        KRN::NodeManager::destroy(victim, false);
    }
}

TEST_F(RamTest, StunsNothingWithoutATargetOrWhenNotRunningSideways)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        bool target;
        bool left; // the target has left the notice area again
        bool enabled;
        KRN::V2f direction;
    };
    // Each row spoils one condition of an otherwise working charge: the target, its presence, the
    // sideways direction or the enabled pilot. The NaN row covers a direction that compares as
    // neither left nor right.
    const Case cases[] = {
        {"nothing noticed", false, false, true, {1.0f, 0.0f}},
        {"the target left", true, true, true, {1.0f, 0.0f}},
        {"standing", true, false, true, {0.0f, 0.0f}},
        {"walking up", true, false, true, {0.0f, 1.0f}},
        {"pilot off", true, false, false, {-1.0f, 0.0f}},
        {"broken direction", true, false, true, {nan, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KRN::Node* ram = makeRam();
        auto* pilot = ram->getComponent<KRN::PilotGround>();
        pilot->setEnabled(c.enabled);
        pilot->setDirection(c.direction);
        if (c.target)
            notice(ram, thing("fox", KRN::V2f(5.0f, 0.0f)));
        // The leave event goes to the child node and not to the ram, and here it carries no node.
        // The target has to be dropped all the same.
        if (c.left)
            send(ram->children().front(), "onLeave", nullptr);
        KRN::Node* victim = thing("victim", KRN::V2f(1.0f, 0.0f));
        RamStuns stuns;
        stuns.ears.listen(victim, {"stunByEnvironment"});
        hit(ram, victim);
        EXPECT_TRUE(stuns.pushes.empty());
        KRN::Test::releaseComponents();
    }
}

TEST_F(RamTest, CurrentTargetNamesTheLastNoticedNodeAndReadsEmptyOnceItIsGone)
{
    KRN::Node* ram = makeRam();
    // The target is read through the property system, which writes a Symbol into the given
    // address. With no target the symbol stays empty and its text is "".
    auto target = [ram] {
        KRN::Symbol name;
        EXPECT_TRUE(ram->getPropertyValue("Ram", "currentTarget", &name));
        return std::string(name.c_str());
    };
    EXPECT_EQ(target(), "");
    notice(ram, thing("fox", KRN::V2f(5.0f, 0.0f)));
    KRN::Node* hare = thing("hare", KRN::V2f(6.0f, 0.0f));
    notice(ram, hare);
    EXPECT_EQ(target(), "hare");
    // The fox was noticed earlier and never left, yet the target becomes empty: the ram remembers
    // one node and does not fall back to an older one.
    send(ram->children().front(), "onLeave", hare);
    EXPECT_EQ(target(), "");

    // Destroyed while noticed: no target any more, and no stun for the next hit.
    notice(ram, hare);
    // No leave event is sent here, so the ram has to find out by itself that its target is gone.
    KRN::NodeManager::destroy(hare, false);
    EXPECT_EQ(target(), "");
    EXPECT_EQ(ram->getComponent<Ram>()->target(), nullptr);
    KRN::Node* victim = thing("victim", KRN::V2f(1.0f, 0.0f));
    RamStuns stuns;
    stuns.ears.listen(victim, {"stunByEnvironment"});
    hit(ram, victim);
    EXPECT_TRUE(stuns.pushes.empty());
}

TEST_F(RamTest, ItsTwoTriggerAreasFeedTheTargetAndTheHit)
{
    // Without gravity the hare keeps its height of 0.5 and crosses both areas in a straight line.
    KRN::Box2dManager::setGravity(KRN::V2f(0.0f, 0.0f));
    KRN::Node* ram = load(R"(<node name="ram"><Box2dBody bodyType="static"/>
        <Box2dFixture name="notice" pathNode="noticeArea" collisionCategory="creature" collisionMask="creature"/>
        <Box2dFixture name="hit" pathNode="hitArea" collisionCategory="creature" collisionMask="creature"/>
        <Trigger name="noticeAreaTrigger" fixture="notice" leaveEventName="noticeAreaTrigger.onLeave"/>
        <Trigger name="hitAreaTrigger" fixture="hit"/>
        <PilotGround/><Ram/>
        <node name="noticeArea"><Path points="-7 -1, 7 -1, 7 1, -7 1"/></node>
        <node name="hitArea"><Path points="-1 -1, 1 -1, 1 1, -1 1"/></node>
        <node name="noticeAreaTrigger"/></node>)");
    auto* pilot = ram->getComponent<KRN::PilotGround>();
    pilot->setEnabled(true);
    // The ram's body is static, so it stays at the origin. The direction only makes it count as
    // charging, towards the hare.
    pilot->setDirection(KRN::V2f(-1.0f, 0.0f));
    KRN::Node* hare = load(R"(<node name="hare" position="-10 0.5"><Box2dBody/>
        <Path points="-0.2 -0.2, 0.2 -0.2, 0.2 0.2, -0.2 0.2"/>
        <Box2dFixture density="1" collisionCategory="creature" collisionMask="creature"/></node>)");
    bodyOf(hare)->setVelocity(KRN::V2f(18.0f, 0.0f));
    RamStuns stuns;
    stuns.ears.listen(hare, {"stunByEnvironment"});
    Ram* component = ram->getComponent<Ram>();
    bool noticed = false;
    for (int i = 0; i < 180 && stuns.pushes.empty(); ++i) {
        tick();
        // The result is latched because the hare has to be noticed on the way in, before the hit
        // at x -1 ends the loop.
        noticed = noticed || component->currentTarget() == KRN::Symbolize("hare");
    }
    EXPECT_TRUE(noticed);
    ASSERT_EQ(stuns.pushes.size(), 1u);
    // Coming in from the left, a little above the ram: pushed back left and up.
    EXPECT_LT(stuns.pushes[0].x, -2.5f);
    EXPECT_GT(stuns.pushes[0].y, 0.0f);
    EXPECT_NEAR(glm::length(stuns.pushes[0]), 3.0f, 1e-4f);
    // At x 9 the hare's rear edge is at 8.8, beyond the notice area's end at 7. The tick limit
    // ends the wait if it never gets there.
    for (int i = 0; i < 180 && bodyOf(hare)->position().x < 9.0f; ++i)
        tick();
    // Two more ticks leave time for the leave event to reach the ram.
    ticks(2);
    EXPECT_EQ(component->currentTarget(), KRN::Symbol()) << "it left the notice area";
}

} // namespace KorrinGames::Test
