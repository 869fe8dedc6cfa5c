// Stunnable on real bodies driven by a bird's state machine: the scaled
// stun, the throw on entering "stunned", the parts' filters and what leaving
// the state gives back.
#include "games/Tarnvale/environment/EnvironmentFixture.h"

#include "Tarnvale/GameStructs.h"
#include "Tarnvale/bird/BirdStateMachine.h"
#include "Tarnvale/combat/Stunnable.h"
#include "Tarnvale/gameplay/Health.h"
#include "components/box2d/Box2dFixture.h"
#include "core/Notices.h"

#include <string>
#include <vector>

namespace KorrinGames::Test {

namespace {

std::vector<std::string> stunnableNotices;
// The Stunnable's own notices (the bird's machine reports what its test bird lacks).
void hearStunnableNotice(KRN::WarnLevel::Levels, const char* text, KRN::Node*)
{
    if (std::string(text).rfind("Stunnable", 0) == 0)
        stunnableNotices.emplace_back(text);
}

// A part of the bird: a light body of its own with a circle in that filter.
std::string stunnablePart(const char* name, const char* category, const char* mask, const std::string& inner = "")
{
    return std::string("<node name=\"") + name + R"("><Box2dBody gravityScale="0.5"/>)" +
           R"(<Path points="0.05 0, 0 0.05, -0.05 0, 0 -0.05"/>)" +
           R"(<Box2dFixture shapeType="circle" density="0.001" collisionCategory=")" + category +
           "\" collisionMask=\"" + mask + "\"/>" + inner + "</node>";
}

class StunnableTest : public EnvironmentTest {
protected:
    void SetUp() override
    {
        EnvironmentTest::SetUp();
        stunnableNotices.clear();
        m_previous = KRN::Notices::subscribe(&hearStunnableNotice);
    }
    void TearDown() override
    {
        KRN::Notices::subscribe(m_previous);
        EnvironmentTest::TearDown();
    }

    // A bird in the air, its machine in "fly"; the stun's attributes and
    // the parts go into its element.
    KRN::Node* makeBird(const std::string& stunAttributes = "", const std::string& parts = "")
    {
        bird = load(R"(<node name="bird" position="0 10"><Box2dBody gravityScale="0.5" linearDamping="0.2" angularDamping="2"/>
            <Path points="0.5 0, 0 0.5, -0.5 0, 0 -0.5"/>
            <Box2dFixture shapeType="circle" density="1" collisionCategory="player" collisionMask="environment"/>
            <Pilot/><Health healthMax="10"/><Stunnable )" +
                    stunAttributes + R"(/><BirdStateMachine/>
            <node name="wingFront"><TransformationAnimator/></node>)" +
                    parts + "</node>");
        machine = bird->getComponent<BirdStateMachine>();
        stun = bird->getComponent<Stunnable>();
        body = bodyOf(bird);
        machine->changeState(KRN::Symbolize("fly"));
        return bird;
    }
    void hit(KRN::V2f impulse, float angular, float dampingFactor)
    {
        Damage d = Damage::defaultDescriptor();
        d.impulse = impulse;
        d.angularImpulse = angular;
        d.linearDampingFactor = d.angularDampingFactor = dampingFactor;
        send(bird, "stun", &d);
    }
    void go(const char* state) { machine->changeState(KRN::Symbolize(state)); }
    KRN::Box2dFixture* fixtureOf(const char* path) const
    {
        return bird->getChildByPath(path)->getComponent<KRN::Box2dFixture>();
    }

    KRN::Node* bird = nullptr;
    BirdStateMachine* machine = nullptr;
    Stunnable* stun = nullptr;
    KRN::Box2dBody* body = nullptr;

private:
    KRN::Notices::Subscriber m_previous = nullptr;
};

} // namespace

