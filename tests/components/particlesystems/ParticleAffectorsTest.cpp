// Particle affectors: motion, skip-ahead, stretch, colour, alpha, size and
// frames, and the order in which affector types write.
#include "ParticleTestSupport.h"

#include "components/particlesystems/ColorAffectors.h"
#include "components/particlesystems/MotionAffectors.h"
#include "components/particlesystems/SizeAffectors.h"
#include "core/tasks/TaskManager.h"

#include <cmath>

using namespace KRN;
using KRN::Test::expectNear;
using KRN::Test::ParticleTest;

namespace {

// Most tests here write a particle's age by hand and run one update stage, so each expected value
// can be worked out from a single step.
class ParticleAffectorsTest : public ParticleTest {
protected:
    // One particle born at once (a burst of a quota of 1), emission then idle.
    ParticleSystem* single(const std::string& attributes, const std::string& affectors)
    {
        // The low rate keeps a second particle from being born during the short tests, so index 0
        // stays the particle in question.
        ParticleSystem* s = emitter(R"(burst="true" emissionRate="0.1" )" + attributes, affectors);
        // A system that failed to load counts as 0 particles, so the check fails without touching
        // the null pointer. It does not stop the test.
        EXPECT_EQ(s ? s->particleCount() : 0, 1);
        return s;
    }

