// The software mixer, rendered offline into buffers.
#include "platform/sound/Mixer.h"

#include "common/AudioTestSupport.h"
#include "common/TestSupport.h"
#include "platform/os/Logger.h"

#include <SFML/Audio/InputSoundFile.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <numeric>
#include <regex>
#include <sstream>
#include <thread>

using namespace KRN;
using namespace KRN::Mixer;
using namespace KRN::Test;

namespace {

// Gives each test a mixer of its own with 16 channels and shares the tone files, which are written
// once for the suite. No output device is started: sound is produced when render() asks for it, on
// the calling thread, so tests count time in frames and do not depend on the machine's speed.
class MixerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Must come before the tones, because file() reads the folder through this pointer.
        folder = new std::string(makeTempDir("mixer"));
        ASSERT_TRUE(writeTone(file("a440.wav"), 441.0, 1.0));         // 100 frames a period
        ASSERT_TRUE(writeTone(file("short.wav"), 441.0, 0.1));        // 4410 frames
        ASSERT_TRUE(writeTone(file("k1.wav"), 1000.0, 1.0));
        ASSERT_TRUE(writeTone(file("k10.wav"), 10000.0, 1.0));
        ASSERT_TRUE(writeTone(file("stereo.ogg"), 441.0, 1.0, 2));
        ASSERT_TRUE(writeTone(file("r22.wav"), 441.0, 1.0, 1, 22050));
    }
    // Frees the string only; the tone files stay on disk.
    static void TearDownTestSuite() { delete folder; }
    static std::string file(const char* name) { return *folder + "/" + name; }

    // Returns interleaved stereo, two floats a frame. Each call continues where the last one
    // stopped, so positions and the clock add up over the calls of a test.
    std::vector<float> render(uint32_t frames)
    {
        std::vector<float> out(size_t(frames) * 2);
        system.mix(out.data(), frames);
        return out;
    }

    // Loads the tone anew and plays it on this test's mixer. With paused set, the caller can
    // finish the channel's settings before its first sample is mixed.
    Channel play(const char* name, uint32_t mode = Mode2D, bool paused = false)
    {
        Sound* sound = system.createSound(file(name), mode);
        EXPECT_NE(sound, nullptr) << name;
        return system.playSound(sound, paused);
    }

    static inline std::string* folder = nullptr;
    System system{16};
};

// End callback of the tests: the user data must point to an int that is still alive when update()
// delivers the end.
void countEnd(void* data) { ++*static_cast<int*>(data); }

TEST_F(MixerTest, GroupVolumesMultiplyDownTheTreeAndPauseAndMuteAreInherited)
{
    ChannelGroup* music = system.createChannelGroup("music");
    ChannelGroup* inner = system.createChannelGroup("inner");
    music->addGroup(inner);
    EXPECT_EQ(inner->parent(), music);
    system.masterGroup()->setVolume(0.5f);
    music->setVolume(0.6f);
    Channel c = play("a440.wav");
    // The group's own volume is untouched, so the level is 0.5 of the master times 0.6 of music,
    // 0.3. The channel takes both although it is attached two levels below the master.
    c.setChannelGroup(inner);
    std::vector<float> out = render(4410);
    EXPECT_NEAR(peak(out, 0), 0.3f, 0.001f);
    EXPECT_NEAR(peak(out, 1), 0.3f, 0.001f);

    // Muted: silent but running on; paused: silent and held.
    music->setMute(true);
    render(441);
    EXPECT_EQ(c.position(TimeUnit::Samples), 4410u + 441u);
    EXPECT_EQ(peak(render(441), 0), 0.0f);
    music->setMute(false);
    music->setPaused(true);
    EXPECT_EQ(peak(render(441), 0), 0.0f);
    // The two muted renders moved the position by 882 frames in all, and the paused one added
    // nothing.
    EXPECT_EQ(c.position(TimeUnit::Samples), 4410u + 882u);
    music->setPaused(false);
    EXPECT_GT(peak(render(441), 0), 0.29f);
    // The mixer's clock counts all four short renders, the paused one included: 4410 + 1764 = 6174
    // frames.
    EXPECT_EQ(system.dspClock(), 4410u + 4 * 441u);
}

TEST_F(MixerTest, PanAndChannelVolumeUseTheBalanceLaw)
{
    Channel c = play("a440.wav");
    c.setVolume(0.5f);
    // Half to the left keeps the left side at the channel's 0.5 and scales the right by 1 - 0.5,
    // which gives 0.25.
    c.setPan(-0.5f);
    std::vector<float> out = render(2000);
    EXPECT_NEAR(peak(out, 0), 0.5f, 0.001f);
    EXPECT_NEAR(peak(out, 1), 0.25f, 0.001f);
}

TEST_F(MixerTest, AStartClockSoundsOnExactlyThatSample)
{
    for (uint64_t start : {0ull, 1000ull, 255ull, 256ull, 5000ull}) {
        SCOPED_TRACE(start);
        // A new mixer for each start, so its clock begins at 0 and the start clock equals the
        // frame index in the output.
        System fresh(4);
        Sound* sound = fresh.createSound(file("a440.wav"), Mode2D);
        // Paused until the start clock and position are set; otherwise a mix could begin the sound
        // too early.
        Channel c = fresh.playSound(sound, true);
        ASSERT_TRUE(c.setStartClock(start));
        c.setPosition(25, TimeUnit::Samples); // a quarter period in: the first sample is full scale
        c.setPaused(false);
        std::vector<float> out(6000 * 2);
        fresh.mix(out.data(), 6000);
        // Silence before the start and sound exactly on it: one frame early or late changes this
        // index. The next check reads the left sample of that frame.
        EXPECT_EQ(firstSound(out), start);
        EXPECT_NEAR(out[start * 2], 1.0f, 0.001f);
    }
}

TEST_F(MixerTest, LoopCountZeroEndsALoopingSoundAfterItsPassAndTheEndArrivesInUpdate)
{
    int ends = 0;
    Channel c = play("short.wav", Mode2D | LoopNormal);
    c.setCallback(&countEnd);
    c.setUserData(&ends);
    EXPECT_EQ(c.loopCount(), -1);
    render(4410 * 3);
    EXPECT_TRUE(c.isPlaying()); // loops for ever
    // Leaves the channel 1000 frames into its fourth pass, so that the loop count changes in the
    // middle of one.
    render(1000);
    c.setLoopCount(0);
    std::vector<float> out = render(4410);
    EXPECT_FALSE(c.isPlaying());
    // From frame 1000 the pass has 3410 frames left. The sound therefore fills the first 3410
    // frames of this render, and the rest must be silent, which firstSound reports as SIZE_MAX.
    EXPECT_EQ(firstSound(std::vector<float>(out.begin() + 2 * 3410, out.end())), SIZE_MAX);
    EXPECT_EQ(ends, 0) << "ends are only delivered by update";
    system.update();
    EXPECT_EQ(ends, 1);
    // A second update must not deliver the same end again.
    system.update();
    EXPECT_EQ(ends, 1);

    // A count of 2 plays three passes.
    Channel twice = play("short.wav", Mode2D | LoopNormal);
    twice.setLoopCount(2);
    // Three passes are 13230 frames, and this stops one short of them. The two frames rendered
    // next cross the end.
    render(4410 * 3 - 1);
    EXPECT_TRUE(twice.isPlaying());
    render(2);
    EXPECT_FALSE(twice.isPlaying());
}

TEST_F(MixerTest, FrequencyResamplesPitchTwoDoublesTheZeroCrossings)
{
    Channel normal = play("a440.wav");
    // Half a second of 441 Hz holds 220.5 periods, so 220 crossings, give or take one for where
    // the count begins.
    const int base = risingZeroCrossings(render(22050), 0);
    normal.stop();
    EXPECT_NEAR(base, 220, 1);

    Channel fast = play("a440.wav");
    // The frequency is the rate at which the file's frames are read. Twice the rate turns 441 Hz
    // into 882 Hz and doubles the crossings.
    fast.setFrequency(fast.frequency() * 2.0f);
    EXPECT_NEAR(risingZeroCrossings(render(22050), 0), 2 * base, 2);

    // A 22.05 kHz file plays at its own rate: the same pitch as the 44.1 kHz one.
    fast.stop();
    Channel half = play("r22.wav");
    EXPECT_FLOAT_EQ(half.frequency(), 22050.0f);
    EXPECT_NEAR(risingZeroCrossings(render(22050), 0), base, 2);
    // A rate of zero or below is refused with false, and the old rate stays in force, as the last
    // line of the test confirms.
    EXPECT_FALSE(half.setFrequency(0.0f));
    EXPECT_FALSE(half.setFrequency(-1.0f));
    EXPECT_FLOAT_EQ(half.frequency(), 22050.0f);
}