TEST_F(StunnableTest, RegistersItsPropertiesInOrder)
{
    EXPECT_EQ(classPropertyNames("Stunnable"),
              (std::vector<std::string>{"hitImpulse", "angularDamping", "linearDamping",
                                        "angularImpulse", "worldColliders", "worldExcluders",
                                        "deathImpulseAmplifier", "stunned", "cachedPosition"}));
    EXPECT_EQ(classPropertyNames("Stunnable::Def"),
              (std::vector<std::string>{"hitImpulse", "angularDamping", "linearDamping",
                                        "angularImpulse", "worldColliders", "worldExcluders",
                                        "deathImpulseAmplifier"}));
}

// The record is scaled by the component's strengths; dampings apply at
// once, a negative factor keeps them; the throw waits for the state.
TEST_F(StunnableTest, AStunScalesTheRecordSetsTheDampingsAtOnceAndKeepsTheImpulses)
{
    struct Case {
        float factor;
        float linearDamping, angularDamping;
    };
    for (const Case& c : {Case{1.0f, 3.0f, 3.0f}, Case{-1.0f, 0.2f, 2.0f}, Case{0.5f, 1.5f, 1.5f}}) {
        SCOPED_TRACE(c.factor);
        makeBird();
        const KRN::V2f before = body->velocity();
        hit(KRN::V2f(1.0f, 0.5f), 0.1f, c.factor);
        EXPECT_NEAR(stun->storedLinearImpulse().x, 40.0f, 1e-5f);
        EXPECT_NEAR(stun->storedLinearImpulse().y, 20.0f, 1e-5f);
        EXPECT_NEAR(stun->storedAngularImpulse(), 1.5f, 1e-5f);
        EXPECT_NEAR(body->linearDamping(), c.linearDamping, 1e-5f);
        EXPECT_NEAR(body->angularDamping(), c.angularDamping, 1e-5f);
        EXPECT_TRUE(stun->stunned());
        EXPECT_TRUE(stun->impulsesPending());
        EXPECT_TRUE(bird->hasAnyTags(GameTags::stunned));
        EXPECT_EQ(stun->cachedPosition(), bird->worldPosition());
        EXPECT_EQ(body->velocity(), before) << "not thrown yet";
        KRN::NodeManager::destroy(bird, false);
    }
}

// Entering "stunned" throws the body by the stored impulse, ten times as
// hard for a living player, and gives the whole model gravity 1.
TEST_F(StunnableTest, EnteringStunnedThrowsOnceTenfoldForALivingPlayer)
{
    struct Case {
        uint64_t tags;
        float factor;
    };
    for (const Case& c : {Case{0, 1.0f}, Case{GameTags::player, 10.0f}, Case{GameTags::player | GameTags::alive, 10.0f}}) {
        makeBird();
        // Health sets "alive" on a living node; the case decides.
        bird->removeTags(GameTags::alive, false);
        bird->addTags(c.tags, false);
        const float expected = (c.tags & GameTags::player) && (c.tags & GameTags::alive) ? 10.0f : 1.0f;
        SCOPED_TRACE(expected);
        hit(KRN::V2f(1.0f, 0.5f), 0.1f, 1.0f);
        const KRN::V2f before = body->velocity();
        go("stunned");
        const KRN::V2f dv = body->velocity() - before;
        EXPECT_NEAR(dv.x, 40.0f * expected, 0.05f * expected);
        EXPECT_NEAR(dv.y, 20.0f * expected, 0.05f * expected);
        EXPECT_FLOAT_EQ(body->gravityScale(), 1.0f);
        EXPECT_FALSE(stun->impulsesPending());
        // A second entry without a new stun throws nothing.
        go("fly");
        const KRN::V2f again = body->velocity();
        go("stunned");
        EXPECT_EQ(body->velocity(), again);
        KRN::NodeManager::destroy(bird, false);
    }
}

// Two stuns before the entry throw once, with the second's impulse.
TEST_F(StunnableTest, TwoStunsThrowOnceWithTheSecond)
{
    makeBird();
    hit(KRN::V2f(1.0f, 0.0f), 0.0f, 1.0f);
    hit(KRN::V2f(0.0f, -0.25f), 0.0f, 1.0f);
    const KRN::V2f before = body->velocity();
    go("stunned");
    const KRN::V2f dv = body->velocity() - before;
    EXPECT_NEAR(dv.x, 0.0f, 1e-3f);
    EXPECT_NEAR(dv.y, -10.0f, 0.02f);
}

