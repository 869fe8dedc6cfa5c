// The shard carrier: a grabbed shard shows the hunted effect, may make the
// bird invincible and has the level state scale its speeds; letting it go
// undoes all three.
#include "games/Tarnvale/GameFixture.h"

#include "Tarnvale/bird/BirdAnimator.h"
#include "Tarnvale/bird/BirdFlyingMovement.h"
#include "Tarnvale/bird/BirdFoldMovement.h"
#include "Tarnvale/bird/BirdStateMachine.h"
#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/bird/Pilot.h"
#include "Tarnvale/environment/Grabable.h"
#include "Tarnvale/gameplay/Health.h"
#include "Tarnvale/levels/SinglePlayerLevel.h"
#include "Tarnvale/player/ShardCarrier.h"
#include "components/box2d/Box2dManager.h"
#include "componentsystem/ComponentManager.h"
#include "components/particlesystems/ParticleSystem.h"
#include "core/Notices.h"
#include "gameflow/GameStateManager.h"

#include <memory>
#include <string>
#include <vector>

namespace KorrinGames::Test {

namespace {

// A single-player level state that loads nothing, to stand as the current one.
class ShardCarrierQuietLevel : public SinglePlayerLevel {
public:
    // Only entering and leaving are emptied; the scaling of the speeds stays the one inherited
    // from SinglePlayerLevel.
    ShardCarrierQuietLevel() : SinglePlayerLevel({}) {}
    void onEnter() override {}
    void onExit() override {}
};

// The notices about the shard carrier (the rig's own are left out).
std::vector<std::string> shardCarrierNotices;
void shardCarrierNotice(KRN::WarnLevel::Levels, const char* text, KRN::Node*)
{
    // The text may be null and is tested before a string is built from it. The subscriber is a
    // plain function without a context, which is why the list it fills is shared by all tests and
    // cleared in SetUp().
    if (text && std::string(text).find("ShardCarrier") != std::string::npos)
        shardCarrierNotices.push_back(text);
}

} // namespace

class ShardCarrierTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        KRN::Box2dManager::init();
        KRN::Box2dManager::setGravity(KRN::V2f(0.0f, 0.0f));
        shardCarrierNotices.clear();
        // The subscriber that was there before is kept so that TearDown() can put it back.
        m_previousNotices = KRN::Notices::subscribe(&shardCarrierNotice);
        the<KRN::GameStateManager>()->shutdown(); // leaves and forgets the current state
        // The level is only created here. Until a test calls inSinglePlayerLevel() there is no
        // current level state, and some tests rely on that.
        m_level = std::make_unique<ShardCarrierQuietLevel>();
    }
    void TearDown() override
    {
        // The manager was given a bare pointer to m_level, so it has to forget the state before
        // the level is deleted on the next line.
        the<KRN::GameStateManager>()->shutdown(); // leaves and forgets the current state
        m_level.reset();
        KRN::Notices::subscribe(m_previousNotices);
        GameTest::TearDown();
        KRN::Box2dManager::shutdown();
    }
    // The quiet single-player level becomes the current level state.
    void inSinglePlayerLevel() { the<KRN::GameStateManager>()->changeState(m_level.get()); }

    // The bird: a body, a grabber, the hunted effect, then `parts`.
    KRN::Node* bird(const std::string& parts)
    {
        // Each call overwrites m_bird, which the helpers below read, so call this before any of
        // them. The effect nodes are added for every bird, whatever the parts, because hunted()
        // walks to them without null checks.
        m_bird = load((R"(<node name="bird"><Box2dBody gravityScale="0"/><Path points="-1 -1, 1 -1, 1 1, -1 1"/>
            <Box2dFixture density="1"/><Grabber/>)" +
                      parts + R"(<node name="dynamicEffects"><node name="huntedEffect"><ParticleSystem/></node></node>
            </node>)")
                          .c_str());
        return m_bird;
    }
    static std::string fullRig(const std::string& carrier = "<ShardCarrier/>")
    {
        // The tests compare against these numbers: 80, 50 and 60 for flying, 2 and 40 for folding.
        // The carrier comes last, after the components it works with.
        return R"(<Health healthMax="5"/><BirdFlyingMovement maxVelocity="80" maxGlideVelocity="50" impulse="60"/>
            <BirdFoldMovement downwardForce="2" maxSpeed="40"/><BirdAnimator/>)" +
               carrier;
    }
    // Something grabbable; a shard when tagged so.
    KRN::Node* thing(const char* name, bool shard)
    {
        // The position is the point that grab() passes to the grabber; keep the two alike.
        KRN::Node* node = load((std::string("<node name=\"") + name +
                               R"(" position="0 -2"><Box2dBody gravityScale="0"/><Path points="-0.5 -0.5, 0.5 -0.5, 0.5 0.5, -0.5 0.5"/>
            <Box2dFixture density="1"/><Grabable/></node>)")
                                   .c_str());
        // The tag is the only difference between a shard and any other thing, since both are built
        // from the same components. It is added after loading, so it must be in place before the
        // grab.
        if (shard)
            node->addTags(GameTags::shard, false);
        return node;
    }
    void grab(KRN::Node* target)
    {
        grabber()->grabTarget(target->getComponent<Grabable>(), KRN::V2f(0.0f, -2.0f), true);
    }
    void release() { grabber()->releaseTarget(false); }
    Grabber* grabber() const { return m_bird->getComponent<Grabber>(); }
    BirdFlyingMovement* flying() const { return m_bird->getComponent<BirdFlyingMovement>(); }
    BirdFoldMovement* folding() const { return m_bird->getComponent<BirdFoldMovement>(); }
    Health* health() const { return m_bird->getComponent<Health>(); }
    bool hunted() const
    {
        // The particle system's enabled flag is what counts as the effect being shown.
        KRN::Node* effect = m_bird->getChild(KRN::Symbolize("dynamicEffects"), false)
                                ->getChild(KRN::Symbolize("huntedEffect"), false);
        return effect->getComponent<KRN::ParticleSystem>()->enabled();
    }
    // The bird's current speeds: max velocity, glide, impulse, fold force, fold speed.
    std::vector<float> speeds() const
    {
        std::vector<float> out;
        // This assignment replaces the whole list, so it must come before the fold values are
        // appended. Without a flying movement the fold force moves to index 0, so an index has a
        // meaning only for a known set of parts.
        if (flying())
            out = {flying()->maxVelocity(), flying()->maxGlideVelocity(), flying()->impulse()};
        if (folding()) {
            out.push_back(folding()->downwardForce());
            out.push_back(folding()->maxSpeed());
        }
        return out;
    }

    std::unique_ptr<ShardCarrierQuietLevel> m_level;
    // Not owned: it points to a destroyed node after NodeManager::destroy() until bird() is called
    // again.
    KRN::Node* m_bird = nullptr;
    KRN::Notices::Subscriber m_previousNotices = nullptr;
};

