#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace KRN::Mixer {

// The effects a channel group can carry. Each processes an interleaved
// stereo block in place; parameters are set by index (see Effect::ParamInfo).
enum class EffectType { Lowpass, Highpass, ParamEq, SfxReverb, PitchShift };

// Parameter indices of each effect type.
namespace Param {
// Lowpass and Highpass.
enum Filter { Cutoff = 0, Resonance = 1 };
// ParamEq.
enum Eq { Center = 0, Bandwidth = 1, Gain = 2 };
// SfxReverb: levels in millibels, times in seconds, diffusion and density in percent.
enum Reverb {
    DryLevel = 0,
    Room = 1,
    RoomHF = 2,
    DecayTime = 3,
    DecayHFRatio = 4,
    ReflectionsLevel = 5,
    ReflectionsDelay = 6,
    ReverbLevel = 7,
    ReverbDelay = 8,
    Diffusion = 9,
    Density = 10,
    HFReference = 11,
    RoomLF = 12,
    LFReference = 13,
};
// PitchShift: pitch factor and grain length in frames.
enum Pitch { PitchFactor = 0, GrainSize = 1 };
} // namespace Param

// A second-order IIR section (the usual audio cookbook forms), one state per
// stereo side.
class Biquad {
public:
    void setLowpass(double cutoff, double q, double rate);
    void setHighpass(double cutoff, double q, double rate);
    // gain is linear amplitude at the centre; bandwidth in octaves.
    void setPeaking(double centre, double bandwidthOctaves, double gain, double rate);
    void reset();
    void process(float* frames, uint32_t count);

private:
    void set(double b0, double b1, double b2, double a0, double a1, double a2);

    float m_b0 = 1, m_b1 = 0, m_b2 = 0, m_a1 = 0, m_a2 = 0;
    float m_z1[2] = {}, m_z2[2] = {};
};

// A small room reverb: pre-delay, parallel damped combs per side and two
// diffusing all-passes, mixed with the dry signal.
class Reverb {
public:
    explicit Reverb(double rate);
    void configure(const float* params);
    void reset();
    void process(float* frames, uint32_t count);

private:
    struct Comb {
        std::vector<float> line;
        uint32_t at = 0, length = 1; // used part of the line
        float feedback = 0, damp = 0, store = 0;
    };
    struct AllPass {
        std::vector<float> line;
        uint32_t at = 0;
    };
    double m_rate;
    std::vector<float> m_preDelay;
    uint32_t m_preAt = 0, m_preLength = 1;
    std::array<Comb, 8> m_combs; // four per side
    std::array<AllPass, 4> m_allPasses; // two per side
    float m_dry = 1, m_wet = 0, m_diffusion = 0.5f;
};

// Shifts pitch without changing length: two read taps sweep a delay line
// at the pitch difference and cross-fade, one grain apart.
class PitchShifter {
public:
    void configure(float pitch, float grain);
    void reset();
    void process(float* frames, uint32_t count);

private:
    std::vector<float> m_line; // interleaved stereo ring
    uint32_t m_size = 0, m_at = 0;
    double m_phase = 0;
    float m_pitch = 1, m_grain = 1024;
};

} // namespace KRN::Mixer
