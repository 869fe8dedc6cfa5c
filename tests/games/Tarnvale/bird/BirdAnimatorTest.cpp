// The bird animator: flap timing from the bundle's frame counts, the phase
// events, bending and dive pose, the facing flip, contrails, fire and skins.
#include "games/Tarnvale/GameFixture.h"

#include "Tarnvale/bird/BirdAnimator.h"
#include "Tarnvale/bird/BirdFlyingMovement.h"
#include "Tarnvale/bird/BirdStateMachine.h"
#include "Tarnvale/bird/Pilot.h"
#include "components/animation/AnimationController.h"
#include "components/animation/NodeAnimator.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "components/particlesystems/ParticleSystem.h"
#include "components/particlesystems/SizeAffectors.h"
#include "components/rendering/SpriteRenderer.h"
#include "core/Notices.h"
#include "graphics/AnimationManager.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace KorrinGames::Test {

namespace {

// Held at file level because the subscriber is a plain function and can carry no state of its own.
// A test clears it before each case it counts.
std::vector<std::string> animatorNotices;
// Keeps only texts that begin with "BirdAnimator:", so notices from other components do not upset
// the counts. A null text is skipped, since building a string from it would be undefined.
void hearAnimatorNotice(KRN::WarnLevel::Levels, const char* text, KRN::Node*)
{
    if (text && std::string(text).rfind("BirdAnimator:", 0) == 0)
        animatorNotices.emplace_back(text);
}

// The rig the animator works through, with `extra` components on the bird.
std::string animatorBirdXml(const std::string& extra, bool frontWingAnimator = true)
{
    // Without frontWingAnimator the front wing has no animator to mark the end of a flap phase.
    // The extra components go in ahead of BirdAnimator. The limits of the head and neck joints
    // feed the numbers expected in the steering test.
    return R"(<node name="bird"><Box2dBody/><Path points="-1 -1, 1 -1, 1 1, -1 1"/><Box2dFixture density="1"/>
        <Pilot/><Health healthMax="10"/><Stunnable/><Grabber/><BirdStateMachine/><AnimationController bundleName="hoopoe"/>)" +
           extra + R"(<BirdAnimator/>
        <node name="head"><PhysicsAnimator/><Box2dRevoluteJoint name="animation" lowerLimit="-0.4" upperLimit="0.5"/></node>
        <node name="neck"><PhysicsAnimator/><Box2dRevoluteJoint lowerLimit="-0.3" upperLimit="0.3"/></node>
        <node name="legBack"><PhysicsAnimator/></node><node name="legFront"><PhysicsAnimator/></node>
        <node name="footBack"><PhysicsAnimator/></node><node name="footFront"><PhysicsAnimator/></node>
        <node name="wingBack"><TransformationAnimator/><node name="contrail"><ParticleSystem/></node></node>
        <node name="wingFront">)" +
           std::string(frontWingAnimator ? "<TransformationAnimator/>" : "") +
           R"(<node name="contrail"><ParticleSystem/></node></node>
        <node name="wingBackBlur"><TransformationAnimator/></node><node name="wingFrontBlur"><TransformationAnimator/></node>
        <node name="wingBackRagdoll"><PhysicsAnimator/></node><node name="wingFrontRagdoll"><PhysicsAnimator/></node>
        <node name="bodyContrail"><ParticleSystem/></node></node>)";
}

} // namespace

// Builds the full bird rig and drives its animator by hand. bird() fills m_animator, m_machine and
// m_pilot, so it has to run before enter(), frame(), tick() or steer(). The flap animations are
// loaded before bird() in the tests that need their frame counts.
class BirdAnimatorTest : public GameTest {
protected:
    // Gravity is switched off so that a bird neither falls nor gains speed that a test did not
    // give it.
    void SetUp() override
    {
        GameTest::SetUp();
        KRN::Box2dManager::init();
        KRN::Box2dManager::setGravity(KRN::V2f(0.0f, 0.0f));
        animations = Singleton<KRN::AnimationManager>::instance();
        animations->init();
    }
    // The base tear-down comes first, while the animations and the physics world still exist.
    // Box2d goes last, because a body must not outlive its world.
    void TearDown() override
    {
        GameTest::TearDown();
        Singleton<KRN::AnimationManager>::destroyInstance();
        KRN::Box2dManager::shutdown();
    }

