// The force-grid particle affectors on a real ParticleSystem whose particle
// records the tests write, over the small wind grid: the mover's steering,
// ageing and fading, the scaler's growth and kills, the pusher's push and
// alpha envelope, the choice of force and what happens without a grid.
#include "games/Tarnvale/wind/WindFixture.h"

#include "Tarnvale/wind/ForceGridAffectors.h"
#include "components/particlesystems/ParticleSystem.h"
#include "core/NodeManager.h"

#include <cfloat>
#include <cstdlib>
#include <vector>

namespace KorrinGames::Test {

namespace {

// Fixture that gives a test one particle system with known records, so that the affector's update
// can be called by hand. affector() replaces m_node and m_system, so a test that builds several
// destroys m_node first or keeps its own pointer; particle() and setCell() then lay out the input
// of a single update.
class ForceGridAffectorsTest : public WindTest {
protected:
    void SetUp() override
    {
        WindTest::SetUp();
        std::srand(1);
    }

    // A system of `count` particles (a burst, no emission after) at (12, 6)
    // with the affector element; seen unless placed out of every camera.
    template <class T>
    T* affector(const std::string& element, int count = 1, bool seen = true)
    {
        // The count follows from the burst and the rate: 0.1 leaves one particle, a rate of 2
        // leaves three. The check on particleCount() holds this pairing.
        const std::string rate = count == 1 ? "0.1" : std::to_string(count - 1);
        m_node = load(std::string("<node name=\"p\" position=\"") + (seen ? "12 6" : "500 500") +
                      "\"><ParticleSystem burst=\"true\" emissionRate=\"" + rate + "\" " +
                      (seen ? "needsCamera=\"false\"" : "") + " color=\"1 1 1 0.5\"/>" + element + "</node>");
        m_system = m_node->getComponent<KRN::ParticleSystem>();
        EXPECT_EQ(m_system->particleCount(), count);
        KRN::NodeManager::update();
        // inCamera() is asked after a simulated frame, and the records are written after that, so
        // the simulation does not alter them.
        m_system->update(KRN::UpdateStage::FrameSimulate);
        EXPECT_EQ(m_system->inCamera(), seen);
        for (int i = 0; i < count; ++i)
            particle(i) = record();
        return m_node->getComponent<T>();
    }
    // A particle in the cell at (12, 6), still, of mass 1, lifetime 4, alpha 1.
    static KRN::Particle record()
    {
        KRN::Particle p{};
        p.position = KRN::V2f(12.0f, 6.0f);
        p.size = KRN::V2f(1.0f, 1.0f);
        p.mass = 1.0f;
        p.lifetime = 4.0f;
        p.color = KRN::Color4f(1.0f, 1.0f, 1.0f, 1.0f);
        return p;
    }
    KRN::Particle& particle(int i = 0) { return m_system->particles()[i]; }
    // Both forces are written each time: leaving out the second argument clears the dynamic force
    // rather than keeping an earlier one.
    void setCell(KRN::V2f staticForce, KRN::V2f dynamicForce = KRN::V2f(0.0f, 0.0f))
    {
        wind.cell(12.0f, 6.0f).staticForce = staticForce;
        wind.cell(12.0f, 6.0f).dynamicForce = dynamicForce;
    }
    static void expectNear(KRN::V2f actual, KRN::V2f expected, float tolerance = 1e-4f)
    {
        EXPECT_NEAR(actual.x, expected.x, tolerance);
        EXPECT_NEAR(actual.y, expected.y, tolerance);
    }

