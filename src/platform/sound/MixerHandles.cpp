// The mixer's object model: sounds, effects, channel groups and channel
// handles, each public operation under the mixer's lock, and the slots and
// ownership behind them.
#include "platform/sound/MixerHandles.h"

#include <cmath>
#include <cstdio>

namespace KRN::Mixer {

namespace {

// Frees object, which owned holds.
template <class T>
void eraseOwned(std::vector<std::unique_ptr<T>>& owned, const T* object)
{
    // Destroying the unique_ptr frees the object, so each raw pointer to it must be dropped
    // beforehand. Objects are matched by address; one that is not in the list changes nothing, and
    // the others keep their order.
    owned.erase(std::remove_if(owned.begin(), owned.end(),
                               [object](const std::unique_ptr<T>& o) { return o.get() == object; }),
                owned.end());
}

// For the log.
const char* effectName(EffectType type)
{
    // There is no default case, so a compiler with switch warnings on points here when an effect
    // type is added.
    switch (type) {
    case EffectType::Lowpass:
        return "low-pass";
    case EffectType::Highpass:
        return "high-pass";
    case EffectType::ParamEq:
        return "peaking equaliser";
    case EffectType::SfxReverb:
        return "reverb";
    case EffectType::PitchShift:
        return "pitch shifter";
    }
    return "?";
}

} // namespace

std::string toText(V3f v)
{
    // A float printed with %g takes at most 12 characters, as in -1.17549e-38, so three of them
    // with the punctuation need 42.
    char out[96];
    std::snprintf(out, sizeof out, "(%g, %g, %g)", double(v.x), double(v.y), double(v.z));
    return out;
}

// ---- Sound

uint32_t Sound::lengthMs() const { return m_rate ? uint32_t(m_frames * 1000 / m_rate) : 0; }

bool Sound::setVariations(float frequency, float volume, float pan)
{
    // All or nothing: one value that is not finite leaves the three variations as they were.
    if (!std::isfinite(frequency) || !std::isfinite(volume) || !std::isfinite(pan))
        return m_system->refuse(System::Refusal::SoundVariations,
                                "Mixer: refused the variations (frequency %g, volume %g, pan %g) of sound '%s': not "
                                "finite",
                                double(frequency), double(volume), double(pan), m_path.c_str());
    // playSound reads them under the lock.
    std::lock_guard lock(m_system->m_mutex);
    // Values out of range are pulled in, not refused: -5 Hz becomes 0, which playSound takes as no
    // variation.
    m_frequencyVariation = std::clamp(frequency, 0.0f, MaxFrequency);
    m_volumeVariation = clamp01(volume);
    m_panVariation = std::clamp(pan, 0.0f, 2.0f);
    return true;
}

// ---- Effect

Effect::Effect(System* system, EffectType type) : m_system(system), m_type(type)
{
    // Sets the starting values for the effect's own type; the entries it has no use for stay 0
    // from the member's initialiser.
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
        // Only this type allocates a reverb, so m_reverb is null for every other type.
        m_reverb = std::make_unique<Reverb>(System::SampleRate);
        break;
    case EffectType::PitchShift:
        p[Param::PitchFactor] = 1;
        p[Param::GrainSize] = 1024;
        break;
    }
}

// This is the bound that parameter() and setParameter() check an index against before touching
// m_params. That array has 14 entries, so a type that needs more has to enlarge it as well.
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
    // With a count of 0, every index counts as unknown.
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
    // The bound is the type's own count, not the array's size: index 2 of a low-pass reads 0
    // because that type has only 0 and 1.
    return index >= 0 && index < parameterCount(m_type) ? m_params[index] : 0.0f;
}