    // An animation whose last keyframe is at frame `last`.
    void animation(const std::string& name, int last, KRN::Animation::Type type = KRN::Animation::Sprite)
    {
        // Two keyframes are enough, as the index of the last one sets the length: last keyframes
        // at 6, 9 and 6 are expected to count as 21 frames.
        KRN::Animation::Def def;
        def.type = type;
        def.keyframes.resize(2);
        def.keyframes[1].index = last;
        animations->load(KRN::FixedSymbolize(name.c_str()), &def);
    }
    // The names start with "hoopoe" to match the bundleName of the rig's AnimationController;
    // under another prefix the bird would have no flap frames.
    void flapAnimations(int buildup, int down, int finish)
    {
        animation("hoopoe.wingFront.any.buildupFlap.Sprite", buildup);
        animation("hoopoe.wingFront.any.doTheFlap.Sprite", down);
        animation("hoopoe.wingFront.any.finishFlap.Sprite", finish);
    }
    // The bird, started, in "fly".
    KRN::Node* bird(const std::string& extra = R"(<BirdFlyingMovement flapDurationRange="0.55 0.55"/>)",
                    bool frontWingAnimator = true)
    {
        KRN::Node* node = load(animatorBirdXml(extra, frontWingAnimator).c_str());
        start();
        startLevel();
        m_animator = node->getComponent<BirdAnimator>();
        m_machine = node->getComponent<BirdStateMachine>();
        m_pilot = node->getComponent<Pilot>();
        return node;
    }
    void enter(const char* state) { m_machine->changeState(KRN::Symbolize(state)); }
    // Asks for the common base type, so it serves both the physics and the transformation
    // animators. The part must exist, since nothing is checked on the way.
    static KRN::NodeAnimator* animatorOf(KRN::Node* bird, const char* part)
    {
        return bird->getChild(KRN::Symbolize(part), true)->getComponent<KRN::NodeAnimator>();
    }
    // The node down a path of child names ("wingFront.contrail").
    static KRN::Node* below(KRN::Node* node, const std::string& path)
    {
        // The full path matters because both wings have a child called "contrail". For
        // "wingFront.contrail" the first pass takes characters 0 to 8 and moves on to 10; the
        // second finds no further point, takes the rest and sets from to 19, past the size of 18,
        // which ends the loop. A missing child ends it early with null.
        std::size_t from = 0;
        while (node && from <= path.size()) {
            const std::size_t point = std::min(path.find('.', from), path.size());
            node = node->getChild(KRN::Symbolize(path.substr(from, point - from).c_str()), false);
            from = point + 1;
        }
        return node;
    }
    static KRN::ParticleSystem* systemOf(KRN::Node* bird, const char* path)
    {
        return below(bird, path)->getComponent<KRN::ParticleSystem>();
    }
    // frame() and tick() call one update stage of the animator alone, so nothing else in the game
    // moves between two checks. Facing, contrails and phase ends are tested through frame(),
    // bending through tick().
    void frame() { m_animator->update(KRN::UpdateStage::FrameAnimate); }
    void tick() { m_animator->update(KRN::UpdateStage::TickControl); }
    void steer(KRN::V2f direction, bool enabled = true)
    {
        m_pilot->setDirection(direction);
        m_pilot->setEnabled(enabled);
    }

    KRN::AnimationManager* animations = nullptr;
    BirdAnimator* m_animator = nullptr;
    BirdStateMachine* m_machine = nullptr;
    Pilot* m_pilot = nullptr;
};

TEST_F(BirdAnimatorTest, TheFlapSpeedFillsTheFlapDurationOnEveryWingAnimator)
{
    flapAnimations(6, 9, 6);
    KRN::Node* node = bird();
    EXPECT_EQ(m_animator->flapFrameCount(), 21u);
    EXPECT_EQ(m_animator->doTheFlapFrameCount(), 9u);
    // Set before the phase event, because the speed is worked out from the duration chosen here.
    // The expected 1.2727 is 0.7 / 0.55: 21 frames at 30 a second last 0.7 s and have to fit into
    // 0.55 s.
    m_pilot->setIsFlapping(true); // the flying movement picks 0.55 s
    send(node, "enterBuildupFlap", nullptr);
    for (const char* part : {"wingBack", "wingFront", "wingBackBlur", "wingFrontBlur", "wingBackRagdoll",
                             "wingFrontRagdoll"})
        EXPECT_NEAR(animatorOf(node, part)->speedFactor(), 1.2727f, 1e-4f) << part;
    // The head is no wing part, so its speed must be left alone.
    EXPECT_FLOAT_EQ(animatorOf(node, "head")->speedFactor(), 1.0f);
}

