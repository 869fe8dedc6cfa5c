#pragma once

#include "components/audio/MusicChunk.h"

namespace KRN {

// A music chunk that fades in when its first loop begins and fades out on
// a stop before it stops as a plain chunk would. "fadeDuration" holds the
// fade-in (x) and fade-out (y) lengths in units of "fadeType": seconds
// (direct), beats, bars or loops (chunk) of the music clock, turned into
// seconds when a Def is applied. Fades run on game time, so a paused game
// holds them.
class MusicChunkFaded : public MusicChunk {
    KRN_COMPONENT(MusicChunkFaded, MusicChunk, UpdateStage::PostDraw | UpdateStage::PostSound)
public:
    enum FadeState : int32_t { FadingIn = 0, FadingOut = 1, NoFade = 2 };

    struct Def : MusicChunk::Def {
        V2f fadeDuration{1.0f, 1.0f};
        uint32_t fadeType = MusicManager::bar;
    };

    static void declareProperties(ComponentProperties<MusicChunkFaded>& p);

    void init(void* data, InitStage::Enum stage) override;
    void setChannelVolume(SoundChannel* channel, float volume) override;
    void onChunkPlay() override;
    bool stopRightAway() const override { return m_unfadedStop || m_fadeLevel <= 0.0f; }
    void start() override;
    bool stop() override;
    void update(UpdateStage::Enum stage) override;

    // Computes the fade lengths in seconds from the clock's tempo and metre now.
    void setFadeType(uint32_t type);
    // Stops by "stopTiming" at the present level, without a fade.
    void stopUnfaded();

    V2f fadeSeconds() const { return m_fadeSeconds; }
    int32_t fadeState() const { return m_fadeState; }
    float fadeLevel() const { return m_fadeLevel; }

private:
    void fadeFinished();

    V2f m_fadeDuration{1.0f, 1.0f};
    uint32_t m_fadeType = MusicManager::bar;
    V2f m_fadeSeconds{1.0f, 1.0f};
    int32_t m_fadeState = NoFade;
    float m_fadeLevel = 0.0f;
    bool m_unfadedStop = false;
};

} // namespace KRN
