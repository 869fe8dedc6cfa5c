/*
 * Loads a sound file into the mixer and starts instances of it on channels. setDef() has to come
 * before loadFromFile(), because the loop and stream flags go into the mode bits when the data is
 * created. play() then links the mixer's channel and the SoundChannel to each other.
 */
#include "audio/Sound.h"

#include "audio/SoundChannel.h"
#include "platform/sound/Mixer.h"

namespace KRN {

const Sound::Def Sound::_defaultDef{};

Sound::Sound(Mixer::System* system) : m_system(system), m_def(new Def()) {}

Sound::~Sound()
{
    unload();
    delete m_def;
}

void Sound::setDef(const Def& def)
{
    *m_def = def;
    m_filename = def.filename;
    m_loop = def.loop;
    m_stream = def.stream;
    m_forceSoftware = def.forceSoftware;
}

uint32_t Sound::mode() const
{
    // Software is set regardless of m_forceSoftware.
    uint32_t mode = Mixer::Software | Mixer::Mode3D | Mixer::LinearSquareRolloff;
    if (m_stream)
        mode |= Mixer::CreateStream;
    if (m_loop)
        mode |= Mixer::LoopNormal;
    return mode;
}

void Sound::loadFromFile(const char* path)
{
    unload();
    if (m_system && path && *path)
        m_sound = m_system->createSound(path, mode());
}

void Sound::play(SoundChannel* channel, bool paused)
{
    if (!channel)
        return;
    // A handle that is still busy lets its old channel go first.
    channel->ended();
    if (!m_sound || !m_system)
        return;
    Mixer::Channel started = m_system->playSound(m_sound, paused);
    // A failed start leaves the play count unchanged.
    if (!started)
        return;
    started.setLoopCount(m_loop ? -1 : 0);
    started.setUserData(channel);
    started.setCallback(&KRN_SOUNDCALLBACK);
    channel->channel = started;
    channel->sound = this;
    // The mixer reports milliseconds and the channel keeps seconds: 2500 becomes 2.5.
    channel->length = float(m_sound->lengthMs()) / 1000.0f;
    ++m_playCount;
}

void Sound::unload()
{
    if (m_sound && m_system)
        m_system->releaseSound(m_sound);
    // Cleared so that a repeated unload, such as the destructor's, does not release the data
    // twice.
    m_sound = nullptr;
}

void Sound::setVariations(float frequencyVariation, float volumeVariation, float panVariation)
{
    if (m_sound)
        m_sound->setVariations(frequencyVariation, volumeVariation, panVariation);
}

float Sound::getSampleRate() const { return m_sound ? m_sound->defaultFrequency() : 44100.0f; }

} // namespace KRN