TEST_F(BirdAnimatorTest, FrameCountsAddUpInThirtyTwoBits)
{
    // The sum of 300 does not fit into eight bits, where it would wrap round to 44.
    flapAnimations(100, 100, 100);
    bird();
    EXPECT_EQ(m_animator->flapFrameCount(), 300u);
}

TEST_F(BirdAnimatorTest, AFlapShowsContrailsAndHoldsTheDownStrokeOnlyWhenItFlapped)
{
    for (bool flapped : {true, false}) {
        // Clears away the previous round's bird, so that the new one starts without leftover state
        // or listeners.
        KRN::Test::releaseComponents();
        flapAnimations(6, 9, 6);
        // A transformation animation, because the front wing's animator plays that type. It serves
        // as the marker: the down-stroke counts as running for as long as this animator plays.
        animation("wingBeat", 10, KRN::Animation::Transformation);
        KRN::Node* node = bird();
        HeardEvents heard;
        heard.listen(node, {"doTheFlapFinished"});
        if (flapped)
            m_pilot->setIsFlapping(true);
        KRN::NodeAnimator* marker = animatorOf(node, "wingFront");
        marker->playAnimation(KRN::Symbolize("wingBeat"));
        enter("doTheFlap");
        const KRN::ParticleSystem* contrail = systemOf(node, "wingFront.contrail");
        frame();
        // The down-stroke has 9 of the 21 frames, so its share of 0.55 s is 0.2357 s. The
        // contrails must still be hidden at 0.235 s and show at 0.237 s, and only if the pilot
        // really flapped.
        endFrame(0.235);
        EXPECT_FLOAT_EQ(contrail->color.a, 0.0f) << flapped;
        endFrame(0.002);
        EXPECT_FLOAT_EQ(contrail->color.a, flapped ? 0.3f : 0.0f) << "the down-stroke's share of 0.55 s";
        frame();
        EXPECT_TRUE(heard.names.empty()) << "the down-stroke still plays";

        // Stopping the marker ends the stroke. Two frames follow so that a finish event sent once
        // per frame, and not once per stroke, would be counted twice.
        marker->stopAnimation();
        frame();
        frame();
        endFrame(0.0);
        if (!flapped) {
            EXPECT_EQ(heard.names.size(), 1u) << "at the end of the frame that saw the stroke end";
            EXPECT_EQ(m_animator->flapHoldTime(), 0.0f);
            continue;
        }
        // The hold is 2.5 times the 0.2357 s of the down-stroke, which makes 0.5893 s. The two
        // steps below end at 0.588 s and 0.590 s, one on each side of it.
        EXPECT_NEAR(m_animator->flapHoldTime(), 0.5893f, 1e-4f);
        endFrame(0.588);
        EXPECT_TRUE(heard.names.empty());
        endFrame(0.002);
        EXPECT_EQ(heard.names.size(), 1u) << "2.5 down-strokes after the stroke ended";
        enter("finishFlap");
        EXPECT_FLOAT_EQ(contrail->color.a, 0.0f) << "leaving the down-stroke hides them";
    }
}

