// A lightning bolt: what its ray stops on, where and how large it is
// placed, the timing of its strike, its damage, misses, and templates
// lacking parts.
#include "LightningFixture.h"

#include "Tarnvale/GameStructs.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dUtils.h"
#include "components/rendering/SpriteRenderer.h"

#include <box2d/b2_fixture.h>

#include <cmath>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace KorrinGames::Test {

namespace {

// When each event came (game time), and a copy of every damage record.
struct StrikeLog {
    // Name and game time of each event, in order of arrival; one list serves all the nodes
    // listened to.
    std::vector<std::pair<std::string, double>> events;
    std::vector<Damage> damages;
    // The callback receives just the payload, so a separate receiver per event name carries the
    // name along.
    struct Ear {
        StrikeLog* log;
        std::string name;
        void hear(void* payload)
        {
            log->events.emplace_back(name, the<KRN::GameClock>()->gameTime());
            // The cast relies on the payload of a damage event being a Damage; payloads of other
            // events are not touched.
            if (name == "damage" && payload)
                log->damages.push_back(*static_cast<const Damage*>(payload));
        }
    };
    // The event connections keep the address of an Ear. A deque leaves its elements where they are
    // on push_back, while a growing vector would move them and leave the connections dangling.
    std::deque<Ear> ears;
    // Nothing is disconnected here and the ears point back at this log, so it must neither move
    // nor die while the nodes can still send these events.
    void listen(KRN::Node* node, std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            ears.push_back({this, name});
            the<KRN::EventManager>()->getEvent(node, name)->connectMethod<Ear, &Ear::hear>(&ears.back());
        }
    }
    // Time of the nth event of that name, counted from 0. The countdown runs just on a matching
    // name: with nth = 1 the first match lowers it to 0 and the second match returns.
    double at(const std::string& name, int nth = 0) const
    {
        for (const auto& [n, t] : events)
            if (n == name && nth-- == 0)
                return t;
        // Lies before any game time, so a comparison with an event that never came can pass by
        // accident; callers check count() as well.
        return -1.0;
    }
    int count(const std::string& name) const
    {
        int c = 0;
        for (const auto& e : events)
            c += e.first == name;
        return c;
    }
};

// In the order a strike sends them; the first two come in the same tick.
const std::initializer_list<const char*> strikeEvents = {"startedLightning", "loadLightning", "fireLightning",
                                                         "finishedLightning"};

float alphaOf(KRN::Node* node) { return node->getComponent<KRN::SpriteRenderer>()->blendColor().a; }

} // namespace

TEST_F(LightningTest, RayReportsStopOnlyOnTheNearestSolidGroundOrWater)
{
    struct Case {
        const char* name;
        // Pasted into an open tag that the test closes with "/>". The water cases therefore end
        // the fixture tag themselves and leave a Water tag open for that ending.
        const char* fixture; // Box2dFixture attributes
        bool stops;
    };
    const Case cases[] = {
        {"player", R"(collisionCategory="player")", false},
        {"creature", R"(collisionCategory="creature,environment")", false},
        {"neither environment nor dynamic", R"(collisionCategory="grabber")", false},
        {"plain sensor", R"(collisionCategory="environment" sensor="true")", false},
        {"water sensor", R"(collisionCategory="environment" sensor="true"/><Water)", true},
        {"water sensor of a creature", R"(collisionCategory="creature,environment" sensor="true"/><Water)", false},
        {"environment", R"(collisionCategory="environment")", true},
        {"dynamic", R"(collisionCategory="dynamic")", true},
    };
    // The ray's start and the reported points are in physics units, whereas the hit and the
    // nearest distance are checked in world units.
    const b2Vec2 rayStart = KRN::Box2dUtils::worldToPhysics(KRN::V2f(0.0f, 100.0f));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KRN::Node* node = load((std::string(R"(<node name="thing"><Box2dBody bodyType="static"/>)"
                                            R"(<Path points="-1 -1, 1 -1, 1 1, -1 1"/><Box2dFixture )") +
                                c.fixture + "/></node>")
                                   .c_str());
        start();
        b2Fixture* f = node->getComponent<KRN::Box2dFixture>()->fixtures().at(0);
        Lightning::RayCastCallback ray;
        ray.start = rayStart;
        // Far beyond the 60 units to the reported point, so distance cannot be the reason for a
        // refusal.
        ray.nearestDistance = 1000.0f;
        // Called directly, without a ray cast through the world, so the answer depends on the
        // fixture and these arguments alone. In Box2D, returning the fraction clips the ray there
        // and returning 1 lets it go on at full length.
        const float answer =
            ray.ReportFixture(f, KRN::Box2dUtils::worldToPhysics(KRN::V2f(0.0f, 40.0f)), b2Vec2(0.0f, 1.0f), 0.3f);
        EXPECT_EQ(ray.hasHit, c.stops);
        EXPECT_FLOAT_EQ(answer, c.stops ? 0.3f : 1.0f);
        if (c.stops) {
            EXPECT_NEAR(ray.hit.y, 40.0f, 1e-4f);
            // 100 - 40 = 60: measured from the start to the point, not taken from the fraction of
            // 0.3.
            EXPECT_NEAR(ray.nearestDistance, 60.0f, 1e-3f);
        }
        KRN::NodeManager::destroy(node, false);
    }

    // Another bolt never stops the ray, its sensor or not.
    Lightning* other = bolt("", "other");
    // A fresh callback, since the hit flag and the nearest distance carry over from one report to
    // the next.
    Lightning::RayCastCallback ray;
    ray.start = rayStart;
    ray.nearestDistance = 1000.0f;
    for (b2Fixture* f : other->owner()->getComponent<KRN::Box2dFixture>()->fixtures())
        EXPECT_FLOAT_EQ(ray.ReportFixture(f, KRN::Box2dUtils::worldToPhysics(KRN::V2f(0.0f, 40.0f)),
                                          b2Vec2(0.0f, 1.0f), 0.3f),
                        1.0f);
    EXPECT_FALSE(ray.hasHit);
}

