/*
 * Scales a music chunk's channels by a level between 0 and 1. start() and onChunkPlay() set up the
 * fade-in and stop() the fade-out, while update() moves the level at PostDraw and writes it to the
 * channels. After a fade-out, fadeFinished() runs the base stop that stop() put off. m_fadeState
 * says which way the level moves, and stopRightAway() reads the level, so the order of changes to
 * the two matters.
 */
#include "components/audio/MusicChunkFaded.h"

#include "components/audio/RealTime.h"

namespace KRN {

void MusicChunkFaded::declareProperties(ComponentProperties<MusicChunkFaded>& p)
{
    p.field("fadeDuration", &MusicChunkFaded::m_fadeDuration, &Def::fadeDuration);
    // A live change counts from the next time a Def is applied.
    p.field<MusicManager::TimingEnumId>("fadeType", &MusicChunkFaded::m_fadeType, &Def::fadeType);
    p.callback("stopUnfaded", &MusicChunkFaded::stopUnfaded).unsaved();
}

void MusicChunkFaded::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_fadeState = NoFade;
        m_fadeLevel = 0.0f;
        m_unfadedStop = false;
    } else if (stage == InitStage::DefApplied) {
        setFadeType(m_fadeType);
    }
}

void MusicChunkFaded::setFadeType(uint32_t type)
{
    m_fadeType = type;
    const MusicManager* clock = the<MusicManager>();
    const float beat = float(clock->beatSeconds());
    const float bar = float(clock->beatsPerBar()) * beat;
    float unit;
    switch (type) {
    case MusicManager::direct: unit = 1.0f; break;
    case MusicManager::beat: unit = beat; break;
    case MusicManager::bar: unit = bar; break;
    case MusicManager::chunk: {
        // The loop the chunk starts with; a chunk without loops counts the
        // default length.
        const Chunk* first = m_loopStartIndex < m_loops.size() ? &m_loops[m_loopStartIndex]
                             : m_loops.empty()                  ? nullptr
                                                                : &m_loops.front();
        // With a beat of 0.5 s, 4 beats to the bar and 4 bars in the loop, the unit is 8 s; a
        // fadeDuration of (0.5, 1) then gives 4 s in and 8 s out.
        unit = float(barsOf(first)) * bar;
        break;
    }
    default:
        // An unknown type gives one second each way and leaves m_fadeDuration out of account.
        m_fadeSeconds = V2f(1.0f, 1.0f);
        return;
    }
    m_fadeSeconds = unit * m_fadeDuration;
}

void MusicChunkFaded::setChannelVolume(SoundChannel* channel, float volume)
{
    // The level is applied here as well as in update(), so a volume set between two updates does
    // not break through a fade.
    channel->setVolume(volume * m_fadeLevel);
}

void MusicChunkFaded::start()
{
    // A start while the chunk still plays, as during a fade-out, keeps the level; resetting it
    // would cut the sound.
    if (!m_playing)
        m_fadeLevel = 0.0f;
    MusicChunk::start();
}

void MusicChunkFaded::onChunkPlay()
{
    MusicChunk::onChunkPlay();
    // A fade-out that outlasts its loop goes on into the next one.
    if (m_fadeLevel < 1.0f && m_fadeState != FadingOut)
        m_fadeState = FadingIn;
}

bool MusicChunkFaded::stop()
{
    if (!m_started || (m_useReferenceCount && m_refCount > 0))
        return true;
    if (m_fadeLevel > 0.0f) {
        // The chunk stays started while it fades: its loops go on.
        m_fadeState = FadingOut;
        return true;
    }
    // Nothing heard yet (the first loop has not begun): a plain stop drops it.
    const bool result = MusicChunk::stop();
    m_fadeState = NoFade;
    return result;
}

void MusicChunkFaded::fadeFinished()
{
    // The level is already 0 here, so stopRightAway() holds true during the base stop.
    if (m_fadeState == FadingOut)
        MusicChunk::stop();
    m_fadeState = NoFade;
}

void MusicChunkFaded::stopUnfaded()
{
    // The flag makes stopRightAway() true at any level, but just for this call. The base stop is
    // called by name because stop() of this class would begin a fade instead.
    m_unfadedStop = true;
    m_fadeState = FadingOut;
    MusicChunk::stop();
    m_fadeState = NoFade;
    m_unfadedStop = false;
}

void MusicChunkFaded::update(UpdateStage::Enum stage)
{
    if (stage == UpdateStage::PostDraw && (m_fadeState == FadingIn || m_fadeState == FadingOut)) {
        float length = m_fadeState == FadingIn ? m_fadeSeconds.x : m_fadeSeconds.y;
        // Zero cannot be divided by and a negative length would turn the fade round, so both fall
        // back to 1.1 s.
        if (length <= 0.0f)
            length = 1.1f;
        const float step = float(AudioRealTime::gameStep()) / length;
        m_fadeLevel += m_fadeState == FadingIn ? step : -step;
        // The comparisons are strict: a fade-in at level 0 must survive a paused frame, whose step
        // is 0. The level is clamped before fadeFinished(), since the base stop depends on it
        // through stopRightAway().
        if (m_fadeLevel > 1.0f || m_fadeLevel < 0.0f) {
            m_fadeLevel = m_fadeLevel > 1.0f ? 1.0f : 0.0f;
            fadeFinished();
        }
        for (SoundChannel& channel : m_channels)
            channel.setVolume(m_fadeLevel * m_volume);
    }
    MusicChunk::update(stage);
}

KRN_REGISTER_COMPONENT(MusicChunkFaded)

} // namespace KRN