TEST_F(BirdAnimatorTest, WithoutFramesOrDurationSpeedsStayAndWithoutMarkerPhasesEndAtOnce)
{
    struct Case {
        const char* what;
        int frames;
        const char* flying;
    };
    // Each case takes away one half of the speed calculation: no frames to spread, or no time to
    // spread them over. Dividing regardless would give a useless speed of zero or infinity.
    const Case cases[] = {
        {"no flap animations", 0, R"(<BirdFlyingMovement flapDurationRange="0.55 0.55"/>)"},
        {"flap duration 0", 6, R"(<BirdFlyingMovement flapDurationRange="0 0"/>)"},
    };
    for (const Case& c : cases) {
        KRN::Test::releaseComponents();
        // Animations outlive the birds, so they are unloaded here; otherwise a case could pick up
        // frame counts that were loaded before it.
        animations->unloadAll();
        if (c.frames)
            flapAnimations(c.frames, c.frames, c.frames);
        KRN::Node* node = bird(c.flying, false);
        // A speed that nothing else sets, so any write by the animator shows up, even one that
        // puts back the usual 1.
        animatorOf(node, "wingBack")->setSpeedFactor(0.8f);
        m_pilot->setIsFlapping(true);
        HeardEvents heard;
        heard.listen(node, {"buildupFlapFinished", "finishFlapFinished"});
        enter("buildupFlap");
        EXPECT_FLOAT_EQ(animatorOf(node, "wingBack")->speedFactor(), 0.8f) << c.what;
        // Without an animator on the front wing there is nothing to wait for, so one frame ends
        // the phase. Only the build-up event may arrive, although the finishing one is listened
        // for as well.
        frame();
        EXPECT_EQ(heard.names, std::vector<std::string>{"buildupFlapFinished"}) << c.what;
        enter("doTheFlap");
        // With no frames at all, the down-stroke's share would be 0 / 0, which is not a number; a
        // hold time like that would never run out.
        EXPECT_TRUE(std::isfinite(m_animator->flapHoldTime())) << c.what;
        EXPECT_EQ(m_animator->flapHoldTime(), 0.0f) << c.what;
        EXPECT_FLOAT_EQ(animatorOf(node, "wingBack")->speedFactor(), 0.8f) << c.what;
    }
}

TEST_F(BirdAnimatorTest, TheBirdFlipsBeyondTheThresholdAndBack)
{
    const float degree = 3.14159265f / 180.0f;
    struct Case {
        float rotationDegrees;
        float directionX;
        bool mirrored;
        const char* threshold;
        bool flips;
    };
    // A threshold of 0.5 puts the turning point between 134 and 136 degrees for an unmirrored bird
    // and between 44 and 46 for a mirrored one. In the gap it keeps its facing, so it does not
    // flicker near the vertical; a threshold of 0 closes the gap at 90. Negative angles count
    // alike, and the steering must point to the new side: at 170 degrees, steering right flips
    // nothing.
    const Case cases[] = {
        {136.0f, -1.0f, false, "0.5", true},   {134.0f, -1.0f, false, "0.5", false},
        {-136.0f, -1.0f, false, "0.5", true},  {170.0f, 1.0f, false, "0.5", false},
        {44.0f, 1.0f, true, "0.5", true},      {46.0f, 1.0f, true, "0.5", false},
        {44.0f, -1.0f, true, "0.5", false},    {91.0f, -1.0f, false, "0", true},
        {89.0f, -1.0f, false, "0", false},     {89.0f, 1.0f, true, "0", true},
        {91.0f, 1.0f, true, "0", false},
    };
    for (const Case& c : cases) {
        KRN::Test::releaseComponents();
        KRN::Node* node = bird();
        float threshold = std::stof(c.threshold);
        node->setPropertyValue("BirdAnimator", "flipThreshold", &threshold);
        if (c.mirrored)
            node->setScale(KRN::V2f(-1.0f, 1.0f));
        node->setRotation(c.rotationDegrees * degree);
        steer(KRN::V2f(c.directionX, 0.0f));
        frame();
        // The flip takes time to play, so the test looks for a target having been set and not for
        // a changed scale.
        const bool flipping = node->getComponent<KRN::AnimationController>()->flipTarget() != 0.0f;
        EXPECT_EQ(flipping, c.flips) << c.rotationDegrees << " " << c.directionX << " " << c.mirrored << " "
                                     << c.threshold;
    }
    // The pilot switched off: no flip.
    KRN::Test::releaseComponents();
    KRN::Node* node = bird();
    node->setRotation(170.0f * degree);
    steer(KRN::V2f(-1.0f, 0.0f), false);
    frame();
    EXPECT_EQ(node->getComponent<KRN::AnimationController>()->flipTarget(), 0.0f);
}

