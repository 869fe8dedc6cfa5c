/*
 * Filters, reverberates and pitch-shifts interleaved stereo blocks in place. The setters turn
 * parameters into coefficients, lengths and gains, and process() works from those. Delay lines and
 * filter memories carry over from one block to the next, so consecutive blocks join without a
 * seam; reset() clears that carried sound but keeps the settings. There is no locking, so calls on
 * one object must not overlap.
 */
#include "platform/sound/Effects.h"

#include <algorithm>
#include <cmath>

namespace KRN::Mixer {

namespace {

constexpr double Pi = 3.14159265358979323846;

// The reverb's own level goes up to +20 dB (2000 mB), what the sound
// components' highest "wetLevel", 2, writes.
constexpr float HighestReverbLevel = 2000.0f;

// A level in millibels as a factor: -10000 and below is silence, and no
// level goes past its highest (0 dB for most, HighestReverbLevel for the
// reverb's own).
float millibels(float mB, float highest = 0.0f)
{
    // 2000 mB are a factor of ten: -2000 gives 0.1, and +2000 gives 10 where the highest level
    // allows it, otherwise 1.
    return mB <= -10000.0f ? 0.0f : std::pow(10.0f, std::min(mB, highest) / 2000.0f);
}

} // namespace

// ---- Biquad

void Biquad::set(double b0, double b1, double b2, double a0, double a1, double a2)
{
    // Dividing by a0 here spares process() that term. The filter memories are left alone, so
    // coefficients can change while a sound runs.
    m_b0 = float(b0 / a0);
    m_b1 = float(b1 / a0);
    m_b2 = float(b2 / a0);
    m_a1 = float(a1 / a0);
    m_a2 = float(a2 / a0);
}

void Biquad::setLowpass(double cutoff, double q, double rate)
{
    // Keeps the cutoff just under half the sample rate: at 48000 the highest is 23520. The angle
    // then stays between 0 and pi, where the sine is positive. The rate must be above about 20.4,
    // or the clamp's bounds would cross.
    const double w = 2.0 * Pi * std::clamp(cutoff, 10.0, rate * 0.49) / rate;
    const double alpha = std::sin(w) / (2.0 * std::max(q, 0.1)), c = std::cos(w);
    set((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

// Has the low-pass's denominator and differs only in the b terms. They sum to 0, so a constant
// input fades to nothing, whereas the low-pass's b and a terms both sum to 2 - 2c and let it
// through unchanged.
void Biquad::setHighpass(double cutoff, double q, double rate)
{
    const double w = 2.0 * Pi * std::clamp(cutoff, 10.0, rate * 0.49) / rate;
    const double alpha = std::sin(w) / (2.0 * std::max(q, 0.1)), c = std::cos(w);
    set((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

// The gain at the centre is a squared, hence the root below. A gain of 1 makes both halves of the
// fraction equal and the sound passes unchanged; the lower bound keeps alpha / a from dividing by
// zero.
void Biquad::setPeaking(double centre, double bandwidthOctaves, double gain, double rate)
{
    const double w = 2.0 * Pi * std::clamp(centre, 10.0, rate * 0.49) / rate;
    // At most +10 dB and five octaves: the filter's gain stays bounded.
    const double a = std::sqrt(std::clamp(gain, 0.0001, 3.0));
    const double s = std::sin(w), c = std::cos(w);
    // Turns the width in octaves into alpha; w / s makes up for the squeezing of frequencies near
    // half the sample rate. The clamped centre keeps s above zero.
    const double alpha = s * std::sinh(std::log(2.0) / 2.0 * std::clamp(bandwidthOctaves, 0.01, 5.0) * w / s);
    set(1 + alpha * a, -2 * c, 1 - alpha * a, 1 + alpha / a, -2 * c, 1 - alpha / a);
}

void Biquad::reset()
{
    m_z1[0] = m_z1[1] = m_z2[0] = m_z2[1] = 0;
}

// Transposed direct form II, both sides in one pass.
void Biquad::process(float* frames, uint32_t count)
{
    float z1l = m_z1[0], z2l = m_z2[0], z1r = m_z1[1], z2r = m_z2[1];
    for (uint32_t i = 0; i < count; ++i) {
        const float l = frames[2 * i], r = frames[2 * i + 1];
        const float yl = m_b0 * l + z1l, yr = m_b0 * r + z1r;
        // The order counts: this needs the old second memory, which is replaced two lines further
        // down.
        z1l = m_b1 * l - m_a1 * yl + z2l;
        z1r = m_b1 * r - m_a1 * yr + z2r;
        z2l = m_b2 * l - m_a2 * yl;
        z2r = m_b2 * r - m_a2 * yr;
        frames[2 * i] = yl;
        frames[2 * i + 1] = yr;
    }
    // Denormals would slow the loop down once the input falls silent.
    const auto flush = [](float v) { return std::fabs(v) < 1e-20f ? 0.0f : v; };
    m_z1[0] = flush(z1l);
    m_z2[0] = flush(z2l);
    m_z1[1] = flush(z1r);
    m_z2[1] = flush(z2r);
}

// ---- Reverb

Reverb::Reverb(double rate) : m_rate(rate)
{
    // The lines get their full size here, and configure() only chooses how much of them to use, so
    // it allocates nothing. At 44100 the pre-delay holds 4412 frames.
    m_preDelay.assign(uint32_t(rate * 0.1) + 2, 0.0f);
    // Comb lengths at 44.1 kHz, mutually prime; the right side a little longer.
    static const uint32_t combs[4] = {1116, 1188, 1277, 1356};
    static const uint32_t allPasses[2] = {556, 441};
    const double scale = rate / 44100.0;
    for (int side = 0; side < 2; ++side) {
        for (int i = 0; i < 4; ++i) {
            Comb& comb = m_combs[side * 4 + i];
            // The 23 extra frames on the right make the two sides differ although both get the
            // same input: at 44100 the first combs have 1117 and 1140 frames.
            comb.line.assign(uint32_t((combs[i] + side * 23) * scale) + 1, 0.0f);
            comb.length = uint32_t(comb.line.size());
        }
        for (int i = 0; i < 2; ++i)
            m_allPasses[side * 2 + i].line.assign(uint32_t((allPasses[i] + side * 23) * scale) + 1, 0.0f);
    }
}

// Reads entries up to Param::Density, so the array needs at least 11 values. The reflection
// entries and those after Density have no effect.
void Reverb::configure(const float* p)
{
    m_dry = millibels(p[Param::DryLevel]);
    // The factor 0.25 makes up for adding four combs on each side.
    m_wet = millibels(p[Param::Room]) * millibels(p[Param::ReverbLevel], HighestReverbLevel) * 0.25f;
    // At most 0.7, so the feedback in the all-passes stays below one and dies away.
    m_diffusion = 0.7f * std::clamp(p[Param::Diffusion], 0.0f, 100.0f) / 100.0f;
    // A delay as long as the whole ring would wrap round to the frame just written, so it stops
    // one short.
    m_preLength = uint32_t(std::clamp(double(p[Param::ReverbDelay]) * m_rate, 1.0, double(m_preDelay.size() - 1)));
    // Density shortens the combs' used length: sparser echoes at low density.
    const float density = 0.5f + 0.5f * std::clamp(p[Param::Density], 0.0f, 100.0f) / 100.0f;
    // Up to 20 s: every comb feeds back less than it takes.
    const float decay = std::clamp(p[Param::DecayTime], 0.1f, 20.0f);
    // Damping from the high-frequency level and decay ratio, as a one-pole low-pass in the loop.
    const float hf = millibels(p[Param::RoomHF]) * std::clamp(p[Param::DecayHFRatio], 0.1f, 2.0f) / 2.0f;
    for (Comb& comb : m_combs) {
        // Density 100 uses the whole line and 0 half of it: 1117 frames become 558.
        comb.length = std::max<uint32_t>(1, uint32_t(float(comb.line.size()) * density));
        // 60 dB down after the decay time.
        comb.feedback = std::pow(10.0f, -3.0f * float(comb.length) / float(m_rate) / decay);
        comb.damp = std::clamp(1.0f - hf, 0.0f, 0.95f);
        // The line may just have become shorter, and the position has to lie within the part in
        // use.
        if (comb.at >= comb.length)
            comb.at = 0;
    }
}

void Reverb::reset()
{
    std::fill(m_preDelay.begin(), m_preDelay.end(), 0.0f);
    for (Comb& c : m_combs) {
        std::fill(c.line.begin(), c.line.end(), 0.0f);
        c.store = 0;
    }
    for (AllPass& a : m_allPasses)
        std::fill(a.line.begin(), a.line.end(), 0.0f);
}

void Reverb::process(float* frames, uint32_t count)
{
    const uint32_t preSize = uint32_t(m_preDelay.size());
    for (uint32_t i = 0; i < count; ++i) {
        const float l = frames[2 * i], r = frames[2 * i + 1];
        m_preDelay[m_preAt] = (l + r) * 0.5f;
        // Adding the size first keeps the unsigned difference from going below zero: position 5,
        // length 100 and size 4412 give 4317.
        const uint32_t read = (m_preAt + preSize - m_preLength) % preSize;
        const float in = m_preDelay[read];
        m_preAt = (m_preAt + 1) % preSize;

        float out[2] = {0, 0};
        for (int side = 0; side < 2; ++side) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) {
                Comb& c = m_combs[side * 4 + k];
                const float y = c.line[c.at];
                // Only the signal fed back is damped, so high tones fade faster with each round;
                // the comb's output is the undamped y.
                c.store = y * (1.0f - c.damp) + c.store * c.damp;
                c.line[c.at] = in + c.store * c.feedback;
                if (++c.at >= c.length)
                    c.at = 0;
                sum += y;
            }
            for (int k = 0; k < 2; ++k) {
                AllPass& a = m_allPasses[side * 2 + k];
                const float delayed = a.line[a.at];
                const float y = delayed - sum * m_diffusion;
                // Must come before sum is replaced, since sum then carries this stage's output
                // into the next.
                a.line[a.at] = sum + delayed * m_diffusion;
                if (++a.at >= a.line.size())
                    a.at = 0;
                sum = y;
            }
            out[side] = sum;
        }
        frames[2 * i] = l * m_dry + out[0] * m_wet;
        frames[2 * i + 1] = r * m_dry + out[1] * m_wet;
    }
    for (Comb& c : m_combs)
        if (std::fabs(c.store) < 1e-20f)
            c.store = 0;
}

// ---- Pitch shifter

void PitchShifter::configure(float pitch, float grain)
{
    m_pitch = std::clamp(pitch, 0.5f, 2.0f);
    m_grain = std::clamp(grain, 256.0f, 4096.0f);
    // The longest delay read is one grain plus one frame, so it fits with room to spare. A new
    // size discards the buffered sound, while a change of pitch alone keeps it.
    const uint32_t size = uint32_t(m_grain) * 2 + 4;
    if (size != m_size) {
        m_size = size;
        m_line.assign(size_t(size) * 2, 0.0f);
        m_at = 0;
        m_phase = 0;
    }
}

void PitchShifter::reset()
{
    std::fill(m_line.begin(), m_line.end(), 0.0f);
    m_phase = 0;
}

void PitchShifter::process(float* frames, uint32_t count)
{
    // Without a configure() call the size is still 0 and the remainders below would divide by
    // zero; the default pitch and grain are used.
    if (m_size == 0)
        configure(m_pitch, m_grain);
    // The delay changes by 1 - pitch frames per frame. At pitch 2 it shrinks by one, so the tap
    // advances two frames for each one written; at pitch 1 the phase stands still and the result
    // is a plain delay.
    const double step = (1.0 - double(m_pitch)) / double(m_grain);
    const auto tap = [this](double delay, int side) {
        // Adding twice the size keeps the position positive for the unsigned conversion.
        const double at = double(m_at) - delay + double(m_size) * 2.0;
        const uint32_t i0 = uint32_t(at) % m_size, i1 = (i0 + 1) % m_size;
        const float f = float(at - std::floor(at));
        return m_line[2 * i0 + side] * (1.0f - f) + m_line[2 * i1 + side] * f;
    };
    for (uint32_t i = 0; i < count; ++i) {
        m_line[2 * m_at] = frames[2 * i];
        m_line[2 * m_at + 1] = frames[2 * i + 1];
        // The taps run half a cycle apart. When one jumps between the ends of its sweep its window
        // is at zero, so the jump is not heard.
        const double p1 = m_phase, p2 = std::fmod(m_phase + 0.5, 1.0);
        // Triangular windows that sum to one.
        const float g1 = float(1.0 - std::fabs(2.0 * p1 - 1.0)), g2 = 1.0f - g1;
        // The extra frame of delay keeps the newer of the two interpolated frames from lying
        // beyond the one just written.
        for (int side = 0; side < 2; ++side)
            frames[2 * i + side] = g1 * tap(p1 * m_grain + 1.0, side) + g2 * tap(p2 * m_grain + 1.0, side);
        m_at = (m_at + 1) % m_size;
        m_phase += step;
        // Wraps both ways: above pitch 1 the step is negative, and -0.001 becomes 0.999.
        m_phase -= std::floor(m_phase);
    }
}

} // namespace KRN::Mixer
