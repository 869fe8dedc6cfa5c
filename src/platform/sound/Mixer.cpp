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
#include "platform/sound/Mixer.h"

#include "platform/os/Logger.h"
#include "platform/sound/MixerDecoding.h"
#include "platform/sound/MixerStreaming.h"
#include "platform/sound/Output.h"

#include <algorithm>
#include <cmath>

namespace KRN::Mixer {

namespace {

constexpr uint64_t One = uint64_t(1) << 32;
constexpr int DefaultPriority = 128;
constexpr float MaxFrequency = float(System::SampleRate) * 64.0f;

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

} // namespace

// Decoded frames, always stored as interleaved stereo (mono duplicated), or
// only the path of a streamed file.
struct Sound::Data {
    std::vector<float> frames;
    bool stream = false;
    std::string path;
};

struct Voice {
    uint32_t slot = 0;
    uint32_t generation = 0;
    bool used = false;

    Sound* sound = nullptr;
    std::shared_ptr<Sound::Data> data;
    std::unique_ptr<StreamReader> stream;
    uint64_t frames = 0;
    uint64_t position = 0; // 32.32 source frames

    uint32_t mode = 0;
    float frequency = 44100, volume = 1, pan = 0;
    int priority = DefaultPriority;
    int loopCount = -1;
    bool paused = false, muted = false;
    uint64_t startClock = 0;
    V3f position3D{0, 0, 0}, velocity3D{0, 0, 0};
    float minDistance = 1, maxDistance = 10000, panLevel = 1;

    ChannelGroup* group = nullptr;
    void* userData = nullptr;
    EndCallback callback = nullptr;

