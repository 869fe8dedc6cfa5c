// The speed-mapped affectors: a body's speed drives the emission rate, the
// lifetime and the velocity of young particles.
#include "components/box2d/PhysicsFixture.h"

#include "components/particlesystems/ParticleSystem.h"
#include "components/particlesystems/SpeedAffectors.h"

#include <cmath>

using namespace KRN;
using KRN::Test::PhysicsTest;

namespace {

// Loads a node "mover" with a physics body and, in the tests, further nodes that pair a particle
// system with affectors naming a node to follow. A test sets the body's velocity, runs the
// FrameAffect stage once through frame() and reads the outcome from the system or its particles.
// Nothing reaches the system between frames, so a changed velocity or affector field shows only
// after the next frame().
class SpeedAffectorsTest : public PhysicsTest {
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        body = bodyOf(load(R"(<node name="mover"><Box2dBody/></node>)"));
        ASSERT_NE(body, nullptr);
    }

    ParticleSystem* emitter(const std::string& attributes, const std::string& affector)
    {
        // The affector is placed beside the system on one node, which is why the tests can reach
        // it through the system's owner.
        const std::string xml = R"(<node name="smoke"><ParticleSystem needsCamera="false" )" + attributes + "/>" +
                                affector + "</node>";
        Node* node = load(xml.c_str());
        return node ? node->getComponent<ParticleSystem>() : nullptr;
    }

    static void frame() { ComponentManager::updateComponents(UpdateStage::FrameAffect); }

    Box2dBody* body = nullptr;
};

TEST_F(SpeedAffectorsTest, EmissionRateFollowsTheBodysSpeed)
{
    ParticleSystem* s = emitter("", R"(<EmissionRateAffector nodeName="mover" speedRange="2 10" )"
                                    R"(emissionRateRange="5 50"/>)");
    auto* affector = s->owner()->getComponent<EmissionRateAffector>();
    ASSERT_EQ(affector->body(), body);
    struct Case {
        V2f velocity;
        float rate;
    };
    // Speeds outside 2 to 10 are held at the ends, giving 5 and 50. Speed 6 is halfway, so the
    // rate is 5 + 0.5 x 45 = 27.5.
    const Case cases[] = {{{0.0f, 0.0f}, 5.0f}, {{0.0f, 6.0f}, 27.5f}, {{20.0f, 0.0f}, 50.0f}};
    for (const Case& c : cases) {
        body->setVelocity(c.velocity);
        frame();
        EXPECT_FLOAT_EQ(s->emissionRate(), c.rate);
        // The rate is cut to a whole number before one is added: 27.5 gives 28.
        EXPECT_EQ(s->quota(), i32(c.rate) + 1);
    }
    // The affector changes the live rate only; the saved one keeps the default.
    EXPECT_FLOAT_EQ(s->savedEmissionRate(), 30.0f);
    affector->speedRange = V2f(4.0f, 4.0f);
    body->setVelocity(V2f(0.0f, 0.0f));
    frame();
    EXPECT_FLOAT_EQ(s->emissionRate(), 50.0f); // equal ends: the high end
}

TEST_F(SpeedAffectorsTest, LifetimeFollowsTheBodysSpeedAndTheQuotaFollows)
{
    ParticleSystem* s = emitter("", R"(<LifetimeAffector nodeName="mover" speedRange="0 10" lifetimeRange="0.5 2"/>)");
    // The speed is the length of (3, 4), so 5, halfway through 0 to 10: 0.5 + 0.5 x 1.5 = 1.25.
    body->setVelocity(V2f(3.0f, 4.0f));
    frame();
    EXPECT_FLOAT_EQ(s->lifetime(), 1.25f);
    EXPECT_EQ(s->quota(), 38); // 30 x 1.25, plus one
}

TEST_F(SpeedAffectorsTest, YoungParticlesAreCarriedWithTheBody)
{
    ParticleSystem* s = emitter(R"(emissionRate="60")", R"(<LinearVelocityAffector followNodeName="mover" )"
                                                        R"(forceFactor="2"/>)");
    auto* affector = s->owner()->getComponent<LinearVelocityAffector>();
    s->update(UpdateStage::FrameSimulate);
    for (int i = 0; i < 30; ++i)
        s->update(UpdateStage::TickPostPhysics);
    // Ten particles at 60 a second span about a sixth of a second, so their ages fall on both
    // sides of the 0.1 limit below.
    ASSERT_EQ(s->particleCount(), 10);
    body->setVelocity(V2f(3.0f, 4.0f));
    frame();
    for (i32 i = 0; i < s->particleCount(); ++i) {
        const Particle& p = s->particles()[i];
        if (p.age < 0.1f) {
            // Young particles take the body's velocity times the force factor, 2 x (3, 4), and
            // turn to face along it.
            EXPECT_NEAR(p.velocity.x, 6.0f, 1e-4f);
            EXPECT_NEAR(p.velocity.y, 8.0f, 1e-4f);
            EXPECT_NEAR(p.rotation, 53.1301f, 1e-3f);
        } else {
            EXPECT_NEAR(p.velocity.x, 1.0f, 1e-4f); // as born: angle 0, speed 1
            EXPECT_EQ(p.velocity.y, 0.0f);
        }
    }
    // At rest, turned by 90 degrees: along +x at the force factor.
    body->setVelocity(V2f(0.0f, 0.0f));
    affector->rotateVelocityBy = 90.0f;
    frame();
    const Particle& young = s->particles()[s->particleCount() - 1];
    ASSERT_LT(young.age, 0.1f);
    // Without a speed there is no direction to turn: the result is (2, 0) at rotation 0, not (0,
    // 2) at 90.
    EXPECT_NEAR(young.velocity.x, 2.0f, 1e-5f);
    EXPECT_NEAR(young.velocity.y, 0.0f, 1e-5f);
    EXPECT_NEAR(young.rotation, 0.0f, 1e-4f);
}

TEST_F(SpeedAffectorsTest, WithoutNodeBodyOrSystemTheFrameIsSkipped)
{
    // A full name that names no node, and a node without a body.
    ParticleSystem* s = emitter("", R"(<LifetimeAffector nodeName="nowhere"/><EmissionRateAffector nodeName="smoke"/>)");
    frame();
    EXPECT_FLOAT_EQ(s->lifetime(), 1.0f);
    EXPECT_FLOAT_EQ(s->emissionRate(), 30.0f);
    // The followed body goes: the affectors skip from then on.
    ParticleSystem* followed = emitter("", R"(<EmissionRateAffector nodeName="mover" emissionRateRange="5 5"/>)");
    // The owner is fetched first, since the body must not be used once it is removed.
    Node* mover = body->owner();
    mover->removeComponent(body, true);
    load(R"(<node name="other"><Box2dBody/></node>)"); // may take the freed slot
    frame();
    // The range 5 to 5 would give 5 at whatever speed, so 30 shows that the affector wrote
    // nothing.
    EXPECT_FLOAT_EQ(followed->emissionRate(), 30.0f);
    EXPECT_EQ(followed->owner()->getComponent<EmissionRateAffector>()->body(), nullptr);
    // No system on the node.
    Node* bare = load(R"(<node name="bare"><LinearVelocityAffector followNodeName="other"/></node>)");
    ASSERT_NE(bare, nullptr);
    frame();
}

} // namespace