    // Finds the affector on the same node as the system, where the XML put it. The result is null
    // if the node has none of that type.
    template <class T>
    static T* affector(ParticleSystem* s)
    {
        return s->owner()->getComponent<T>();
    }
};

TEST_F(ParticleAffectorsTest, MovementIntegratesForceOverMassOncePerFrame)
{
    ParticleSystem* s = single(R"(force="0 -10" mass="2" speed="1" angle="0" angularVelocity="30")",
                               "<MovementAffector/>");
    // The acceleration is -10 / 2 = -5, so 0.1 seconds change the velocity from (1, 0) to (1,
    // -0.5). The position then moves by that new velocity times 0.1, to (0.1, -0.05), and the
    // rotation by 30 * 0.1 = 3 degrees.
    frameStage(UpdateStage::FrameInterpolate, 0.1);
    const Particle& p = s->particles()[0];
    expectNear(p.velocity, V2f(1.0f, -0.5f));
    expectNear(p.position, V2f(0.1f, -0.05f)); // the new velocity moves it
    EXPECT_NEAR(p.rotation, 3.0f, 1e-4f);

    // Paused: nothing moves, velocity and rotation only damped (by 1).
    frameStage(UpdateStage::FrameInterpolate, 0.0);
    expectNear(p.velocity, V2f(1.0f, -0.5f));
    expectNear(p.position, V2f(0.1f, -0.05f));

    // Without a movement affector particles stay where they were born.
    ParticleSystem* still = single("speed=\"5\"", "");
    frameStage(UpdateStage::FrameInterpolate, 0.1);
    EXPECT_EQ(still->particles()[0].position, V2f(0.0f, 0.0f));
}

TEST_F(ParticleAffectorsTest, SkipAheadMovesTheParticlesAliveWhenItFallsDue)
{
    ParticleSystem* s = emitter(R"(speed="1" angle="0" force="0 -1" lifetime="5")",
                                R"(<SkipAheadMovementAffector delay="0.5" duration="2"/>)");
    auto* skip = affector<SkipAheadMovementAffector>(s);
    // The step is scheduled as soon as the system is loaded and waits in the task manager. It
    // depends on the engine's clock, not on the ticks of the system.
    ASSERT_TRUE(skip->stepPending());
    simulate(s);
    tick(s, 7);
    ASSERT_EQ(s->particleCount(), 2);
    TaskManager* tasks = Singleton<TaskManager>::instance();
    // Just short of the delay nothing happens, although the task manager is updated. At exactly
    // 0.5 the step is due.
    Singleton<Korrin>::instance()->setCurrentTime(0.49);
    tasks->update();
    EXPECT_EQ(s->particles()[0].position, V2f(0.0f, 0.0f));
    Singleton<Korrin>::instance()->setCurrentTime(0.5);
    tasks->update();
    // Both living particles are moved by one step of 2 seconds. The velocity becomes (1, 0 - 1 *
    // 2) = (1, -2), and the position follows that final velocity for the whole step: (2, -4).
    for (int i = 0; i < 2; ++i) {
        expectNear(s->particles()[i].velocity, V2f(1.0f, -2.0f));
        expectNear(s->particles()[i].position, V2f(2.0f, -4.0f));
    }
    // Six more ticks bring a third particle. It stays at the origin because the step runs once and
    // is then no longer pending.
    tick(s, 6);
    ASSERT_EQ(s->particleCount(), 3);
    EXPECT_EQ(s->particles()[2].position, V2f(0.0f, 0.0f)); // born later: untouched
    EXPECT_FALSE(skip->stepPending());

    // Removed before it falls due, the step goes with it.
    ParticleSystem* gone = emitter("", R"(<SkipAheadMovementAffector delay="0.5"/>)");
    auto* pending = affector<SkipAheadMovementAffector>(gone);
    ASSERT_TRUE(pending->stepPending());
    // Removing the component must take exactly one task out of the schedule. The update at time 2
    // then passes the moment at which the step would have run on a component that is gone.
    const size_t scheduled = tasks->numScheduled();
    gone->owner()->removeComponent(pending, true);
    EXPECT_EQ(tasks->numScheduled(), scheduled - 1);
    Singleton<Korrin>::instance()->setCurrentTime(2.0);
    tasks->update();
}

TEST_F(ParticleAffectorsTest, StretchTurnsAlongTheVelocityAndKeepsTheSizeWhilePaused)
{
    ParticleSystem* s = single(R"(scale="1 3" speed="2" angle="90")", R"(<VelocityStretchAffector factor="0"/>)");
    Particle& p = s->particles()[0];
    // A rotation of 0 means pointing up, so the angle is the direction of the velocity less 90
    // degrees. With a factor of 0 the height stays at the scale's 3.
    frameStage(UpdateStage::FrameInterpolate, 1.0 / 60.0);
    EXPECT_NEAR(p.rotation, 0.0f, 1e-4f); // moving up
    EXPECT_FLOAT_EQ(p.size.y, 3.0f);
    p.velocity = V2f(2.0f, 0.0f);
    affector<VelocityStretchAffector>(s)->factor = 0.5f;
    frameStage(UpdateStage::FrameInterpolate, 1.0 / 60.0);
    EXPECT_NEAR(p.rotation, -90.0f, 1e-4f); // along +x
    // At speed 2 the stretch is 4, the square of the speed, times the factor 0.5. Added to the
    // scale's 3 this gives a height of 5.
    EXPECT_FLOAT_EQ(p.size.y, 4.0f * 0.5f + 3.0f);

    Korrin* korrin = Singleton<Korrin>::instance();
    korrin->setPaused(true);
    // Pausing takes effect on the time scale only when the clocks advance, so this call comes
    // before the check for 0.
    korrin->advanceClocks();
    ASSERT_EQ(korrin->effectiveTimeScale(), 0.0);
    // The new velocity points up, and the rotation follows it even while paused. The height keeps
    // its 5 from the frame before, since a time scale of 0 gives no usable stretch.
    p.velocity = V2f(0.0f, 4.0f);
    frameStage(UpdateStage::FrameInterpolate, 0.0);
    EXPECT_FLOAT_EQ(p.size.y, 5.0f); // unchanged, never infinite
    EXPECT_NEAR(p.rotation, 0.0f, 1e-4f);
    // The engine object is shared, so a pause left on would stop the tests that follow.
    korrin->setPaused(false);
}

TEST_F(ParticleAffectorsTest, OfTwoTypesWritingOneFieldTheLaterInTheUpdateOrderWins)
{
    // AlphaFaderAffector updates before FadeInOutAffector, SizeAffector
    // before VelocityStretchAffector's later stage.
    ParticleSystem* s = single(R"(lifetime="3" color="1 1 1 0.8" scale="2 2" speed="1" angle="90")",
                               R"(<FadeInOutAffector fadeInDuration="0.5" fadeOutDuration="1"/>)"
                               R"(<AlphaFaderAffector targetAlpha="1"/>)");
    // At age 0.25 the fade-in of 0.5 is half done, so its alpha is 0.8 * 0.5 = 0.4. The alpha
    // fader alone would give about 0.82. The result is 0.4 although the fader stands last on the
    // node.
    s->particles()[0].age = 0.25f;
    frameStage(UpdateStage::FrameAffect, 0.1);
    EXPECT_NEAR(s->particles()[0].color.a, 0.4f, 1e-5f);
}

TEST_F(ParticleAffectorsTest, TheColourFadersAlphaStandsOverTheAlphaFadersOnOneSystem)
{
    // Either order on the node: the classes update in the written order.
    for (const char* affectors : {R"(<AlphaFaderAffector targetAlpha="0"/><ColorFaderAffector targetColor="1 0 0 0"/>)",
                                  R"(<ColorFaderAffector targetColor="1 0 0 0"/><AlphaFaderAffector targetAlpha="0"/>)"}) {
        SCOPED_TRACE(affectors);
        ParticleSystem* s = single(R"(lifetime="2" color="1 1 1 1")", affectors);
        ASSERT_NE(s, nullptr);
        s->particles()[0].age = 0.5f;
        frameStage(UpdateStage::FrameAffect, 0.1);
        // With age 0.5 of 2 the fraction is 0.25 and the alpha 0.75. Each affector starts from the
        // system's colour and replaces the value; if the two fades were multiplied, 0.5625 would
        // come out.
        const float f = s->particles()[0].age / s->particles()[0].lifetime;
        EXPECT_NEAR(s->particles()[0].color.a, 1.0f - f, 1e-5f);
        NodeManager::destroy(s->owner(), false);
    }
}

TEST_F(ParticleAffectorsTest, AlphaFaderReachesItsTargetAsTheParticleDies)
{
    ParticleSystem* s = single(R"(lifetime="2" color="1 1 1 0.7")", R"(<AlphaFaderAffector/>)");
    float last = 0.7f;
    int frames = 0;
    // The limit of 200 rounds ends the loop even if the particle fails to die.
    while (s->particleCount() == 1 && frames < 200) {
        tick(s, 3);
        // The ticks may have ended the particle, and then there is no index 0 to read. That last
        // round is not counted, which is why about 119 and not 120 are expected.
        if (s->particleCount() == 0)
            break;
        frameStage(UpdateStage::FrameAffect, 3.0 * ParticleSystem::Tick);
        const float a = s->particles()[0].color.a;
        EXPECT_LE(a, last + 1e-6f);
        EXPECT_GE(a, 0.0f);
        EXPECT_LE(a, 1.0f);
        // The alpha falls in a straight line from 0.7 at birth to 0 at age 2; halfway, at age 1,
        // it is 0.35.
        EXPECT_NEAR(a, 0.7f * (2.0f - s->particles()[0].age) / 2.0f, 0.01f); // linear
        last = a;
        ++frames;
    }
    EXPECT_NEAR(frames, 119, 1); // two seconds of frames of three ticks
    EXPECT_LT(last, 0.02f);
}

TEST_F(ParticleAffectorsTest, ColorFaderBlendsFromTheSystemColour)
{
    ParticleSystem* s = single(R"(lifetime="2" color="0 0 1 1")", R"(<ColorFaderAffector targetColor="1 0 0 0"/>)");
    auto* fader = affector<ColorFaderAffector>(s);
    // The base colour set here does not last: the affector takes it from the system again when it
    // updates, so blue comes back. The blend at half the life is then halfway from blue to the
    // transparent red target.
    fader->setBaseColor(Color4f(1.0f, 0.0f, 0.0f, 1.0f));
    s->particles()[0].age = 1.0f;
    frameStage(UpdateStage::FrameAffect, 0.1);
    expectNear(fader->baseColor(), Color4f(0.0f, 0.0f, 1.0f, 1.0f));
    expectNear(s->particles()[0].color, Color4f(0.5f, 0.0f, 0.5f, 0.5f));

    // A particle of lifetime 0 is at its end, never 0 / 0.
    s->particles()[0].lifetime = 0.0f;
    s->particles()[0].age = 0.0f;
    frameStage(UpdateStage::FrameAffect, 0.1);
    expectNear(s->particles()[0].color, Color4f(1.0f, 0.0f, 0.0f, 0.0f));
}

TEST_F(ParticleAffectorsTest, FadeInOutFollowsTheNominalLifetimeUnclamped)
{
    ParticleSystem* s = single(R"(lifetime="3" color="1 1 1 0.7")",
                               R"(<FadeInOutAffector fadeInDuration="0.5" fadeOutDuration="1"/>)");
    const float ages[] = {0.25f, 0.5f, 1.0f, 2.0f, 2.5f, 3.5f};
    // The system's 0.7 is multiplied by age / 0.5 during the fade-in and by (3 - age) / 1 during
    // the fade-out. At 2.5 that factor is 0.5, and at 3.5, past the lifetime, it is -0.5 and gives
    // -0.35.
    const float alphas[] = {0.35f, 0.7f, 0.7f, 0.7f, 0.35f, -0.35f};
    for (int i = 0; i < 6; ++i) {
        s->particles()[0].age = ages[i];
        frameStage(UpdateStage::FrameAffect, 0.0);
        EXPECT_NEAR(s->particles()[0].color.a, alphas[i], 1e-5f) << "age " << ages[i];
    }
    // Without a fade-in even a newborn takes the factor 1.
    affector<FadeInOutAffector>(s)->fadeInDuration = 0.0f;
    s->particles()[0].age = 0.0f;
    frameStage(UpdateStage::FrameAffect, 0.0);
    EXPECT_NEAR(s->particles()[0].color.a, 0.7f, 1e-5f);
}

TEST_F(ParticleAffectorsTest, ColourEnvelopesOverSecondsAndOverLifeFractions)
{
    ParticleSystem* s = single(R"(lifetime="2")",
                               R"(<ColorEnvelopeAffector colorSustain="1 1 1 1" colorRelease="0 0 1 0" )"
                               R"(intervals="0.1 0.3 0.8 1.0"/>)");
    auto* envelope = affector<ColorEnvelopeAffector>(s);
    Particle& p = s->particles()[0];
    // Without a duration the intervals are seconds of age. 0.9 lies halfway between 0.8 and 1.0,
    // so the colour is halfway from sustain to release. As a fraction of the life, 0.45, it would
    // still be in the sustain.
    p.age = 0.9f;
    frameStage(UpdateStage::FrameAffect, 0.0);
    expectNear(p.color, Color4f(0.5f, 0.5f, 1.0f, 0.5f));
    p.age = 1.0f;
    frameStage(UpdateStage::FrameAffect, 0.0);
    expectNear(p.color, Color4f(0.0f, 0.0f, 1.0f, 0.0f));
    // With a duration the envelope repeats: age 1.2 falls 0.2 into the third round of 0.5 seconds.
    // That is halfway between the intervals 0.1 and 0.3.
    envelope->duration = 0.5f;
    p.age = 1.2f;
    frameStage(UpdateStage::FrameAffect, 0.0);
    expectNear(p.color, envelope->currentParticleColor(0.2f));
    expectNear(p.color, Color4f(0.5f, 0.5f, 0.5f, 0.5f)); // halfway from attack to sustain
    // A duration of 0 has no round to be in, and the particle takes the release colour at the end.
    envelope->duration = 0.0f;
    frameStage(UpdateStage::FrameAffect, 0.0);
    expectNear(p.color, Color4f(0.0f, 0.0f, 1.0f, 0.0f));

    ParticleSystem* adsr = single(R"(lifetime="2")", R"(<ColorEnvelopeAffector2 adsrIntervals="0.25 0.25 0.25 0.25" )"
                                                     R"(targetColor="1 1 0 1" endColor="0 0 0 0"/>)");
    auto* envelope2 = affector<ColorEnvelopeAffector2>(adsr);
    Particle& q = adsr->particles()[0];
    // This envelope measures fractions of the life. Age 1 of 2 is 0.5, the end of the second
    // quarter, where the target colour is reached. Age 1.75 is 0.875, halfway through the last
    // quarter on the way to the end colour.
    q.age = 1.0f; // half the life
    frameStage(UpdateStage::FrameAffect, 0.0);
    expectNear(q.color, Color4f(1.0f, 1.0f, 0.0f, 1.0f));
    q.age = 1.75f;
    frameStage(UpdateStage::FrameAffect, 0.0);
    expectNear(q.color, Color4f(0.5f, 0.5f, 0.0f, 0.5f));
    // The fraction now wraps at 0.5. Age 1.2 is 0.6 of the life and wraps to 0.1, the same place
    // as age 0.2. That is 0.4 of the first quarter, hence 0.4 in each channel.
    envelope2->interval = 0.5f; // twice over the life
    q.age = 1.2f;
    frameStage(UpdateStage::FrameAffect, 0.0);
    expectNear(q.color, envelope2->currentParticleColor(0.1f));
    q.age = 0.2f;
    frameStage(UpdateStage::FrameAffect, 0.0);
    expectNear(q.color, envelope2->currentParticleColor(0.1f));
    expectNear(q.color, Color4f(0.4f, 0.4f, 0.4f, 0.4f));
}

TEST_F(ParticleAffectorsTest, SizeBlendsFromTheNominalScaleToTheTarget)
{
    ParticleSystem* s = single(R"(lifetime="2" scale="2 1" scaleRange="3")", R"(<SizeAffector/>)");
    Particle& p = s->particles()[0];
    frameStage(UpdateStage::FrameAffect, 0.0);
    // The blend starts from the system's scale and not from the size the particle was born with.
    // At half the life it is halfway to the default target of zero, and a lifetime of 0 counts as
    // the end.
    expectNear(p.size, V2f(2.0f, 1.0f)); // the random factor is gone
    p.age = 1.0f;
    frameStage(UpdateStage::FrameAffect, 0.0);
    expectNear(p.size, V2f(1.0f, 0.5f));
    p.lifetime = 0.0f;
    frameStage(UpdateStage::FrameAffect, 0.0);
    expectNear(p.size, V2f(0.0f, 0.0f));
}

TEST_F(ParticleAffectorsTest, AnimationLoopsFramesOverTheAge)
{
    ParticleSystem* s = single(R"(lifetime="2")", R"(<AnimationAffector fps="10" numFrames="4"/>)");
    auto* animation = affector<AnimationAffector>(s);
    Particle& p = s->particles()[0];
    // The frame is the whole part of age * 10, taken modulo 4. Age 0.35 gives 3.5 and so frame 3;
    // age 0.4 gives 4, which wraps to 0.
    const float ages[] = {0.0f, 0.1f, 0.35f, 0.4f};
    const float frames[] = {0.0f, 1.0f, 3.0f, 0.0f};
    for (int i = 0; i < 4; ++i) {
        p.age = ages[i];
        frameStage(UpdateStage::FrameAffect, 0.0);
        EXPECT_EQ(p.frame, frames[i]) << "age " << ages[i];
    }
    p.age = 0.35f;
    // The 7 is a value the affector could not have written itself. With no frames to choose from
    // it leaves the field alone, and with one frame it writes 0 whatever the age.
    p.frame = 7.0f;
    animation->numFrames = 0;
    frameStage(UpdateStage::FrameAffect, 0.0);
    EXPECT_EQ(p.frame, 7.0f);
    animation->numFrames = 1;
    frameStage(UpdateStage::FrameAffect, 0.0);
    EXPECT_EQ(p.frame, 0.0f);
}

TEST_F(ParticleAffectorsTest, DistanceAffectorsChangeNothing)
{
    ParticleSystem* s = single(R"(lifetime="2")", R"(<DistanceAlphaAffector falloffFactor="0.9"/>)"
                                                  R"(<DistanceFrameAffector startFrame="3" frameRange="2"/>)");
    Particle& p = s->particles()[0];
    p.age = 1.0f;
    p.frame = 1.0f;
    // The whole particle is compared with its copy, so a change to a field other than alpha or
    // frame would show too. The attributes are still read from the XML, as the last two checks
    // confirm.
    const Particle before = p;
    frameStage(UpdateStage::FrameAffect, 0.1);
    EXPECT_EQ(std::memcmp(&before, &p, sizeof(Particle)), 0);
    EXPECT_FLOAT_EQ(affector<DistanceAlphaAffector>(s)->falloffFactor(), 0.9f);
    EXPECT_EQ(affector<DistanceFrameAffector>(s)->startFrame(), 3);
}

TEST_F(ParticleAffectorsTest, AnAffectorWithoutASystemSkipsItsFrame)
{
    Node* node = load(R"(<node name="bare"><MovementAffector/><ColorFaderAffector/><SizeAffector/></node>)");
    ASSERT_NE(node, nullptr);
    // The node has affectors but no particle system, so there is nothing for them to act on.
    EXPECT_EQ(node->getComponent<MovementAffector>()->system(), nullptr);
    // Both stages are run because the affectors are spread over them: colour and size work in
    // FrameAffect, movement in FrameInterpolate. Getting through both without a crash is what is
    // tested.
    frameStage(UpdateStage::FrameAffect, 0.1);
    frameStage(UpdateStage::FrameInterpolate, 0.1);
}

} // namespace