    bool loops() const { return (mode & LoopNormal) && loopCount != 0; }
    bool pastEnd() const { return (position >> 32) >= frames; }
    // Wraps a position that ran past the end, counting the passes it
    // completed off the loop count; false when the channel ends there. Works
    // on frame indices, so no length can wrap around; a loop of length 0 ends.
    bool wrap()
    {
        const uint64_t index = position >> 32;
        if (index < frames)
            return true;
        if (frames == 0 || !loops())
            return false;
        const uint64_t passes = index / frames;
        if (loopCount > 0) {
            if (passes > uint64_t(loopCount))
                return false;
            loopCount -= int(passes);
        }
        position = ((index - passes * frames) << 32) | (position & (One - 1));
        return true;
    }
    // A stream that yields nothing more from frame index on: a looping
    // channel takes that as the sound's real end and loops there; false
    // when the channel ends.
    bool streamEndsAt(uint64_t index)
    {
        if (index == 0 || index >= frames || !loops())
            return false;
        frames = index;
        return true;
    }
    // Sample frame source for indices [base, end): the whole sound, or a stream's window.
    const float* source(uint64_t index, uint64_t* base, uint64_t* end)
    {
        if (stream) {
            stream->ensure(index);
            *base = stream->start;
            *end = stream->start + stream->count;
            return stream->window.get();
        }
        *base = 0;
        *end = frames;
        return data->frames.data();
    }
};

// ---- Sound

uint32_t Sound::lengthMs() const { return m_rate ? uint32_t(m_frames * 1000 / m_rate) : 0; }

void Sound::setVariations(float frequency, float volume, float pan)
{
    m_frequencyVariation = std::isfinite(frequency) ? std::clamp(frequency, 0.0f, MaxFrequency) : 0.0f;
    m_volumeVariation = clamp01(volume);
    m_panVariation = std::clamp(pan, 0.0f, 2.0f);
}

// ---- Effect

Effect::Effect(System* system, EffectType type) : m_system(system), m_type(type)
{
    float* p = m_params;
    switch (type) {
    case EffectType::Lowpass:
    case EffectType::Highpass:
        p[Param::Cutoff] = 5000;
        p[Param::Resonance] = 1;
        break;
    case EffectType::ParamEq:
        p[Param::Center] = 8000;
        p[Param::Bandwidth] = 1;
        p[Param::Gain] = 1;
        break;
    case EffectType::SfxReverb:
        p[Param::DryLevel] = 0;
        p[Param::Room] = -1000;
        p[Param::RoomHF] = -100;
        p[Param::DecayTime] = 1.49f;
        p[Param::DecayHFRatio] = 0.83f;
        p[Param::ReflectionsLevel] = -2602;
        p[Param::ReflectionsDelay] = 0.007f;
        p[Param::ReverbLevel] = 200;
        p[Param::ReverbDelay] = 0.011f;
        p[Param::Diffusion] = 100;
        p[Param::Density] = 100;
        p[Param::HFReference] = 5000;
        p[Param::RoomLF] = 0;
        p[Param::LFReference] = 250;
        m_reverb = std::make_unique<Reverb>(System::SampleRate);
        break;
    case EffectType::PitchShift:
        p[Param::PitchFactor] = 1;
        p[Param::GrainSize] = 1024;
        break;
    }
}

int Effect::parameterCount(EffectType type)
{
    switch (type) {
    case EffectType::Lowpass:
    case EffectType::Highpass:
        return 2;
    case EffectType::ParamEq:
        return 3;
    case EffectType::SfxReverb:
        return 14;
    case EffectType::PitchShift:
        return 2;
    }
    return 0;
}

bool Effect::bypass() const
{
    std::lock_guard lock(m_system->m_mutex);
    return m_bypass;
}

void Effect::setBypass(bool bypass)
{
    std::lock_guard lock(m_system->m_mutex);
    m_bypass = bypass;
}

float Effect::parameter(int index) const
{
    std::lock_guard lock(m_system->m_mutex);
    return index >= 0 && index < parameterCount(m_type) ? m_params[index] : 0.0f;
}

void Effect::setParameter(int index, float value)
{
    std::lock_guard lock(m_system->m_mutex);
    if (index < 0 || index >= parameterCount(m_type) || !std::isfinite(value))
        return;
    m_params[index] = value;
    m_dirty = true;
}

void Effect::configure()
{
    const double rate = System::SampleRate;
    switch (m_type) {
    case EffectType::Lowpass:
        m_biquad.setLowpass(m_params[Param::Cutoff], 0.70710678 * std::max(m_params[Param::Resonance], 0.1f), rate);
        break;
    case EffectType::Highpass:
        m_biquad.setHighpass(m_params[Param::Cutoff], 0.70710678 * std::max(m_params[Param::Resonance], 0.1f), rate);
        break;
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

// ---- ChannelGroup

ChannelGroup::ChannelGroup(System* system, std::string name)
    : m_system(system), m_name(std::move(name)), m_scratch(size_t(System::BlockFrames) * 2)
{
}

// Runs f under the mixer's lock.
template <class F>
auto ChannelGroup::locked(F&& f) const
{
    std::lock_guard lock(m_system->m_mutex);
    return f();
}

void* ChannelGroup::userData() const
{
    return locked([this] { return m_userData; });
}

void ChannelGroup::setUserData(void* data)
{
    locked([&] { m_userData = data; });
}

float ChannelGroup::volume() const
{
    return locked([this] { return m_volume; });
}

void ChannelGroup::setVolume(float volume)
{
    if (std::isfinite(volume))
        locked([&] { m_volume = std::max(volume, 0.0f); });
}

bool ChannelGroup::paused() const
{
    return locked([this] { return m_paused; });
}

void ChannelGroup::setPaused(bool paused)
{
    locked([&] { m_paused = paused; });
}

bool ChannelGroup::muted() const
{
    return locked([this] { return m_muted; });
}

void ChannelGroup::setMute(bool mute)
{
    locked([&] { m_muted = mute; });
}

ChannelGroup* ChannelGroup::parent() const
{
    return locked([this] { return m_parent; });
}

void ChannelGroup::addGroup(ChannelGroup* child)
{
    std::lock_guard lock(m_system->m_mutex);
    if (!child || child == this || child == m_system->m_master)
        return;
    // A group never becomes its own ancestor.
    for (ChannelGroup* up = this; up; up = up->m_parent)
        if (up == child)
            return;
    m_system->detachGroup(child);
    child->m_parent = this;
    m_children.push_back(child);
}

void ChannelGroup::stop()
{
    std::lock_guard lock(m_system->m_mutex);
    m_system->stopGroup(this);
}

void ChannelGroup::addEffect(Effect* effect)
{
    std::lock_guard lock(m_system->m_mutex);
    if (!effect)
        return;
    if (effect->m_group) {
        auto& chain = effect->m_group->m_effects;
        chain.erase(std::remove(chain.begin(), chain.end(), effect), chain.end());
    }
    effect->m_group = this;
    m_effects.push_back(effect);
}

void ChannelGroup::override3DAttributes(V3f position, V3f velocity)
{
    std::lock_guard lock(m_system->m_mutex);
    m_system->overrideGroup(this, position, velocity);
}

int ChannelGroup::numChannels() const
{
    return locked([this] { return int(m_voices.size()); });
}

// ---- Channel

bool Channel::valid() const
{
    if (!m_system)
        return false;
    std::lock_guard lock(m_system->m_mutex);
    return m_system->resolve(m_slot, m_generation) != nullptr;
}

// Runs f on the live voice under the lock; a stale handle gives the default
// of f's result (false, 0, null).
template <class F>
auto Channel::with(F&& f) const
{
    using R = decltype(f(std::declval<Voice&>()));
    if (!m_system)
        return R{};
    std::lock_guard lock(m_system->m_mutex);
    Voice* voice = m_system->resolve(m_slot, m_generation);
    return voice ? f(*voice) : R{};
}

bool Channel::stop()
{
    if (!m_system)
        return false;
    std::lock_guard lock(m_system->m_mutex);
    Voice* voice = m_system->resolve(m_slot, m_generation);
    if (!voice)
        return false;
    m_system->endVoice(*voice);
    return true;
}

bool Channel::setPaused(bool paused)
{
    return with([&](Voice& v) { return v.paused = paused, true; });
}
bool Channel::paused() const
{
    return with([](Voice& v) { return v.paused; });
}
bool Channel::setMute(bool mute)
{
    return with([&](Voice& v) { return v.muted = mute, true; });
}
bool Channel::muted() const
{
    return with([](Voice& v) { return v.muted; });
}
bool Channel::setLoopCount(int count)
{
    return with([&](Voice& v) { return v.loopCount = std::max(count, -1), true; });
}
int Channel::loopCount() const
{
    return with([](Voice& v) { return v.loopCount; });
}
bool Channel::setVolume(float volume)
{
    return with([&](Voice& v) { return std::isfinite(volume) ? (v.volume = clamp01(volume), true) : false; });
}
float Channel::volume() const
{
    return with([](Voice& v) { return v.volume; });
}
bool Channel::setPan(float pan)
{
    return with([&](Voice& v) { return std::isfinite(pan) ? (v.pan = std::clamp(pan, -1.0f, 1.0f), true) : false; });
}
float Channel::pan() const
{
    return with([](Voice& v) { return v.pan; });
}
bool Channel::setFrequency(float hz)
{
    return with([&](Voice& v) {
        // A rate that would stall or run away is refused.
        if (!std::isfinite(hz) || hz <= 0.0f || hz > MaxFrequency)
            return false;
        v.frequency = hz;
        return true;
    });
}
float Channel::frequency() const
{
    return with([](Voice& v) { return v.frequency; });
}
bool Channel::setPriority(int priority)
{
    return with([&](Voice& v) { return v.priority = std::clamp(priority, 0, 256), true; });
}
int Channel::priority() const
{
    return with([](Voice& v) { return v.priority; });
}
bool Channel::setPosition(uint64_t value, TimeUnit unit)
{
    return with([&](Voice& v) {
        const double rate = v.sound ? v.sound->defaultFrequency() : System::SampleRate;
        const uint64_t frame = unit == TimeUnit::Samples ? value : uint64_t(double(value) * rate / 1000.0);
        if (frame >= v.frames)
            return false;
        v.position = frame << 32;
        return true;
    });
}
uint64_t Channel::position(TimeUnit unit) const
{
    return with([&](Voice& v) {
        const uint64_t frame = v.position >> 32;
        if (unit == TimeUnit::Samples)
            return frame;
        const double rate = v.sound ? v.sound->defaultFrequency() : System::SampleRate;
        return uint64_t(double(frame) * 1000.0 / rate);
    });
}
bool Channel::setStartClock(uint64_t clock)
{
    return with([&](Voice& v) { return v.startClock = clock, true; });
}
uint64_t Channel::startClock() const
{
    return with([](Voice& v) { return v.startClock; });
}
uint32_t Channel::mode() const
{
    return with([](Voice& v) { return v.mode; });
}
bool Channel::setMode(uint32_t mode)
{
    return with([&](Voice& v) { return v.mode = mode, true; });
}
bool Channel::set3DAttributes(const V3f* position, const V3f* velocity)
{
    return with([&](Voice& v) {
        if (position)
            v.position3D = *position;
        if (velocity)
            v.velocity3D = *velocity;
        return true;
    });
}
V3f Channel::position3D() const
{
    return with([](Voice& v) { return v.position3D; });
}
bool Channel::set3DMinMaxDistance(float minimum, float maximum)
{
    return with([&](Voice& v) {
        if (!(minimum >= 0.0f) || !(maximum >= minimum) || !std::isfinite(maximum))
            return false;
        v.minDistance = minimum;
        v.maxDistance = maximum;
        return true;
    });
}
bool Channel::set3DPanLevel(float level)
{
    return with([&](Voice& v) { return v.panLevel = clamp01(level), true; });
}
bool Channel::setChannelGroup(ChannelGroup* group)
{
    if (!m_system)
        return false;
    std::lock_guard lock(m_system->m_mutex);
    Voice* voice = m_system->resolve(m_slot, m_generation);
    if (!voice)
        return false;
    m_system->detach(*voice);
    m_system->attach(*voice, group ? group : m_system->m_master);
    return true;
}
ChannelGroup* Channel::channelGroup() const
{
    return with([](Voice& v) { return v.group; });
}
Sound* Channel::currentSound() const
{
    return with([](Voice& v) { return v.sound; });
}
bool Channel::setUserData(void* data)
{
    return with([&](Voice& v) { return v.userData = data, true; });
}
void* Channel::userData() const
{
    return with([](Voice& v) { return v.userData; });
}
bool Channel::setCallback(EndCallback callback)
{
    return with([&](Voice& v) { return v.callback = callback, true; });
}

// ---- System

System::System(unsigned maxChannels) : m_block(size_t(BlockFrames) * 2)
{
    m_voices.reserve(maxChannels);
    for (unsigned i = 0; i < std::max(maxChannels, 1u); ++i) {
        auto voice = std::make_unique<Voice>();
        voice->slot = i;
        m_voices.push_back(std::move(voice));
    }
    m_groups.push_back(std::unique_ptr<ChannelGroup>(new ChannelGroup(this, "master")));
    m_master = m_groups.back().get();
}

System::~System()
{
    stopOutput();
    std::lock_guard lock(m_mutex);
    m_pending.clear();
}

OutputKind System::startOutput(OutputKind kind)
{
    stopOutput();
    OutputKind used = OutputKind::Offline;
    std::unique_ptr<OutputDriver> output = makeOutput(*this, kind, &used);
    m_output = std::move(output);
    m_outputKind = used;
    return used;
}

void System::stopOutput()
{
    // Joined outside the lock: the output's thread takes it to mix.
    m_output.reset();
    m_outputKind = OutputKind::Offline;
}

void System::update()
{
    std::vector<PendingEnd> ends;
    {
        std::lock_guard lock(m_mutex);
        ends.swap(m_pending);
    }
    for (const PendingEnd& end : ends)
        end.callback(end.userData);
}

void System::forgetCallbacks(void* userData)
{
    std::lock_guard lock(m_mutex);
    m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(),
                                   [userData](const PendingEnd& e) { return e.userData == userData; }),
                    m_pending.end());
}

uint64_t System::dspClock() const
{
    std::lock_guard lock(m_mutex);
    return m_clock;
}

int System::channelsPlaying() const
{
    std::lock_guard lock(m_mutex);
    return m_playing;
}

Voice* System::resolve(uint32_t slot, uint32_t generation) const
{
    if (slot >= m_voices.size())
        return nullptr;
    Voice* voice = m_voices[slot].get();
    return voice->used && voice->generation == generation ? voice : nullptr;
}

void System::attach(Voice& voice, ChannelGroup* group)
{
    voice.group = group;
    group->m_voices.push_back(&voice);
}

void System::detach(Voice& voice)
{
    if (!voice.group)
        return;
    auto& list = voice.group->m_voices;
    auto it = std::find(list.begin(), list.end(), &voice);
    if (it != list.end()) {
        *it = list.back();
        list.pop_back();
    }
    voice.group = nullptr;
}

void System::endVoice(Voice& voice)
{
    if (voice.callback)
        m_pending.push_back({voice.callback, voice.userData});
    detach(voice);
    voice.used = false;
    voice.sound = nullptr;
    voice.data.reset();
    voice.stream.reset();
    voice.callback = nullptr;
    voice.userData = nullptr;
    --m_playing;
}

void System::stopGroup(ChannelGroup* group)
{
    while (!group->m_voices.empty())
        endVoice(*group->m_voices.back());
    for (ChannelGroup* child : group->m_children)
        stopGroup(child);
}

void System::overrideGroup(ChannelGroup* group, V3f position, V3f velocity)
{
    for (Voice* voice : group->m_voices) {
        voice->position3D = position;
        voice->velocity3D = velocity;
    }
    for (ChannelGroup* child : group->m_children)
        overrideGroup(child, position, velocity);
}

void System::detachGroup(ChannelGroup* group)
{
    if (ChannelGroup* parent = group->m_parent) {
        auto& list = parent->m_children;
        list.erase(std::remove(list.begin(), list.end(), group), list.end());
    }
    group->m_parent = nullptr;
}

Sound* System::createSound(const std::string& path, uint32_t mode)
{
    // Decoding happens outside the lock, so the output keeps mixing meanwhile.
    sf::InputSoundFile file;
    if (!openSoundFile(file, path))
        return nullptr;
    const bool stream = (mode & CreateStream) != 0;
    uint64_t limit;
    {
        std::lock_guard lock(m_mutex);
        limit = stream ? m_maxStreamedFrames : m_maxDecodedFrames;
    }
    auto tooLong = [&] {
        KRN_LOG("Sound file '%s' is longer than %llu frames: refused", path.c_str(), (unsigned long long)limit);
        return nullptr;
    };
    auto sound = std::unique_ptr<Sound>(new Sound());
    sound->m_data = std::make_shared<Sound::Data>();
    sound->m_path = path;
    sound->m_mode = mode;
    sound->m_rate = file.getSampleRate();
    sound->m_channels = file.getChannelCount();
    sound->m_frames = file.getSampleCount() / file.getChannelCount();
    if (sound->m_frames > limit)
        return tooLong();
    if (stream) {
        sound->m_data->stream = true;
        sound->m_data->path = path;
    } else {
        if (!decodeWhole(file, limit, sound->m_data->frames))
            return tooLong();
        sound->m_data->frames.shrink_to_fit();
        sound->m_frames = sound->m_data->frames.size() / 2;
    }
    std::lock_guard lock(m_mutex);
    m_sounds.push_back(std::move(sound));
    return m_sounds.back().get();
}

void System::setFrameLimits(uint64_t decoded, uint64_t streamed)
{
    std::lock_guard lock(m_mutex);
    m_maxDecodedFrames = std::min(decoded, MaxDecodedFrames);
    m_maxStreamedFrames = std::min(streamed, MaxStreamedFrames);
}

void System::releaseSound(Sound* sound)
{
    if (!sound)
        return;
    std::lock_guard lock(m_mutex);
    for (auto& voice : m_voices)
        if (voice->used && voice->sound == sound)
            endVoice(*voice);
    m_sounds.erase(std::remove_if(m_sounds.begin(), m_sounds.end(),
                                  [sound](const std::unique_ptr<Sound>& s) { return s.get() == sound; }),
                   m_sounds.end());
}

Channel System::playSound(Sound* sound, bool paused)
{
    if (!sound)
        return {};
    std::unique_ptr<StreamReader> stream;
    if (sound->m_data->stream) {
        stream = std::make_unique<StreamReader>();
        if (!stream->open(sound->m_data->path))
            return {};
    }
    std::lock_guard lock(m_mutex);
    Voice* voice = nullptr;
    for (auto& v : m_voices)
        if (!v->used) {
            voice = v.get();
            break;
        }
    if (!voice) {
        // Take the least important channel, the quietest among equals; none
        // more important than a new channel is taken.
        for (auto& v : m_voices)
            if (!voice || v->priority > voice->priority ||
                (v->priority == voice->priority && v->volume < voice->volume))
                voice = v.get();
        if (!voice || voice->priority < DefaultPriority)
            return {};
        endVoice(*voice);
    }
    const uint32_t generation = voice->generation + 1;
    const uint32_t slot = voice->slot;
    *voice = Voice();
    voice->slot = slot;
    voice->generation = generation;
    voice->used = true;
    voice->sound = sound;
    voice->data = sound->m_data;
    voice->stream = std::move(stream);
    voice->frames = sound->m_frames;
    voice->mode = sound->m_mode;
    voice->loopCount = (sound->m_mode & LoopNormal) ? -1 : 0;
    voice->frequency = sound->defaultFrequency();
    voice->paused = paused;
    std::uniform_real_distribution<float> spread(-1.0f, 1.0f);
    if (sound->m_frequencyVariation > 0)
        voice->frequency += sound->m_frequencyVariation * spread(m_random);
    // A file's rate is whatever its header says; the channel keeps to the
    // rates setFrequency accepts.
    voice->frequency = std::clamp(voice->frequency, 1.0f, MaxFrequency);
    if (sound->m_volumeVariation > 0)
        voice->volume = clamp01(1.0f - sound->m_volumeVariation * (spread(m_random) + 1.0f) * 0.5f);
    if (sound->m_panVariation > 0)
        voice->pan = std::clamp(sound->m_panVariation * spread(m_random) * 0.5f, -1.0f, 1.0f);
    attach(*voice, m_master);
    ++m_playing;
    return Channel(this, slot, generation);
}

ChannelGroup* System::createChannelGroup(const std::string& name)
{
    std::lock_guard lock(m_mutex);
    m_groups.push_back(std::unique_ptr<ChannelGroup>(new ChannelGroup(this, name)));
    ChannelGroup* group = m_groups.back().get();
    group->m_parent = m_master;
    m_master->m_children.push_back(group);
    return group;
}

void System::releaseChannelGroup(ChannelGroup* group)
{
    if (!group || group == m_master)
        return;
    std::lock_guard lock(m_mutex);
    ChannelGroup* parent = group->m_parent ? group->m_parent : m_master;
    detachGroup(group);
    while (!group->m_voices.empty()) {
        Voice* voice = group->m_voices.back();
        detach(*voice);
        attach(*voice, parent);
    }
    for (ChannelGroup* child : group->m_children) {
        child->m_parent = parent;
        parent->m_children.push_back(child);
    }
    group->m_children.clear();
    for (Effect* effect : group->m_effects) {
        effect->m_group = nullptr;
        m_effects.erase(std::remove_if(m_effects.begin(), m_effects.end(),
                                       [effect](const std::unique_ptr<Effect>& e) { return e.get() == effect; }),
                        m_effects.end());
    }
    m_groups.erase(std::remove_if(m_groups.begin(), m_groups.end(),
                                  [group](const std::unique_ptr<ChannelGroup>& g) { return g.get() == group; }),
                   m_groups.end());
}

Effect* System::createEffect(EffectType type)
{
    std::lock_guard lock(m_mutex);
    m_effects.push_back(std::unique_ptr<Effect>(new Effect(this, type)));
    return m_effects.back().get();
}

void System::releaseEffect(Effect* effect)
{
    if (!effect)
        return;
    std::lock_guard lock(m_mutex);
    if (effect->m_group) {
        auto& chain = effect->m_group->m_effects;
        chain.erase(std::remove(chain.begin(), chain.end(), effect), chain.end());
    }
    m_effects.erase(std::remove_if(m_effects.begin(), m_effects.end(),
                                   [effect](const std::unique_ptr<Effect>& e) { return e.get() == effect; }),
                    m_effects.end());
}

void System::setNumListeners(unsigned count)
{
    std::lock_guard lock(m_mutex);
    m_numListeners = std::clamp(count, 1u, MaxListeners);
}

unsigned System::numListeners() const
{
    std::lock_guard lock(m_mutex);
    return m_numListeners;
}

void System::setListener(unsigned index, const Listener& listener)
{
    std::lock_guard lock(m_mutex);
    if (index < MaxListeners)
        m_listeners[index] = listener;
}

Listener System::listener(unsigned index) const
{
    std::lock_guard lock(m_mutex);
    return index < MaxListeners ? m_listeners[index] : Listener();
}

void System::set3DSettings(float doppler, float distanceFactor, float rolloff)
{
    std::lock_guard lock(m_mutex);
    if (std::isfinite(doppler))
        m_doppler = std::max(doppler, 0.0f);
    if (std::isfinite(distanceFactor) && distanceFactor > 0)
        m_distanceFactor = distanceFactor;
    if (std::isfinite(rolloff))
        m_rolloff = std::max(rolloff, 0.0f);
}

void System::get3DSettings(float* doppler, float* distanceFactor, float* rolloff) const
{
    std::lock_guard lock(m_mutex);
    if (doppler)
        *doppler = m_doppler;
    if (distanceFactor)
        *distanceFactor = m_distanceFactor;
    if (rolloff)
        *rolloff = m_rolloff;
}

// ---- Mixing

void System::mix(float* out, uint32_t frames)
{
    std::lock_guard lock(m_mutex);
    while (frames > 0) {
        const uint32_t n = std::min(frames, BlockFrames);
        renderBlock(out, n);
        out += size_t(n) * 2;
        frames -= n;
    }
}

void System::mix(int16_t* out, uint32_t frames)
{
    std::lock_guard lock(m_mutex);
    while (frames > 0) {
        const uint32_t n = std::min(frames, BlockFrames);
        renderBlock(m_block.data(), n);
        for (uint32_t i = 0; i < n * 2; ++i)
            out[i] = int16_t(std::lrint(std::clamp(m_block[i], -1.0f, 1.0f) * 32767.0f));
        out += size_t(n) * 2;
        frames -= n;
    }
}

void System::renderBlock(float* out, uint32_t frames)
{
    std::fill(out, out + size_t(frames) * 2, 0.0f);
    mixGroup(m_master, out, frames, 1.0f, false, false);
    m_clock += frames;
}

void System::mixGroup(ChannelGroup* group, float* dest, uint32_t frames, float gain, bool paused, bool muted)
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

// Distance attenuation against the nearest listener, with the pan and the
// Doppler factor it gives.
float System::spatialize(const Voice& voice, float* pan, double* doppler) const
{
    const Listener* nearest = &m_listeners[0];
    float best = glm::length(voice.position3D - nearest->position);
    for (unsigned i = 1; i < m_numListeners; ++i) {
        const float d = glm::length(voice.position3D - m_listeners[i].position);
        if (d < best) {
            best = d;
            nearest = &m_listeners[i];
        }
    }
    const float d = best;
    float attenuation;
    if (d <= voice.minDistance)
        attenuation = 1.0f;
    else if (d >= voice.maxDistance)
        attenuation = 0.0f;
    else if (voice.mode & LinearSquareRolloff) {
        const float t = (voice.maxDistance - d) / (voice.maxDistance - voice.minDistance);
        attenuation = t * t;
    } else {
        attenuation = std::clamp(voice.minDistance / (voice.minDistance + m_rolloff * (d - voice.minDistance)), 0.0f, 1.0f);
    }
    float pan3D = 0.0f;
    *doppler = 1.0;
    if (d > 1e-6f) {
        const V3f toSound = (voice.position3D - nearest->position) / d;
        const V3f right = glm::cross(nearest->up, nearest->forward);
        const float rightLength = glm::length(right);
        if (rightLength > 1e-6f)
            pan3D = std::clamp(glm::dot(toSound, right / rightLength), -1.0f, 1.0f);
        if (m_doppler > 0.0f) {
            // Speed of sound 340 m/s, with the distance factor in world units per metre.
            const double c = 340.0 * double(m_distanceFactor);
            const double listenerToward = double(glm::dot(nearest->velocity, toSound)) * m_doppler;
            const double soundAway = double(glm::dot(voice.velocity3D, toSound)) * m_doppler;
            *doppler = std::clamp((c + listenerToward) / std::max(c + soundAway, c * 0.01), 0.5, 2.0);
        }
    }
    *pan = voice.panLevel * pan3D + (1.0f - voice.panLevel) * voice.pan;
    return attenuation;
}

void System::mixVoice(Voice& voice, float* dest, uint32_t frames, float gain, bool paused, bool muted)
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
        level *= spatialize(voice, &pan, &doppler);
    const uint64_t step = uint64_t(double(voice.frequency) * doppler / SampleRate * double(One) + 0.5);
    uint32_t remaining = frames - offset;

    if (level <= 0.0f) {
        // Silent channels are virtual: they keep their place without being mixed.
        voice.position += step * remaining;
        if (voice.pastEnd() && !voice.wrap())
            endVoice(voice);
        return;
    }
    const float gl = level * (pan > 0.0f ? 1.0f - pan : 1.0f);
    const float gr = level * (pan < 0.0f ? 1.0f + pan : 1.0f);
    float* out = dest + size_t(offset) * 2;

    while (remaining > 0) {
        if (voice.pastEnd() && !voice.wrap()) {
            endVoice(voice);
            return;
        }
        const uint64_t index = voice.position >> 32;
        uint64_t base = 0, end = 0;
        const float* src = voice.source(index, &base, &end);
        if (index < base || index >= end) {
            // The stream could not be read there.
            if (voice.streamEndsAt(index))
                continue;
            endVoice(voice);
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
                    endVoice(voice); // nothing more could be read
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
