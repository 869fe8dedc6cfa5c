// The ground ray of the walking creatures: what it accepts, what it skips,
// and what it leaves in the caller's record when it casts nothing.
#include "games/Tarnvale/creatures/mammal/MammalFixture.h"

#include "Tarnvale/creatures/mammal/TerrainRaycaster.h"
#include "components/box2d/SoftCollision.h"

#include <cmath>
#include <limits>

namespace KorrinGames::Test {

namespace {

// The one is widened to 64 bits before the shift, as shifting a 32-bit integer by 35 is undefined.
constexpr u64 kRayUnderwaterTag = u64(1) << 35;

// The walker stands at y 20 and its box ends at y 19, above the rays that start at y 10, so they
// never meet its own shape. Its fixture is there for its collision settings, which decide what a
// ray accepts, and its node for the tags.
class TerrainRaycasterTest : public MammalTest {
protected:
    void SetUp() override
    {
        MammalTest::SetUp();
        // Nothing falls without gravity, so slabs with dynamic bodies stay where the rays expect
        // them.
        KRN::Box2dManager::setGravity(KRN::V2f(0.0f, 0.0f));
        walker = load(R"(<node name="walker" position="0 20"><Box2dBody bodyType="static"/>
            <Path points="-1 -1, 1 -1, 1 1, -1 1"/>
            <Box2dFixture collisionCategory="creature" collisionMask="environment,dynamic,water"/></node>)");
    }
    KRN::Box2dFixture* own() const { return walker->getComponent<KRN::Box2dFixture>(); }
    // Casts straight down through x = 0 from y 10 to y -10.
    bool castDown(TerrainRaycaster::Info* info, std::vector<u16> groups = {}, float minMass = 2.0f) const
    {
        // The caster writes into the caller's record, so the result can still be read after this
        // local caster is gone.
        TerrainRaycaster caster(info, own(), groups, minMass);
        return caster.cast(KRN::V2f(0.0f, 10.0f), KRN::V2f(0.0f, -10.0f));
    }
    KRN::Node* walker = nullptr;
};

// A row describes the slab and the walker's tag, then the expected outcome. Water is reported
// apart from a hit, so a row can expect water and no hit.
struct RayCase {
    const char* what;
    const char* category; // of the slab at y 0
    const char* fixtureExtra;
    const char* body;
    bool underwater; // the walker's tag
    bool expectHit;
    bool expectWater;
};

} // namespace

// One slab across the ray at y -1 .. 0; the walker decides what counts.
TEST_F(TerrainRaycasterTest, AcceptsOrSkipsTheSlabAsItsOwnFixtureWouldCollide)
{
    // Mass is area 6 times density, so the pebble has 0.006 and the crate 60 against a minimum of
    // 2. Static ground counts although Box2D gives static bodies no mass. The underwater tag
    // excludes static ground but not the crate.
    const RayCase cases[] = {
        {"static ground", "environment", "", R"(bodyType="static")", false, true, false},
        {"only water", "water", "", R"(bodyType="static")", false, false, true},
        {"a sensor", "environment", R"(sensor="true")", R"(bodyType="static")", false, false, false},
        {"a category the walker does not collide with", "player", "", R"(bodyType="static")", false, false, false},
        {"a pebble under the minimum mass", "dynamic", R"(density="0.001")", "", false, false, false},
        {"a heavy crate", "dynamic", R"(density="10")", "", false, true, false},
        {"static ground for an underwater creature", "environment", "", R"(bodyType="static")", true, false, false},
        {"a heavy crate for an underwater creature", "dynamic", R"(density="10")", "", true, true, false},
    };
    for (const RayCase& c : cases) {
        SCOPED_TRACE(c.what);
        KRN::Node* slab = load(std::string("<node name=\"slab\"><Box2dBody ") + c.body +
                               R"( gravityScale="0"/><Path points="-3 -1, 3 -1, 3 0, -3 0"/><Box2dFixture collisionCategory=")" +
                               c.category + R"(" collisionMask="creature" )" + c.fixtureExtra + "/></node>");
        if (c.underwater)
            walker->addTags(kRayUnderwaterTag, false);
        TerrainRaycaster::Info info;
        EXPECT_EQ(castDown(&info), c.expectHit);
        EXPECT_EQ(info.hit, c.expectHit);
        EXPECT_EQ(info.water, c.expectWater);
        if (c.expectHit) {
            EXPECT_NEAR(info.point.y, 0.0f, 1e-4f);
            // The ray starts at y 10 and the slab's top is at 0, which makes the distance 10.
            EXPECT_NEAR(info.distance, 10.0f, 1e-4f);
            EXPECT_EQ(info.liveComponent(), slab->getComponent<KRN::Box2dFixture>());
        } else {
            // A miss leaves no fixture and the largest float as distance. This also holds for a
            // ray that met only water.
            EXPECT_EQ(info.fixture, nullptr);
            EXPECT_EQ(info.distance, FLT_MAX);
        }
        // The walker is shared by all rows, so the tag must come off before the next one.
        walker->removeTags(kRayUnderwaterTag, false);
        KRN::NodeManager::destroy(slab, false);
    }
}