TEST_F(MixerTest, ALowPassAtOneKilohertzCutsTenKilohertzByTwentyDecibels)
{
    ChannelGroup* group = system.createChannelGroup("filtered");
    Effect* lowpass = system.createEffect(EffectType::Lowpass);
    lowpass->setParameter(Param::Cutoff, 1000.0f);
    group->addEffect(lowpass);
    Channel high = play("k10.wav");
    high.setChannelGroup(group);
    std::vector<float> out = render(22050);
    const double filtered = toneLevel(out, 0, 10000.0, 4410);
    // The tone is at full scale, level 1, so -20 dB means that less than a tenth of it is left.
    EXPECT_LT(20.0 * std::log10(filtered / 1.0), -20.0);

    // Bypassed, the tone passes whole; a 1 kHz tone passes at about -3 dB.
    lowpass->setBypass(true);
    EXPECT_NEAR(toneLevel(render(22050), 0, 10000.0, 4410), 1.0, 0.02);
    // The filter is switched back on and the 10 kHz tone stopped, so that the next measurement
    // hears the 1 kHz tone alone.
    lowpass->setBypass(false);
    high.stop();
    // The handle is dropped at once. A Channel merely refers to a playing sound, which goes on
    // without it.
    play("k1.wav").setChannelGroup(group);
    EXPECT_NEAR(toneLevel(render(22050), 0, 1000.0, 4410), 0.707, 0.05);
}

TEST_F(MixerTest, HighPassAndPeakingEqualiserShapeTheirBands)
{
    ChannelGroup* group = system.createChannelGroup("shaped");
    Effect* highpass = system.createEffect(EffectType::Highpass);
    highpass->setParameter(Param::Cutoff, 5000.0f);
    group->addEffect(highpass);
    // A quarter of full scale: the boost stays under the output's limit.
    Channel tone = play("k1.wav");
    tone.setChannelGroup(group);
    tone.setVolume(0.25f);
    // The limit is a tenth of the tone's own 0.25, a cut of 20 dB for 1 kHz below a 5 kHz cutoff.
    EXPECT_LT(toneLevel(render(22050), 0, 1000.0, 4410), 0.025);

    // Releasing the effect also takes it out of the group. If it stayed, the cut measured above
    // would spoil the equaliser's level.
    system.releaseEffect(highpass);
    Effect* eq = system.createEffect(EffectType::ParamEq);
    eq->setParameter(Param::Center, 1000.0f);
    eq->setParameter(Param::Gain, 2.0f);
    group->addEffect(eq);
    // The gain is a plain factor, not decibels: 0.25 times 2 gives 0.5 at the centre frequency.
    EXPECT_NEAR(toneLevel(render(22050), 0, 1000.0, 4410), 0.5, 0.0125);
    EXPECT_FLOAT_EQ(eq->parameter(Param::Gain), 2.0f);
    // An index the effect does not have reads as 0.
    EXPECT_FLOAT_EQ(eq->parameter(99), 0.0f);
}

TEST_F(MixerTest, ReverbLeavesATailAndPitchShiftMovesThePitch)
{
    ChannelGroup* group = system.createChannelGroup("room");
    Effect* reverb = system.createEffect(EffectType::SfxReverb);
    reverb->setParameter(Param::Room, 0.0f);
    reverb->setParameter(Param::DecayTime, 2.0f);
    group->addEffect(reverb);
    // The sound lasts 4410 frames, so whatever is heard from frame 8000 on can only be the
    // reverb's tail.
    play("short.wav").setChannelGroup(group);
    std::vector<float> out = render(44100);
    EXPECT_GT(peak(out, 0, 8000, 20000), 0.01f) << "the room rings on after the sound ended";
    EXPECT_GT(peak(out, 1, 8000, 20000), 0.01f);

    ChannelGroup* shifted = system.createChannelGroup("shifted");
    Effect* shifter = system.createEffect(EffectType::PitchShift);
    shifter->setParameter(Param::PitchFactor, 2.0f);
    shifted->addEffect(shifter);
    // The room may still ring, so its group is muted to keep it out of the pitch measurement.
    group->setMute(true);
    play("a440.wav").setChannelGroup(shifted);
    std::vector<float> up = render(22050);
    // A factor of 2 moves 441 Hz to 882 Hz. The shifted tone must be at least four times as strong
    // as what remains at the old pitch.
    EXPECT_GT(toneLevel(up, 0, 882.0, 4410), 4.0 * toneLevel(up, 0, 441.0, 4410));
}

TEST_F(MixerTest, PositionedChannelsFadeWithLinearSquaredDistanceAndPanTowardsTheSound)
{
    Listener listener;
    listener.position = V3f(0, 0, 0);
    system.setListener(0, listener);
    Channel c = play("a440.wav", Mode3D | LinearSquareRolloff);
    c.set3DMinMaxDistance(10.0f, 110.0f);
    // The distance of 60 lies (60 - 10) / (110 - 10) = 0.5 of the way from minimum to maximum,
    // which gives a level of 0.25. The source is straight above the listener, so it leans to
    // neither side.
    const V3f away(0, 60, 0); // halfway: (1 - 0.5)^2
    c.set3DAttributes(&away, nullptr);
    EXPECT_NEAR(peak(render(4410), 0), 0.25f, 0.002f);

    // Past the maximum of 110 the level is zero, yet the channel must keep running so that it can
    // be heard again when the source comes closer.
    const V3f beyond(0, 200, 0);
    c.set3DAttributes(&beyond, nullptr);
    EXPECT_EQ(firstSound(render(4410)), SIZE_MAX);
    EXPECT_TRUE(c.isPlaying()) << "virtual, not ended";

    // Five units are inside the minimum distance, so the level is full and only the direction
    // counts: the sound is wholly on the right.
    const V3f right(5, 0, 0);
    c.set3DAttributes(&right, nullptr);
    std::vector<float> out = render(4410);
    EXPECT_NEAR(peak(out, 1), 1.0f, 0.002f);
    EXPECT_LT(peak(out, 0), 0.01f);

    // The nearest of two listeners decides.
    system.setNumListeners(2);
    Listener second;
    // The source at y = 200 is 200 away from the first listener, out of hearing, but 10 from this
    // one. That is the minimum distance, so it plays at full level.
    second.position = V3f(0, 190, 0);
    system.setListener(1, second);
    c.set3DAttributes(&beyond, nullptr);
    EXPECT_NEAR(peak(render(4410), 0), 1.0f, 0.002f);

    // A group places its channels.
    ChannelGroup* group = system.createChannelGroup("node.positional");
    c.setChannelGroup(group);
    // The group's position takes the place of the one set on the channel, and the channel reports
    // it as its own.
    group->override3DAttributes(V3f(1, 2, 0), V3f(0, 0, 0));
    EXPECT_EQ(c.position3D(), V3f(1, 2, 0));
}

constexpr float Largest = std::numeric_limits<float>::max();
constexpr float Least = std::numeric_limits<float>::denorm_min();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Infinity = std::numeric_limits<float>::infinity();
// The inverse law has no flag of its own: a 3-D sound follows it unless LinearSquareRolloff is
// set.
constexpr uint32_t Inverse = Mode3D, LinearSquared = Mode3D | LinearSquareRolloff;

// Needed beside the level checks because a NaN compares false with everything and could slip
// through a search for the largest sample.
bool allFinite(const std::vector<float>& samples)
{
    return std::all_of(samples.begin(), samples.end(), [](float v) { return std::isfinite(v); });
}

// The louder side: the balance law keeps one side at the channel's level.
float level(const std::vector<float>& stereo) { return std::max(peak(stereo, 0), peak(stereo, 1)); }

