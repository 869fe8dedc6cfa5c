#pragma once

// The mixing: renders the master group's tree into interleaved stereo and
// counts the frames it rendered on the DSP clock. Its callers hold System's
// lock.

#include "platform/sound/Mixer.h"

#include <cstdint>
#include <vector>

namespace KRN::Mixer {

class Handles;
class Spatializer;

class Renderer {
public:
    // Ended channels go back to handles; positioned ones are placed by spatializer.
    Renderer(Handles& handles, const Spatializer& spatializer);

    // Full scale, the highest sample the output reaches: a block whose sum
    // of channels would pass it is turned down whole, and the gain comes back
    // over about a tenth of a second.
    static constexpr float LimiterCeiling = 1.0f;

    // Renders frames and advances the clock by them.
    void mix(float* out, uint32_t frames);
    void mix(int16_t* out, uint32_t frames);
    uint64_t clock() const { return m_clock; }

private:
    void renderBlock(float* out, uint32_t frames);
    // The master output's peak limiter.
    void limit(float* out, uint32_t frames);
    void mixGroup(ChannelGroup* group, float* dest, uint32_t frames, float gain, bool paused, bool muted);
    void mixVoice(Voice& voice, float* dest, uint32_t frames, float gain, bool paused, bool muted);

    Handles& m_handles;
    const Spatializer& m_spatializer;
    uint64_t m_clock = 0;
    float m_limiterGain = 1.0f;
    std::vector<float> m_block; // the float block under an int16 mix
};

} // namespace KRN::Mixer