TEST_F(TerrainRaycasterTest, TheOwnTorsoGroupIsSkippedAndTheNearestOtherSlabCounts)
{
    KRN::Node* near = box("near", -3.0f, -1.0f, 3.0f, 0.0f);
    box("far", -3.0f, -6.0f, 3.0f, -5.0f);
    near->getComponent<KRN::Box2dFixture>()->setCollisionGroup(77);
    TerrainRaycaster::Info info;
    // The near slab carries group 77, the third in the list, so the ray passes through it to the
    // far slab's top at -5.
    EXPECT_TRUE(castDown(&info, {5, 6, 77}));
    EXPECT_NEAR(info.point.y, -5.0f, 1e-4f);
    // Only three groups are kept: a fourth is no exclusion.
    EXPECT_TRUE(castDown(&info, {5, 6, 7, 77}));
    EXPECT_NEAR(info.point.y, 0.0f, 1e-4f);
}

TEST_F(TerrainRaycasterTest, TheNearestHitWinsWhateverTheReportOrder)
{
    // ReportFixture takes Box2D's own fixtures, so they are fetched from the components here.
    b2Fixture* near = box("near", -3.0f, -1.0f, 3.0f, 0.0f)->getComponent<KRN::Box2dFixture>()->fixtures().front();
    b2Fixture* far = box("far", -3.0f, -6.0f, 3.0f, -5.0f)->getComponent<KRN::Box2dFixture>()->fixtures().front();
    for (bool nearFirst : {true, false}) {
        SCOPED_TRACE(nearFirst ? "near first" : "far first");
        TerrainRaycaster::Info info;
        TerrainRaycaster caster(&info, own(), {}, 2.0f);
        // An empty stretch of world sets the start; then the reports come by hand.
        ASSERT_FALSE(caster.cast(b2Vec2(100.0f, 10.0f), b2Vec2(100.0f, -10.0f)));
        const b2Vec2 up(0.0f, 1.0f);
        if (nearFirst) {
            // Fractions run along the 20 units from y 10 to -10: 0.5 is y 0 and 0.75 is y -5. The
            // heights match the slabs' tops, while x stays at 100, where the cast began.
            caster.ReportFixture(near, b2Vec2(100.0f, 0.0f), up, 0.5f);
            caster.ReportFixture(far, b2Vec2(100.0f, -5.0f), up, 0.75f);
        } else {
            // With the far slab reported first, the nearer report has to replace it. In the other
            // order the later and farther report must be ignored.
            caster.ReportFixture(far, b2Vec2(100.0f, -5.0f), up, 0.75f);
            caster.ReportFixture(near, b2Vec2(100.0f, 0.0f), up, 0.5f);
        }
        EXPECT_TRUE(info.hit);
        EXPECT_EQ(info.fixture, near);
        EXPECT_FLOAT_EQ(info.point.y, 0.0f);
    }
}