// Each setting a channel, the 3-D settings or a listener accepts, at its
// edge, mixed for a block through a reverb: the block is finite and at the
// level the setting means, and so is all the reverb holds, which its tail
// plays out after the channel stops. The reverb's first echo comes after its
// pre-delay, past the first block, so that block is the channel alone.
TEST_F(MixerTest, ThreeDSettingsAtTheirEdgesMixFiniteSamplesAndLeaveTheReverbFinite)
{
    // The defaults are neutral: scales of 1, a source at rest and one listener with default
    // settings. The entries name their fields, so each shows just the values it takes to an edge.
    struct Case {
        const char* name;
        uint32_t mode;
        float minimum, maximum;
        V3f source;
        float level;
        float rolloff = 1, doppler = 1, distanceFactor = 1;
        V3f sourceVelocity{0, 0, 0};
        Listener listener{};
        unsigned listeners = 1;
        float tolerance = 0.002f;
    };
    Listener allSpeed; // at the origin, facing +z with +y up
    // The sources in the table move with the opposite signs, so the difference of the two speeds
    // is twice the largest float and overflows to infinity unless the mixer guards against it.
    allSpeed.velocity = V3f(-Largest, Largest, -Largest);
    Listener forwardAlongUp;
    // Forward now lies along the default up, so their cross product is zero and gives no direction
    // for right.
    forwardAlongUp.forward = V3f(0, 1, 0);
    Listener unoriented;
    unoriented.forward = unoriented.up = V3f(0, 0, 0);
    Listener hugeAxes;
    // The squares of these components overflow a float, which a plain normalisation would run
    // into.
    hugeAxes.forward = V3f(0, 0, Largest);
    hugeAxes.up = V3f(0, Largest, 0);
    Listener farCorner;
    // With a source at the opposite corner, each coordinate difference alone already exceeds what
    // a float can hold.
    farCorner.position = V3f(-Largest, -Largest, -Largest);
    // The levels follow the distance laws. A step of 1 with distances 0 and 10 gives (1 - 1/10)^2
    // = 0.81. With a minimum of 0, the inverse law is full on the source and silent off it, unless
    // the rolloff is 0, which keeps it full. Where minimum and maximum are equal, a source inside
    // or exactly on them is full and one past them is silent, even with a rolloff of 0.
    const Case cases[] = {
        {.name = "minimum 0, rolloff 0: no rolloff", .mode = Inverse, .minimum = 0, .maximum = 100,
         .source = V3f(0, 10, 0), .level = 1, .rolloff = 0},
        {.name = "minimum 0, rolloff 0, on the source", .mode = Inverse, .minimum = 0, .maximum = 100,
         .source = V3f(0, 0, 0), .level = 1, .rolloff = 0},
        {.name = "minimum 0: silent off the source", .mode = Inverse, .minimum = 0, .maximum = 100,
         .source = V3f(0, 10, 0), .level = 0},
        {.name = "minimum 0: full on the source", .mode = Inverse, .minimum = 0, .maximum = 100,
         .source = V3f(0, 0, 0), .level = 1},
        {.name = "the least rolloff, minimum 0", .mode = Inverse, .minimum = 0, .maximum = 100,
         .source = V3f(0, 0.001f, 0), .level = 0, .rolloff = Least},
        {.name = "the least minimum, rolloff 0", .mode = Inverse, .minimum = Least, .maximum = 100,
         .source = V3f(0, 10, 0), .level = 1, .rolloff = 0},
        {.name = "the largest rolloff", .mode = Inverse, .minimum = 1, .maximum = Largest,
         .source = V3f(0, 10, 0), .level = 0, .rolloff = Largest},
        {.name = "both distances 0, on the source", .mode = LinearSquared, .minimum = 0, .maximum = 0,
         .source = V3f(0, 0, 0), .level = 1},
        {.name = "both distances 0, the least step off", .mode = LinearSquared, .minimum = 0, .maximum = 0,
         .source = V3f(0, Least, 0), .level = 0},
        {.name = "both distances 0, inverse, rolloff 0", .mode = Inverse, .minimum = 0, .maximum = 0,
         .source = V3f(0, 1, 0), .level = 0, .rolloff = 0},
        {.name = "equal distances, inside", .mode = LinearSquared, .minimum = 5, .maximum = 5,
         .source = V3f(0, 4, 0), .level = 1},
        {.name = "equal distances, on them", .mode = LinearSquared, .minimum = 5, .maximum = 5,
         .source = V3f(0, 5, 0), .level = 1},
        {.name = "equal distances, on them, inverse", .mode = Inverse, .minimum = 5, .maximum = 5,
         .source = V3f(0, 5, 0), .level = 1},
        {.name = "equal distances, past them", .mode = Inverse, .minimum = 5, .maximum = 5,
         .source = V3f(0, 6, 0), .level = 0, .rolloff = 0},
        {.name = "the largest distance apart", .mode = LinearSquared, .minimum = 0, .maximum = Largest,
         .source = V3f(Largest, Largest, Largest), .level = 0, .listener = farCorner},
        {.name = "a moving listener on a moving source, scales at their edges", .mode = LinearSquared,
         .minimum = 0, .maximum = 10, .source = V3f(0, 0, 0), .level = 1, .doppler = Largest,
         .distanceFactor = Least, .sourceVelocity = V3f(Largest, -Largest, Largest), .listener = allSpeed},
        {.name = "both at full speed a step apart", .mode = LinearSquared, .minimum = 0, .maximum = 10,
         .source = V3f(0, 1, 0), .level = 0.81f, .doppler = Largest, .distanceFactor = Least,
         .sourceVelocity = V3f(Largest, -Largest, Largest), .listener = allSpeed, .tolerance = 0.01f},
        {.name = "full speed, Doppler off, the largest distance factor", .mode = LinearSquared, .minimum = 0,
         .maximum = 10, .source = V3f(0, 1, 0), .level = 0.81f, .doppler = 0, .distanceFactor = Largest,
         .sourceVelocity = V3f(Largest, -Largest, Largest), .listener = allSpeed},
        {.name = "forward along up", .mode = LinearSquared, .minimum = 10, .maximum = 110, .source = V3f(5, 0, 0),
         .level = 1, .listener = forwardAlongUp},
        {.name = "forward and up zero", .mode = LinearSquared, .minimum = 10, .maximum = 110,
         .source = V3f(5, 0, 0), .level = 1, .listener = unoriented},
        {.name = "forward and up the largest floats", .mode = LinearSquared, .minimum = 10, .maximum = 110,
         .source = V3f(5, 0, 0), .level = 1, .listener = hugeAxes},
        {.name = "every listener on the source", .mode = Inverse, .minimum = 0, .maximum = 0,
         .source = V3f(0, 0, 0), .level = 1, .listeners = System::MaxListeners},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A mixer for each case, because a value that is not a number would stay in the reverb and
        // fail the cases after it.
        System mixer(4);
        ChannelGroup* room = mixer.createChannelGroup("room");
        Effect* reverb = mixer.createEffect(EffectType::SfxReverb);
        // Raises the room level from its initial -1000 to 0, so that the tail checked below is
        // loud enough to tell from silence.
        reverb->setParameter(Param::Room, 0.0f);
        room->addEffect(reverb);
        mixer.setNumListeners(c.listeners);
        for (unsigned i = 0; i < c.listeners; ++i)
            ASSERT_TRUE(mixer.setListener(i, c.listener));
        ASSERT_TRUE(mixer.set3DSettings(c.doppler, c.distanceFactor, c.rolloff));
        Channel channel = mixer.playSound(mixer.createSound(file("a440.wav"), c.mode), false);
        // Attached before the first mix, so that the whole block runs through the reverb.
        channel.setChannelGroup(room);
        ASSERT_TRUE(channel.set3DMinMaxDistance(c.minimum, c.maximum));
        ASSERT_TRUE(channel.set3DAttributes(&c.source, &c.sourceVelocity));

        std::vector<float> block(size_t(System::BlockFrames) * 2);
        mixer.mix(block.data(), System::BlockFrames);
        EXPECT_TRUE(allFinite(block));
        // The expected level is compared with the louder side, so a source to the right, such as
        // the one at (5, 0, 0), needs no panning figures in the table.
        EXPECT_NEAR(level(block), c.level, c.tolerance);
        // After the stop the reverb is the sole source of sound. Anything not finite that it took
        // in from the block would come out in these 8192 frames.
        channel.stop();
        std::vector<float> tail(size_t(8192) * 2);
        mixer.mix(tail.data(), 8192);
        EXPECT_TRUE(allFinite(tail)) << "the reverb holds what is not a number";
        // A silent case feeds the reverb nothing, so a tail is required only where the block was
        // audible.
        if (c.level > 0) {
            EXPECT_GT(level(tail), 0.01f) << "the reverb took the block";
        }
    }
}