    KRN::Node* m_node = nullptr;
    KRN::ParticleSystem* m_system = nullptr;
};

} // namespace

TEST_F(ForceGridAffectorsTest, TheMoverSteersTowardsTheWindAndTurnsAlongTheMotion)
{
    auto* mover = affector<KRN::ForceGridMover>(R"(<ForceGridMover killThreshold="0"/>)");
    EXPECT_FLOAT_EQ(mover->forceFactor, 4.0f);
    EXPECT_FLOAT_EQ(mover->velocityInterpolationFactor, 0.8f);
    // The combined force is (3, 4). Times forceFactor 4 and over mass 2 it gives a target velocity
    // of (6, 8), and the factor 0.8 blends towards it: x is 0.2 * 10 + 0.8 * 6 = 6.8, y is 0.8 * 8
    // = 6.4.
    setCell(KRN::V2f(3.0f, 0.0f), KRN::V2f(0.0f, 4.0f));
    particle().mass = 2.0f;
    particle().velocity = KRN::V2f(10.0f, 0.0f);
    mover->update(KRN::UpdateStage::FrameAffect);
    expectNear(particle().velocity, KRN::V2f(6.8f, 6.4f));
    // In degrees: the direction of (6.8, 6.4) is 43.26, and 90 is added. A zero velocity counts as
    // direction 0, which leaves the 90 expected below.
    EXPECT_NEAR(particle().rotation, 133.26f, 0.01f);

    setCell(KRN::V2f(0.0f, 0.0f));
    particle().velocity = KRN::V2f(0.0f, 0.0f);
    mover->update(KRN::UpdateStage::FrameAffect);
    EXPECT_FLOAT_EQ(particle().rotation, 90.0f) << "at rest";
}

// Against the normaliser (the largest float) every ratio is tiny: the
// default threshold leaves a lifetime of 5 one second, a threshold of 0
// fades by the ratio, 1 keeps alpha.
TEST_F(ForceGridAffectorsTest, TheMoverAgesAndFadesByTheRatioToTheNormaliser)
{
    struct Row {
        const char* name;
        const char* attributes;
        float age;
        float ageAfter;
        float alphaAfter;
    };
    const Row rows[] = {
        {"default threshold ages", "", 1.0f, 4.0f, 1.0f},
        {"older particles keep their age", "", 4.5f, 4.5f, 1.0f},
        {"threshold 0: no ageing, alpha by the ratio", R"(killThreshold="0" influenceAlpha="true")", 1.0f, 1.0f,
         5.0f / FLT_MAX},
        {"threshold 1: alpha unchanged", R"(killThreshold="1" influenceAlpha="true")", 1.0f, 4.0f, 1.0f},
        {"default threshold with alpha: faded out", R"(influenceAlpha="true")", 1.0f, 4.0f, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto* mover = affector<KRN::ForceGridMover>(std::string("<ForceGridMover ") + row.attributes + "/>");
        // Length 5, so the ratio is 5 / FLT_MAX, about 1.5e-38. EXPECT_FLOAT_EQ compares in units
        // of the last place, so the row that expects this alpha still tells it from 0.
        setCell(KRN::V2f(3.0f, 4.0f));
        particle().lifetime = 5.0f;
        particle().age = row.age;
        mover->update(KRN::UpdateStage::FrameAffect);
        EXPECT_FLOAT_EQ(particle().age, row.ageAfter);
        EXPECT_FLOAT_EQ(particle().color.a, row.alphaAfter);
        KRN::NodeManager::destroy(m_node, false);
    }
}

TEST_F(ForceGridAffectorsTest, TheMoverStopsAtTheFirstParticleOutsideTheGridAndIdlesUnseen)
{
    // Three particles, since the one after the stray has to sit in a windy cell: its velocity of 0
    // then shows that the loop ended at particle 1 rather than skipping it.
    auto* mover = affector<KRN::ForceGridMover>(R"(<ForceGridMover killThreshold="0"/>)", 3);
    setCell(KRN::V2f(1.0f, 0.0f));
    particle(1).position = KRN::V2f(-100.0f, 6.0f);
    mover->update(KRN::UpdateStage::FrameAffect);
    EXPECT_NE(particle(0).velocity, KRN::V2f(0.0f, 0.0f));
    EXPECT_EQ(particle(1).velocity, KRN::V2f(0.0f, 0.0f));
    EXPECT_EQ(particle(2).velocity, KRN::V2f(0.0f, 0.0f)) << "in the grid, after the one outside";
    KRN::NodeManager::destroy(m_node, false);

    // Only the node is out of view at (500, 500). The record still lies at (12, 6), where the wind
    // set above blows, and the default threshold would age it, so the unchanged velocity and age
    // come from the system being unseen.
    mover = affector<KRN::ForceGridMover>("<ForceGridMover/>", 1, false);
    mover->update(KRN::UpdateStage::FrameAffect);
    EXPECT_EQ(particle().velocity, KRN::V2f(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(particle().age, 0.0f);
}

TEST_F(ForceGridAffectorsTest, TheScalerGrowsAndFadesInStrongWindAndKillsInWeak)
{
    struct Row {
        const char* name;
        KRN::V2f force;
        float age;
        float alpha;
        float alphaAfter;
        bool dies;
    };
    // The force (0.3, 0.3) is 0.424 long and lets the particle live, (0.2, 0.2) is 0.283 long and
    // kills it.
    const Row rows[] = {
        {"first half of the life: rising alpha", {0.3f, 0.3f}, 1.0f, 1.0f, 0.0318f, false},
        {"second half: easing", {0.3f, 0.3f}, 3.0f, 0.5f, 0.4766f, false},
        {"weak wind", {0.2f, 0.2f}, 1.0f, 1.0f, 0.0f, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto* scaler = affector<KRN::ForceGridScaler>(R"(<ForceGridScaler scaleFactor="2"/>)");
        setCell(row.force);
        particle().age = row.age;
        particle().color.a = row.alpha;
        particle().velocity = KRN::V2f(1.0f, 0.0f);
        scaler->update(KRN::UpdateStage::FrameAffect);
        EXPECT_NEAR(particle().color.a, row.alphaAfter, 1e-4f);
        if (row.dies) {
            // A kill sets the age to the lifetime and leaves the velocity as it was.
            EXPECT_FLOAT_EQ(particle().age, particle().lifetime);
            expectNear(particle().velocity, KRN::V2f(1.0f, 0.0f));
        } else {
            EXPECT_FLOAT_EQ(particle().age, row.age);
            // A tenth of the force is added to the velocity, 1 + 0.1 * 0.3 = 1.03, and both sides
            // of the size become the force's length times scaleFactor, 0.4243 * 2 = 0.8485.
            expectNear(particle().velocity, KRN::V2f(1.03f, 0.03f));
            expectNear(particle().size, KRN::V2f(0.8485f, 0.8485f));
        }
        KRN::NodeManager::destroy(m_node, false);
    }
}

TEST_F(ForceGridAffectorsTest, ThePusherKillsNewParticlesInWeakWindOrOutsideTheGrid)
{
    for (bool outside : {false, true}) {
        SCOPED_TRACE(outside);
        auto* pusher = affector<KRN::ForceGridPusher>("<ForceGridPusher/>");
        setCell(KRN::V2f(0.19f, 0.0f));
        if (outside) {
            // A strong wind replaces the weak one in the cell, so that here only the position
            // outside the grid can cause the kill.
            setCell(KRN::V2f(5.0f, 0.0f));
            particle().position = KRN::V2f(-100.0f, 6.0f);
        }
        pusher->update(KRN::UpdateStage::FrameAffect);
        // The age is what shows the kill: a new particle has age 0, where the alpha envelope gives
        // 0 as well.
        EXPECT_FLOAT_EQ(particle().age, particle().lifetime);
        EXPECT_FLOAT_EQ(particle().color.a, 0.0f);
        KRN::NodeManager::destroy(m_node, false);
    }
}

// Mass 2, forceFactor 4, the system's alpha 0.5: pushed anew each frame of
// the first 0.1 s, then left; the envelope peaks at half the life.
TEST_F(ForceGridAffectorsTest, ThePusherPushesYoungParticlesAndShapesAlpha)
{
    auto* pusher = affector<KRN::ForceGridPusher>("<ForceGridPusher/>");
    setCell(KRN::V2f(0.15f, 0.2f));
    particle().mass = 2.0f;
    for (float age : {0.0f, 0.05f, 0.099f}) {
        particle().age = age;
        // Set again each round to show that a push replaces the velocity and does not add to it:
        // (0.15, 0.2) * 4 / 2 = (0.3, 0.4). The force is 0.25 long, enough to escape the kill.
        particle().velocity = KRN::V2f(9.0f, 9.0f);
        pusher->update(KRN::UpdateStage::FrameAffect);
        expectNear(particle().velocity, KRN::V2f(0.3f, 0.4f));
    }
    particle().age = 0.1f;
    pusher->update(KRN::UpdateStage::FrameAffect);
    expectNear(particle().velocity, KRN::V2f(0.3f, 0.4f)); // kept
    // A velocity no push would give here, so that the check after the loop can tell a particle
    // left alone from one pushed again by the same wind.
    particle().velocity = KRN::V2f(9.0f, 9.0f);
    // The envelope rises to the system's alpha 0.5 at half the lifetime of 4 and falls by the same
    // slope: age 1 gives 2 * 1 / 4 * 0.5 = 0.25, age 3 gives 2 * (4 - 3) / 4 * 0.5 = 0.25. The
    // record's own alpha of 1 does not enter.
    for (auto [age, alpha] : {std::pair{2.0f, 0.5f}, std::pair{1.0f, 0.25f}, std::pair{3.0f, 0.25f}}) {
        particle().age = age;
        pusher->update(KRN::UpdateStage::FrameAffect);
        EXPECT_FLOAT_EQ(particle().color.a, alpha) << age;
    }
    EXPECT_EQ(particle().velocity, KRN::V2f(9.0f, 9.0f)) << "older ones are not pushed";
    KRN::NodeManager::destroy(m_node, false);

    // Unseen: a young particle in weak wind is neither pushed nor killed,
    // only its alpha follows the envelope.
    pusher = affector<KRN::ForceGridPusher>("<ForceGridPusher/>", 1, false);
    setCell(KRN::V2f(0.0f, 0.0f));
    particle().age = 0.05f;
    pusher->update(KRN::UpdateStage::FrameAffect);
    EXPECT_FLOAT_EQ(particle().age, 0.05f);
    EXPECT_EQ(particle().velocity, KRN::V2f(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(particle().color.a, 2.0f * 0.05f / 4.0f * 0.5f);
}

TEST_F(ForceGridAffectorsTest, ForceTypeChoosesTheCellsForce)
{
    struct Row {
        const char* forceType;
        KRN::V2f velocity;
    };
    for (const Row& row : {Row{"combinedForce", {1.0f, 2.0f}}, Row{"staticForce", {1.0f, 0.0f}},
                           Row{"dynamicForce", {0.0f, 2.0f}}}) {
        SCOPED_TRACE(row.forceType);
        auto* pusher = affector<KRN::ForceGridPusher>(std::string("<ForceGridPusher forceFactor=\"1\" forceType=\"") +
                                                      row.forceType + "\"/>");
        // The two forces lie on different axes, and forceFactor and mass are 1, so the velocity
        // shows which force was read; the combined one is their sum.
        setCell(KRN::V2f(1.0f, 0.0f), KRN::V2f(0.0f, 2.0f));
        pusher->update(KRN::UpdateStage::FrameAffect);
        expectNear(particle().velocity, row.velocity);
        KRN::NodeManager::destroy(m_node, false);
    }
}

// No grid in the level, or the grid removed later: nothing is touched.
TEST_F(ForceGridAffectorsTest, WithoutAGridTheParticlesAreLeftAlone)
{
    auto* late = affector<KRN::ForceGridPusher>("<ForceGridPusher/>");
    // Kept because affector() overwrites m_node further down.
    KRN::Node* lateNode = m_node;
    KRN::NodeManager::destroy(wind.gridNode(), false);
    EXPECT_EQ(late->grid(), nullptr);
    late->update(KRN::UpdateStage::FrameAffect);
    // At age 0 both the kill and the envelope would have set alpha to 0, so a 1 means the update
    // left the particle alone.
    EXPECT_FLOAT_EQ(lateNode->getComponent<KRN::ParticleSystem>()->particles()[0].color.a, 1.0f);
    const std::string affectors = "<ForceGridMover/><ForceGridScaler/><ForceGridPusher/>";
    auto* mover = affector<KRN::ForceGridMover>(affectors);
    EXPECT_EQ(mover->grid(), nullptr);
    KRN::ComponentManager::updateComponents(KRN::UpdateStage::FrameAffect);
    const KRN::Particle untouched = record();
    EXPECT_EQ(particle().velocity, untouched.velocity);
    EXPECT_FLOAT_EQ(particle().age, untouched.age);
    EXPECT_FLOAT_EQ(particle().color.a, untouched.color.a);
    EXPECT_EQ(particle().size, untouched.size);
}

TEST_F(ForceGridAffectorsTest, TheClassesRegisterUnderTheAbstractBase)
{
    using Names = std::vector<std::string>;
    // Drops the two general names and leaves what the class adds itself: the base's forceType is
    // not in the mover's list. Vectors compare in order, so the expected names must stand in the
    // order classPropertyNames returns.
    auto own = [](const char* className) {
        Names names = classPropertyNames(className);
        std::erase_if(names, [](const std::string& n) { return n == "name" || n == "active"; });
        return names;
    };
    EXPECT_TRUE(KRN::ComponentManager::isAbstract(KRN::ForceGridAffector::_info.type));
    EXPECT_EQ(std::string(KRN::ForceGridAffector::_info.parentName.c_str()), "ParticleAffector");
    for (const char* name : {"ForceGridAffector", "ForceGridAffector::Def"})
        EXPECT_EQ(own(name), Names{"forceType"}) << name;
    const Names mover{"forceFactor", "influenceAlpha", "killThreshold", "velocityInterpolationFactor"};
    EXPECT_EQ(own("ForceGridMover"), mover);
    EXPECT_EQ(own("ForceGridMover::Def"), mover);
    EXPECT_EQ(own("ForceGridScaler::Def"), Names{"scaleFactor"});
    EXPECT_EQ(own("ForceGridPusher::Def"), Names{"forceFactor"});
    for (const KRN::ComponentInfo* info :
         {&KRN::ForceGridMover::_info, &KRN::ForceGridScaler::_info, &KRN::ForceGridPusher::_info})
        EXPECT_EQ(std::string(info->parentName.c_str()), "ForceGridAffector");
}

} // namespace KorrinGames::Test