TEST_F(BirdAnimatorTest, SteeringBendsHeadNeckAndLegsWithinTheHeadsLimits)
{
    struct Case {
        const char* state;
        KRN::V2f direction;
        float head, neck, leg; // targets; NAN: not remote controlled
    };
    // NaN can stand for "not controlled" because no real target equals it. It is unequal even to
    // itself, so check() has to test it with isnan.
    const float off = NAN;
    // The bird's rotation is 0, so the steering angle is the whole difference. The expected head
    // and neck values are twice the bend times the limit on that side: at 0.25 the head gets 2 *
    // 0.25 * 0.5 = 0.25 and the neck 2 * 0.25 * 0.3 = 0.15. The legs go the other way with the
    // head's opposite limit, -2 * 0.25 * 0.4 = -0.2. While grabbing, the legs are not steered.
    const Case cases[] = {
        // Nearly opposite: the difference is capped at one radian, a = 1.
        {"fly", {-1.0f, -0.01f}, -0.8f, -0.6f, 1.0f},
        {"fly", {std::cos(0.25f), std::sin(0.25f)}, 0.25f, 0.15f, -0.2f},
        {"fly", {0.0f, 0.0f}, off, off, off},
        {"grab", {-1.0f, -0.01f}, -0.8f, -0.6f, off},
    };
    for (const Case& c : cases) {
        KRN::Test::releaseComponents();
        KRN::Node* node = bird();
        enter(c.state);
        steer(c.direction);
        tick();
        auto check = [&](const char* part, float expected) {
            KRN::NodeAnimator* a = animatorOf(node, part);
            if (std::isnan(expected)) {
                EXPECT_FALSE(a->isRemoteControlled()) << c.state << " " << part;
                return;
            }
            // ASSERT leaves only this lambda, so the other parts are still checked. It has to come
            // first, because the target of an animator that is not under control says nothing
            // about the bend.
            ASSERT_TRUE(a->isRemoteControlled()) << c.state << " " << part;
            EXPECT_NEAR(a->snapshotKeyframe().target, expected, 1e-4f) << c.state << " " << part;
        };
        check("head", c.head);
        check("neck", c.neck);
        for (const char* leg : {"legBack", "legFront", "footBack", "footFront"})
            check(leg, c.leg);
    }
}

TEST_F(BirdAnimatorTest, DivingPutsLegsNeckAndHeadIntoTheDivePose)
{
    KRN::Node* node = bird();
    enter("nosedive");
    tick();
    // The legs turn one way, the neck and head the other by the same 0.2749, and the front leg
    // goes 0.2 further than the back one. The feet take no part in the pose.
    const std::pair<const char*, float> targets[] = {
        {"legBack", 0.2749f}, {"legFront", 0.4749f}, {"neck", -0.2749f}, {"head", -0.2749f}};
    for (const auto& [part, target] : targets) {
        ASSERT_TRUE(animatorOf(node, part)->isRemoteControlled()) << part;
        EXPECT_NEAR(animatorOf(node, part)->snapshotKeyframe().target, target, 1e-4f) << part;
    }
    EXPECT_FALSE(animatorOf(node, "footBack")->isRemoteControlled());
}

TEST_F(BirdAnimatorTest, TheBodyContrailFadesInAboveMaxVelocity)
{
    KRN::Node* node = bird();
    auto* body = node->getComponent<KRN::Box2dBody>();
    // Read from the component, so the cases stay multiples of the limit whatever value it has.
    const float v = node->getComponent<BirdFlyingMovement>()->maxVelocity();
    const KRN::ParticleSystem* contrail = systemOf(node, "bodyContrail");
    // Below the limit the contrail is invisible. A quarter above it gives 0.15, half of the full
    // 0.3, and at twice the limit the value has stopped at 0.3.
    const std::pair<float, float> cases[] = {{0.5f, 0.0f}, {1.25f, 0.15f}, {2.0f, 0.3f}};
    for (const auto& [factor, alpha] : cases) {
        body->setVelocity(KRN::V2f(factor * v, 0.0f));
        frame();
        EXPECT_NEAR(contrail->color.a, alpha, 1e-5f) << factor;
    }
    // The body still moves at twice the limit, so it is the change of state alone that hides the
    // contrail.
    enter("grab");
    frame();
    EXPECT_EQ(contrail->color.a, 0.0f);
}