// Every effect parameter at either end of the floats, on a group that
// carries the effect twice over through a child group carrying it too: the
// mix and what the effects hold stay finite.
TEST_F(MixerTest, EffectParametersAtTheirEdgesMixFiniteSamples)
{
    // Runs through the indexes each type says it has. The values are extreme but finite: NaN and
    // infinity are refused when they are set, which a later test covers.
    for (const EffectType type :
         {EffectType::Lowpass, EffectType::Highpass, EffectType::ParamEq, EffectType::SfxReverb, EffectType::PitchShift})
        for (int index = 0; index < Effect::parameterCount(type); ++index)
            for (const float value : {Largest, -Largest, 0.0f}) {
                SCOPED_TRACE(testing::Message() << "effect " << int(type) << " parameter " << index << " at " << value);
                System mixer(4);
                ChannelGroup* outer = mixer.createChannelGroup("outer");
                ChannelGroup* inner = mixer.createChannelGroup("inner");
                outer->addGroup(inner);
                // Two effects in each group put four in a row on the channel's way to the master,
                // so what one gives out at its extreme is the input of the next.
                for (ChannelGroup* group : {outer, inner})
                    for (int twice = 0; twice < 2; ++twice) {
                        Effect* effect = mixer.createEffect(type);
                        effect->setParameter(index, value);
                        group->addEffect(effect);
                    }
                Channel channel = mixer.playSound(mixer.createSound(file("a440.wav"), Mode2D), false);
                channel.setChannelGroup(inner);
                std::vector<float> out(size_t(8192) * 2);
                mixer.mix(out.data(), 8192);
                channel.stop();
                EXPECT_TRUE(allFinite(out));
                // The channel has stopped, so this second stretch holds nothing but what the
                // effects still store.
                mixer.mix(out.data(), 8192);
                EXPECT_TRUE(allFinite(out)) << "the effects hold what is not a number";
            }
}

TEST_F(MixerTest, AStreamedSoundPlaysTheSameSamplesAsADecodedOne)
{
    Channel decoded = play("stereo.ogg", Mode2D | LoopNormal);
    // 60000 frames run past the 44100 of the file, so the comparison also covers the jump back to
    // its start.
    std::vector<float> a = render(60000);
    // Without this stop the second recording would contain both channels.
    decoded.stop();
    Channel streamed = play("stereo.ogg", Mode2D | LoopNormal | CreateStream);
    std::vector<float> b = render(60000);
    ASSERT_EQ(a.size(), b.size());
    // Differences are counted and checked once, so that a mismatch gives one number and not
    // thousands of failures.
    size_t differing = 0;
    for (size_t i = 0; i < a.size(); ++i)
        differing += std::fabs(a[i] - b[i]) > 1e-6f;
    EXPECT_EQ(differing, 0u);
    EXPECT_TRUE(streamed.isPlaying());
    // Seeking a stream and resampling it across its windows.
    streamed.setPosition(500, TimeUnit::Milliseconds);
    // Half a second at 44100 frames a second is frame 22050.
    EXPECT_EQ(streamed.position(TimeUnit::Samples), 22050u);
    streamed.setFrequency(44100.0f * 1.5f);
    // One second of output at 1.5 times the rate gives 441 * 1.5 = 661.5 periods. It reads 66150
    // frames from the middle of the file, so it passes the loop point as well.
    EXPECT_NEAR(risingZeroCrossings(render(44100), 0), 661, 3);
}

// The reverb's own level (its wet part alone heard) up to +20 dB: 2000 mB
// is ten times 0 mB, 1000 mB the square root of ten, and more is 2000 mB.
TEST_F(MixerTest, TheReverbsOwnLevelGoesUpToTwentyDecibels)
{
    // Renders the short tone through a new reverb at the given level and returns the peak. The
    // mixer is local, so no tail of one measurement reaches the next and the ratios compare like
    // with like.
    auto tail = [this](float reverbLevel) {
        System mixer(4);
        ChannelGroup* group = mixer.createChannelGroup("room");
        Effect* reverb = mixer.createEffect(EffectType::SfxReverb);
        EXPECT_TRUE(reverb->setParameter(Param::DryLevel, -10000.0f));
        EXPECT_TRUE(reverb->setParameter(Param::Room, 0.0f));
        EXPECT_TRUE(reverb->setParameter(Param::ReverbLevel, reverbLevel));
        group->addEffect(reverb);
        Channel tone = mixer.playSound(mixer.createSound(file("short.wav"), Mode2D), false);
        tone.setChannelGroup(group);
        // Quiet enough that ten times its tail stays under the output's limit.
        tone.setVolume(0.02f);
        std::vector<float> out(size_t(22050) * 2);
        mixer.mix(out.data(), 22050);
        return double(peak(out, 0));
    };
    const double unit = tail(0.0f);
    // Guards the divisions below: against a nearly silent reference the ratios would mean nothing.
    ASSERT_GT(unit, 0.001);
    // The amplitude factor is ten to the power of mB / 2000, so 1000 mB gives about 3.162.
    EXPECT_NEAR(tail(1000.0f) / unit, std::sqrt(10.0), 0.01);
    EXPECT_NEAR(tail(2000.0f) / unit, 10.0, 0.01);
    EXPECT_NEAR(tail(3000.0f) / unit, 10.0, 0.01);
}

TEST_F(MixerTest, StaleHandlesDoNothingAndReleasingASoundEndsItsChannels)
{
    int ends = 0;
    Sound* sound = system.createSound(file("a440.wav"), Mode2D);
    Channel first = system.playSound(sound, false);
    Channel second = system.playSound(sound, false);
    for (Channel* c : {&first, &second}) {
        c->setCallback(&countEnd);
        c->setUserData(&ends);
    }
    EXPECT_EQ(system.channelsPlaying(), 2);
    first.stop();
    EXPECT_FALSE(first.isPlaying());
    // A handle whose channel has ended answers instead of failing: setters return false, the
    // volume reads 0 and the sound is null.
    EXPECT_FALSE(first.setVolume(0.5f));
    EXPECT_FLOAT_EQ(first.volume(), 0.0f);
    EXPECT_EQ(first.currentSound(), nullptr);

    // The second channel is still reading this sound, so releasing the sound has to end the
    // channel as well.
    system.releaseSound(sound);
    EXPECT_FALSE(second.isPlaying());
    EXPECT_EQ(system.channelsPlaying(), 0);
    // A queued end whose owner goes away is dropped.
    system.forgetCallbacks(&ends);
    system.update();
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(system.createSound(file("missing.wav"), Mode2D), nullptr);
    // Playing no sound gives a handle that is simply not playing, so callers need no check for
    // null.
    EXPECT_FALSE(system.playSound(nullptr, false).isPlaying());
}

TEST_F(MixerTest, WithEveryChannelBusyTheLeastImportantIsTaken)
{
    System small(2);
    Sound* sound = small.createSound(file("a440.wav"), Mode2D);
    Channel important = small.playSound(sound, false);
    // A lower number is more important: 0 comes first, and 200 ranks behind a newly started
    // channel.
    important.setPriority(0);
    Channel minor = small.playSound(sound, false);
    minor.setPriority(200);
    // Both channels are in use, so this one takes over the minor's. The old handle must then
    // report that it has ended and not speak for the new sound.
    Channel fresh = small.playSound(sound, false);
    EXPECT_TRUE(fresh.isPlaying());
    EXPECT_FALSE(minor.isPlaying());
    EXPECT_TRUE(important.isPlaying());
    // Now both channels have priority 0. A new channel starts out less important than that, finds
    // none to take and is not played.
    fresh.setPriority(0);
    EXPECT_FALSE(small.playSound(sound, false).isPlaying()) << "none less important than a new channel";
}