// A sideways throw spins the body along it (clockwise to the east), so on
// the ground it rolls away from the hit, whichever way its rig is flipped;
// a throw straight up or down, or none, spins it by the node's mirroring:
// x or y negative (or both) turns it.
TEST_F(StunnableTest, ASidewaysThrowSpinsAlongItAndOtherwiseAMirroredNodeSpinsTheOtherWay)
{
    struct Case {
        KRN::V2f scale;
        KRN::V2f push;
        float sign;
    };
    const KRN::V2f flips[] = {{1.0f, 1.0f}, {-1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, -1.0f}};
    std::vector<Case> cases;
    for (KRN::V2f flip : flips) {
        const float mirrored = flip.x < 0.0f || flip.y < 0.0f ? -1.0f : 1.0f;
        cases.push_back({flip, {1.0f, 0.0f}, -1.0f});
        cases.push_back({flip, {-1.0f, 0.5f}, 1.0f});
        cases.push_back({flip, {0.0f, -0.5f}, mirrored});
        cases.push_back({flip, {0.0f, 0.0f}, mirrored});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale.x << " " << c.scale.y << ", push " << c.push.x
                                        << " " << c.push.y);
        makeBird();
        bird->setScale(c.scale);
        hit(c.push, 0.1f, 1.0f);
        const float before = body->angularVelocity();
        const KRN::V2f moving = body->velocity();
        go("stunned");
        const float spin = body->angularVelocity() - before;
        EXPECT_GT(spin * c.sign, 0.0f);
        EXPECT_NEAR(body->velocity().x - moving.x, 40.0f * c.push.x, 0.05f) << "the push is not mirrored";
        KRN::NodeManager::destroy(bird, false);
    }
}

// Leaving "stunned" for "dead" keeps the body limp; any other state, and
// leaving "dead", gives back its own dampings and gravity. Under water the
// gravity is neither set nor reset.
TEST_F(StunnableTest, LeavingForDeadKeepsTheBodyLimpAndUnderwaterKeepsTheGravity)
{
    struct Case {
        const char* next;
        bool underwater;
        float linearDamping, gravityWhileStunned, gravityAfter;
    };
    for (const Case& c : {Case{"dead", false, 3.0f, 1.0f, 1.0f}, Case{"fly", false, 0.2f, 1.0f, 0.5f},
                          Case{"fly", true, 0.2f, 0.5f, 0.5f}}) {
        SCOPED_TRACE(std::string(c.next) + (c.underwater ? " underwater" : ""));
        makeBird();
        if (c.underwater)
            bird->addTags(GameTags::underwater, false);
        hit(KRN::V2f(0.0f, 0.0f), 0.0f, 1.0f);
        go("stunned");
        EXPECT_FLOAT_EQ(body->gravityScale(), c.gravityWhileStunned);
        go(c.next);
        EXPECT_NEAR(body->linearDamping(), c.linearDamping, 1e-5f);
        EXPECT_FLOAT_EQ(body->gravityScale(), c.gravityAfter);
        if (std::string(c.next) == "dead") {
            go("fly");
            EXPECT_NEAR(body->linearDamping(), 0.2f, 1e-5f) << "leaving dead restores";
            EXPECT_NEAR(body->angularDamping(), 2.0f, 1e-5f);
            EXPECT_FLOAT_EQ(body->gravityScale(), 0.5f);
        }
        EXPECT_TRUE(stun->stunned()) << "leaving the state does not recover";
        send(bird, "recover", nullptr);
        EXPECT_FALSE(stun->stunned());
        EXPECT_FALSE(bird->hasAnyTags(GameTags::stunned));
        KRN::NodeManager::destroy(bird, false);
    }
}