TEST_F(LightningTest, TheNearestAcceptedFixtureWinsInAnyReportOrder)
{
    // The slabs are 20 thick, so this one spans y 50 to 70 and the far one 0 to 20, with clear air
    // between them.
    KRN::Node* near = ground(70.0f, -10.0f, 10.0f, "near");
    KRN::Node* far = ground(20.0f, -10.0f, 10.0f, "far");
    b2Fixture* nearFixture = near->getComponent<KRN::Box2dFixture>()->fixtures().at(0);
    b2Fixture* farFixture = far->getComponent<KRN::Box2dFixture>()->fixtures().at(0);
    const b2Vec2 nearPoint = KRN::Box2dUtils::worldToPhysics(KRN::V2f(0.0f, 70.0f));
    const b2Vec2 farPoint = KRN::Box2dUtils::worldToPhysics(KRN::V2f(0.0f, 20.0f));
    // Box2D reports fixtures in no particular order, so the nearest one must win whichever comes
    // first.
    for (bool nearFirst : {true, false}) {
        SCOPED_TRACE(nearFirst);
        Lightning::RayCastCallback ray;
        ray.start = KRN::Box2dUtils::worldToPhysics(KRN::V2f(0.0f, 100.0f));
        // The ray's full length; the tops at 70 and 20 lie 30 and 80 from the start, matching the
        // fractions 0.3 and 0.8.
        ray.nearestDistance = 100.0f;
        if (nearFirst) {
            ray.ReportFixture(nearFixture, nearPoint, b2Vec2(0.0f, 1.0f), 0.3f);
            // With 30 already recorded, the hit at 80 is refused and leaves the ray's length
            // alone.
            EXPECT_FLOAT_EQ(ray.ReportFixture(farFixture, farPoint, b2Vec2(0.0f, 1.0f), 0.8f), 1.0f);
        } else {
            // Here the far hit is accepted first and must then give way to the nearer one.
            ray.ReportFixture(farFixture, farPoint, b2Vec2(0.0f, 1.0f), 0.8f);
            ray.ReportFixture(nearFixture, nearPoint, b2Vec2(0.0f, 1.0f), 0.3f);
        }
        EXPECT_NEAR(ray.hit.y, 70.0f, 1e-4f);
    }
}

TEST_F(LightningTest, AHitAtTheOriginStrikesThere)
{
    // Puts the hit at exactly (0, 0), a point that must not be mistaken for having hit nothing.
    ground(0.0f);
    Lightning* b = bolt();
    // A box of no width fixes the strike at x = 0.
    EXPECT_TRUE(b->initPosition(box(0.0f, -50.0f, 0.0f, 50.0f), 0.0f, 0.0f));
    EXPECT_TRUE(b->busy());
    EXPECT_NEAR(b->owner()->position().x, 0.0f, 1e-3f);
    EXPECT_NEAR(b->owner()->position().y, 125.0f, 1e-3f);
}