bool Effect::setParameter(int index, float value)
{
    // The type never changes, so the index can be checked before the lock is taken, as refuse()
    // requires.
    if (index < 0 || index >= parameterCount(m_type))
        return m_system->refuse(System::Refusal::EffectParameter,
                                "Mixer: refused parameter %d of a %s effect: it has parameters 0 to %d", index,
                                effectName(m_type), parameterCount(m_type) - 1);
    if (!std::isfinite(value))
        return m_system->refuse(System::Refusal::EffectParameter,
                                "Mixer: refused the value %g of parameter %d of a %s effect: not finite",
                                double(value), index, effectName(m_type));
    std::lock_guard lock(m_system->m_mutex);
    // Any finite value is stored as given; no range is applied here.
    m_params[index] = value;
    // Set under the same lock as the value, so the mixing thread cannot see one without the other.
    m_dirty = true;
    return true;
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
    // f runs with the lock held, so it must not call anything that takes it again, such as another
    // getter or refuse(). The result is returned by value and stays good after the lock is
    // released.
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

bool ChannelGroup::setVolume(float volume)
{
    if (!std::isfinite(volume))
        return m_system->refuse(System::Refusal::GroupVolume, "Mixer: refused the volume %g of group '%s': not finite",
                                double(volume), m_name.c_str());
    // At most 1, as a channel's: no depth of groups multiplies a sample past it.
    locked([&] { m_volume = clamp01(volume); });
    return true;
}

bool ChannelGroup::paused() const
{
    return locked([this] { return m_paused; });
}

void ChannelGroup::setPaused(bool paused)
{
    // Only this group's own flag is stored. Child groups keep theirs, so a child's paused() says
    // nothing about a paused parent.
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

bool ChannelGroup::addGroup(ChannelGroup* child)
{
    // Doubles as the verdict: null means the child is accepted, otherwise it is the reason to log.
    const char* why = nullptr;
    {
        std::lock_guard lock(m_system->m_mutex);
        if (!child)
            why = "no group";
        else if (child == m_system->m_handles->master())
            why = "the master group";
        else
            // A group never becomes its own ancestor.
            for (ChannelGroup* up = this; up && !why; up = up->m_parent)
                if (up == child)
                    why = up == this ? "the group itself" : "an ancestor of it";
        // The walk above climbs from this group to the root. With A over B over C, adding A to C
        // passes C and B, then meets A and refuses. A loop in the tree would make stopGroup and
        // overrideGroup recurse without end.
        if (!why) {
            // Leaving the old parent first keeps a child in one list only. Adding it again to the
            // same parent just moves it to the end.
            m_system->m_handles->detachGroup(child);
            child->m_parent = this;
            m_children.push_back(child);
            return true;
        }
    }
    // Placed after the block so that the lock is free again when refuse() needs it.
    return m_system->refuse(System::Refusal::GroupParent, "Mixer: refused a child '%s' of group '%s': %s",
                            child ? child->m_name.c_str() : "", m_name.c_str(), why);
}

void ChannelGroup::stop()
{
    std::lock_guard lock(m_system->m_mutex);
    m_system->m_handles->stopGroup(this);
}

bool ChannelGroup::addEffect(Effect* effect)
{
    if (!effect)
        return m_system->refuse(System::Refusal::GroupEffect, "Mixer: refused no effect for group '%s'",
                                m_name.c_str());
    std::lock_guard lock(m_system->m_mutex);
    // An effect sits in one chain at most. Adding it again to its own group moves it to the end of
    // the chain.
    Handles::unchain(effect);
    effect->m_group = this;
    m_effects.push_back(effect);
    return true;
}

bool ChannelGroup::override3DAttributes(V3f position, V3f velocity)
{
    if (!finite(position) || !finite(velocity))
        return m_system->refuse(System::Refusal::GroupPlacement,
                                "Mixer: refused the 3-D position %s and velocity %s of group '%s': not finite",
                                toText(position).c_str(), toText(velocity).c_str(), m_name.c_str());
    std::lock_guard lock(m_system->m_mutex);
    // This places the channels that are in the groups now; one that joins later keeps its own
    // position.
    m_system->m_handles->overrideGroup(this, position, velocity);
    return true;
}

int ChannelGroup::numChannels() const
{
    // Counts the channels attached directly to this group, paused ones included, and not those of
    // its child groups.
    return locked([this] { return int(m_voices.size()); });
}

// ---- Channel

bool Channel::valid() const
{
    if (!m_system)
        return false;
    std::lock_guard lock(m_system->m_mutex);
    // The answer can be out of date at once, as the mixing thread may end the channel right after
    // the lock is released. Rely on what the operation itself returns rather than on an earlier
    // valid().
    return m_system->m_handles->resolve(m_slot, m_generation) != nullptr;
}

// Runs f on the live voice under the lock; a stale handle gives the default
// of f's result (false, 0, null).
template <class F>
auto Channel::with(F&& f) const
{
    using R = decltype(f(std::declval<Voice&>()));
    // A default-made handle has no mixer, and so no lock to take.
    if (!m_system)
        return R{};
    std::lock_guard lock(m_system->m_mutex);
    Voice* voice = m_system->m_handles->resolve(m_slot, m_generation);
    // The reference is good only while f runs: afterwards the slot may end and be claimed for
    // another sound. f must not call anything that takes the lock.
    return voice ? f(*voice) : R{};
}

bool Channel::stop()
{
    // The comma expression does the work and then yields true, which makes the result type bool;
    // the setters below use the same form. The callback is only queued here and runs in the next
    // update().
    return with([&](Voice& v) { return m_system->m_handles->endVoice(v), true; });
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
    // Anything below -1 counts as -1, so -5 also loops for ever.
    return with([&](Voice& v) { return v.loopCount = std::max(count, -1), true; });
}
int Channel::loopCount() const
{
    return with([](Voice& v) { return v.loopCount; });
}
bool Channel::setVolume(float volume)
{
    // The test of m_system covers a handle that never had a channel: there is no mixer to log
    // through, so it just returns false.
    if (!std::isfinite(volume))
        return m_system && m_system->refuse(System::Refusal::ChannelVolume,
                                            "Mixer: refused a channel's volume %g: not finite", double(volume));
    return with([&](Voice& v) { return v.volume = clamp01(volume), true; });
}
float Channel::volume() const
{
    return with([](Voice& v) { return v.volume; });
}
bool Channel::setPan(float pan)
{
    if (!std::isfinite(pan))
        return m_system &&
               m_system->refuse(System::Refusal::ChannelPan, "Mixer: refused a channel's pan %g: not finite", double(pan));
    return with([&](Voice& v) { return v.pan = std::clamp(pan, -1.0f, 1.0f), true; });
}
float Channel::pan() const
{
    return with([](Voice& v) { return v.pan; });
}
bool Channel::setFrequency(float hz)
{
    // A rate that would stall or run away is refused.
    if (!(hz > 0.0f && hz <= MaxFrequency))
        return m_system && m_system->refuse(System::Refusal::ChannelFrequency,
                                            "Mixer: refused a channel's frequency %g Hz: it must be above 0 and at "
                                            "most %g",
                                            double(hz), double(MaxFrequency));
    return with([&](Voice& v) { return v.frequency = hz, true; });
}
float Channel::frequency() const
{
    return with([](Voice& v) { return v.frequency; });
}
bool Channel::setPriority(int priority)
{
    // A larger number means less important: claim() takes the channel with the largest one first.
    return with([&](Voice& v) { return v.priority = std::clamp(priority, 0, 256), true; });
}
int Channel::priority() const
{
    return with([](Voice& v) { return v.priority; });
}
bool Channel::setPosition(uint64_t value, TimeUnit unit)
{
    // A stale handle gives Stale; the refusal is logged outside the lock.
    enum Outcome { Stale, Taken, PastEnd };
    // Carries the sound's length out of the lambda, for the message written once the lock is
    // released.
    uint64_t frames = 0;
    // Stale has to stay the first enumerator: with() returns a value-initialised result for a dead
    // handle, and that is the enumerator equal to 0.
    const Outcome outcome = with([&](Voice& v) {
        // Milliseconds are counted at the file's own rate, not at the channel's current frequency:
        // 1500 ms of a 44100 Hz sound is frame 66150, however fast it plays.
        const double rate = v.sound ? v.sound->defaultFrequency() : System::SampleRate;
        // In double first: milliseconds far past any sound would overflow as frames.
        const double frame = unit == TimeUnit::Samples ? double(value) : double(value) * rate / 1000.0;
        // The end itself is already too far: with 1000 frames, 999 is the last position taken. A
        // sound with no frames refuses even 0.
        if (!(frame < double(v.frames))) {
            frames = v.frames;
            return PastEnd;
        }
        // Positions are 32.32 fixed point: the whole frame in the upper half, the fraction, here
        // 0, in the lower. The frame fits in 32 bits because the longest stream allowed has
        // 1,036,800,000 frames.
        v.position = uint64_t(frame) << 32;
        return Taken;
    });
    // PastEnd can only come from a live voice, so m_system is not null here.
    if (outcome == PastEnd)
        return m_system->refuse(System::Refusal::ChannelPosition,
                                "Mixer: refused a channel's position %llu %s: its sound ends at %llu frames",
                                (unsigned long long)value, unit == TimeUnit::Samples ? "frames" : "ms",
                                (unsigned long long)frames);
    return outcome == Taken;
}
uint64_t Channel::position(TimeUnit unit) const
{
    return with([&](Voice& v) {
        // Drops the fraction between two frames.
        const uint64_t frame = v.position >> 32;
        if (unit == TimeUnit::Samples)
            return frame;
        const double rate = v.sound ? v.sound->defaultFrequency() : System::SampleRate;
        // The reverse of setPosition, rounded down: frame 66150 at 44100 Hz gives 1500 ms.
        return uint64_t(double(frame) * 1000.0 / rate);
    });
}
bool Channel::setStartClock(uint64_t clock)
{
    // An absolute clock value, not a delay: dspClock() + 44100 starts the channel one second from
    // now.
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
    // Replaces all the mode bits, so a caller that changes one should start from mode(). The loop
    // count, which playSound derived from the sound's mode, stays as it is.
    return with([&](Voice& v) { return v.mode = mode, true; });
}
bool Channel::set3DAttributes(const V3f* position, const V3f* velocity)
{
    // If either vector is not finite, neither is taken. A null one passes the test.
    if ((position && !finite(*position)) || (velocity && !finite(*velocity)))
        return m_system && m_system->refuse(System::Refusal::ChannelPlacement,
                                            "Mixer: refused a channel's 3-D position %s and velocity %s: not finite",
                                            position ? toText(*position).c_str() : "(as it was)",
                                            velocity ? toText(*velocity).c_str() : "(as it was)");
    // Both are written under one lock, so a block is never mixed with a new position and an old
    // velocity.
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
    // A NaN fails the comparisons and is refused. The minimum needs no finite test of its own, as
    // it lies between 0 and a finite maximum.
    if (!(minimum >= 0.0f && minimum <= maximum && std::isfinite(maximum)))
        return m_system && m_system->refuse(System::Refusal::ChannelDistances,
                                            "Mixer: refused a channel's 3-D distances (minimum %g, maximum %g): they "
                                            "must be finite, with 0 <= minimum <= maximum",
                                            double(minimum), double(maximum));
    return with([&](Voice& v) {
        v.minDistance = minimum;
        v.maxDistance = maximum;
        return true;
    });
}
bool Channel::set3DPanLevel(float level)
{
    if (!std::isfinite(level))
        return m_system && m_system->refuse(System::Refusal::ChannelPanLevel,
                                            "Mixer: refused a channel's 3-D pan level %g: not finite", double(level));
    return with([&](Voice& v) { return v.panLevel = clamp01(level), true; });
}
bool Channel::setChannelGroup(ChannelGroup* group)
{
    return with([&](Voice& v) {
        Handles& handles = *m_system->m_handles;
        // Detaching comes first because it finds the old list through v.group, which attach
        // overwrites. Both happen under the lock that with() holds, so the mixing thread never
        // finds the channel without a group.
        handles.detach(v);
        handles.attach(v, group ? group : handles.master());
        return true;
    });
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
    // The value is handed to the end callback, and it is also the key by which forgetCallbacks
    // finds queued ends.
    return with([&](Voice& v) { return v.userData = data, true; });
}
void* Channel::userData() const
{
    return with([](Voice& v) { return v.userData; });
}
bool Channel::setCallback(EndCallback callback)
{
    // With a null callback the channel ends without queuing anything.
    return with([&](Voice& v) { return v.callback = callback, true; });
}

// ---- Handles

Handles::Handles(System* system, unsigned maxChannels) : m_system(system)
{
    m_voices.reserve(maxChannels);
    // There is at least one slot, even when 0 channels are asked for. Each voice has its own
    // allocation, so the raw pointers that groups keep to it stay good for the life of the mixer.
    for (unsigned i = 0; i < std::max(maxChannels, 1u); ++i) {
        auto voice = std::make_unique<Voice>();
        voice->slot = i;
        m_voices.push_back(std::move(voice));
    }
    // The master is the one group created without a parent.
    m_groups.push_back(std::unique_ptr<ChannelGroup>(new ChannelGroup(system, "master")));
    m_master = m_groups.back().get();
}

Handles::~Handles() = default;

Voice* Handles::resolve(uint32_t slot, uint32_t generation) const
{
    if (slot >= m_voices.size())
        return nullptr;
    Voice* voice = m_voices[slot].get();
    // Both tests are needed. An ended voice keeps its generation until its slot is claimed again,
    // so only the used flag shows that it is over. After that the generation tells: a handle of
    // generation 5 finds 6 in the slot and gets null.
    return voice->used && voice->generation == generation ? voice : nullptr;
}

void Handles::attach(Voice& voice, ChannelGroup* group)
{
    // The voice must not be in a group already, or the old group would keep a pointer to it; it is
    // either newly claimed or just detached.
    voice.group = group;
    group->m_voices.push_back(&voice);
}

void Handles::detach(Voice& voice)
{
    if (!voice.group)
        return;
    auto& list = voice.group->m_voices;
    auto it = std::find(list.begin(), list.end(), &voice);
    // The last entry fills the gap, so nothing is shifted but the order is not kept: removing b
    // from a, b, c, d leaves a, d, c.
    if (it != list.end()) {
        *it = list.back();
        list.pop_back();
    }
    voice.group = nullptr;
}

void Handles::endVoice(Voice& voice)
{
    // Queued before anything is cleared, since the callback and its user data are wiped below.
    if (voice.callback)
        m_pending.push_back({voice.callback, voice.userData});
    detach(voice);
    // The generation is left alone; claim() raises it when the slot is used again.
    voice.used = false;
    voice.sound = nullptr;
    // Gives up the voice's share of the sample data, which is freed if no one else holds it.
    voice.data.reset();
    voice.stream.reset();
    voice.callback = nullptr;
    voice.userData = nullptr;
    // Pairs with the increment in claim(), so this must run exactly once for each voice in use.
    --m_playing;
}

void Handles::stopGroup(ChannelGroup* group)
{
    // endVoice removes the voice from this very list, so the loop takes the last one until none is
    // left instead of iterating.
    while (!group->m_voices.empty())
        endVoice(*group->m_voices.back());
    // The recursion ends because addGroup keeps loops out of the tree.
    for (ChannelGroup* child : group->m_children)
        stopGroup(child);
}

void Handles::overrideGroup(ChannelGroup* group, V3f position, V3f velocity)
{
    // The channels' modes are not looked at: a 2-D channel gets the values as well.
    for (Voice* voice : group->m_voices) {
        voice->position3D = position;
        voice->velocity3D = velocity;
    }
    for (ChannelGroup* child : group->m_children)
        overrideGroup(child, position, velocity);
}

void Handles::detachGroup(ChannelGroup* group)
{
    // A group without a parent is in no list. Afterwards the group hangs outside the tree, so the
    // caller has to link it again or free it.
    if (ChannelGroup* parent = group->m_parent) {
        auto& list = parent->m_children;
        list.erase(std::remove(list.begin(), list.end(), group), list.end());
    }
    group->m_parent = nullptr;
}

Voice* Handles::claim()
{
    Voice* voice = nullptr;
    // The free slot with the lowest number wins.
    for (auto& v : m_voices)
        if (!v->used) {
            voice = v.get();
            break;
        }
    // The larger number is the less important: among priorities 128, 200 and 200, the channel to
    // go is the 200 with the lower volume.
    if (!voice) {
        // Take the least important channel, the quietest among equals; none
        // more important than a new channel is taken.
        for (auto& v : m_voices)
            if (!voice || v->priority > voice->priority ||
                (v->priority == voice->priority && v->volume < voice->volume))
                voice = v.get();
        // The voice picked has the largest number of all, so if even that is below
        // DefaultPriority, no channel may be taken and the new sound does not play.
        if (!voice || voice->priority < DefaultPriority)
            return nullptr;
        // The channel taken ends like any other: its callback is queued, and the playing count
        // drops before it rises again below.
        endVoice(*voice);
    }
    // Slot and generation are saved because the reset below wipes them. Raising the generation
    // turns every handle of the previous channel stale.
    const uint32_t generation = voice->generation + 1;
    const uint32_t slot = voice->slot;
    *voice = Voice();
    voice->slot = slot;
    voice->generation = generation;
    voice->used = true;
    ++m_playing;
    return voice;
}

Sound* Handles::addSound(std::unique_ptr<Sound> sound)
{
    // The list owns the sound. Its address does not change when the list grows, so the raw pointer
    // returned stays good until releaseSound.
    m_sounds.push_back(std::move(sound));
    return m_sounds.back().get();
}

void Handles::releaseSound(Sound* sound)
{
    // Voices hold a plain pointer to their sound, so those playing it, paused or not, are ended
    // before it is freed.
    for (auto& voice : m_voices)
        if (voice->used && voice->sound == sound)
            endVoice(*voice);
    eraseOwned(m_sounds, sound);
}

ChannelGroup* Handles::createGroup(const std::string& name)
{
    m_groups.push_back(std::unique_ptr<ChannelGroup>(new ChannelGroup(m_system, name)));
    ChannelGroup* group = m_groups.back().get();
    // The link is kept on both sides, the parent here and the child list below; the two must
    // always change together.
    group->m_parent = m_master;
    m_master->m_children.push_back(group);
    return group;
}

void Handles::releaseGroup(ChannelGroup* group)
{
    ChannelGroup* parent = group->m_parent ? group->m_parent : m_master;
    // Taken out of the parent's list now, so no pointer to the group remains there once it is
    // freed.
    detachGroup(group);
    // The channels play on in the parent. Each pass shortens the list, so the loop ends.
    while (!group->m_voices.empty()) {
        Voice* voice = group->m_voices.back();
        detach(*voice);
        attach(*voice, parent);
    }
    // The children are relinked by hand because detachGroup would erase from the list being
    // walked. Their own channels and effects stay with them.
    for (ChannelGroup* child : group->m_children) {
        child->m_parent = parent;
        parent->m_children.push_back(child);
    }
    group->m_children.clear();
    // The effects are freed, not just unchained, so pointers to them are dead after this.
    // unchain() is not used, as it would change the list during the walk.
    for (Effect* effect : group->m_effects) {
        effect->m_group = nullptr;
        eraseOwned(m_effects, effect);
    }
    // Comes last, because everything above still reads the group.
    eraseOwned(m_groups, group);
}

Effect* Handles::createEffect(EffectType type)
{
    // The effect belongs to no group, and so alters no sound, until addEffect places it.
    m_effects.push_back(std::unique_ptr<Effect>(new Effect(m_system, type)));
    return m_effects.back().get();
}

void Handles::unchain(Effect* effect)
{
    if (effect->m_group) {
        auto& chain = effect->m_group->m_effects;
        // m_group is left pointing at the old group: addEffect overwrites it and releaseEffect
        // frees the effect. Another caller would have to reset it.
        chain.erase(std::remove(chain.begin(), chain.end(), effect), chain.end());
    }
}

void Handles::releaseEffect(Effect* effect)
{
    // Out of the chain before it is freed, or the group would keep a dead pointer for the mixing
    // thread to follow.
    unchain(effect);
    eraseOwned(m_effects, effect);
}

std::vector<Handles::PendingEnd> Handles::takeEnds()
{
    std::vector<PendingEnd> ends;
    // The swap empties the queue and hands it over in one step, without copying, so each end is
    // delivered once.
    ends.swap(m_pending);
    return ends;
}

void Handles::forgetCallbacks(void* userData)
{
    // Matches on the user data alone, whichever channel queued the end. Only queued ends are
    // dropped: a channel still playing keeps its callback.
    m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(),
                                   [userData](const PendingEnd& e) { return e.userData == userData; }),
                    m_pending.end());
}

} // namespace KRN::Mixer