// Colliders gain category dynamic and the world's mask, excluders exclude
// the world, descendants first; leaving gives back the saved filters. A
// path that names no child is skipped.
TEST_F(StunnableTest, TheNamedPartsCollideWithTheWorldWhileStunned)
{
    const std::string parts = stunnablePart("leg", "creature", "environment",
                                            stunnablePart("foot", "creature", "environment")) +
                              stunnablePart("wing", "creature", "environment");
    makeBird(R"(worldColliders="leg,nowhere" worldExcluders="wing")", parts);
    hit(KRN::V2f(0.0f, 0.0f), 0.0f, 1.0f);
    go("stunned");
    for (const char* path : {"leg", "leg.foot"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(fixtureOf(path)->collisionCategoryBits(), 40);
        EXPECT_EQ(fixtureOf(path)->collisionMaskBits(), 34);
    }
    EXPECT_EQ(fixtureOf("wing")->collisionCategoryBits(), 8);
    EXPECT_EQ(fixtureOf("wing")->allowedCategories() & 34, 0) << "excludes environment and dynamic";
    go("stunned"); // bits are only added: again changes nothing
    EXPECT_EQ(fixtureOf("leg")->collisionMaskBits(), 34);
    go("fly");
    EXPECT_EQ(fixtureOf("leg.foot")->collisionCategoryBits(), 8);
    EXPECT_EQ(fixtureOf("leg.foot")->collisionMaskBits(), 2);
    EXPECT_EQ(fixtureOf("wing")->allowedCategories() & 34, 34);
    EXPECT_TRUE(stunnableNotices.empty()) << stunnableNotices.front();
}

// A dead player's colliders gain the category but no mask; a save resets
// the filters only while the node lives.
TEST_F(StunnableTest, ADeadPlayersCollidersGainNoMaskAndASaveResetsOnlyTheLiving)
{
    makeBird(R"(worldColliders="leg")", stunnablePart("leg", "creature", "environment"));
    bird->addTags(GameTags::player, false);
    bird->getComponent<Health>()->kill();
    ASSERT_FALSE(bird->hasAnyTags(GameTags::alive));
    hit(KRN::V2f(0.0f, 0.0f), 0.0f, 1.0f);
    go("stunned");
    EXPECT_EQ(fixtureOf("leg")->collisionCategoryBits(), 40);
    EXPECT_EQ(fixtureOf("leg")->collisionMaskBits(), 2);
    send(nullptr, "userDataSaved", nullptr);
    EXPECT_EQ(fixtureOf("leg")->collisionCategoryBits(), 40) << "dead: kept";
    send(bird, "revive", nullptr);
    EXPECT_FALSE(stun->stunned());
    EXPECT_EQ(fixtureOf("leg")->collisionCategoryBits(), 40) << "recovery leaves the body";
    send(nullptr, "transcendingNodeSaved", nullptr);
    EXPECT_EQ(fixtureOf("leg")->collisionCategoryBits(), 8);
}

// Without a body: one notice, and the flag and tag still follow the stuns.
TEST_F(StunnableTest, WithoutABodyOneNoticeAndNoCrash)
{
    KRN::Node* node = load(R"(<node name="rock"><Stunnable/></node>)");
    auto* s = node->getComponent<Stunnable>();
    EXPECT_TRUE(stunnableNotices.empty()) << "quiet until a stun needs the body";
    Damage d = Damage::defaultDescriptor();
    d.impulse = KRN::V2f(1.0f, 0.0f);
    send(node, "stun", &d);
    send(node, "enterStunned", nullptr);
    send(node, "exitStunned", nullptr);
    send(node, "stun", &d);
    EXPECT_TRUE(s->stunned());
    EXPECT_TRUE(node->hasAnyTags(GameTags::stunned));
    ASSERT_EQ(stunnableNotices.size(), 1u);
    EXPECT_NE(stunnableNotices[0].find("Box2dBody"), std::string::npos) << stunnableNotices[0];
}

} // namespace KorrinGames::Test