TEST_F(LightningTest, PlacementByTheVerticalDropWithTheNodesOldAngle)
{
    ground(10.0f);
    Lightning* b = bolt();
    KRN::Node* node = b->owner();
    // The ray starts at the box's top, y 50, and meets the ground at 10: a drop of 40. The node
    // then goes 125 above the hit, to y 135.
    b->initPosition(box(-1.0f, -100.0f, 1.0f, 50.0f), 0.0f, 0.0f);
    const KRN::V2f hit(node->position().x, node->position().y - 125.0f);
    EXPECT_NEAR(hit.y, 10.0f, 1e-3f);
    EXPECT_LE(std::fabs(hit.x), 1.0f);
    // The graphics sit at the middle of the bolt: 125 down to its end and half of 40 back up gives
    // -105.
    EXPECT_NEAR(part(b, "graphics")->position().y, -105.0f, 1e-3f);
    EXPECT_FLOAT_EQ(part(b, "graphics")->position().x, 0.0f);
    const KRN::V2f previewSize = part(b, "graphics.preview")->getComponent<KRN::SpriteRenderer>()->size();
    const KRN::V2f boltSize = part(b, "graphics.lightning")->getComponent<KRN::SpriteRenderer>()->size();
    EXPECT_NEAR(previewSize.x, 6.0f, 1e-4f);
    // The preview is longer than the bolt by the default previewOverlap: 40 x 1.1 = 44. Its width
    // of 6 matches the lightning sprite, the one sprite given a size in the template.
    EXPECT_NEAR(previewSize.y, 44.0f, 1e-3f);
    EXPECT_NEAR(boltSize.x, 6.0f, 1e-4f);
    EXPECT_NEAR(boltSize.y, 40.0f, 1e-3f);
    // Half the bolt below the middle, which is the hit itself: 135 - 105 - 20 = 10.
    EXPECT_NEAR(part(b, "graphics.impact")->position().y, -20.0f, 1e-3f);
    EXPECT_EQ(part(b, "graphics.impact")->scale(), KRN::V2f(0.5f, 0.5f));
    EXPECT_NEAR(part(b, "graphics.impactParticles")->position().y, -20.0f, 1e-3f);

    // At 30 degrees the length is still the vertical drop of 40.
    b->setIdle(nullptr);
    b->initPosition(box(-1.0f, -100.0f, 1.0f, 50.0f), 30.0f, 30.0f);
    const float a = 30.0f * 0.017453292f;
    // The bolt's end as seen from its node at this angle: for 30 degrees 62.5 to the right and
    // about 108.3 down.
    const KRN::V2f end = node->position() + 125.0f * KRN::V2f(std::sin(a), -std::cos(a));
    EXPECT_NEAR(end.y, 10.0f, 1e-2f);
    // Measured along the slant it would be 40 / cos 30, about 46.2.
    EXPECT_NEAR(part(b, "graphics.lightning")->getComponent<KRN::SpriteRenderer>()->size().y, 40.0f, 1e-2f);
    // hitLocal is taken with the node's old angle (0 here): -125 cos(30 - 0).
    EXPECT_NEAR(part(b, "graphics")->position().y, -125.0f * std::cos(a) + 20.0f, 1e-2f);
    // The body's pose reaches the node; the next strike at the same angle
    // finds the end straight below the node's frame.
    tick();
    // The angles were passed in degrees, but the node's rotation is in radians.
    EXPECT_NEAR(node->rotation(), a, 1e-4f);
    b->setIdle(nullptr);
    b->initPosition(box(-1.0f, -100.0f, 1.0f, 50.0f), 30.0f, 30.0f);
    // Old and new angle now agree, so the cosine is 1 and the result is -125 + 20 = -105 again,
    // against about -88.3 before the tick.
    EXPECT_NEAR(part(b, "graphics")->position().y, -105.0f, 1e-2f);
}

