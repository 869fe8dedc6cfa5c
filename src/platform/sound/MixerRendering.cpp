// Mixing, in blocks of at most BlockFrames: the master group's tree is walked
// once per block. A group without a live effect adds its channels straight
// into its parent's buffer with its volume folded into theirs; only a group
// whose chain holds a live effect gets a sub-mix of its own, which the
// effects process before the group's volume applies. So plain groups cost
// nothing, and a channel costs one multiply-add per output sample at its own
// rate (a straight copy loop) or a linear interpolation when resampled.
//
// Positions are 32.32 fixed point in source frames, so a channel at its
// sound's rate never drifts and a pitch of 2 steps exactly two frames.
#include "platform/sound/MixerRendering.h"

#include "platform/sound/MixerHandles.h"
#include "platform/sound/MixerSpatializing.h"

#include <algorithm>
#include <cmath>

namespace KRN::Mixer {

void Effect::configure()
{
    const double rate = System::SampleRate;
    switch (m_type) {
    case EffectType::Lowpass:
    case EffectType::Highpass: {
        // At most 10: a sharper peak rings on the edge of running away.
        const double q = 0.70710678 * std::clamp(m_params[Param::Resonance], 0.1f, 10.0f);
        if (m_type == EffectType::Lowpass)
            m_biquad.setLowpass(m_params[Param::Cutoff], q, rate);
        else
            m_biquad.setHighpass(m_params[Param::Cutoff], q, rate);
        break;
    }
    case EffectType::ParamEq:
        m_biquad.setPeaking(m_params[Param::Center], m_params[Param::Bandwidth], m_params[Param::Gain], rate);
        break;
    case EffectType::SfxReverb:
        m_reverb->configure(m_params);
        break;
    case EffectType::PitchShift:
        m_pitch.configure(m_params[Param::PitchFactor], m_params[Param::GrainSize]);
        break;
    }
    m_dirty = false;
}

void Effect::process(float* frames, uint32_t count)
{
    if (m_dirty)
        configure();
    switch (m_type) {
    case EffectType::Lowpass:
    case EffectType::Highpass:
    case EffectType::ParamEq:
        m_biquad.process(frames, count);
        break;
    case EffectType::SfxReverb:
        m_reverb->process(frames, count);
        break;
    case EffectType::PitchShift:
        m_pitch.process(frames, count);
        break;
    }
}

// ---- Mixing

Renderer::Renderer(Handles& handles, const Spatializer& spatializer)
    : m_handles(handles), m_spatializer(spatializer), m_block(size_t(System::BlockFrames) * 2)
{
}

void Renderer::mix(float* out, uint32_t frames)
{
    while (frames > 0) {
        const uint32_t n = std::min(frames, System::BlockFrames);
        renderBlock(out, n);
        out += size_t(n) * 2;
        frames -= n;
    }
}

void Renderer::mix(int16_t* out, uint32_t frames)
{
    while (frames > 0) {
        const uint32_t n = std::min(frames, System::BlockFrames);
        renderBlock(m_block.data(), n);
        for (uint32_t i = 0; i < n * 2; ++i)
            out[i] = int16_t(std::lrint(std::clamp(m_block[i], -1.0f, 1.0f) * 32767.0f));
        out += size_t(n) * 2;
        frames -= n;
    }
}

void Renderer::renderBlock(float* out, uint32_t frames)
{
    std::fill(out, out + size_t(frames) * 2, 0.0f);
    mixGroup(m_handles.master(), out, frames, 1.0f, false, false);
    limit(out, frames);
    m_clock += frames;
}

void Renderer::limit(float* out, uint32_t frames)
{
    float peak = 0.0f;
    for (uint32_t i = 0; i < frames * 2; ++i)
        peak = std::max(peak, std::fabs(out[i]));
    // The gain goes back towards 1 with a time constant of a tenth of a
    // second, but no higher than keeps the block's peak at the ceiling.
    const float released =
        1.0f - (1.0f - m_limiterGain) * std::exp(-float(frames) / (0.1f * float(System::SampleRate)));
    // A hair under the ceiling, so that no rounding of the products passes it.
    const float ceiling = LimiterCeiling * (1.0f - 1.0f / 1048576.0f);
    const float gain = peak * released > ceiling ? ceiling / peak : released;
    if (gain == 1.0f && m_limiterGain == 1.0f)
        return;
    // A fall takes the whole block at once; a rise is ramped over it. Either
    // way no sample of the block gets more than `gain`.
    const float from = std::min(m_limiterGain, gain);
    const float step = (gain - from) / float(frames);
    for (uint32_t i = 0; i < frames; ++i) {
        const float g = std::min(from + step * float(i + 1), gain);
        out[2 * i] *= g;
        out[2 * i + 1] *= g;
    }
    m_limiterGain = gain;
}

void Renderer::mixGroup(ChannelGroup* group, float* dest, uint32_t frames, float gain, bool paused, bool muted)
{
    paused = paused || group->m_paused;
    muted = muted || group->m_muted;
    bool ownMix = false;
    for (const Effect* effect : group->m_effects)
        ownMix = ownMix || !effect->m_bypass;
    if (!ownMix) {
        gain *= group->m_volume;
        // Backwards: a channel that ends leaves the list by swapping with the last.
        for (size_t i = group->m_voices.size(); i-- > 0;)
            mixVoice(*group->m_voices[i], dest, frames, gain, paused, muted);
        for (ChannelGroup* child : group->m_children)
            mixGroup(child, dest, frames, gain, paused, muted);
        return;
    }
    float* mix = group->m_scratch.data();
    std::fill(mix, mix + size_t(frames) * 2, 0.0f);
    for (size_t i = group->m_voices.size(); i-- > 0;)
        mixVoice(*group->m_voices[i], mix, frames, 1.0f, paused, muted);
    for (ChannelGroup* child : group->m_children)
        mixGroup(child, mix, frames, 1.0f, paused, muted);
    // Effects run on, muted or not, so tails decay as they would.
    for (Effect* effect : group->m_effects)
        if (!effect->m_bypass)
            effect->process(mix, frames);
    const float g = muted ? 0.0f : gain * group->m_volume;
    if (g == 0.0f)
        return;
    for (uint32_t i = 0; i < frames * 2; ++i)
        dest[i] += mix[i] * g;
}

void Renderer::mixVoice(Voice& voice, float* dest, uint32_t frames, float gain, bool paused, bool muted)
{
    if (paused || voice.paused)
        return;
    uint32_t offset = 0;
    if (voice.startClock > m_clock) {
        if (voice.startClock >= m_clock + frames)
            return;
        offset = uint32_t(voice.startClock - m_clock);
    }
    float pan = voice.pan;
    double doppler = 1.0;
    float level = (muted || voice.muted) ? 0.0f : gain * voice.volume;
    if ((voice.mode & Mode3D) && level > 0.0f)
        level *= m_spatializer.spatialize(voice, &pan, &doppler);
    const uint64_t step = uint64_t(double(voice.frequency) * doppler / System::SampleRate * double(One) + 0.5);
    uint32_t remaining = frames - offset;

    if (level <= 0.0f) {
        // Silent channels are virtual: they keep their place without being mixed.
        voice.position += step * remaining;
        if (voice.pastEnd() && !voice.wrap())
            m_handles.endVoice(voice);
        return;
    }
    const float gl = level * (pan > 0.0f ? 1.0f - pan : 1.0f);
    const float gr = level * (pan < 0.0f ? 1.0f + pan : 1.0f);
    float* out = dest + size_t(offset) * 2;

    while (remaining > 0) {
        if (voice.pastEnd() && !voice.wrap()) {
            m_handles.endVoice(voice);
            return;
        }
        const uint64_t index = voice.position >> 32;
        uint64_t base = 0, end = 0;
        const float* src = voice.source(index, &base, &end);
        if (index < base || index >= end) {
            // The stream could not be read there.
            if (voice.streamEndsAt(index))
                continue;
            m_handles.endVoice(voice);
            return;
        }
        const float* at = src + (index - base) * 2;
        if (step == One && (voice.position & (One - 1)) == 0) {
            // At the sound's own rate: a straight multiply-add.
            const uint32_t n = uint32_t(std::min<uint64_t>(remaining, end - index));
            for (uint32_t i = 0; i < n; ++i) {
                out[2 * i] += at[2 * i] * gl;
                out[2 * i + 1] += at[2 * i + 1] * gr;
            }
            voice.position += uint64_t(n) << 32;
            out += size_t(n) * 2;
            remaining -= n;
            continue;
        }
        // Resampled: interpolate while the next frame is inside the source.
        uint64_t position = voice.position;
        uint64_t rel = position - (base << 32);
        uint32_t i = 0;
        while (i < remaining && (rel >> 32) + 1 < (end - base)) {
            const uint64_t k = rel >> 32;
            const float f = float(rel & (One - 1)) * (1.0f / 4294967296.0f);
            const float* a = src + k * 2;
            out[2 * i] += (a[0] + (a[2] - a[0]) * f) * gl;
            out[2 * i + 1] += (a[1] + (a[3] - a[1]) * f) * gr;
            rel += step;
            ++i;
        }
        if (i == 0) {
            // The last frame of the source: the next one is the loop's first
            // frame, or silence.
            const uint64_t k = rel >> 32;
            const float f = float(rel & (One - 1)) * (1.0f / 4294967296.0f);
            const float* a = src + k * 2;
            const bool atSoundEnd = index + 1 >= voice.frames;
            float nl = 0, nr = 0;
            if (atSoundEnd && voice.loops() && !voice.stream) {
                nl = voice.data->frames[0];
                nr = voice.data->frames[1];
            } else if (!atSoundEnd) {
                // A stream's window ends here: read on before interpolating.
                voice.source(index, &base, &end);
                if (end <= index + 1 && !voice.streamEndsAt(index + 1)) {
                    m_handles.endVoice(voice); // nothing more could be read
                    return;
                }
                continue;
            }
            out[0] += (a[0] + (nl - a[0]) * f) * gl;
            out[1] += (a[1] + (nr - a[1]) * f) * gr;
            rel += step;
            i = 1;
        }
        voice.position = (base << 32) + rel;
        out += size_t(i) * 2;
        remaining -= i;
    }
}

} // namespace KRN::Mixer
