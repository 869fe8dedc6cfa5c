// The environment sound: the master's low-pass filter muffles the mix while
// the node is under water, counted over every volume and every component.
#include "games/Tarnvale/environment/EnvironmentFixture.h"

#include "Tarnvale/environment/EnvironmentSound.h"
#include "actions/ActionManager.h"
#include "audio/SoundManager.h"

namespace KorrinGames::Test {

namespace {

// Runs the environment sound without a real output: the fixture owns an offline sound manager and
// an action manager, and the tests move time by hand. A test loads a diver, sends it water events,
// advances the fades and then reads the cut-off and the bypass flag of the low-pass on the master
// group. The water count and the fade action are static in EnvironmentSound, so all divers of a
// test share them. A diver has to be loaded before the filter is read, because loading it puts the
// effect on the master.
class EnvironmentSoundTest : public EnvironmentTest {
protected:
    void SetUp() override
    {
        EnvironmentTest::SetUp();
        // The output kind is chosen before the instance is fetched, so init() already runs with
        // Offline.
        KRN::SoundManager::setOutput(KRN::Mixer::OutputKind::Offline);
        sounds = the<KRN::SoundManager>();
        sounds->init();
        actions = the<KRN::ActionManager>();
        actions->init();
        master = sounds->getChannelGroup(KRN::Symbolize("master"));
    }
    void TearDown() override
    {
        // Fades are killed while the sound manager they act on still exists. The manager itself
        // goes last, after the base teardown, so that no effect on its master group carries over
        // into the next test.
        actions->killAll();
        EnvironmentTest::TearDown();
        sounds->shutdown();
        Singleton<KRN::SoundManager>::destroyInstance();
    }

    KRN::Node* diver(const char* name = "diver")
    {
        return load(std::string("<node name=\"") + name + "\"><EnvironmentSound/></node>");
    }
    float cutoff() const { return sounds->getDSPParameter(master, KRN::DSP::Lowpass, KRN::DSP::Cutoff); }
    // Dereferences the effect, so it needs a diver loaded first.
    bool bypassed() const { return sounds->getDSPEffect(master, KRN::DSP::Lowpass)->bypass(); }
    void advance(float seconds)
    {
        // Frames of at most 1/60 s, as the game runs the actions.
        while (seconds > 1e-6f) {
            // The last step takes the remainder: 0.125 s is seven frames of 1/60 s and one of
            // about 0.0083 s. The 1e-6 limit above keeps a rounding rest from running as another
            // step.
            const float dt = std::min(seconds, 1.0f / 60.0f);
            actions->advance(dt, dt);
            seconds -= dt;
        }
    }
    static void under(KRN::Node* node) { send(node, "waterEntered", nullptr); }
    static void out(KRN::Node* node) { send(node, "waterLeft", nullptr); }