TEST_F(LightningTest, StrikeSequenceTimingAndPreviewGlow)
{
    ground(10.0f);
    Lightning* b = bolt(R"(idleDuration="0.5" loadDuration="3" fireDuration="0.2")");
    StrikeLog log;
    log.listen(b->owner(), strikeEvents);
    const double t0 = now();
    b->initPosition(box(-1.0f, -100.0f, 1.0f, 50.0f), 0.0f, 0.0f);
    KRN::Node* preview = part(b, "graphics.preview");
    // Negative means not sampled yet, which makes the loop below take a single sample.
    float previewAtPeak = -1.0f;
    // The strike needs at most about 3.7 s; the 10 s limit turns a bolt that never finishes into a
    // failure instead of an endless loop.
    while (log.count("finishedLightning") == 0 && now() < t0 + 10.0) {
        tick();
        // Samples the glow on the first tick at least 1.875 s into the load phase. The count is
        // tested first because at() gives -1 until the event has come; the 1e-6 absorbs rounding
        // in the summed ticks.
        if (log.count("loadLightning") == 1 && previewAtPeak < 0.0f && now() >= log.at("loadLightning") + 1.875 - 1e-6)
            previewAtPeak = alphaOf(preview);
    }
    // Hides the fixture's tick() from here on, so all stepping has to be done above.
    const double tick = KRN::Korrin::TICK_DURATION;
    const double started = log.at("startedLightning");
    EXPECT_GE(started, t0);
    // The wait may end anywhere up to the idle duration, so this is a range and not a fixed time;
    // two ticks, about 0.011 s, allow for events landing on whole ticks.
    EXPECT_LE(started, t0 + 0.5 + 2 * tick);
    EXPECT_DOUBLE_EQ(log.at("loadLightning"), started);
    EXPECT_NEAR(log.at("fireLightning") - started, 3.0, 2 * tick);
    EXPECT_NEAR(log.at("finishedLightning") - log.at("fireLightning"), 0.2, 2 * tick);
    EXPECT_NEAR(previewAtPeak, 0.2f, 0.01f);
    EXPECT_FALSE(b->busy());
    EXPECT_FALSE(b->active());
    // The template has the particles inactive, so the strike itself switched them on.
    EXPECT_TRUE(part(b, "graphics.impactParticles")->active()); // left on
    for (const char* sprite : {"graphics.preview", "graphics.lightning", "graphics.impact"})
        EXPECT_EQ(alphaOf(part(b, sprite)), 0.0f) << sprite;
    EXPECT_EQ(log.count("finishedLightning"), 1);
}

TEST_F(LightningTest, FirePhaseDamagesWhatIsInsideOnEveryTick)
{
    struct Case {
        const char* destructive;
        bool damages;
    };
    for (const Case& c : {Case{"true", true}, Case{"false", false}}) {
        SCOPED_TRACE(c.destructive);
        // Built anew in each round, as the end of the loop destroys it together with the player
        // and the bolt.
        KRN::Node* floor = ground(10.0f);
        Lightning* b = bolt(std::string(R"(idleDuration="0" loadDuration="0.5" fireDuration="0.2" destructive=")") +
                            c.destructive + "\"");
        // A player under the bolt: the ray passes it and it stands in the zone.
        KRN::Node* player = load(R"(<node name="player" position="2 12"><Box2dBody allowSleep="false"/>)"
                                 R"(<Path points="-1 -1, 1 -1, 1 1, -1 1"/>)"
                                 R"(<Box2dFixture collisionCategory="player" collisionMask="dynamic"/></node>)");
        start();
        StrikeLog log;
        log.listen(b->owner(), strikeEvents);
        log.listen(player, {"damage"});
        // With the node at y 135 the sensor covers x -4 to 4 and y 6 to 14, so the player at x 1
        // to 3 and y 11 to 13 is inside. Without gravity it does not fall away.
        b->initPosition(box(0.0f, -100.0f, 0.0f, 50.0f), 0.0f, 0.0f);
        EXPECT_NEAR(b->owner()->position().y, 135.0f, 1e-3f) << "the ray ends on the ground, not on the player";
        // Ample for the 0.5 s load and 0.2 s fire phases, so both the start and the end of the
        // damage are seen.
        const double until = now() + 2.0;
        while (now() < until)
            tick();
        // Without a finished strike, an empty damage list would prove nothing in the case that
        // expects none.
        ASSERT_EQ(log.count("finishedLightning"), 1);
        if (!c.damages) {
            EXPECT_TRUE(log.damages.empty());
        } else {
            // 0.2 s of ticks at 180 a second.
            EXPECT_NEAR(double(log.damages.size()), 36.0, 2.0);
            for (const Damage& d : log.damages) {
                EXPECT_FLOAT_EQ(d.amount, 20.0f);
                EXPECT_EQ(d.kind, Damage::Electric);
                // Player at x 2, bolt at 0: a push of 2 x 0.15 = 0.3 away from the bolt, by the
                // default stunImpulseFactor. The y below is that factor's 1.0 turned downwards.
                EXPECT_NEAR(d.impulse.x, (player->position().x - b->owner()->position().x) * 0.15f, 1e-3f);
                EXPECT_FLOAT_EQ(d.impulse.y, -1.0f);
                EXPECT_FLOAT_EQ(d.angularImpulse, 0.8f);
                EXPECT_FLOAT_EQ(d.recoverDuration, 0.5f);
                EXPECT_FLOAT_EQ(d.invincibleDuration, 0.75f);
            }
            // at() gives the first damage, so none may come during the load phase.
            EXPECT_GE(log.at("damage"), log.at("fireLightning"));
        }
        // Done while the log still exists, because its ears are connected to these nodes.
        for (KRN::Node* n : {floor, player, b->owner()})
            KRN::NodeManager::destroy(n, false);
    }
}

