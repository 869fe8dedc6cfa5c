// The mixer's spatializer on its own: attenuation, pan and Doppler factor of
// one positioned voice against the listeners.
#include "platform/sound/MixerSpatializing.h"

#include "platform/sound/MixerHandles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace KRN;
using namespace KRN::Mixer;

namespace {

// Builds the positioned voice the tests share. The default distances span 100 units, so a distance
// of 60 is halfway through the fade. A mode of 0 adds no rolloff flag to Mode3D, and the cases
// below then expect the inverse curve.
Voice voiceAt(V3f position, uint32_t mode, float minimum = 10, float maximum = 110)
{
    Voice voice;
    voice.mode = Mode3D | mode;
    voice.position3D = position;
    voice.minDistance = minimum;
    voice.maxDistance = maximum;
    return voice;
}

struct Spatialized {
    float gain;
    float pan;
    double doppler;
};

Spatialized spatialize(const Spatializer& spatializer, const Voice& voice)
{
    // Zeroed first, so an output that spatialize left unwritten would read 0. For Doppler that
    // lies outside 0.5 to 2 and fails the checks.
    Spatialized s{};
    s.gain = spatializer.spatialize(voice, &s.pan, &s.doppler);
    return s;
}

TEST(SpatializerTest, GainFollowsTheRolloffBetweenTheMinimumAndMaximumDistance)
{
    struct Case {
        const char* name;
        float distance;
        uint32_t mode;
        float rolloff;
        float gain;
    };
    // The linear squared gain is the square of the remaining share of the range: at 35 it is (110
    // - 35) / 100 = 0.75, squared 0.5625. The inverse gain is minimum / (minimum + rolloff *
    // (distance - minimum)): at 20 with rolloff 2 it is 10 / (10 + 20) = 1/3. At 110 the inverse
    // curve alone would still give about 0.09, so the 0 there shows the cut at the maximum
    // distance.
    const Case cases[] = {
        {"inside the minimum", 5, LinearSquareRolloff, 1, 1.0f},
        {"at the minimum", 10, 0, 1, 1.0f},
        {"linear squared, halfway", 60, LinearSquareRolloff, 1, 0.25f},
        {"linear squared, a quarter in", 35, LinearSquareRolloff, 1, 0.5625f},
        {"inverse, twice the minimum", 20, 0, 1, 0.5f},
        {"inverse, rolloff doubled", 20, 0, 2, 1.0f / 3.0f},
        {"inverse, rolloff off", 100, 0, 0, 1.0f},
        {"at the maximum", 110, 0, 1, 0.0f},
        {"beyond the maximum", 500, LinearSquareRolloff, 1, 0.0f},
    };
    for (const Case& c : cases) {
        Spatializer spatializer;
        spatializer.setSettings(1, 1, c.rolloff);
        // The voice lies straight up from a default listener at the origin, so its y coordinate is
        // the distance itself.
        EXPECT_NEAR(spatialize(spatializer, voiceAt(V3f(0, c.distance, 0), c.mode)).gain, c.gain, 1e-5f) << c.name;
    }
}

TEST(SpatializerTest, TheNearestOfTheActiveListenersDecides)
{
    // The voice at x = 90 is 90 from the first listener, giving ((110 - 90) / 100) squared = 0.04.
    // It is 10 from the second, which is the minimum distance and gives full gain.
    Spatializer spatializer;
    Listener far; // at the origin
    Listener near;
    near.position = V3f(100, 0, 0);
    spatializer.setListener(0, far);
    spatializer.setListener(1, near);
    const Voice voice = voiceAt(V3f(90, 0, 0), LinearSquareRolloff);
    // Only listener 0 is active: 90 away.
    EXPECT_NEAR(spatialize(spatializer, voice).gain, 0.04f, 1e-5f);
    // Listener 1 was stored while the count was still one. Raising the count is enough to bring it
    // in, with the position it was given before.
    spatializer.setNumListeners(2);
    // Listener 1 is 10 away, and the sound is on its left.
    const Spatialized s = spatialize(spatializer, voice);
    EXPECT_FLOAT_EQ(s.gain, 1.0f);
    EXPECT_FLOAT_EQ(s.pan, -1.0f);
}

TEST(SpatializerTest, PanBlendsThePositionWithTheChannelsOwnPanByThePanLevel)
{
    struct Case {
        V3f position;
        float panLevel;
        float ownPan;
        float pan;
    };
    // The result is position pan * level + own pan * (1 - level). For the fifth case that is 1 *
    // 0.5 + -1 * 0.5 = 0. At level 1 the own pan of 0.5 has no say, even at the listener's own
    // place, where the position part is 0.
    const Case cases[] = {
        {V3f(50, 0, 0), 1, 0, 1},       // right of a listener facing +z with +y up
        {V3f(-50, 0, 0), 1, 0.5f, -1},  // left
        {V3f(0, 0, 50), 1, 0.5f, 0},    // straight ahead
        {V3f(50, 0, 0), 0, -0.5f, -0.5f},
        {V3f(50, 0, 0), 0.5f, -1, 0},
        {V3f(0, 0, 0), 1, 0.5f, 0},     // at the listener: no direction
    };
    Spatializer spatializer;
    for (const Case& c : cases) {
        Voice voice = voiceAt(c.position, 0);
        voice.panLevel = c.panLevel;
        voice.pan = c.ownPan;
        EXPECT_NEAR(spatialize(spatializer, voice).pan, c.pan, 1e-6f)
            << c.position.x << " " << c.position.z << " level " << c.panLevel;
    }
}

TEST(SpatializerTest, DopplerFactorFollowsTheSpeedsAlongTheLineAndStaysWithinAnOctave)
{
    struct Case {
        const char* name;
        float soundSpeed;    // along +x, away from the listener at the origin
        float listenerSpeed; // along +x, towards the sound
        float dopplerScale;
        float distanceFactor;
        double factor;
    };
    // With a speed of sound of 340 times the distance factor, the factor is (sound speed +
    // listener's approach) / (sound speed + source's retreat), after both speeds are scaled. A
    // source at -34 gives 340 / 306. At -1000 the divisor would turn negative, and at 10000 the
    // ratio would be about 0.03, so these two end at the limits 2 and 0.5.
    const Case cases[] = {
        {"at rest", 0, 0, 1, 1, 1.0},
        {"sound approaching", -34, 0, 1, 1, 340.0 / 306.0},
        {"sound receding", 34, 0, 1, 1, 340.0 / 374.0},
        {"listener approaching", 0, 34, 1, 1, 374.0 / 340.0},
        {"scale halves the speeds", -68, 0, 0.5f, 1, 340.0 / 306.0},
        {"distance factor: units per metre", -68, 0, 1, 2, 680.0 / 612.0},
        {"scale 0 turns it off", -200, 0, 0, 1, 1.0},
        {"faster than sound towards", -1000, 0, 1, 1, 2.0},
        {"far faster away", 10000, 0, 1, 1, 0.5},
    };
    for (const Case& c : cases) {
        Spatializer spatializer;
        spatializer.setSettings(c.dopplerScale, c.distanceFactor, 1);
        Listener listener;
        listener.velocity = V3f(c.listenerSpeed, 0, 0);
        spatializer.setListener(0, listener);
        // Placed on +x from the listener, so the x velocities lie wholly along the line between
        // the two and count in full.
        Voice voice = voiceAt(V3f(50, 0, 0), 0);
        voice.velocity3D = V3f(c.soundSpeed, 0, 0);
        EXPECT_NEAR(spatialize(spatializer, voice).doppler, c.factor, 1e-6) << c.name;
    }
}

TEST(SpatializerTest, SettingsOutsideTheirRangeAreClampedOrKept)
{
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    Spatializer spatializer;
    float doppler = 0, distanceFactor = 0, rolloff = 0;
    // Every value that must be kept meets a setting that is neither 0 nor
    // the default, so neither a reset nor a clamp to 0 passes for keeping it.
    spatializer.setSettings(2, 3, 4);
    // NaN cannot be ordered against a limit and a distance factor of 0 is no usable scale, so all
    // three settings stay at 2, 3 and 4.
    spatializer.setSettings(NaN, 0, NaN);
    spatializer.settings(&doppler, &distanceFactor, &rolloff);
    EXPECT_EQ(doppler, 2.0f);
    EXPECT_EQ(distanceFactor, 3.0f);
    EXPECT_EQ(rolloff, 4.0f);
    // Negative Doppler and rolloff scales have a nearest valid value and become 0. An infinite
    // distance factor has none and leaves the 3 in place.
    spatializer.setSettings(-1, std::numeric_limits<float>::infinity(), -1);
    spatializer.settings(&doppler, &distanceFactor, &rolloff);
    EXPECT_EQ(doppler, 0.0f);
    EXPECT_EQ(distanceFactor, 3.0f);
    EXPECT_EQ(rolloff, 0.0f);

    // The count stays between 1 and MaxListeners, so there is at least one listener to measure a
    // voice against.
    spatializer.setNumListeners(0);
    EXPECT_EQ(spatializer.numListeners(), 1u);
    spatializer.setNumListeners(100);
    EXPECT_EQ(spatializer.numListeners(), System::MaxListeners);

    Listener moved;
    moved.position = V3f(1, 2, 3);
    spatializer.setListener(System::MaxListeners, moved); // out of range: ignored
    // The loop includes the index one past the last slot, so reading out of range must also answer
    // with a listener at the origin.
    for (unsigned i = 0; i <= System::MaxListeners; ++i)
        EXPECT_EQ(spatializer.listener(i).position, V3f(0, 0, 0)) << i;
    // The highest valid index is still accepted, which pins the limit from the other side.
    spatializer.setListener(System::MaxListeners - 1, moved);
    EXPECT_EQ(spatializer.listener(System::MaxListeners - 1).position, V3f(1, 2, 3));
}

// Every combination of edges the setters accept: gain, pan and Doppler
// factor stay finite and in their ranges.
TEST(SpatializerTest, EveryAcceptedEdgeGivesAFiniteGainPanAndDoppler)
{
    // Squaring the largest float overflows to infinity, while squaring the smallest one gives 0
    // and dividing by it can overflow. Both lead to NaN in careless distance or direction
    // arithmetic.
    constexpr float Largest = std::numeric_limits<float>::max();
    constexpr float Least = std::numeric_limits<float>::denorm_min();
    // Minimum and maximum in turn. Equal pairs leave a fade range of zero width, where a plain
    // division would be 0 / 0.
    const V2f distances[] = {{0, 0}, {0, Least}, {Least, Least}, {0, 1}, {5, 5}, {0, Largest}, {Largest, Largest}};
    const float rolloffs[] = {0, Least, 1, Largest};
    const V3f places[] = {V3f(0), V3f(Least, 0, 0), V3f(0, 0.5f, 0), V3f(0, 5, 0), V3f(-Largest, Largest, 0),
                          V3f(Largest)};
    const V3f speeds[] = {V3f(0), V3f(Largest, -Largest, Largest), V3f(-Largest)};
    const V2f scales[] = {{0, 1}, {1, 1}, {Largest, Least}, {Least, Largest}}; // Doppler, distance factor
    std::vector<Listener> listeners(5);
    listeners[1].position = V3f(-Largest);
    listeners[1].velocity = V3f(Largest, Largest, -Largest);
    // Forward and up that are parallel, or both zero, have a zero cross product and so give no
    // right-hand direction to pan along. The last listener has usable directions of extreme length
    // instead.
    listeners[2].forward = listeners[2].up = V3f(0, 1, 0);
    listeners[3].forward = listeners[3].up = V3f(0);
    listeners[4].forward = V3f(0, 0, Largest);
    listeners[4].up = V3f(Least, Largest, 0);
    int checked = 0;
    for (const Listener& listener : listeners)
        for (const V2f scale : scales)
            for (const float rolloff : rolloffs) {
                Spatializer spatializer;
                spatializer.setSettings(scale.x, scale.y, rolloff);
                spatializer.setListener(0, listener);
                for (const V2f d : distances)
                    for (const uint32_t mode : {0u, uint32_t(LinearSquareRolloff)})
                        for (const V3f place : places)
                            for (const V3f speed : speeds) {
                                Voice voice = voiceAt(place, mode, d.x, d.y);
                                voice.velocity3D = speed;
                                voice.pan = -1;
                                const Spatialized s = spatialize(spatializer, voice);
                                // Comparisons with NaN are false, so this range check also catches
                                // NaN and infinity without a separate test.
                                const bool fine = s.gain >= 0 && s.gain <= 1 && s.pan >= -1 && s.pan <= 1 &&
                                                  s.doppler >= 0.5 && s.doppler <= 2;
                                ++checked;
                                if (!fine)
                                    ADD_FAILURE() << "gain " << s.gain << " pan " << s.pan << " Doppler " << s.doppler
                                                  << " at (" << place.x << ", " << place.y << ", " << place.z
                                                  << ") distances " << d.x << " " << d.y << " rolloff " << rolloff
                                                  << " mode " << mode << " scales " << scale.x << " " << scale.y;
                            }
            }
    // The product of the list sizes, 20160, shows that no loop was skipped. A list that grows
    // needs its factor changed here.
    EXPECT_EQ(checked, 5 * 4 * 4 * 7 * 2 * 6 * 3);
}

} // namespace
