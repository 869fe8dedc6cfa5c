// The canopy pusher on a static crown (solid "crown" from y -2 to 0, sensor
// "area" around it for its trigger) with real bodies, gravity off: fast
// bodies sink in and are pushed out, slow ones meet a solid top.
#include "games/Tarnvale/environment/EnvironmentFixture.h"

#include "Tarnvale/environment/CanopyPusher.h"

#include <string>

namespace KorrinGames::Test {

namespace {

// Drops small crates onto a static crown and checks how the pusher treats them. The speed at first
// touch sorts a crate as slow, which rests on a solid top, or fast, which sinks in and is pushed
// back out. That verdict and the raised angular damping last until the crate leaves the
// surrounding trigger area, its body goes or the pusher is removed. Further tests cover node
// filters and pool slots that are used again. Ticks run control, physics step and post-physics in
// that order.
class CanopyPusherTest : public EnvironmentTest {
protected:
    void SetUp() override
    {
        EnvironmentTest::SetUp();
        KRN::Box2dManager::setGravity(KRN::V2f(0.0f, 0.0f));
    }
    // The crown; `more` goes inside its node (a trunk fixture, filters).
    CanopyPusher* crown(const std::string& attributes = "", const std::string& more = "")
    {
        // The area reaches from y -3 to 1.5, so a crate starting at y 1 is already inside it
        // before it touches the crown. Getting out over the top means rising past 1.5, well clear
        // of the surface at 0.
        m_crown = load(R"(<node name="tree"><Box2dBody bodyType="static"/>
            <node name="crownShape"><Path points="-5 -2, 5 -2, 5 0, -5 0"/></node>
            <node name="areaShape"><Path points="-6 -3, 6 -3, 6 1.5, -6 1.5"/></node>
            <Box2dFixture name="crown" pathNode="crownShape" collisionCategory="environment" collisionMask="dynamic"/>
            <Box2dFixture name="area" pathNode="areaShape" collisionCategory="environment" collisionMask="dynamic"/>
            <Trigger fixture="area"/>)" +
                       more + "<CanopyPusher " + attributes + "/></node>");
        return m_crown->getComponent<CanopyPusher>();
    }
    // A crate of half size 0.25 at (x, y) moving at v; angular damping 0.5.
    static KRN::Box2dBody* crate(const char* name, KRN::V2f at, KRN::V2f v)
    {
        // The crate's area of 0.25 at density 1 gives mass 0.25, so a force that ignored mass
        // would show up fourfold. Its mask accepts "environment" alone, which keeps crates from
        // colliding with one another.
        KRN::Box2dBody* body =
            bodyOf(load(std::string("<node name=\"") + name + "\" position=\"" + std::to_string(at.x) + " " +
                        std::to_string(at.y) + R"("><Box2dBody angularDamping="0.5"/>
            <Path points="-0.25 -0.25, 0.25 -0.25, 0.25 0.25, -0.25 0.25"/>
            <Box2dFixture density="1" collisionCategory="dynamic" collisionMask="environment"/></node>)"));
        body->setVelocity(v);
        return body;
    }
    // Ticks until the crate's first contact with the crown's top (at most 60).
    static void toTheTop(KRN::Box2dBody* body)
    {
        // A crate resting on the top has its centre at 0.25, so 0.3 is just short of touching.
        // Falling at 10 it covers 10 / 180 = 0.056 a tick and gets there from y 1 in 13 ticks.
        for (int i = 0; i < 60 && body->position().y > 0.3f; ++i)
            ticks(1);
    }

    // Set by crown() and replaced when a test builds another; tests use it to reach the node's
    // filters or to destroy the tree.
    KRN::Node* m_crown = nullptr;
};

} // namespace

TEST_F(CanopyPusherTest, RegistersItsEightValues)
{
    EXPECT_EQ(classPropertyNames("CanopyPusher"),
              (std::vector<std::string>{"normalForce", "tangentForce", "velocityThreshold", "minExitVelocity",
                                        "normalOffset", "massIndependent", "angularDamping", "fixture"}));
    // The expected numbers in the tests below are worked out from these defaults, so changing one
    // here means working those out again.
    const CanopyPusher::Def d;
    EXPECT_EQ(d.normalForce, 10.0f);
    EXPECT_EQ(d.tangentForce, 5.0f);
    EXPECT_EQ(d.velocityThreshold, 5.0f);
    EXPECT_EQ(d.minExitVelocity, 2.0f);
    EXPECT_EQ(d.normalOffset, 2.0f);
    EXPECT_TRUE(d.massIndependent);
    EXPECT_EQ(d.angularDamping, 10.0f);
}

// Inside after a fast entry from above (normal (0, 1)): one step of the push
// changes the velocity by force / 180.
TEST_F(CanopyPusherTest, PushesOutAlongTheEntryNormalAndBrakesAlongTheSurface)
{
    struct Case {
        const char* what;
        KRN::V2f v;
        KRN::V2f force;
    };
    // The normal force is 10 for each unit of speed missing to the exit speed 2: at rest 10 * 2 =
    // 20, falling at 10 it is 10 * 12 = 120, and leaving at 3 needs none. Along the surface the
    // brake is 5 times the speed, so sliding at 4 gives -20.
    const Case cases[] = {
        {"at rest", {0.0f, 0.0f}, {0.0f, 20.0f}},
        {"falling at 10", {0.0f, -10.0f}, {0.0f, 120.0f}},
        {"leaving at 3", {0.0f, 3.0f}, {0.0f, 0.0f}},
        {"sliding at 4", {4.0f, 0.0f}, {-20.0f, 20.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CanopyPusher* pusher = crown();
        KRN::Box2dBody* body = crate("crate", {0.0f, 1.0f}, {0.0f, -10.0f});
        toTheTop(body);
        // Six more ticks carry the crate past the surface, so the entry with its normal exists
        // before the position is changed by hand.
        ticks(6);
        const CanopyPusher::PushData* entry = pusher->entry(body);
        ASSERT_NE(entry, nullptr);
        EXPECT_FALSE(entry->slow);
        EXPECT_NEAR(entry->normal.x, 0.0f, 1e-5f);
        EXPECT_NEAR(entry->normal.y, 1.0f, 1e-5f);
        // At y -1 the crate lies wholly within the crown, away from its edges. Angle and spin are
        // cleared so that only the velocity of the case counts.
        body->setPosition(KRN::V2f(0.0f, -1.0f));
        body->setAngle(0.0f);
        body->setAngularVelocity(0.0f);
        body->setVelocity(c.v);
        // A bare step instead of a whole tick, so the difference holds one physics step of push:
        // 120 / 180 = 0.667 for the falling crate, its mass of 0.25 notwithstanding.
        step();
        const KRN::V2f change = body->velocity() - c.v;
        EXPECT_NEAR(change.x, c.force.x / 180.0f, 1e-4f);
        EXPECT_NEAR(change.y, c.force.y / 180.0f, 1e-4f);
        // The components are started afresh, so the next case begins without this crown, crate or
        // entry.
        KRN::Test::releaseComponents();
        KRN::Test::startComponents(512);
    }
}

TEST_F(CanopyPusherTest, TheFirstTouchDecidesSolidOrSoftUntilTheBodyLeaves)
{
    CanopyPusher* pusher = crown();
    // With the threshold at 5, a crate arriving at 4 is slow and one arriving at 10 is fast.
    KRN::Box2dBody* slow = crate("slow", {-2.0f, 1.0f}, {0.0f, -4.0f});
    KRN::Box2dBody* fast = crate("fast", {2.0f, 1.0f}, {0.0f, -10.0f});
    ticks(60);
    ASSERT_NE(pusher->entry(slow), nullptr);
    EXPECT_TRUE(pusher->entry(slow)->slow);
    EXPECT_GT(slow->position().y, 0.2f) << "rests on the top";
    // Slow and fast crates alike get the pusher's 10 on top of their own 0.5 while inside.
    EXPECT_FLOAT_EQ(slow->angularDamping(), 10.5f);
    EXPECT_LT(fast->position().y, 0.0f) << "sank in";
    EXPECT_FLOAT_EQ(fast->angularDamping(), 10.5f);
    // Pushed on to 10 the slow one stays solid.
    slow->setVelocity(KRN::V2f(0.0f, -10.0f));
    // A speed of 10 is above the threshold, but the crate never left the area, so the verdict from
    // its first touch still holds.
    ticks(30);
    EXPECT_GT(slow->position().y, 0.2f);
    // The fast one comes back out over the top and leaves the area: its
    // damping is its own again and it is classified anew next time.
    for (int i = 0; i < 900 && pusher->entry(fast); ++i)
        ticks(1);
    ASSERT_EQ(pusher->entry(fast), nullptr);
    EXPECT_GT(fast->position().y, 1.5f) << "out over its top";
    EXPECT_FLOAT_EQ(fast->angularDamping(), 0.5f);
    // Back inside the area at a speed of 4. A leftover verdict would let it sink again; a new one
    // makes the top solid.
    fast->setPosition(KRN::V2f(2.0f, 1.0f));
    fast->setVelocity(KRN::V2f(0.0f, -4.0f));
    ticks(60);
    ASSERT_NE(pusher->entry(fast), nullptr);
    EXPECT_TRUE(pusher->entry(fast)->slow);
}

TEST_F(CanopyPusherTest, FiltersDecideWhichContactsCount)
{
    struct Case {
        const char* what;
        const char* pusher;
        const char* more;
        KRN::V2f from;
        bool passes;
    };
    // The trunk stands at x 7 to 9, outside the area, and the pusher is bound to "crown", so that
    // contact is none of its business. Filters are matched by name: one named like the pusher
    // leaves the crown solid for the refused crate, while one named like the fixture removes the
    // contact altogether.
    const Case cases[] = {
        {"another solid fixture: solved as usual", R"(fixture="crown")",
         R"(<node name="trunkShape"><Path points="7 -2, 9 -2, 9 0, 7 0"/></node>
            <Box2dFixture name="trunk" pathNode="trunkShape" collisionCategory="environment" collisionMask="dynamic"/>)",
         {8.0f, 1.0f}, false},
        {"the pusher's filter refuses: solved as usual", R"(name="soft")",
         R"(<NodeFilter name="soft" nodes="crate"/>)", {0.0f, 1.0f}, false},
        {"the fixture's filter refuses: passes through untouched", "", R"(<NodeFilter name="crown" nodes="crate"/>)",
         {0.0f, 1.0f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CanopyPusher* pusher = crown(c.pusher, c.more);
        m_crown->callInit(nullptr, KRN::InitStage::LevelStarted, true);
        KRN::Box2dBody* body = crate("crate", c.from, {0.0f, -10.0f});
        ticks(60);
        EXPECT_EQ(pusher->bodiesInside(), 0u);
        EXPECT_FLOAT_EQ(body->angularDamping(), 0.5f);
        if (c.passes) {
            // In 60 ticks at 10 an undisturbed crate travels 3.33, from y 1 to -2.33, which is
            // below the crown's underside at -2.
            EXPECT_LT(body->position().y, -2.0f);
            EXPECT_NEAR(body->velocity().y, -10.0f, 1e-4f) << "no push";
        } else {
            EXPECT_GT(body->position().y, 0.0f);
        }
        KRN::Test::releaseComponents();
        KRN::Test::startComponents(512);
    }
}

// The pusher's filter removed: every body counts again, even when the freed
// slot goes to a filter elsewhere that would refuse it.
TEST_F(CanopyPusherTest, ARemovedFilterLetsEveryBodyCountThoughItsSlotIsReused)
{
    CanopyPusher* pusher = crown(R"(name="soft")", R"(<NodeFilter name="soft" nodes="crate"/>)");
    m_crown->callInit(nullptr, KRN::InitStage::LevelStarted, true);
    KRN::NodeFilter* filter = m_crown->getComponent<KRN::NodeFilter>();
    const u16 slot = filter->handle.index();
    m_crown->removeComponent(filter, true);
    KRN::Node* elsewhere = load(R"(<node name="elsewhere"><NodeFilter name="soft" nodes="crate"/></node>)");
    // Without the reuse the test would prove nothing. With it, a pusher that went by the slot
    // index alone would ask the other node's filter, which refuses the crate.
    ASSERT_EQ(elsewhere->getComponent<KRN::NodeFilter>()->handle.index(), slot) << "the freed slot is handed out again";
    KRN::Box2dBody* body = crate("crate", {0.0f, 1.0f}, {0.0f, -10.0f});
    ticks(20);
    EXPECT_NE(pusher->entry(body), nullptr) << "the crate counts";
    EXPECT_FLOAT_EQ(body->angularDamping(), 10.5f);
}

TEST_F(CanopyPusherTest, ANewBodyInAGoneBodysSlotIsClassifiedAfresh)
{
    CanopyPusher* pusher = crown();
    KRN::Box2dBody* fast = crate("fast", {0.0f, 1.0f}, {0.0f, -10.0f});
    ticks(20);
    ASSERT_NE(pusher->entry(fast), nullptr);
    // The handle is copied because the body it belongs to is destroyed on the next line.
    const KRN::PoolHandle gone = fast->handle;
    KRN::NodeManager::destroy(fast->owner(), false);
    KRN::Box2dBody* next = crate("next", {0.0f, 1.0f}, {0.0f, -4.0f});
    ASSERT_EQ(next->handle.index(), gone.index()) << "the same pool slot";
    // At a speed of 4 the new crate must count as slow. Had it inherited the fast entry of the old
    // body in the same slot, it would sink in instead of resting on the top.
    ticks(60);
    ASSERT_NE(pusher->entry(next), nullptr);
    EXPECT_TRUE(pusher->entry(next)->slow);
    EXPECT_EQ(pusher->bodiesInside(), 1u) << "the gone body's entry dropped";
    EXPECT_GT(next->position().y, 0.2f);
}

TEST_F(CanopyPusherTest, ARemovedPusherGivesTheBodiesInsideTheirDampingBack)
{
    crown();
    KRN::Box2dBody* body = crate("crate", {0.0f, 1.0f}, {0.0f, -10.0f});
    ticks(20);
    ASSERT_FLOAT_EQ(body->angularDamping(), 10.5f);
    // The crate is still inside, so no leaving event gives the damping back; the pusher has to do
    // that as it goes.
    KRN::NodeManager::destroy(m_crown, false);
    EXPECT_FLOAT_EQ(body->angularDamping(), 0.5f);
    // Runs on with the crate where the crown was, so that anything still calling on the removed
    // pusher would show.
    ticks(5);
}

TEST_F(CanopyPusherTest, WithoutABodyItDoesNothingButTellOnce)
{
    KRN::Node* node = load(R"(<node name="bare"><CanopyPusher/></node>)");
    // Gives the pusher a second occasion to find its body missing, after loading.
    send(node, "onExit", node);
    int notices = 0;
    for (const auto& n : notifications())
        notices += (n.text.find("no Box2dBody") != std::string::npos) ? n.count : 0;
    EXPECT_EQ(notices, 1);
}

} // namespace KorrinGames::Test