// A busy level's sounds, as many as a level of flocks starts: the two wind
// loops of the level state and some forty flaps and knocks sounding at once,
// started afresh every frame for ten seconds. Their sum passes full scale
// many times over, and no sample of the output does. A lone sound after the
// din plays at its own level again.
TEST_F(MixerTest, ABusyLevelsSoundsNeverPassFullScaleAndALoneSoundKeepsItsLevel)
{
    // Reads the game's own sounds from the source tree, so the test depends on these three files
    // being there.
    const std::string sounds = sourceDir() + "/data/Tarnvale/sounds/";
    System busy(1000);
    ChannelGroup* sfx = busy.createChannelGroup("sfx");
    ChannelGroup* environment = busy.createChannelGroup("environment");
    sfx->addGroup(environment);
    Sound* tick = busy.createSound(sounds + "tick.wav", Mode2D);
    Sound* ambient = busy.createSound(sounds + "windLoopAmbient.ogg", Mode2D | LoopNormal | CreateStream);
    Sound* flight = busy.createSound(sounds + "windLoopFlight.ogg", Mode2D | LoopNormal | CreateStream);
    ASSERT_TRUE(tick && ambient && flight);
    Channel wind = busy.playSound(ambient, false);
    wind.setVolume(0.3f);
    wind.setChannelGroup(environment);
    Channel rush = busy.playSound(flight, false);
    rush.setVolume(0.55f);
    rush.setChannelGroup(sfx);

    // 44100 / 60 = 735 frames, one picture frame's worth of sound.
    const uint32_t frameSamples = System::SampleRate / 60;
    std::vector<float> out(size_t(frameSamples) * 2);
    float loudest = 0.0f;
    int mostAtOnce = 0;
    for (int frame = 0; frame < 600; ++frame) {
        for (int k = 0; k < 20; ++k) {
            Channel flap = busy.playSound(tick, false);
            // The volumes go round 0.3, 0.4 and 0.5 and the pans from -0.5 to 0.5 in steps of
            // 0.25, so the sum loads both sides.
            flap.setVolume(0.3f + 0.1f * float(k % 3));
            flap.setPan(float(k % 5) * 0.25f - 0.5f);
            flap.setChannelGroup(sfx);
        }
        busy.mix(out.data(), frameSamples);
        // Called once per frame as a game loop would, so that channels that have ended are dealt
        // with before the count below.
        busy.update();
        mostAtOnce = std::max(mostAtOnce, busy.channelsPlaying());
        for (float sample : out)
            loudest = std::max(loudest, std::fabs(sample));
    }
    // Besides the two wind loops this takes 39 ticks. A frame starts 20, so ticks of earlier
    // frames must still be sounding.
    EXPECT_GE(mostAtOnce, 41);
    EXPECT_LE(loudest, 1.0f);
    EXPECT_GT(loudest, 0.95f) << "the din reaches full scale";

    // The din stops; a second later one flap alone sounds as in a quiet mix.
    sfx->stop();
    wind.stop();
    rush.stop();
    std::vector<float> rest(size_t(System::SampleRate) * 2);
    // A second of mixing without new sounds gives the output's limiting time to let go. The lone
    // tick after it must not come out quieter.
    busy.mix(rest.data(), System::SampleRate);
    ASSERT_TRUE(busy.playSound(tick, false).isPlaying());
    std::vector<float> lone(4410 * 2);
    busy.mix(lone.data(), 4410);
    Sound* reference = system.createSound(sounds + "tick.wav", Mode2D);
    // The fixture's mixer never had the din, so it supplies the level this tick should have; the
    // busy mixer has to match it within one percent.
    system.playSound(reference, false);
    const std::vector<float> expected = render(4410);
    EXPECT_NEAR(peak(lone, 0), peak(expected, 0), 0.01f * peak(expected, 0));
    // Makes sure that the comparison above is not between two near silences.
    EXPECT_GT(peak(expected, 0), 0.3f);
}

TEST_F(MixerTest, ReleasingAGroupHandsItsChannelsAndChildrenToItsParent)
{
    ChannelGroup* outer = system.createChannelGroup("outer");
    ChannelGroup* middle = system.createChannelGroup("middle");
    ChannelGroup* leaf = system.createChannelGroup("leaf");
    outer->addGroup(middle);
    middle->addGroup(leaf);
    // The outer group is already above leaf by way of middle, so the request is refused and the
    // tree stays as it was. Following parents up from a cycle would never reach the master.
    EXPECT_FALSE(leaf->addGroup(outer)) << "it would make a cycle";
    // A group that was never attached sits directly below the master.
    EXPECT_EQ(outer->parent(), system.masterGroup());
    Channel c = play("a440.wav");
    c.setChannelGroup(middle);
    middle->addEffect(system.createEffect(EffectType::Lowpass));
    // Middle goes while it still holds a channel, a child group and an effect. The first two move
    // up to outer, and the render below shows that the channel still sounds.
    system.releaseChannelGroup(middle);
    EXPECT_EQ(c.channelGroup(), outer);
    EXPECT_EQ(leaf->parent(), outer);
    EXPECT_GT(peak(render(441), 0), 0.0f);
    // Reaches the channel only because the release moved it here.
    outer->stop();
    EXPECT_FALSE(c.isPlaying());
}

TEST_F(MixerTest, TheNullOutputKeepsTheClockAtWallClockPace)
{
    // A busy machine only delays the output thread, so the check is one-sided
    // in time: the clock never runs ahead of the wall clock (by more than a
    // block), and it does reach 0.3 s of sound, however late.
    System live(4);
    // Taken before the output starts, so the measured wall time is never shorter than the time the
    // output has been running.
    const auto before = std::chrono::steady_clock::now();
    ASSERT_EQ(live.startOutput(OutputKind::Null), OutputKind::Null);
    // Output is mixed in whole blocks, so the clock may be ahead of the wall clock by up to one of
    // them.
    const double block = double(System::BlockFrames) / System::SampleRate;
    double sound = 0.0;
    // A thousand polls of at least 10 ms allow ten seconds or more for 0.3 s of sound, which
    // leaves room for a heavily loaded machine.
    for (int poll = 0; poll < 1000 && sound < 0.3; ++poll) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        sound = double(live.dspClock()) / System::SampleRate;
        // Read after the mixer's clock, on purpose: the other order would let sound mixed between
        // the two readings look like running ahead.
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
        ASSERT_LE(sound, wall + block) << "after " << poll << " polls";
    }
    live.stopOutput();
    EXPECT_GE(sound, 0.3);
}

// Tests that read what the mixer logs.
class LoggedMixerTest : public MixerTest {
protected:
    void SetUp() override
    {
        if (!logger.started())
            logger.start(true);
    }
    // Searches the whole log, earlier tests included, so the text has to be one that only the
    // wanted event can write, such as one with the file's path.
    static bool logged(const std::string& text) { return readFile(logger.path()).find(text) != std::string::npos; }
    // The log's lines from here on.
    static size_t logMark() { return readFile(logger.path()).size(); }
    // Returns what was logged after the mark, which a test takes with logMark() before the step it
    // examines.
    static std::string loggedSince(size_t mark) { return readFile(logger.path()).substr(mark); }
};