    KRN::SoundManager* sounds = nullptr;
    KRN::ActionManager* actions = nullptr;
    KRN::SoundManager::ChannelGroup* master = nullptr;
};

TEST_F(EnvironmentSoundTest, TheMixStartsUnfilteredWithALowpassOnMaster)
{
    ASSERT_EQ(sounds->getDSPEffect(master, KRN::DSP::Lowpass), nullptr);
    diver();
    ASSERT_NE(sounds->getDSPEffect(master, KRN::DSP::Lowpass), nullptr);
    EXPECT_TRUE(bypassed());
    // An effect already there is bypassed, not added again.
    sounds->setDSPBypass(master, KRN::DSP::Lowpass, false);
    KRN::Mixer::Effect* effect = sounds->getDSPEffect(master, KRN::DSP::Lowpass);
    diver("second");
    EXPECT_EQ(sounds->getDSPEffect(master, KRN::DSP::Lowpass), effect);
    EXPECT_TRUE(bypassed());
}

TEST_F(EnvironmentSoundTest, GoingUnderMufflesFastAndComingOutOpensSlowlyThenBypasses)
{
    KRN::Node* node = diver();
    // The expected values below are computed from this starting cut-off.
    sounds->setDSPParameter(master, KRN::DSP::Lowpass, KRN::DSP::Cutoff, 22000.0f);
    under(node);
    EXPECT_EQ(EnvironmentSound::WaterCounter, 1);
    EXPECT_FALSE(bypassed());
    advance(0.125f);
    EXPECT_NEAR(cutoff(), 6797.0f, 5.0f) << "22000 + (500 - 22000) sin(sqrt(0.25) pi/2)";
    advance(0.375f);
    EXPECT_FLOAT_EQ(cutoff(), 500.0f);
    out(node);
    EXPECT_EQ(EnvironmentSound::WaterCounter, 0);
    // Half of the 0.75 s opening gives only about 2137, since the progress is squared: 0.5 * 0.5 =
    // 0.25.
    advance(0.375f);
    // 500 + 21500 (1 - cos(0.25 pi/2)): slow at first.
    EXPECT_NEAR(cutoff(), 500.0f + 21500.0f * (1.0f - std::cos(0.25f * 1.5707963f)), 5.0f);
    EXPECT_FALSE(bypassed());
    // The frame beyond the fade's end leaves room for the bypass that follows it.
    advance(0.375f + 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(cutoff(), 22000.0f);
    EXPECT_TRUE(bypassed());
}

TEST_F(EnvironmentSoundTest, UnderAgainMidFadeJumpsOpenAndTheBypassNeverComes)
{
    KRN::Node* node = diver();
    sounds->setDSPParameter(master, KRN::DSP::Lowpass, KRN::DSP::Cutoff, 22000.0f);
    under(node);
    advance(0.5f);
    out(node);
    advance(0.375f);
    const float partly = cutoff();
    ASSERT_GT(partly, 500.0f);
    ASSERT_LT(partly, 22000.0f);
    under(node);
    EXPECT_FLOAT_EQ(cutoff(), 22000.0f) << "at once";
    EXPECT_FALSE(bypassed());
    // One frame from about 2137 gives about 1674; a fade from 22000 would still be near 15900.
    advance(1.0f / 60.0f);
    EXPECT_LT(cutoff(), partly) << "the fade starts from the cut-off read before the jump";
    // Far longer than the 0.375 s the old opening had left, so a bypass surviving from it would
    // show.
    advance(2.0f);
    EXPECT_FLOAT_EQ(cutoff(), 500.0f);
    EXPECT_FALSE(bypassed());
}

TEST_F(EnvironmentSoundTest, ASecondVolumeRestartsTheFadeWithoutAJump)
{
    KRN::Node* node = diver();
    sounds->setDSPParameter(master, KRN::DSP::Lowpass, KRN::DSP::Cutoff, 22000.0f);
    under(node);
    advance(0.25f);
    const float before = cutoff();
    under(node);
    EXPECT_EQ(EnvironmentSound::WaterCounter, 2);
    EXPECT_FLOAT_EQ(cutoff(), before);
    // The restarted fade needs its whole 0.5 s again.
    advance(0.5f);
    EXPECT_FLOAT_EQ(cutoff(), 500.0f);
    // Out of one of the two: still under, fades (to where it is) over 0.75 s.
    out(node);
    EXPECT_EQ(EnvironmentSound::WaterCounter, 1);
    advance(1.0f);
    EXPECT_FLOAT_EQ(cutoff(), 500.0f);
    EXPECT_FALSE(bypassed());
}

TEST_F(EnvironmentSoundTest, TheCountIsSharedAndANewComponentResetsIt)
{
    KRN::Node* a = diver("a");
    KRN::Node* b = diver("b");
    under(a);
    under(b);
    EXPECT_EQ(EnvironmentSound::WaterCounter, 2);
    out(b);
    out(b);
    // One more leave than there were entries: the count is not held at 0.
    out(b);
    EXPECT_EQ(EnvironmentSound::WaterCounter, -1);
    under(a);
    EXPECT_EQ(EnvironmentSound::WaterCounter, 0) << "below 0 the mix stays dry";
    advance(1.0f);
    EXPECT_TRUE(bypassed());
    send(a, "enterSkydive", nullptr);
    send(a, "exitSkydive", nullptr);
    EXPECT_EQ(EnvironmentSound::WaterCounter, 0);
    // Brings the count to 1 with a fade running, so the new component has both to reset.
    under(a);
    diver("c");
    EXPECT_EQ(EnvironmentSound::WaterCounter, 0);
    EXPECT_TRUE(EnvironmentSound::LowPassAction.isNull());
}

TEST_F(EnvironmentSoundTest, GoingAwayWhileTheGameRunsLeavesTheMixUnfiltered)
{
    KRN::Node* node = diver();
    under(node);
    advance(0.5f);
    ASSERT_FALSE(bypassed());
    KRN::NodeManager::destroy(node, false);
    // No time is advanced after the destroy, so the bypass has to come at once, without an opening
    // fade.
    EXPECT_TRUE(bypassed());
}

} // namespace

} // namespace KorrinGames::Test