TEST_F(ShardCarrierTest, ACarriedShardShowsTheEffectAndScalesTheSpeedsByTheDefaults)
{
    inSinglePlayerLevel();
    bird(fullRig());
    KRN::Node* shard = thing("shard", true);
    start();
    startLevel();
    const std::vector<float> saved = speeds();
    ASSERT_EQ(saved, (std::vector<float>{80.0f, 50.0f, 60.0f, 2.0f, 40.0f}));
    EXPECT_FALSE(hunted());
    grab(shard);
    ASSERT_TRUE(grabber()->hasShard());
    EXPECT_TRUE(hunted());
    const std::vector<float> carrying = speeds();
    // The default factors give 96, 60 and 90 for flying, and 2.2 and 44 for folding, where both
    // values grow by the same 1.1. The products are rounded floats, hence the tolerant comparison
    // below.
    const std::vector<float> expected = {1.2f * 80.0f, 1.2f * 50.0f, 1.5f * 60.0f, 1.1f * 2.0f, 1.1f * 40.0f};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_FLOAT_EQ(carrying[i], expected[i]) << i;
    EXPECT_FALSE(health()->invincible()) << "not asked to";
    release();
    EXPECT_FALSE(hunted());
    // This comparison is exact: the old values must come back themselves, as dividing the scaled
    // ones by their factors could miss by a rounding step.
    EXPECT_EQ(speeds(), saved);
    EXPECT_TRUE(shardCarrierNotices.empty());
}

