// The mixer composed of its parts: the handles (MixerHandles), the
// spatializer (MixerSpatializing) and the renderer (MixerRendering). Every
// public operation here takes the lock, then asks the part concerned.
#include "platform/sound/Mixer.h"

#include "platform/os/Logger.h"
#include "platform/sound/MixerDecoding.h"
#include "platform/sound/MixerHandles.h"
#include "platform/sound/MixerRendering.h"
#include "platform/sound/MixerSpatializing.h"
#include "platform/sound/MixerStreaming.h"
#include "platform/sound/Output.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace KRN::Mixer {

// The renderer is built last because it is handed references to the handles and the spatializer.
// The refusal log gets one entry for each Refusal kind and a period of SampleRate clock frames,
// which is one second.
System::System(unsigned maxChannels)
    : m_handles(std::make_unique<Handles>(this, maxChannels)), m_spatializer(std::make_unique<Spatializer>()),
      m_renderer(std::make_unique<Renderer>(*m_handles, *m_spatializer)),
      m_refusals(size_t(Refusal::Count), SampleRate, [](const std::string& line) { KRN_LOG("%s", line.c_str()); })
{
}

System::~System()
{
    // The output goes first: its thread calls mix() on this object, whose lock and parts are about
    // to be destroyed.
    stopOutput();
    // dspClock() takes the lock itself, so this has to run before the lock below is held.
    m_refusals.flush(dspClock(), true);
    std::lock_guard lock(m_mutex);
    m_handles->takeEnds(); // dropped: no update() runs them now
}