// Values the mixer cannot use, each refused where it is set: false, a log
// line that says why, and the setting before it kept. A second of the
// mixer's clock passes before each, so that a kind logged before may log
// again; the same refusal at once after is not logged.
TEST_F(LoggedMixerTest, ValuesTheMixerCannotUseAreRefusedWithAReasonAndChangeNothing)
{
    Listener origin;
    ASSERT_TRUE(system.setListener(0, origin));
    ASSERT_TRUE(system.set3DSettings(1, 1, 1));
    // Looping: it plays on through the seconds mixed between the refusals.
    Sound* sound = system.createSound(file("a440.wav"), LinearSquared | LoopNormal);
    Channel c = system.playSound(sound, false);
    ChannelGroup* outer = system.createChannelGroup("outer");
    ChannelGroup* group = system.createChannelGroup("node.positional");
    ASSERT_TRUE(outer->addGroup(group));
    c.setChannelGroup(group);
    Effect* reverb = system.createEffect(EffectType::SfxReverb);
    ASSERT_TRUE(c.set3DMinMaxDistance(10, 110));
    const V3f halfway(0, 60, 0), still(0, 0, 0);
    ASSERT_TRUE(c.set3DAttributes(&halfway, &still));
    // The reference for the end of the test: halfway between 10 and 110 the level is 0.25, and any
    // refused value that got through would move it.
    ASSERT_NEAR(level(render(441)), 0.25f, 0.002f);

    Listener lost = origin;
    lost.position.x = NaN;
    Listener spun = origin;
    spun.forward.z = Infinity;
    Listener rushing = origin;
    rushing.velocity.y = -Infinity;
    const V3f nowhere(NaN, 0, 0), racing(0, Infinity, 0);
    // Pairs the beginning of the expected log line with the call that must cause it. The lambdas
    // refer to the locals above, and the text has to match only as far as it is given.
    const struct {
        const char* message;
        std::function<bool()> set;
    } refusals[] = {
        {"refused a channel's 3-D distances (minimum -1, maximum 110)", [&] { return c.set3DMinMaxDistance(-1, 110); }},
        {"refused a channel's 3-D distances (minimum 110, maximum 10)", [&] { return c.set3DMinMaxDistance(110, 10); }},
        {"refused a channel's 3-D distances (minimum nan, maximum 110)",
         [&] { return c.set3DMinMaxDistance(NaN, 110); }},
        {"refused a channel's 3-D distances (minimum 10, maximum inf)",
         [&] { return c.set3DMinMaxDistance(10, Infinity); }},
        {"refused a channel's 3-D position (nan, 0, 0) and velocity (as it was): not finite",
         [&] { return c.set3DAttributes(&nowhere, nullptr); }},
        {"refused a channel's 3-D position (as it was) and velocity (0, inf, 0): not finite",
         [&] { return c.set3DAttributes(nullptr, &racing); }},
        {"refused a channel's 3-D pan level nan", [&] { return c.set3DPanLevel(NaN); }},
        {"refused a channel's volume inf", [&] { return c.setVolume(Infinity); }},
        {"refused a channel's pan nan", [&] { return c.setPan(NaN); }},
        {"refused a channel's frequency 0 Hz", [&] { return c.setFrequency(0); }},
        {"refused the volume nan of group 'node.positional'", [&] { return group->setVolume(NaN); }},
        {"refused the 3-D position (nan, 0, 0) and velocity (0, 0, 0) of group 'node.positional'",
         [&] { return group->override3DAttributes(nowhere, still); }},
        {"refused listener 0 at (nan, 0, 0)", [&] { return system.setListener(0, lost); }},
        {"refused listener 0 at (0, 0, 0), velocity (0, 0, 0), forward (0, 0, inf), up (0, 1, 0): not finite",
         [&] { return system.setListener(0, spun); }},
        {"refused listener 0 at (0, 0, 0), velocity (0, -inf, 0), forward (0, 0, 1)",
         [&] { return system.setListener(0, rushing); }},
        {"refused listener 8: the listeners are numbered 0 to 7",
         [&] { return system.setListener(System::MaxListeners, origin); }},
        {"refused the Doppler scale nan", [&] { return system.set3DSettings(NaN, 1, 1); }},
        {"refused the distance factor 0", [&] { return system.set3DSettings(1, 0, 1); }},
        {"refused the distance factor -inf", [&] { return system.set3DSettings(1, -Infinity, 1); }},
        {"refused the rolloff scale inf", [&] { return system.set3DSettings(1, 1, Infinity); }},
        {"refused the variations (frequency nan, volume 0, pan 0) of sound '",
         [&] { return sound->setVariations(NaN, 0, 0); }},
        {"refused parameter 14 of a reverb effect: it has parameters 0 to 13",
         [&] { return reverb->setParameter(14, 0); }},
        {"refused parameter -1 of a reverb effect", [&] { return reverb->setParameter(-1, 0); }},
        {"refused the value nan of parameter 1 of a reverb effect: not finite",
         [&] { return reverb->setParameter(Param::Room, NaN); }},
        {"refused the value -inf of parameter 7 of a reverb effect: not finite",
         [&] { return reverb->setParameter(Param::ReverbLevel, -Infinity); }},
        {"refused a child 'outer' of group 'node.positional': an ancestor of it",
         [&] { return group->addGroup(outer); }},
        {"refused a child 'node.positional' of group 'node.positional': the group itself",
         [&] { return group->addGroup(group); }},
        {"refused a child 'master' of group 'outer': the master group",
         [&] { return outer->addGroup(system.masterGroup()); }},
        {"refused a child '' of group 'outer': no group", [&] { return outer->addGroup(nullptr); }},
        {"refused no effect for group 'outer'", [&] { return outer->addEffect(nullptr); }},
        {"refused a channel's position 1000 ms: its sound ends at 44100 frames",
         [&] { return c.setPosition(1000, TimeUnit::Milliseconds); }},
        {"refused a channel's position 18446744073709551615 ms",
         [&] { return c.setPosition(UINT64_MAX, TimeUnit::Milliseconds); }},
        {"refused a channel's position 44100 frames", [&] { return c.setPosition(44100, TimeUnit::Samples); }},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.message);
        // Moves the mixer's clock on by a second, without which a refusal of a kind seen just
        // before would be held back and the search below would find nothing.
        render(System::SampleRate);
        // Nothing is mixed between this reading and the last check, so the position may change
        // only if a refused call moved it.
        const uint64_t playing = c.position(TimeUnit::Samples);
        const size_t mark = logMark();
        EXPECT_FALSE(r.set());
        EXPECT_NE(loggedSince(mark).find(std::string("Mixer: ") + r.message), std::string::npos);
        // The same refusal again is not logged again.
        const size_t again = logMark();
        EXPECT_FALSE(r.set());
        EXPECT_EQ(loggedSince(again), "");
        EXPECT_EQ(c.position(TimeUnit::Samples), playing);
    }
    // Everything as it was: the same level, unpanned, at the same pitch.
    const std::vector<float> out = render(4410);
    EXPECT_NEAR(peak(out, 0), 0.25f, 0.002f);
    EXPECT_NEAR(peak(out, 1), 0.25f, 0.002f);
    // 4410 frames of 441 Hz hold 44.1 periods, so the refused frequency of 0 left the rate alone.
    EXPECT_NEAR(risingZeroCrossings(out, 0), 44, 1) << "at its own pitch";
    EXPECT_EQ(c.position3D(), halfway);
    EXPECT_FLOAT_EQ(group->volume(), 1.0f);
    EXPECT_EQ(group->parent(), outer);
    EXPECT_EQ(outer->parent(), system.masterGroup());
    // The channel sits in the child group, and outer counts only channels attached to itself.
    EXPECT_EQ(outer->numChannels(), 0);
    // These two were never set successfully, so they still read as the reverb's initial values.
    EXPECT_EQ(reverb->parameter(Param::Room), -1000.0f);
    EXPECT_EQ(reverb->parameter(Param::ReverbLevel), 200.0f);
    EXPECT_EQ(system.listener(0).position, origin.position);
    EXPECT_EQ(system.listener(0).forward, origin.forward);
    float doppler = 0, distanceFactor = 0, rolloff = 0;
    system.get3DSettings(&doppler, &distanceFactor, &rolloff);
    EXPECT_EQ(V3f(doppler, distanceFactor, rolloff), V3f(1, 1, 1));

    // Out of range but usable: clamped, and taken.
    EXPECT_TRUE(group->setVolume(3.0f));
    EXPECT_FLOAT_EQ(group->volume(), 1.0f) << "no group amplifies";
    // Doppler and rolloff scales below 0 become 0, whereas a distance factor of 0 was refused
    // above: it has no usable nearest value.
    EXPECT_TRUE(system.set3DSettings(-1, 1, -1));
    // Any of the three may be left out by passing null.
    system.get3DSettings(&doppler, nullptr, &rolloff);
    EXPECT_EQ(doppler, 0.0f);
    EXPECT_EQ(rolloff, 0.0f);
}

