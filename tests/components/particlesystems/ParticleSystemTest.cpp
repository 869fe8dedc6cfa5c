// The CPU particle emitter: quotas, tick-exact emission, bursts, credit,
// the camera test, durations, the birth-order list, the shapes and the
// switches.
#include "ParticleTestSupport.h"

#include "components/geometry/Path.h"
#include "core/EventManager.h"

#include <cmath>
#include <vector>

using namespace KRN;
using KRN::Test::ParticleTest;
using KRN::Test::expectNear;

namespace {

using ParticleSystemTest = ParticleTest;

// Steps an emitter through its two stages and compares particle counts and slot values with
// numbers worked out from its attributes. simulate() makes the camera test and tick() ages,
// removes and bears particles, so without a simulate() first a tick brings no births. A second is
// 180 ticks, so at the default rate of 30 births fall in ticks 1, 7, 13 and so on; most expected
// counts follow from that. Live particles fill the slots from 0 without gaps, and a reset empties
// them and restarts credit and duration.
TEST_F(ParticleSystemTest, QuotaIsRateTimesSpanPlusOneAndAtMost301)
{
    struct Case {
        const char* attributes;
        i32 quota;
        float rate;
    };
    // The quota is rate times span, cut to a whole number, plus one. The span is lifetime plus its
    // range, or the duration if shorter: 30 x 2.5 + 1 = 76. Rate 200 over 2 seconds would need
    // 401, so the running rate drops to 300 / 2 = 150 and the quota stays at 301.
    const Case cases[] = {
        {"", 31, 30.0f},                                   // the defaults
        {R"(lifetime="2" lifetimeRange="0.5")", 76, 30.0f}, // span 2.5
        {R"(emissionRate="200" lifetime="2")", 301, 150.0f}, // the rate is lowered to fit
        {R"(emissionRate="299.9")", 300, 299.9f},
        {R"(emissionRate="300")", 301, 300.0f},
        {R"(lifetime="2" duration="0.5")", 16, 30.0f},      // the duration is shorter
        {R"(lifetime="0")", 31, 30.0f},                     // immortal: span 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        ParticleSystem* s = emitter(c.attributes);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->quota(), c.quota);
        EXPECT_FLOAT_EQ(s->emissionRate(), c.rate);
        EXPECT_GE(s->capacity(), u32(c.quota));
    }
    // The configured rate stays what the level set.
    EXPECT_FLOAT_EQ(emitter(R"(emissionRate="200" lifetime="2")")->savedEmissionRate(), 200.0f);
}

TEST_F(ParticleSystemTest, BirthsFallInTheTicksTheRatePaysFor)
{
    struct Case {
        const char* attributes;
        std::vector<i32> counts; // after ticks 1, 2, ...
    };
    // Rate 30 pays for a birth every 6 ticks and rate 60 every 3. Rate 360 pays for two per tick,
    // with one extra in the first. Its lifetime of 0.5 keeps the quota at 181; with a lifetime of
    // 1 it would need 361 and the rate would be lowered.
    const Case cases[] = {
        {R"(emissionRate="30")", {1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 4}},
        {R"(emissionRate="60")", {1, 1, 1, 2, 2, 2, 3}},
        {R"(emissionRate="360" lifetime="0.5")", {3, 5, 7, 9, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        ParticleSystem* s = emitter(c.attributes);
        EXPECT_EQ(s->particleCount(), 0);
        tick(s); // no camera test yet: not in camera, no birth
        EXPECT_EQ(s->particleCount(), 0);
        // The tick before this camera test must leave no credit behind, or the births below would
        // come a tick early.
        simulate(s);
        std::vector<i32> counts;
        for (size_t i = 0; i < c.counts.size(); ++i) {
            tick(s);
            counts.push_back(s->particleCount());
        }
        EXPECT_EQ(counts, c.counts);
    }
}

TEST_F(ParticleSystemTest, ImmortalParticlesFillTheQuotaAndStay)
{
    ParticleSystem* s = emitter(R"(lifetime="0" emissionRate="60")");
    simulate(s);
    // 900 ticks are five seconds, while the quota of 60 x 1 + 1 = 61 fills in about one. The rest
    // of the time shows that nobody dies and that a full emitter reports that it is not emitting.
    tick(s, 900);
    EXPECT_EQ(s->particleCount(), 61);
    EXPECT_FALSE(s->isEmitting());
    EXPECT_EQ(s->particles()[0].lifetime, ParticleSystem::Immortal);
    EXPECT_GT(s->particles()[0].age, 4.0f);

    // Lifetimes drawn from a range, but the system's lifetime 0 removes none.
    ParticleSystem* ranged = emitter(R"(lifetime="0" lifetimeRange="0.5" emissionRate="10")");
    simulate(ranged);
    tick(ranged, 360);
    // The span is 0 + 0.5, so the quota is 10 x 0.5 + 1 = 6. After two seconds each particle is
    // past the lifetime it drew, yet all six remain: removal hangs on the emitter's lifetime, not
    // on the particle's alone.
    EXPECT_EQ(ranged->quota(), 6); // span 0.5
    EXPECT_EQ(ranged->particleCount(), 6);
    for (i32 i = 0; i < ranged->particleCount(); ++i)
        EXPECT_LE(ranged->particles()[i].lifetime, 0.5f);
}

TEST_F(ParticleSystemTest, ABurstFillsTheQuotaAtCreationAndAfterEachReset)
{
    ParticleSystem* s = emitter(R"(burst="true")");
    // The burst at creation needs no camera test, unlike the one after a reset, which waits until
    // the emitter has been seen.
    EXPECT_EQ(s->particleCount(), 31); // before any camera test
    s->reset();
    EXPECT_EQ(s->particleCount(), 0);
    tick(s);
    EXPECT_EQ(s->particleCount(), 0); // not yet seen
    simulate(s);
    tick(s);
    EXPECT_EQ(s->particleCount(), 31);
    // Switching on an emitter that is on drops its particles; off drops none.
    s->setEnabled(false);
    EXPECT_EQ(s->particleCount(), 31);
    // The particles outlive the switching off; it is the switching on that resets the emitter.
    s->setEnabled(true);
    EXPECT_EQ(s->particleCount(), 0);
}

TEST_F(ParticleSystemTest, CreditGatheredWhileFullIsSpentWhenSlotsComeFree)
{
    ParticleSystem* s = emitter(R"(burst="true")");
    simulate(s);
    int ticks = 0;
    float age = 0.0f;
    // The age in slot 0 grows with each tick and falls only when a new particle takes the slot,
    // which marks the tick of the mass death. The limit of 400 ends the loop if that never
    // happens.
    while (s->particles()[0].age >= age && ticks < 400) {
        age = s->particles()[0].age;
        tick(s);
        ++ticks;
    }
    // The burst's particles all die in one tick, and the second of credit
    // stored meanwhile pays for (almost) a whole quota at once.
    EXPECT_NEAR(ticks, 180, 1);
    // One second at rate 30 pays for 30 births, one short of the quota of 31, and they come in the
    // same tick as the deaths.
    EXPECT_GE(s->particleCount(), 30);
    // A reset clears the credit: one birth in the next tick.
    s->burst = false;
    s->reset();
    tick(s);
    EXPECT_EQ(s->particleCount(), 1);
}

TEST_F(ParticleSystemTest, OutOfEveryCameraNoBirthsAndNoCredit)
{
    ParticleSystem* s = emitter(R"(needsCamera="true" size="1 1" emissionRate="60" lifetime="0.2")", "",
                                R"(position="500 500")");
    simulate(s);
    EXPECT_FALSE(s->inCamera());
    tick(s, 100);
    EXPECT_EQ(s->particleCount(), 0);
    // Credit and elapsed time both stand still out of camera. Were credit gathered, the 100 ticks
    // would release a crowd of births on return, and a running clock would use up a duration
    // unseen.
    EXPECT_EQ(s->accumulator(), 0.0f);
    EXPECT_EQ(s->elapsed(), 0.0f);

    // Seen again, it does not catch up.
    s->owner()->setPosition(V2f(0.0f, 0.0f));
    // The camera test reads the node's world position, which follows setPosition() only after
    // NodeManager::update(); simulate() has to come last.
    NodeManager::update();
    simulate(s);
    EXPECT_TRUE(s->inCamera());
    tick(s);
    EXPECT_EQ(s->particleCount(), 1);

    // Particles go on ageing and dying out of camera.
    tick(s, 20);
    const i32 alive = s->particleCount();
    EXPECT_GT(alive, 1);
    s->owner()->setPosition(V2f(500.0f, 500.0f));
    NodeManager::update();
    simulate(s);
    EXPECT_FALSE(s->inCamera());
    // A lifetime of 0.2 is 36 ticks, so 40 ticks without births outlast even the youngest
    // particle.
    tick(s, 40);
    EXPECT_EQ(s->particleCount(), 0);
}

TEST_F(ParticleSystemTest, ADurationStopsBirthsOnceElapsed)
{
    ParticleSystem* s = emitter(R"(duration="1" lifetime="2")");
    EXPECT_EQ(s->quota(), 31);
    simulate(s);
    // 179 ticks stop just short of the one-second duration.
    tick(s, 179);
    EXPECT_TRUE(s->isEmitting());
    tick(s, 40);
    // The next birth would fall in tick 181, after the duration. A lifetime of 2 seconds is 360
    // ticks, so none has died and the count equals the births. At 30 of 31 the quota is not full,
    // so it is the duration that ends the emission.
    EXPECT_EQ(s->particleCount(), 30); // ticks 1, 7, ..., 175
    EXPECT_FALSE(s->isEmitting());
    s->reset();
    EXPECT_TRUE(s->isEmitting());
}

TEST_F(ParticleSystemTest, TheBirthOrderListFollowsDeathsAndMoves)
{
    ParticleSystem* s = emitter(R"(keepOrder="true")");
    simulate(s);
    tick(s, 13);
    ASSERT_EQ(s->particleCount(), 3);
    auto order = [&] {
        std::vector<u32> out;
        for (u32 i = s->firstParticle(); i != Particle::None && out.size() < 10; i = s->particles()[i].next)
            out.push_back(i);
        return out;
    };
    EXPECT_EQ(order(), (std::vector<u32>{0, 1, 2}));
    // A particle whose own lifetime is 0 is already over, whereas lifetime 0 on the emitter means
    // that none are removed.
    s->particles()[0].lifetime = 0.0f; // the oldest dies in the next tick
    tick(s);
    ASSERT_EQ(s->particleCount(), 2);
    // Slot 2 moves into the freed slot 0, so the links that named slot 2 must now name 0: the
    // second born, in slot 1, comes first and the youngest, in slot 0, last. The next birth is due
    // only in tick 19, so none disturbs the list here.
    EXPECT_EQ(order(), (std::vector<u32>{1, 0}));
    EXPECT_EQ(s->lastParticle(), 0u);
    EXPECT_EQ(s->particles()[0].prev, 1u);

    // Changing the setting while particles live resets the emitter, so the
    // list never misses a live particle.
    s->setKeepOrder(false);
    EXPECT_EQ(s->particleCount(), 0);
    tick(s, 7);
    // The seven ticks bring births, yet the list stays empty: without keepOrder no links are kept,
    // and only the slots tell which particles live.
    EXPECT_EQ(s->firstParticle(), Particle::None);
    s->setKeepOrder(true);
    EXPECT_EQ(s->particleCount(), 0);
    tick(s, 7);
    EXPECT_EQ(order().size(), size_t(s->particleCount()));
}

TEST_F(ParticleSystemTest, CentrifugalSendsParticlesAwayFromTheCentre)
{
    ParticleSystem* s = emitter(R"(shape="Line" size="2 0" centrifugal="true" emissionRate="300" angle="45")");
    simulate(s);
    tick(s, 20);
    ASSERT_GT(s->particleCount(), 20);
    for (i32 i = 0; i < s->particleCount(); ++i) {
        const Particle& p = s->particles()[i];
        ASSERT_NE(p.position.x, 0.0f);
        const float side = p.position.x > 0.0f ? 1.0f : -1.0f;
        // Births on the line have y = 0, so away from the centre means straight left or right,
        // with rotation 180 or 0. The angle of 45 must leave no trace. At x = 0 there would be no
        // side, hence the check above.
        expectNear(p.velocity, V2f(side, 0.0f));
        EXPECT_NEAR(p.rotation, side > 0.0f ? 0.0f : 180.0f, 1e-3f);
    }
    // From a point there is no centre to leave: the angle decides.
    ParticleSystem* point = emitter(R"(centrifugal="true" angle="90")");
    simulate(point);
    tick(point);
    expectNear(point->particles()[0].velocity, V2f(0.0f, 1.0f));
    EXPECT_FLOAT_EQ(point->particles()[0].rotation, 90.0f);
}

TEST_F(ParticleSystemTest, AStartEventSwitchesTheEmitterOnAndResetsIt)
{
    ParticleSystem* s = emitter(R"(startEventName="smokeStarts")");
    EXPECT_FALSE(s->enabled());
    simulate(s);
    tick(s, 10);
    EXPECT_EQ(s->particleCount(), 0);
    Event* e = Singleton<EventManager>::instance()->getEvent(Symbolize("smokeStarts"));
    e->emit(nullptr);
    // Naming a start event makes the emitter begin switched off. The camera test made while it was
    // off still counts, so ticks 1 and 7 after the event bring two births without another
    // simulate().
    EXPECT_TRUE(s->enabled());
    tick(s, 10);
    EXPECT_EQ(s->particleCount(), 2);
    e->emit(nullptr);
    EXPECT_EQ(s->particleCount(), 0);
}

TEST_F(ParticleSystemTest, EveryShapeGivesBirthInsideItsArea)
{
    struct Case {
        const char* shape;
        bool (*inside)(V2f);
    };
    // Size 4 x 2; the node's path is the rectangle's outline.
    const Case cases[] = {
        {"Line", [](V2f p) { return std::fabs(p.x) <= 2.0f && p.y == 0.0f; }},
        {"Point", [](V2f p) { return p == V2f(0.0f, 0.0f); }},
        {"Triangle", [](V2f p) { return p == V2f(0.0f, 0.0f); }},
        {"Circle", [](V2f p) { return p.x * p.x / 4.0f + p.y * p.y <= 1.0001f; }},
        {"CircleSquare", [](V2f p) { return p.x * p.x / 4.0f + p.y * p.y <= 1.0001f; }},
        {"Square", [](V2f p) { return std::fabs(p.x) <= 2.0f && std::fabs(p.y) <= 1.0f; }},
        {"CircleRim", [](V2f p) { return std::fabs(std::sqrt(p.x * p.x + p.y * p.y) - 2.0f) < 1e-4f; }},
        {"Path",
         [](V2f p) {
             const bool x = std::fabs(p.x) <= 2.0001f, y = std::fabs(p.y) <= 1.0001f;
             return x && y && (std::fabs(std::fabs(p.x) - 2.0f) < 1e-4f || std::fabs(std::fabs(p.y) - 1.0f) < 1e-4f);
         }},
        {"PathShape", [](V2f p) { return std::fabs(p.x) <= 2.0001f && std::fabs(p.y) <= 1.0001f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        // Without node world positions, births are relative to the emitter, as the checks expect.
        const std::string attributes = std::string("shape=\"") + c.shape +
                                       "\" size=\"4 2\" emissionRate=\"300\" useNodeWorldPosition=\"false\"";
        ParticleSystem* s = emitter(attributes, R"(<Path points="-2 -1, 2 -1, 2 1, -2 1"/>)");
        simulate(s);
        tick(s, 60);
        ASSERT_GT(s->particleCount(), 50);
        bool spread = false;
        for (i32 i = 0; i < s->particleCount(); ++i) {
            const V2f p = s->particles()[i].position;
            EXPECT_TRUE(c.inside(p)) << p.x << " " << p.y;
            // Being inside is not enough, since births all at the centre would pass too; one
            // particle away from slot 0's place proves the spread.
            spread = spread || p != s->particles()[0].position;
        }
        const bool fixed = std::string(c.shape) == "Point" || std::string(c.shape) == "Triangle";
        EXPECT_EQ(spread, !fixed);
    }
}

TEST_F(ParticleSystemTest, PathShapesWithoutPointsAndTheGridWithoutAGrid)
{
    // Points taken away after load: births at the emitter origin.
    ParticleSystem* s = emitter(R"(shape="Path" useNodeWorldPosition="false")", R"(<Path points="5 5, 6 5, 6 6"/>)");
    // The loaded points all lie at 5 or more, so a birth at (0, 0) can only come from the fallback
    // and not from points still remembered.
    s->owner()->getComponent<Path>()->points.clear();
    simulate(s);
    tick(s);
    ASSERT_EQ(s->particleCount(), 1);
    EXPECT_EQ(s->particles()[0].position, V2f(0.0f, 0.0f));

    // No force grid in the scene: no births, and the credit is spent.
    ParticleSystem* grid = emitter(R"(shape="Forcegrid" size="4 4")");
    EXPECT_EQ(grid->forceGrid(), nullptr);
    simulate(grid);
    tick(grid, 30);
    EXPECT_EQ(grid->particleCount(), 0);
    // Thirty ticks gather a sixth of a second of credit, five births' worth at rate 30. A birth
    // without a place still uses up its share, so no crowd waits for a grid to appear.
    EXPECT_LT(grid->accumulator(), 0.03f);
}

TEST_F(ParticleSystemTest, BirthsTakeTheNodesWorldPositionOnlyAtBirth)
{
    ParticleSystem* s = emitter(R"(speed="0")", "", R"(position="3 4" rotation="1.5")");
    simulate(s);
    tick(s);
    expectNear(s->particles()[0].position, V2f(3.0f, 4.0f));
    s->owner()->setPosition(V2f(-3.0f, 0.0f));
    NodeManager::update();
    // The second birth falls in tick 7, after the move, and takes the new position; the first
    // keeps the place it was born at.
    tick(s, 6);
    ASSERT_EQ(s->particleCount(), 2);
    expectNear(s->particles()[0].position, V2f(3.0f, 4.0f)); // particles never follow the node
    expectNear(s->particles()[1].position, V2f(-3.0f, 0.0f));
}

TEST_F(ParticleSystemTest, AnInactiveSystemFreezesAndActiveIsEnableOnlyStopsBirths)
{
    ParticleSystem* s = emitter(R"(emissionRate="60")");
    simulate(s);
    tick(s, 4);
    ASSERT_EQ(s->particleCount(), 2);
    s->setActive(false);
    const float age = s->particles()[0].age;
    // Run through the manager, the stage leaves an inactive system untouched: its particles stop
    // ageing instead of dying out.
    ComponentManager::updateComponents(UpdateStage::TickPostPhysics);
    EXPECT_EQ(s->particles()[0].age, age);
    EXPECT_FALSE(s->isEmitting());

    ParticleSystem* switched = emitter(R"(emissionRate="60" activeIsEnable="true")");
    simulate(switched);
    tick(switched, 4);
    switched->setActive(false);
    // With activeIsEnable, setActive() turns the enabled switch and leaves the component active.
    // It is still updated, so its particles outlive their 180 ticks and vanish, which 200 ticks
    // are enough to show.
    EXPECT_TRUE(switched->active());
    EXPECT_FALSE(switched->enabled());
    tick(switched, 200);
    EXPECT_EQ(switched->particleCount(), 0); // aged and died, none born
    switched->setActive(true);
    EXPECT_TRUE(switched->enabled());
    tick(switched);
    EXPECT_EQ(switched->particleCount(), 1);
}

TEST_F(ParticleSystemTest, AQuotaGrowthDropsTheLiveParticlesAndAShrinkKeepsThem)
{
    ParticleSystem* s = emitter(R"(emissionRate="60")");
    simulate(s);
    tick(s, 10);
    ASSERT_EQ(s->particleCount(), 4);
    // Rate 30 lowers the quota from 61 to 31, which still holds the four particles. Rate 120
    // raises it to 121, and that costs the live ones.
    s->setEmissionRate(30.0f);
    EXPECT_EQ(s->quota(), 31);
    EXPECT_EQ(s->particleCount(), 4);
    s->setEmissionRate(120.0f);
    EXPECT_EQ(s->quota(), 121);
    EXPECT_EQ(s->particleCount(), 0);
    // setEmissionRate() changes the running rate only; the saved rate keeps the level's value.
    EXPECT_FLOAT_EQ(s->savedEmissionRate(), 60.0f);
}

TEST_F(ParticleSystemTest, BirthValuesComeFromTheirRanges)
{
    ParticleSystem* s = emitter(R"(speed="2" speedRange="1" mass="0.05" massRange="0" lifetime="2" )"
                                R"(lifetimeRange="0.5" angularVelocity="10" angularVelocityRange="5" )"
                                R"(scale="2 1" scaleRange="3" color="0.1 0.2 0.3 0.4" emissionRate="300")");
    simulate(s);
    tick(s, 30);
    // The span of 2.5 seconds allows 300 / 2.5 = 120 per second, so 30 ticks bring about 20
    // births. The shortest lifetime, 1.5 seconds, is 270 ticks, so none has died.
    ASSERT_GT(s->particleCount(), 15); // the rate is lowered to 120
    for (i32 i = 0; i < s->particleCount(); ++i) {
        const Particle& p = s->particles()[i];
        const float speed = std::sqrt(p.velocity.x * p.velocity.x + p.velocity.y * p.velocity.y);
        EXPECT_GE(speed, 1.0f - 1e-5f);
        EXPECT_LE(speed, 3.0f + 1e-5f);
        EXPECT_FLOAT_EQ(p.mass, 0.1f); // never below 0.1
        EXPECT_EQ(p.damping, 1.0f);
        EXPECT_GE(p.lifetime, 1.5f);
        EXPECT_LE(p.lifetime, 2.5f);
        EXPECT_GE(p.angularVelocity, 5.0f);
        EXPECT_LE(p.angularVelocity, 15.0f);
        // One random factor between 1 and 3 scales both axes: x runs from 2 to 6, and y stays
        // exactly half of it. Separate factors would distort the particle's shape.
        EXPECT_GE(p.size.x, 2.0f);
        EXPECT_LE(p.size.x, 6.0f);
        EXPECT_FLOAT_EQ(p.size.y * 2.0f, p.size.x);
        expectNear(p.color, Color4f(0.1f, 0.2f, 0.3f, 0.4f));
        EXPECT_EQ(p.frame, 0.0f);
    }
}

} // namespace