OutputKind System::startOutput(OutputKind kind)
{
    // The old output is gone before the new one exists, so two threads never pull blocks from one
    // System and advance its clock twice as fast.
    stopOutput();
    OutputKind used = OutputKind::Offline;
    // The kind in use comes back through the last argument, since Automatic may end up as another
    // kind.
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

// Read without the lock, as the number of slots is fixed at construction.
unsigned System::maxChannels() const { return m_handles->slots(); }

ChannelGroup* System::masterGroup() const { return m_handles->master(); }

void System::update()
{
    // An end that a callback itself causes, say by stopping another channel, lands in the handles'
    // fresh list and waits for the next update().
    std::vector<Handles::PendingEnd> ends;
    {
        std::lock_guard lock(m_mutex);
        ends = m_handles->takeEnds();
    }
    for (const Handles::PendingEnd& end : ends)
        end.callback(end.userData);
    // This stands outside the block above because dspClock() locks the same mutex, which is not
    // recursive.
    m_refusals.flush(dspClock());
}

void System::forgetCallbacks(void* userData)
{
    std::lock_guard lock(m_mutex);
    m_handles->forgetCallbacks(userData);
}

// Never call this with the lock held: the mutex is not recursive, and the output's thread writes
// the clock under it.
uint64_t System::dspClock() const
{
    std::lock_guard lock(m_mutex);
    return m_renderer->clock();
}

int System::channelsPlaying() const
{
    std::lock_guard lock(m_mutex);
    return m_handles->playing();
}

Sound* System::createSound(const std::string& path, uint32_t mode)
{
    // Decoding happens outside the lock, so the output keeps mixing meanwhile.
    sf::InputSoundFile file;
    // A file that opens has at least one channel and a rate above 0, which the divisions by either
    // further on rely on.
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
    // Sound's constructor is private, so make_unique cannot reach it; System can, as a friend.
    auto sound = std::unique_ptr<Sound>(new Sound(this));
    sound->m_data = std::make_shared<Sound::Data>();
    sound->m_path = path;
    sound->m_mode = mode;
    sound->m_rate = file.getSampleRate();
    sound->m_channels = file.getChannelCount();
    // The sample count covers every channel: 88200 samples in two channels are 44100 frames.
    sound->m_frames = file.getSampleCount() / file.getChannelCount();
    // The header's claim is tested first, so a file that admits to being too long is refused
    // before any decoding.
    if (sound->m_frames > limit)
        return tooLong();
    if (stream) {
        // A stream keeps only its path. Each playSound opens a reader of its own, so one streamed
        // sound can play on several channels at different positions.
        sound->m_data->stream = true;
        sound->m_data->path = path;
    } else {
        // The limit is tested again here, on what the data really yields, which may be more than
        // the header claimed.
        if (!decodeWhole(file, limit, sound->m_data->frames))
            return tooLong();
        sound->m_data->frames.shrink_to_fit();
        // Decoded frames are stereo whatever the file holds, so two floats make a frame: a mono
        // file of 1000 frames gives 2000 floats and a length of 1000. This replaces the header's
        // figure with the true one.
        sound->m_frames = sound->m_data->frames.size() / 2;
    }
    std::lock_guard lock(m_mutex);
    return m_handles->addSound(std::move(sound));
}

void System::setFrameLimits(uint64_t decoded, uint64_t streamed)
{
    std::lock_guard lock(m_mutex);
    // A value above the constant gives the constant. Sounds already created are not checked again.
    m_maxDecodedFrames = std::min(decoded, MaxDecodedFrames);
    m_maxStreamedFrames = std::min(streamed, MaxStreamedFrames);
}

void System::releaseSound(Sound* sound)
{
    if (!sound)
        return;
    // The channels are ended and the sound freed under one lock, so the mixing thread never meets
    // a voice whose sound is gone.
    std::lock_guard lock(m_mutex);
    m_handles->releaseSound(sound);
}

Channel System::playSound(Sound* sound, bool paused)
{
    if (!sound)
        return {};
    // The stream is opened before the lock and before a channel is claimed: the file access does
    // not hold up the mixing, and a file that fails to open costs no other channel its place.
    std::unique_ptr<StreamReader> stream;
    if (sound->m_data->stream) {
        stream = std::make_unique<StreamReader>();
        if (!stream->open(sound->m_data->path))
            return {};
    }
    std::lock_guard lock(m_mutex);
    Voice* voice = m_handles->claim();
    if (!voice)
        return {};
    voice->sound = sound;
    // The voice shares ownership of the data.
    voice->data = sound->m_data;
    voice->stream = std::move(stream);
    voice->frames = sound->m_frames;
    voice->mode = sound->m_mode;
    // -1 repeats without end; 0 plays a single pass.
    voice->loopCount = (sound->m_mode & LoopNormal) ? -1 : 0;
    voice->frequency = sound->defaultFrequency();
    voice->paused = paused;
    std::uniform_real_distribution<float> spread(-1.0f, 1.0f);
    // A variation of 1000 Hz on a 44100 Hz sound gives 43100 to 45100 Hz.
    if (sound->m_frequencyVariation > 0)
        voice->frequency += sound->m_frequencyVariation * spread(m_random);
    // A file's rate is whatever its header says; the channel keeps to the
    // rates setFrequency accepts.
    voice->frequency = std::clamp(voice->frequency, 1.0f, MaxFrequency);
    // The variation only lowers the volume: the random part is brought to 0 .. 1, so 0.2 gives a
    // volume between 0.8 and 1.
    if (sound->m_volumeVariation > 0)
        voice->volume = clamp01(1.0f - sound->m_volumeVariation * (spread(m_random) + 1.0f) * 0.5f);
    // The variation is the full width of the spread, hence the half: 0.5 gives pans from -0.25 to
    // 0.25, and 2 covers the whole range.
    if (sound->m_panVariation > 0)
        voice->pan = std::clamp(sound->m_panVariation * spread(m_random) * 0.5f, -1.0f, 1.0f);
    m_handles->attach(*voice, m_handles->master());
    return Channel(this, voice->slot, voice->generation);
}

ChannelGroup* System::createChannelGroup(const std::string& name)
{
    std::lock_guard lock(m_mutex);
    return m_handles->createGroup(name);
}

void System::releaseChannelGroup(ChannelGroup* group)
{
    // The master group is the root that new channels and orphaned groups fall back to, so it must
    // outlive them all.
    if (!group || group == masterGroup())
        return;
    std::lock_guard lock(m_mutex);
    m_handles->releaseGroup(group);
}

Effect* System::createEffect(EffectType type)
{
    std::lock_guard lock(m_mutex);
    return m_handles->createEffect(type);
}

void System::releaseEffect(Effect* effect)
{
    if (!effect)
        return;
    std::lock_guard lock(m_mutex);
    m_handles->releaseEffect(effect);
}

void System::setNumListeners(unsigned count)
{
    std::lock_guard lock(m_mutex);
    m_spatializer->setNumListeners(count);
}

unsigned System::numListeners() const
{
    std::lock_guard lock(m_mutex);
    return m_spatializer->numListeners();
}

bool System::setListener(unsigned index, const Listener& listener)
{
    // The index is checked against MaxListeners, not the current count, so a listener can be
    // placed before setNumListeners brings it in.
    if (index >= MaxListeners)
        return refuse(Refusal::ListenerIndex, "Mixer: refused listener %u: the listeners are numbered 0 to %u", index,
                      MaxListeners - 1);
    const Listener& l = listener;
    if (!finite(l.position) || !finite(l.velocity) || !finite(l.forward) || !finite(l.up))
        return refuse(Refusal::ListenerPlacement,
                      "Mixer: refused listener %u at %s, velocity %s, forward %s, up %s: not finite", index,
                      toText(l.position).c_str(), toText(l.velocity).c_str(), toText(l.forward).c_str(),
                      toText(l.up).c_str());
    // Locked only after the checks, because refuse() takes the lock to read the clock.
    std::lock_guard lock(m_mutex);
    m_spatializer->setListener(index, listener);
    return true;
}

Listener System::listener(unsigned index) const
{
    std::lock_guard lock(m_mutex);
    return m_spatializer->listener(index);
}

bool System::set3DSettings(float doppler, float distanceFactor, float rolloff)
{
    // The spatializer keeps what it is not given; each refusal is logged.
    bool taken = true;
    if (!std::isfinite(doppler))
        taken = refuse(Refusal::DopplerScale, "Mixer: refused the Doppler scale %g: not finite", double(doppler));
    // Written as a negated test so that NaN, which fails every comparison, is refused too.
    if (!(distanceFactor > 0.0f && std::isfinite(distanceFactor)))
        taken = refuse(Refusal::DistanceFactor, "Mixer: refused the distance factor %g: it must be finite and above 0",
                       double(distanceFactor));
    if (!std::isfinite(rolloff))
        taken = refuse(Refusal::RolloffScale, "Mixer: refused the rolloff scale %g: not finite", double(rolloff));
    std::lock_guard lock(m_mutex);
    m_spatializer->setSettings(doppler, distanceFactor, rolloff);
    // False when at least one value was refused, even though the others took effect: a NaN Doppler
    // scale with 1 and 1 still sets the other two.
    return taken;
}

void System::get3DSettings(float* doppler, float* distanceFactor, float* rolloff) const
{
    std::lock_guard lock(m_mutex);
    m_spatializer->settings(doppler, distanceFactor, rolloff);
}

// Callers must not hold the lock, since dspClock() below takes it. Returning false lets a setter
// log and fail in one return statement.
bool System::refuse(Refusal kind, const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    // A text longer than the buffer is cut at 511 characters and still ends in a null.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // A value set every frame would otherwise fill the log: a line a second
    // of the mixer's clock at most, which runs at wall-clock pace while an
    // output plays and, offline, as the owner mixes.
    m_refusals.refuse(size_t(kind), text, dspClock());
    return false;
}

void System::mix(float* out, uint32_t frames)
{
    // Held for the whole call, so the setters wait until these frames are done and cannot change
    // the state halfway through.
    std::lock_guard lock(m_mutex);
    m_renderer->mix(out, frames);
}

void System::mix(int16_t* out, uint32_t frames)
{
    std::lock_guard lock(m_mutex);
    m_renderer->mix(out, frames);
}

} // namespace KRN::Mixer