// A slanted bolt's node hangs 125 up the bolt, many units to one side of
// where the bolt comes down: the push aside counts from the bolt itself
// where it passes the node it hits.
TEST_F(LightningTest, ASlantedBoltPushesAsideByTheGapToTheBoltWhereItPassesTheNode)
{
    ground(10.0f);
    Lightning* b = bolt(R"(idleDuration="0" loadDuration="0.5" fireDuration="0.2" stunImpulseFactor="0.15 0.05")");
    const float degrees = 8.0f, a = degrees * 0.017453292f;
    // The ray from (0, 50) meets the ground 40 below, tan(8 deg) x 40 to the right.
    const float hitX = 40.0f * std::tan(a);
    KRN::Node* player = load((R"(<node name="player" position=")" + std::to_string(hitX + 0.5f) +
                              R"( 12"><Box2dBody allowSleep="false"/><Path points="-0.5 -0.5, 0.5 -0.5, 0.5 0.5, -0.5 0.5"/>)"
                              R"(<Box2dFixture collisionCategory="player" collisionMask="dynamic"/></node>)")
                                 .c_str());
    start();
    StrikeLog log;
    log.listen(player, {"damage"});
    b->initPosition(box(0.0f, -100.0f, 0.0f, 50.0f), degrees, degrees);
    // 125 x sin 8 degrees is about 17.4, which puts the node near x -11.8.
    EXPECT_NEAR(b->owner()->position().x, hitX - 125.0f * std::sin(a), 1e-3f) << "the node hangs far to the left";
    const double until = now() + 1.0;
    while (now() < until)
        tick();
    ASSERT_FALSE(log.damages.empty()) << "the player stood in the bolt";
    // 2 above the ground the bolt has come tan(8 deg) x 2 less far right.
    const float gap = player->position().x - (hitX - 2.0f * std::tan(a));
    for (const Damage& d : log.damages) {
        EXPECT_NEAR(d.impulse.x, gap * 0.15f, 1e-3f);
        EXPECT_FLOAT_EQ(d.impulse.y, -0.05f);
    }
}

TEST_F(LightningTest, AReceiverMayDestroyWhatIsInsideWhileTheBoltWalksIt)
{
    ground(10.0f);
    // Without wait or load the fire phase comes at once, while all three players are in the
    // sensor.
    Lightning* b = bolt(R"(idleDuration="0" loadDuration="0" fireDuration="0.2")");
    std::vector<KRN::Node*> crowd;
    for (float x : {-2.0f, 0.0f, 2.0f})
        crowd.push_back(load((R"(<node name="p" position=")" + std::to_string(x) +
                              R"( 12"><Box2dBody allowSleep="false"/><Path points="-1 -1, 1 -1, 1 1, -1 1"/>)"
                              R"(<Box2dFixture collisionCategory="player" collisionMask="dynamic"/></node>)")
                                 .c_str()));
    start();
    // The first one hit takes every other one with it.
    struct Destroyer {
        // Points to the test's own list, so that entries can be cleared there as their nodes go.
        std::vector<KRN::Node*>* crowd;
        int calls = 0;
        void on(void*)
        {
            ++calls;
            // A reference, so that the entry itself becomes null and a second call would not
            // destroy the same node again. The node whose event is being sent is destroyed here
            // too.
            for (KRN::Node*& n : *crowd)
                if (n) {
                    KRN::NodeManager::destroy(n, false);
                    n = nullptr;
                }
        }
    } destroyer{&crowd};
    for (KRN::Node* n : crowd)
        the<KRN::EventManager>()->getEvent(n, "damage")->connectMethod<Destroyer, &Destroyer::on>(&destroyer);
    b->initPosition(box(0.0f, -100.0f, 0.0f, 50.0f), 0.0f, 0.0f);
    // 180 ticks are 1 s, well past the 0.2 s fire phase.
    for (int i = 0; i < 180; ++i)
        tick();
    // The other two are gone before their turn, so the bolt may not send them damage from a list
    // it gathered earlier.
    EXPECT_EQ(destroyer.calls, 1);
}