TEST_F(BirdAnimatorTest, FireFollowsTheChargeAndSkinsSwapWholeNames)
{
    // A small bird of its own in place of the rig, with a half-full capacitor for the fire and
    // sprites for the skins. As bird() is not used, m_animator stays null and the test fetches the
    // animator itself.
    KRN::Node* node = load(R"(<node name="bird"><Pilot/><Capacitor capacity="10" charge="5"/><BirdAnimator/>
        <node name="dynamicEffects"><node name="fireEffect"><node name="fire"><ParticleSystem/><SizeAffector/></node></node></node>
        <node name="wingFront"><SpriteRenderer needsCamera="false"/></node>
        <node name="tail"><SpriteRenderer needsCamera="false"/></node></node>)");
    start();
    startLevel();
    auto* animator = node->getComponent<BirdAnimator>();
    KRN::Node* fire = below(node, "dynamicEffects.fireEffect.fire");
    EXPECT_FALSE(fire->getComponent<KRN::ParticleSystem>()->enabled()) << "effects start hidden";
    send(node, "startBurning", nullptr);
    EXPECT_TRUE(animator->isBurning());
    EXPECT_TRUE(fire->getComponent<KRN::ParticleSystem>()->enabled());
    animator->update(KRN::UpdateStage::FrameAnimate);
    // The particle scale of 3 and the target size of 0.55 are the values for a charge of 5 out of
    // 10; another charge in the node above would need other numbers.
    EXPECT_EQ(fire->getComponent<KRN::ParticleSystem>()->scale, KRN::V2f(3.0f, 3.0f));
    EXPECT_NEAR(fire->getComponent<KRN::SizeAffector>()->targetSize.x, 0.55f, 1e-6f);

    // At 70 characters the name would not fit into a 64-byte buffer, so a skin swap that cut names
    // short would be noticed.
    const std::string longName(70, 'w');
    KRN::SpriteRenderer* wing = node->getChild(KRN::Symbolize("wingFront"), false)->getComponent<KRN::SpriteRenderer>();
    KRN::SpriteRenderer* tail = node->getChild(KRN::Symbolize("tail"), false)->getComponent<KRN::SpriteRenderer>();
    wing->setTexture(KRN::Symbolize(longName.c_str()));
    tail->setTexture(KRN::Symbolize("tail"));
    node->triggerPropertyCallback("BirdAnimator", "iceify");
    EXPECT_EQ(std::string(wing->texture().c_str()), "ice" + longName);
    // The bird already wears the ice skin here. The gold prefix has to replace the old one, not go
    // in front of it, or the name would begin with "goldice".
    node->triggerPropertyCallback("BirdAnimator", "goldify");
    EXPECT_EQ(std::string(wing->texture().c_str()), "gold" + longName);
    EXPECT_STREQ(tail->texture().c_str(), "goldtail");
    // Going back must give the exact first names, for the long one and the short one alike.
    animator->normalify();
    EXPECT_EQ(std::string(wing->texture().c_str()), longName);
    EXPECT_STREQ(tail->texture().c_str(), "tail");
}

// The animator names every missing companion in one notice at creation;
// what needs one is skipped.
TEST_F(BirdAnimatorTest, MissingCompanionsAreNamedInOneNotice)
{
    // Subscribed before the first bird is loaded, because the notice comes at creation. The
    // previous subscriber is kept so that it can be put back at the end.
    const KRN::Notices::Subscriber previous = KRN::Notices::subscribe(&hearAnimatorNotice);
    struct Case {
        const char* removed; // from the rig; null: nothing
        const char* missing; // null: nothing is
    };
    // The first case is the control: a complete rig must give no notice, which shows that the
    // later ones come from the part taken out.
    const Case cases[] = {
        {nullptr, nullptr},
        {"<Pilot/>", "Pilot"},
        {"<BirdStateMachine/>", "BirdStateMachine"},
        {R"(<AnimationController bundleName="hoopoe"/>)", "AnimationController"},
        {R"(<BirdFlyingMovement flapDurationRange="0.55 0.55"/>)", "BirdFlyingMovement"},
    };
    for (const Case& c : cases) {
        animatorNotices.clear();
        std::string xml = animatorBirdXml(R"(<BirdFlyingMovement flapDurationRange="0.55 0.55"/>)");
        if (c.removed)
            xml.erase(xml.find(c.removed), std::string(c.removed).size());
        KRN::Node* node = load(xml.c_str());
        start();
        startLevel();
        if (!c.missing) {
            EXPECT_TRUE(animatorNotices.empty()) << animatorNotices.size();
        } else {
            ASSERT_EQ(animatorNotices.size(), 1u) << c.missing;
            // The semicolon straight after the name shows that the list ends there and that no
            // other companion is reported as missing.
            EXPECT_NE(animatorNotices[0].find(std::string("no ") + c.missing + ";"), std::string::npos)
                << animatorNotices[0];
        }
        // Removed before the next case, so that each round has one bird and the count of notices
        // belongs to it alone.
        KRN::NodeManager::destroy(node, false);
    }
    KRN::Notices::subscribe(previous);
}

} // namespace KorrinGames::Test