// How many refusals each "Mixer: refused" line of the log text stands for,
// by the start of its text: itself and the "more" it counts.
std::map<std::string, std::vector<uint64_t>> refusalLines(const std::string& log, const std::vector<std::string>& kinds)
{
    std::map<std::string, std::vector<uint64_t>> found;
    std::istringstream lines(log);
    // Matches the counter at the end of a line and captures its number. It is static so that the
    // expression is compiled once and not at every call.
    static const std::regex more(R"( \(and (\d+) more of its kind since the last such line\)$)");
    for (std::string line; std::getline(lines, line);) {
        if (line.find("Mixer: refused") == std::string::npos)
            continue;
        std::smatch m;
        // A line without the counter stands for itself alone; one that says "1 more" stands for
        // two.
        const uint64_t count = std::regex_search(line, m, more) ? 1 + std::stoull(m[1]) : 1;
        bool known = false;
        // The search does not stop at the first match, so the kinds must be texts that exclude
        // each other or a line would be counted twice.
        for (const std::string& kind : kinds)
            if (line.find(kind) != std::string::npos) {
                found[kind].push_back(count);
                known = true;
            }
        // A refusal of a kind the test did not name is a failure too, so nothing unexpected passes
        // unnoticed.
        EXPECT_TRUE(known) << line;
    }
    return found;
}

// A storm through the setters, as a level might feed them every frame: a
// channel's volume and a group's position alternating, each not finite, and
// a channel's position not finite in one coordinate and different each time,
// 100 times each over 100 frames of 1/60 s, the mixer updated every frame.
// Each kind logs one line in the first second, a second line once a second
// has passed, and the rest when a second has passed again: every refusal
// counted, at most a line a second per kind.
TEST_F(LoggedMixerTest, AStormOfRefusalsLogsALineASecondPerKindWithTheCount)
{
    // Looping, because the file lasts one second and the storm goes on for 1.67.
    Channel c = play("a440.wav", LinearSquared | LoopNormal);
    ChannelGroup* group = system.createChannelGroup("node.positional");
    const std::vector<std::string> kinds = {"a channel's volume", "the 3-D position (0, nan, 0) and velocity",
                                            "a channel's 3-D position ("};
    // 735 frames, so that 60 rounds make exactly one second of the mixer's clock.
    constexpr uint32_t Frame = System::SampleRate / 60;
    const size_t start = logMark();
    size_t firstSecond = 0;
    for (int frame = 0; frame < 100; ++frame) {
        // The text of the line changes between inf and nan, yet both have to count as one kind. In
        // the same way the velocity and the position below differ in every frame.
        EXPECT_FALSE(c.setVolume(frame % 2 ? NaN : Infinity));
        EXPECT_FALSE(group->override3DAttributes(V3f(0, NaN, 0), V3f(float(frame), 0, 0)));
        const V3f nowhere(float(frame), NaN, 0);
        EXPECT_FALSE(c.set3DAttributes(&nowhere, nullptr));
        render(Frame);
        system.update();
        // True up to frame 58, after which the clock stands at 59 * 735 = 43365. The mark
        // therefore ends before the update that completes the second.
        if (system.dspClock() < System::SampleRate)
            firstSecond = logMark();
    }
    // Cut out by the two marks, so lines logged after the first second are not counted in.
    const auto inFirstSecond = refusalLines(readFile(logger.path()).substr(start, firstSecond - start), kinds);
    const auto inStorm = refusalLines(loggedSince(start), kinds);
    // Those still waiting are logged when their second has passed.
    render(System::SampleRate);
    system.update();
    const auto all = refusalLines(loggedSince(start), kinds);
    for (const std::string& kind : kinds) {
        SCOPED_TRACE(kind);
        ASSERT_EQ(inFirstSecond.count(kind), 1u);
        EXPECT_EQ(inFirstSecond.at(kind), std::vector<uint64_t>{1});
        // 100 frames are 1.67 s: a second line at 1 s.
        ASSERT_EQ(inStorm.count(kind), 1u);
        // The second line comes with frame 59, when the clock reaches 44100. The refusals of
        // frames 60 to 99 are still waiting here.
        EXPECT_EQ(inStorm.at(kind).size(), 2u);
        const std::vector<uint64_t>& lines = all.at(kind);
        EXPECT_EQ(lines.size(), 3u);
        EXPECT_EQ(std::accumulate(lines.begin(), lines.end(), uint64_t(0)), 100u) << "every refusal counted";
        // Frame 0 is logged at once. Frames 1 to 59 wait and share the second line, and the third
        // counts the remaining 40: 1 + 59 + 40 = 100.
        EXPECT_EQ(lines[1], 59u) << "the rest of the first second's";
    }
}

// Refusals still waiting for their second when the mixer goes are logged as
// it goes: each kind's latest, counting those before it since its last
// line. An update() before that, with no second passed, logs none of them.
TEST_F(LoggedMixerTest, RefusalsStillWaitingAreLoggedWhenTheMixerGoes)
{
    const std::vector<std::string> kinds = {"the distance factor", "listener"};
    const size_t start = logMark();
    {
        // The inner scope ends the mixer before the log is read a second time, since its end is
        // what writes the waiting lines.
        System going(4);
        // The first value is logged at once. -1 and -inf come in the same second and wait, and the
        // later one replaces the text of the earlier.
        for (float factor : {0.0f, -1.0f, -Infinity})
            EXPECT_FALSE(going.set3DSettings(1, factor, 1));
        EXPECT_FALSE(going.setListener(System::MaxListeners, Listener()));
        EXPECT_FALSE(going.setListener(System::MaxListeners + 1, Listener()));
        // No sound was mixed, so the clock still stands at 0 and the update has no reason to write
        // anything.
        going.update();
        const std::string before = loggedSince(start);
        EXPECT_EQ(before.find("-inf"), std::string::npos) << before;
        EXPECT_EQ(before.find("listener 9"), std::string::npos) << before;
        const auto firsts = refusalLines(before, kinds);
        EXPECT_EQ(firsts.at("the distance factor"), std::vector<uint64_t>{1});
        EXPECT_EQ(firsts.at("listener"), std::vector<uint64_t>{1});
    }
    const std::string log = loggedSince(start);
    EXPECT_NE(log.find("Mixer: refused the distance factor -inf: it must be finite and above 0 (and 1 more of its "
                       "kind since the last such line)\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Mixer: refused listener 9: the listeners are numbered 0 to 7\n"), std::string::npos) << log;
    const auto all = refusalLines(log, kinds);
    // The second line names -inf and counts -1 with it, so it stands for two. The listener's
    // second line stands for number 9 alone.
    EXPECT_EQ(all.at("the distance factor"), (std::vector<uint64_t>{1, 2}));
    EXPECT_EQ(all.at("listener"), (std::vector<uint64_t>{1, 1}));
}

// Hostile files, written where a package would bring its sounds.
class MixerFileTest : public LoggedMixerTest {
protected:
    // Writes the bytes into the suite's folder and returns the path, so a file can be made within
    // the call that loads it.
    static std::string hostile(const char* name, const std::string& bytes)
    {
        writeFile(file(name), bytes);
        return file(name);
    }
};

// Streamed sounds loop here, which makes the end of the file matter in the stream tests as well.
constexpr uint32_t Streamed = Mode2D | CreateStream | LoopNormal;