TEST_F(TerrainRaycasterTest, ASoftPlatformIsSkippedFromBelowAndStoodOnFromAbove)
{
    KRN::Node* platform = load(R"(<node name="platform"><Box2dBody bodyType="static"/>
        <Path points="-3 -1, 3 -1, 3 0, -3 0"/>
        <Box2dFixture collisionCategory="environment" collisionMask="creature"/><SoftCollision/></node>)");
    ASSERT_NE(platform->getComponent<KRN::SoftCollision>(), nullptr);
    // The tag goes on the walker and not on the platform, as the walker is the one that makes use
    // of soft platforms.
    walker->addTags(KRN::SoftCollision::TagUseSemipermeability, false);
    TerrainRaycaster::Info info;
    TerrainRaycaster caster(&info, own(), {}, 2.0f);
    // The same caster and record serve both casts. The upward ray reaches the underside at y -1
    // and must pass it, and the skipped platform must not spoil the downward cast after it.
    EXPECT_FALSE(caster.cast(KRN::V2f(0.0f, -10.0f), KRN::V2f(0.0f, 10.0f)));
    EXPECT_TRUE(caster.cast(KRN::V2f(0.0f, 10.0f), KRN::V2f(0.0f, -10.0f)));
    EXPECT_TRUE(info.soft);
}

TEST_F(TerrainRaycasterTest, ACastThatCastsNothingLeavesTheRecordAsItWas)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* what;
        KRN::V2f start, end;
    } cases[] = {
        {"zero length", KRN::V2f(0.0f, 10.0f), KRN::V2f(0.0f, 10.0f)},
        {"an infinite end", KRN::V2f(0.0f, 10.0f), KRN::V2f(0.0f, -inf)},
        {"an infinite start", KRN::V2f(0.0f, inf), KRN::V2f(0.0f, -10.0f)},
        {"a NaN end", KRN::V2f(0.0f, 10.0f), KRN::V2f(nan, -10.0f)},
    };
    // There is ground at x 0, so a ray cast there by mistake could find something and change the
    // record.
    box("ground", -3.0f, -1.0f, 3.0f, 0.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TerrainRaycaster::Info info;
        // The record is filled with values that differ from a fresh one, so any reset or write by
        // the refused cast shows up below.
        info.hit = true;
        info.normal = KRN::V2f(0.6f, 0.8f);
        info.point = KRN::V2f(1.0f, 2.0f);
        info.distance = 3.0f;
        TerrainRaycaster caster(&info, own(), {}, 2.0f);
        EXPECT_FALSE(caster.cast(c.start, c.end));
        EXPECT_TRUE(info.hit);
        EXPECT_EQ(info.normal, KRN::V2f(0.6f, 0.8f));
        EXPECT_EQ(info.point, KRN::V2f(1.0f, 2.0f));
        EXPECT_EQ(info.distance, 3.0f);
    }
}

TEST_F(TerrainRaycasterTest, AMissKeepsTheNormalAndClearsTheHit)
{
    TerrainRaycaster::Info info;
    info.hit = true;
    info.normal = KRN::V2f(0.6f, 0.8f);
    // The world below the walker is empty, so this ray is really cast and finds nothing. Unlike a
    // refused cast it resets the hit and the distance, but the old normal stays for the caller.
    EXPECT_FALSE(castDown(&info));
    EXPECT_FALSE(info.hit);
    EXPECT_EQ(info.normal, KRN::V2f(0.6f, 0.8f));
    EXPECT_EQ(info.distance, FLT_MAX);
}

// The records outlive the cast: a fixture destroyed since is no hit.
TEST_F(TerrainRaycasterTest, AHitWhoseFixtureWentCountsAsNone)
{
    KRN::Node* ground = box("ground", -3.0f, -1.0f, 3.0f, 0.0f);
    TerrainRaycaster::Info info;
    ASSERT_TRUE(castDown(&info));
    EXPECT_TRUE(info.liveHit());
    KRN::NodeManager::destroy(ground, false);
    // The record is not cast again, so the live accessors themselves must detect that the fixture
    // is gone. Code that keeps a record over several ticks should ask them and not the stored
    // pointer.
    EXPECT_FALSE(info.liveHit());
    EXPECT_EQ(info.liveFixture(), nullptr);
    EXPECT_EQ(info.liveComponent(), nullptr);
}

} // namespace KorrinGames::Test
