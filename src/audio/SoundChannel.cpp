/*
 * Passes the calls made on a sound handle to its mixer channel, once live has found that the
 * channel belongs to the mixer SoundManager runs now. When a channel ends, KRN_SOUNDCALLBACK
 * receives the handle as user data, and ended clears the handle before it tells the Sound. release
 * takes the same path at once after stopping the channel, while the destructor only detaches.
 * Callback, user data and queued notices all refer to the handle's address, so they are dropped
 * together.
 */
#include "audio/SoundChannel.h"

#include "audio/Sound.h"
#include "audio/SoundManager.h"

#include <cmath>

namespace KRN {

namespace {

// The handle's channel when its mixer is the running one; after the sound
// system shut down, or for a handle of an earlier run, none.
Mixer::Channel* live(const SoundChannel& handle)
{
    if (!handle.channel.system() || !Singleton<SoundManager>::exists() ||
        the<SoundManager>()->system() != handle.channel.system())
        return nullptr;
    return const_cast<Mixer::Channel*>(&handle.channel);
}

} // namespace

void KRN_SOUNDCALLBACK(void* userData)
{
    if (userData)
        static_cast<SoundChannel*>(userData)->ended();
}

SoundChannel::~SoundChannel()
{
    if (Mixer::Channel* c = live(*this)) {
        c->setCallback(nullptr);
        c->setUserData(nullptr);
        c->system()->forgetCallbacks(this);
    }
}

void SoundChannel::ended()
{
    // c points at this handle's own channel member, so the detaching has to come before the member
    // is overwritten below.
    if (Mixer::Channel* c = live(*this)) {
        c->setCallback(nullptr);
        c->setUserData(nullptr);
        c->system()->forgetCallbacks(this);
    }
    // Read before the channel is cleared, so that a play is counted as ended once: a second call
    // finds no system and skips sound->end().
    const bool busy = channel.system() != nullptr;
    channel = Mixer::Channel();
    if (busy && sound)
        sound->end();
    sound = nullptr;
}

void SoundChannel::release()
{
    if (Mixer::Channel* c = live(*this)) {
        c->stop();
        ended(); // drops the end notice the stop queued
        return;
    }
    // A handle of a mixer that is gone: its sound went with it.
    channel = Mixer::Channel();
    sound = nullptr;
}

Symbol SoundChannel::soundName() const
{
    return live(*this) && sound ? Symbol(sound->name()) : Symbol();
}

bool SoundChannel::isPlaying() const
{
    const Mixer::Channel* c = live(*this);
    return c && c->isPlaying();
}

void SoundChannel::stop()
{
    if (Mixer::Channel* c = live(*this))
        c->stop();
}

void SoundChannel::setPaused(bool paused)
{
    if (Mixer::Channel* c = live(*this))
        c->setPaused(paused);
}

void SoundChannel::setLoopCount(int count)
{
    if (Mixer::Channel* c = live(*this))
        c->setLoopCount(count);
}

void SoundChannel::reset()
{
    if (Mixer::Channel* c = live(*this))
        c->setPosition(0, Mixer::TimeUnit::Samples);
}

float SoundChannel::getVolume() const
{
    const Mixer::Channel* c = live(*this);
    return c ? c->volume() : 0.0f;
}

void SoundChannel::setVolume(float volume)
{
    if (Mixer::Channel* c = live(*this))
        c->setVolume(volume);
}

float SoundChannel::getPan() const
{
    const Mixer::Channel* c = live(*this);
    return c ? c->pan() : 0.0f;
}

void SoundChannel::setPan(float pan)
{
    if (Mixer::Channel* c = live(*this))
        c->setPan(pan);
}

float SoundChannel::getSampleRate() const
{
    const Mixer::Channel* c = live(*this);
    const Mixer::Sound* current = c ? c->currentSound() : nullptr;
    return current ? current->defaultFrequency() : 44100.0f;
}

float SoundChannel::getPitch() const
{
    const Mixer::Channel* c = live(*this);
    // A ratio to the sound's own rate: 22050 Hz on a 44100 Hz sound reads as 0.5. setPitch does
    // the reverse.
    return c ? c->frequency() / getSampleRate() : 0.0f;
}

void SoundChannel::setPitch(float pitch)
{
    // Written as a negation so that NaN is turned away along with zero and negative pitches.
    if (!(pitch > 0.0f))
        return;
    if (Mixer::Channel* c = live(*this))
        c->setFrequency(getSampleRate() * pitch);
}

uint64_t SoundChannel::getStartClock() const
{
    const Mixer::Channel* c = live(*this);
    return c ? c->startClock() : 0;
}

void SoundChannel::setStartClock(uint64_t clock)
{
    // The mixer's clock counts frozen time and the caller's does not: a start at 10000 after 4000
    // frozen samples becomes 14000.
    if (Mixer::Channel* c = live(*this))
        c->setStartClock(clock + the<SoundManager>()->frozenTotal());
}

float SoundChannel::getPosition() const
{
    const Mixer::Channel* c = live(*this);
    return c ? float(c->position(Mixer::TimeUnit::Milliseconds)) * 1000.0f : 0.0f;
}

void SoundChannel::setPosition(float microseconds)
{
    // NaN fails the comparison; infinity is refused because converting it to uint64_t is
    // undefined.
    if (!(microseconds >= 0.0f) || !std::isfinite(microseconds))
        return;
    // The mixer gets whole milliseconds, so 1500 microseconds are passed as 1.
    if (Mixer::Channel* c = live(*this))
        c->setPosition(uint64_t(microseconds / 1000.0f), Mixer::TimeUnit::Milliseconds);
}

uint32_t SoundChannel::getPositionSample() const
{
    const Mixer::Channel* c = live(*this);
    return c ? uint32_t(c->position(Mixer::TimeUnit::Samples)) : 0;
}

void SoundChannel::setPositionSample(uint32_t sample)
{
    if (Mixer::Channel* c = live(*this))
        c->setPosition(sample, Mixer::TimeUnit::Samples);
}

void SoundChannel::setPositioned(bool on)
{
    Mixer::Channel* c = live(*this);
    if (!c)
        return;
    // The dimension and roll-off bits are cleared first; otherwise switching over would leave the
    // 2-D and 3-D bits set together.
    uint32_t mode = c->mode() & ~uint32_t(Mixer::Mode2D | Mixer::Mode3D | Mixer::LinearSquareRolloff);
    mode |= on ? (Mixer::Mode3D | Mixer::LinearSquareRolloff) : Mixer::Mode2D;
    c->setMode(mode);
}

void SoundChannel::setPositionPanLevel(float level)
{
    if (Mixer::Channel* c = live(*this))
        c->set3DPanLevel(level);
}

void SoundChannel::setDistances(float minimum, float maximum)
{
    if (Mixer::Channel* c = live(*this))
        c->set3DMinMaxDistance(minimum, maximum);
}

void SoundChannel::set2dAttributes(V2f position, V2f)
{
    if (Mixer::Channel* c = live(*this)) {
        // Sounds lie in the plane z = 0, while SoundManager puts the listeners at z =
        // m_listenerDistance.
        const V3f at(position.x, position.y, 0.0f);
        c->set3DAttributes(&at, nullptr);
    }
}

void SoundChannel::setPriority(uint8_t priority)
{
    if (Mixer::Channel* c = live(*this))
        c->setPriority(priority);
}

} // namespace KRN