TEST_F(LightningTest, AMissFollowedByAStrikeKeepsTheStrikesFullFirePhase)
{
    ground(10.0f, 100.0f, 300.0f); // only under the second box
    Lightning* b = bolt(R"(idleDuration="1" loadDuration="3" fireDuration="0.2")");
    StrikeLog log;
    log.listen(b->owner(), strikeEvents);
    // True although nothing was hit: a complete bolt accepts the call even when it misses, and
    // busy() is what tells the two apart.
    EXPECT_TRUE(b->initPosition(box(-10.0f, -100.0f, 10.0f, 50.0f), 0.0f, 0.0f));
    EXPECT_FALSE(b->busy()); // a miss frees the bolt at once
    const float zero = 0.0f;
    // The value is passed by address. The second strike now loads without waiting, so whatever the
    // miss left timed by its 1 s would fall into this load phase.
    b->owner()->setPropertyValue("Lightning", "idleDuration", &zero);
    b->initPosition(box(190.0f, -100.0f, 210.0f, 50.0f), 0.0f, 0.0f);
    const double t0 = now();
    bool activeInFirePhase = false;
    bool busyThroughLoad = true;
    while (now() < t0 + 4.0) {
        tick();
        // Stops short of the 3 s load, so the check does not depend on the tick in which firing
        // begins. A late end of the miss would show here as a bolt no longer busy.
        if (now() < t0 + 2.9)
            busyThroughLoad = busyThroughLoad && b->busy();
        // Looks between the two events, where the bolt has to be active at least once.
        if (log.count("fireLightning") == 1 && log.count("finishedLightning") == 0)
            activeInFirePhase = activeInFirePhase || b->active();
    }
    EXPECT_TRUE(busyThroughLoad);
    EXPECT_TRUE(activeInFirePhase);
    EXPECT_EQ(log.count("finishedLightning"), 1);
    EXPECT_NEAR(log.at("finishedLightning") - log.at("fireLightning"), 0.2, 2 * KRN::Korrin::TICK_DURATION);
}

TEST_F(LightningTest, NinetyDegreesOrMoreIsAMissWithFiniteValues)
{
    ground(10.0f);
    // From 90 degrees on, the ray has no downward part: the cosine is about 0 at 90 and -0.5 at
    // 120. A drop or tangent worked out from it would be huge or negative.
    for (float angle : {90.0f, 120.0f, -90.0f, 180.0f}) {
        SCOPED_TRACE(angle);
        Lightning* b = bolt(R"(idleDuration="0")");
        const KRN::V2f before = b->owner()->position();
        EXPECT_TRUE(b->initPosition(box(-1.0f, -100.0f, 1.0f, 50.0f), angle, angle));
        EXPECT_FALSE(b->busy());
        // A miss leaves the node where it was, so no value from the failed cast reaches it.
        EXPECT_EQ(b->owner()->position(), before);
        EXPECT_TRUE(std::isfinite(part(b, "graphics")->position().y));
        KRN::NodeManager::destroy(b->owner(), false);
    }
}

TEST_F(LightningTest, ATemplateLackingPartsReportsOnceAndStaysIdle)
{
    ground(10.0f);
    // There is no preview, lightning or impactParticles node, and impact has no sprite.
    KRN::Node* node = load(R"(<node name="broken"><Box2dBody bodyType="kinematic"/><Path points="-1 -1, 1 -1, 1 1, -1 1"/>)"
                           R"(<Box2dFixture/><Trigger/><Lightning/><node name="graphics"><node name="impact"/></node></node>)");
    start();
    Lightning* b = node->getComponent<Lightning>();
    EXPECT_FALSE(b->complete());
    // Asked three times, as an area would on its turns: the answer stays false, unlike the true of
    // a plain miss.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(b->initPosition(box(-1.0f, -100.0f, 1.0f, 50.0f), 0.0f, 0.0f));
    EXPECT_FALSE(b->busy());
    // Covers the load, the start and the three calls together, as SetUp set the counter to zero.
    EXPECT_EQ(lightningNotices, 1);
}

} // namespace KorrinGames::Test