TEST_F(MixerFileTest, AHeaderClaimingMoreThanTheLimitIsRefusedWithALogLineDecodedOrStreamed)
{
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"claims-2p36.flac", flacClaiming((uint64_t(1) << 36) - 1)}, // would ask for 256 GiB
        {"claims-2p32.flac", flacClaiming(uint64_t(1) << 32)},       // its loop length wrapped to 0
        {"claims-4g.wav", waveClaiming(0xFFFFFFF0u)},                 // would ask for 8.6 GB
    };
    // An Ogg file whose last page claims 2^32 frames does the same as the FLAC.
    ASSERT_TRUE(writeTone(file("claims-2p32.ogg"), 441.0, 0.1));
    setOggLength(file("claims-2p32.ogg"), uint64_t(1) << 32);
    {
        // The decoder itself must open the file and report the huge length. This shows that the
        // refusal below is due to the length and not to a damaged file.
        sf::InputSoundFile claimed;
        ASSERT_TRUE(claimed.openFromFile(file("claims-2p32.ogg")));
        ASSERT_GE(claimed.getSampleCount(), uint64_t(1) << 31) << "the file claims its new length";
    }
    EXPECT_EQ(system.createSound(file("claims-2p32.ogg"), Streamed), nullptr);
    for (const auto& c : cases)
        for (uint32_t mode : {uint32_t(Mode2D), Streamed}) {
            SCOPED_TRACE(std::string(c.name) + (mode & CreateStream ? " streamed" : " decoded"));
            const std::string path = hostile(c.name, c.bytes);
            EXPECT_EQ(system.createSound(path, mode), nullptr);
            // The path in the message is different for each case, so the search of the whole log
            // cannot find another case's line.
            EXPECT_TRUE(logged("Sound file '" + path + "' is longer than"));
        }
    // Under the limit, the same header is accepted: the limit is what refuses.
    EXPECT_NE(system.createSound(hostile("small-claim.flac", flacClaiming(1000)), Streamed), nullptr);
}

TEST_F(MixerFileTest, DecodingKeepsWhatTheFileReallyHoldsUpToTheLimit)
{
    // Claims 1000 frames, holds 10.
    std::vector<int16_t> ramp;
    for (int i = 1; i <= 10; ++i)
        ramp.push_back(int16_t(i * 1000));
    // 2000 bytes of 16-bit mono would be the 1000 frames claimed, but only the ten values of the
    // ramp follow.
    const std::string liar = hostile("claims-more.wav", waveClaiming(2000, ramp));
    Sound* decoded = system.createSound(liar, Mode2D);
    ASSERT_NE(decoded, nullptr);
    // The length comes from what was decoded, not from the header, so nothing plays past the data.
    EXPECT_EQ(decoded->lengthFrames(), 10u);
    // Streamed and looping, it loops where the file really ends.
    Sound* streamed = system.createSound(liar, Streamed);
    ASSERT_NE(streamed, nullptr);
    Channel c = system.playSound(streamed, false);
    const std::vector<float> out = render(100);
    EXPECT_TRUE(c.isPlaying());
    // Frame f must be value f % 10 of the ramp: frame 10 is the first value again. Dividing by
    // 32768 turns a 16-bit sample into the mixer's range.
    for (size_t f = 0; f < 100; ++f)
        ASSERT_NEAR(out[2 * f], float(ramp[f % 10]) / 32768.0f, 1e-6f) << "frame " << f;
    c.stop();

    // A header may claim 65535 channels: the first two are played, and the
    // decoder is never asked for more than a small piece at a time.
    std::vector<int16_t> wide(65535 * 2, 0);
    // One frame has 65535 samples, so index 65535 is the first channel of the second frame and
    // 65536 its second channel. All others are 0.
    wide[0] = 1000, wide[1] = -1000, wide[65535] = 2000, wide[65536] = -2000;
    // The claim is exact here: 2 frames of 65535 channels with 2 bytes each make 65535 * 4 bytes.
    const std::string many = hostile("many-channels.wav", waveClaiming(65535 * 4, wide, 65535));
    for (uint32_t mode : {uint32_t(Mode2D), Streamed}) {
        Sound* sound = system.createSound(many, mode);
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->lengthFrames(), 2u);
        Channel played = system.playSound(sound, false);
        // The streamed variant loops, and a count of 0 lets it end after this pass so that it does
        // not sound in the checks that follow.
        played.setLoopCount(0);
        const std::vector<float> two = render(2);
        // Left and right of frame 0, then of frame 1. Exact comparison is possible because these
        // fractions of 32768 are exact in a float.
        EXPECT_EQ(two, (std::vector<float>{1000 / 32768.0f, -1000 / 32768.0f, 2000 / 32768.0f, -2000 / 32768.0f}));
    }

    // A FLAC file whose length is "unknown" decodes whole, and the limit
    // counts what it holds.
    ASSERT_TRUE(writeTone(file("unknown-length.flac"), 441.0, 0.1)); // 4410 frames
    forgetFlacLength(file("unknown-length.flac"));
    Sound* unknown = system.createSound(file("unknown-length.flac"), Mode2D);
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->lengthFrames(), 4410u);
    system.playSound(unknown, false);
    EXPECT_NEAR(peak(render(4410), 0), 1.0f, 0.001f);
    // One frame less than the file holds. The header gives no length, so the refusal can only come
    // from counting while decoding.
    system.setFrameLimits(4409, System::MaxStreamedFrames);
    EXPECT_EQ(system.createSound(file("unknown-length.flac"), Mode2D), nullptr);
    EXPECT_TRUE(logged("Sound file '" + file("unknown-length.flac") + "' is longer than 4409 frames"));
}

TEST_F(MixerFileTest, AWaveWhoseDataComesBeforeItsFormatIsRefusedBeforeTheDecoderSeesIt)
{
    const std::string path = hostile("data-first.wav", waveDataBeforeFormat());
    EXPECT_EQ(system.createSound(path, Mode2D), nullptr);
    // The check has to come before either way of loading, as both hand the file to the decoder.
    EXPECT_EQ(system.createSound(path, Streamed), nullptr);
    // A stream opens its file again at every play: one replaced meanwhile
    // gives no channel.
    const std::string swapped = hostile("swapped.wav", waveClaiming(2, {1000}));
    Sound* sound = system.createSound(swapped, Streamed);
    ASSERT_NE(sound, nullptr);
    writeFile(swapped, waveDataBeforeFormat());
    // The sound was accepted when it was created, so this depends on the check being made again
    // when the stream opens its file.
    EXPECT_FALSE(system.playSound(sound, false).isPlaying());
    // Chunks the decoder skips may come first.
    std::string listFirst = waveClaiming(2, {1000});
    // Offset 12 is just behind the RIFF header of 12 bytes, before the first chunk. The length is
    // given because the chunk's size field contains zero bytes, which would end a plain literal.
    listFirst.insert(12, std::string("LIST\x04\x00\x00\x00INFO", 12));
    Sound* listed = system.createSound(hostile("list-first.wav", listFirst), Mode2D);
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->lengthFrames(), 1u);
}

TEST_F(MixerFileTest, ALoopOfLengthZeroEndsItsChannelAndLongLeapsWrapByWholePasses)
{
    // No frames at all, yet set to loop. Going back to the start never gains a frame, so the
    // channel has to end instead of looping without end.
    Sound* empty = system.createSound(hostile("empty.wav", waveClaiming(0)), Streamed);
    ASSERT_NE(empty, nullptr);
    Channel silent = system.playSound(empty, false);
    render(1);
    EXPECT_FALSE(silent.isPlaying());

    // Ten frames at 64 times their rate: each output frame runs 6.4 passes.
    std::vector<int16_t> ramp;
    for (int i = 1; i <= 10; ++i)
        ramp.push_back(int16_t(i * 1000));
    Sound* ten = system.createSound(hostile("ten.wav", waveClaiming(20, ramp)), Mode2D | LoopNormal);
    ASSERT_NE(ten, nullptr);
    Channel forever = system.playSound(ten, false);
    ASSERT_TRUE(forever.setFrequency(44100.0f * 64));
    const std::vector<float> out = render(2);
    EXPECT_TRUE(forever.isPlaying());
    // The second output frame reads position 64, which is six whole passes and 4 frames on: value
    // 4 of the ramp, 5000. Index 2 is that frame's left sample.
    EXPECT_NEAR(out[2], float(ramp[64 % 10]) / 32768.0f, 1e-6f);
    forever.stop();
    Channel thrice = system.playSound(ten, false);
    thrice.setFrequency(44100.0f * 64);
    // Three repeats after the first pass make 40 frames to play. The step to position 64 leaps
    // past all of them, so the channel must end within this render.
    thrice.setLoopCount(3);
    render(2);
    EXPECT_FALSE(thrice.isPlaying()) << "six passes, three loops";
}

} // namespace