TEST_F(ShardCarrierTest, OtherThingsAndASwitchedOffCarrierChangeNothing)
{
    inSinglePlayerLevel();
    bird(fullRig(R"(<ShardCarrier invincible="true"/>)"));
    KRN::Node* rock = thing("rock", false);
    KRN::Node* shard = thing("shard", true);
    start();
    startLevel();
    const std::vector<float> saved = speeds();
    // The rock lacks the shard tag, so neither taking nor dropping it may touch the bird, even
    // with a carrier that is switched on.
    grab(rock);
    EXPECT_FALSE(hunted());
    EXPECT_EQ(speeds(), saved);
    release();
    EXPECT_EQ(speeds(), saved);

    auto* carrier = m_bird->getComponent<ShardCarrier>();
    carrier->setActive(false);
    grab(shard);
    EXPECT_FALSE(hunted()) << "switched off";
    EXPECT_EQ(speeds(), saved);
    release();
    // Switched on again only after the release, so the carrier has seen neither end of that carry
    // and the next grab starts from unscaled speeds.
    carrier->setActive(true);
    grab(shard);
    EXPECT_TRUE(health()->invincible());
    // This has to be the last step. The release goes unheard, so the bird stays hunted, invincible
    // and at 96 instead of 80, and no later check could start from the saved values.
    carrier->setActive(false);
    release();
    EXPECT_TRUE(hunted()) << "switched off during the carry: nothing is undone";
    EXPECT_TRUE(health()->invincible());
    EXPECT_FLOAT_EQ(speeds()[0], 1.2f * 80.0f);
}

TEST_F(ShardCarrierTest, InvincibleOnlyWhenAskedAndOnlyWhileCarrying)
{
    struct Case {
        const char* carrier;
        bool invincibleWhileCarrying;
    };
    // No level state is entered here, so the speeds are not scaled and invincibility is checked by
    // itself.
    for (const Case c : {Case{"<ShardCarrier/>", false}, Case{R"(<ShardCarrier invincible="true"/>)", true}}) {
        bird(fullRig(c.carrier));
        KRN::Node* shard = thing("shard", true);
        start();
        startLevel();
        health()->setInvincible(false);
        grab(shard);
        EXPECT_EQ(health()->invincible(), c.invincibleWhileCarrying) << c.carrier;
        // Without the flag the carrier leaves this value alone and it is still true after the
        // release. With the flag it was true already and the release sets it to false. So the
        // expected end value is the opposite of the case's own flag.
        health()->setInvincible(true); // left alone without the flag, taken back with it
        release();
        EXPECT_EQ(health()->invincible(), !c.invincibleWhileCarrying) << c.carrier;
        // Both nodes go before the next round, which loads a bird and a shard under the same
        // names.
        KRN::NodeManager::destroy(m_bird, false);
        KRN::NodeManager::destroy(shard, false);
    }
}

TEST_F(ShardCarrierTest, EachMovementIsAdaptedWhenTheBirdHasIt)
{
    inSinglePlayerLevel();
    // The expected lists follow the order of speeds(): 80, 50 and 60 become 96, 60 and 90 for the
    // flying bird, while 2 and 40 become 2.2 and 44 for the folding one.
    struct Case {
        const char* parts;
        std::vector<float> carrying;
    };
    for (const Case& c :
         {Case{R"(<BirdFlyingMovement maxVelocity="80" maxGlideVelocity="50" impulse="60"/><BirdAnimator/><ShardCarrier/>)",
               {96.0f, 60.0f, 90.0f}},
          Case{R"(<BirdFoldMovement downwardForce="2" maxSpeed="40"/><BirdAnimator/><ShardCarrier/>)", {2.2f, 44.0f}}}) {
        bird(c.parts);
        KRN::Node* shard = thing("shard", true);
        start();
        startLevel();
        grab(shard);
        const std::vector<float> carrying = speeds();
        // The size check stops the test before the loop could index past the expected values, and
        // shows that only the one movement was found.
        ASSERT_EQ(carrying.size(), c.carrying.size()) << c.parts;
        for (size_t i = 0; i < carrying.size(); ++i)
            EXPECT_FLOAT_EQ(carrying[i], c.carrying[i]) << c.parts;
        KRN::NodeManager::destroy(m_bird, false);
        KRN::NodeManager::destroy(shard, false);
    }
}

TEST_F(ShardCarrierTest, NoLevelStateNoSpeedsAndMissingCompanionsAreReportedOnce)
{
    // The bird has neither a BirdAnimator nor a Health, though the carrier is asked to make it
    // invincible, and no level state is entered.
    bird(R"(<BirdFlyingMovement maxVelocity="80"/><ShardCarrier invincible="true"/>)");
    KRN::Node* shard = thing("shard", true);
    start();
    startLevel();
    // Two carries with two missing companions would give four notices if each grab reported them;
    // the test expects two in all, the animator's first.
    for (int i = 0; i < 2; ++i) {
        grab(shard);
        EXPECT_FLOAT_EQ(flying()->maxVelocity(), 80.0f) << "no level state offers the adaptation";
        release();
    }
    ASSERT_EQ(shardCarrierNotices.size(), 2u);
    EXPECT_NE(shardCarrierNotices[0].find("BirdAnimator"), std::string::npos) << shardCarrierNotices[0];
    EXPECT_NE(shardCarrierNotices[1].find("Health"), std::string::npos) << shardCarrierNotices[1];
}

// The shard goes while in the claws: the grabber is free at its next tick,
// the release is heard once and undoes the carry, and the next press grabs.
TEST_F(ShardCarrierTest, AShardDestroyedInTheClawsEndsTheCarryAndFreesTheClaws)
{
    inSinglePlayerLevel();
    // No flying movement: its glide test would take the machine from "fly"
    // to "flutter" before a press is heard.
    bird(R"(<Health healthMax="5"/><BirdFoldMovement downwardForce="2" maxSpeed="40"/><BirdAnimator/>
        <ShardCarrier invincible="true"/><Pilot/><Stunnable/><BirdStateMachine/>)");
    KRN::Node* shard = thing("shard", true);
    start();
    startLevel();
    // With only the fold movement present this holds two values, 2 and 40.
    const std::vector<float> saved = speeds();
    HeardEvents released;
    // Listening starts before the first grab, so a release sent too early would show up in the
    // list as well.
    released.listen(m_bird, {"targetReleased"});
    auto* pilot = m_bird->getComponent<Pilot>();
    auto* machine = m_bird->getComponent<BirdStateMachine>();
    auto state = [&] { return std::string(machine->currentStateName().c_str()); };
    machine->changeState(KRN::Symbolize("fly"));
    // The press is only a flag on the pilot; the machine acts on it in its next logic update,
    // which takes it from "fly" to "grab".
    pilot->setIsGrabbing(true);
    machine->update(KRN::UpdateStage::TickLogic);
    ASSERT_EQ(state(), "grab");
    // The target is handed to the grabber directly, so the test does not depend on the claws
    // reaching it through the physics.
    grab(shard);
    machine->update(KRN::UpdateStage::TickLogic);
    ASSERT_NE(state(), "grab") << "holding, the bird flies on";
    ASSERT_TRUE(hunted());
    ASSERT_TRUE(health()->invincible());

    KRN::NodeManager::destroy(shard, false);
    // Only the control stage is run, without a logic update of the machine, so the release has to
    // come from the grabber noticing the loss and not from the key being let go.
    KRN::ComponentManager::updateComponents(KRN::UpdateStage::TickControl);
    EXPECT_EQ(grabber()->grabState(), Grabber::Idle);
    // The whole list is compared, so a second release in the same tick would fail too.
    EXPECT_EQ(released.names, std::vector<std::string>{"targetReleased"});
    EXPECT_FALSE(hunted());
    EXPECT_FALSE(health()->invincible());
    EXPECT_EQ(speeds(), saved);
    EXPECT_FALSE(m_bird->hasAnyTags(GameTags::hasShard));
    EXPECT_FALSE(grabber()->hadShard()) << "a gone shard answers only during its release";

    // The key is still down from the first grab. It is let go and the machine updated once, so
    // that setting it again counts as a new press.
    pilot->setIsGrabbing(false);
    machine->update(KRN::UpdateStage::TickLogic);
    // Puts the machine back into the state from which the first press was heard, whatever state
    // the updates left it in.
    machine->changeState(KRN::Symbolize("fly"));
    pilot->setIsGrabbing(true);
    machine->update(KRN::UpdateStage::TickLogic);
    EXPECT_EQ(state(), "grab") << "the next press grabs";
    EXPECT_EQ(grabber()->grabState(), Grabber::Reaching);
    // The count covers everything since listening began: the one release came from the lost shard,
    // and neither letting go of the key nor the new press added another.
    EXPECT_EQ(released.names.size(), 1u) << "the key let go releases nothing more";
}

TEST_F(ShardCarrierTest, PropertiesInTheirOrderAllSaved)
{
    // The list is compared whole and in order, so adding, renaming or moving a property of the
    // carrier means changing it here too.
    EXPECT_EQ(propertiesWithSavedMark("ShardCarrier"),
              (std::vector<std::string>{"dropFactor", "impulseFactor", "maxGlideVelocityFactor", "maxVelocityFactor",
                                        "invincible"}));
}

} // namespace KorrinGames::Test
