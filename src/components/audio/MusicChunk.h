#pragma once

#include "audio/MusicManager.h"
#include "audio/SoundChannel.h"
#include "componentsystem/ComponentClass.h"
#include "core/EventManager.h"

#include <cstdint>
#include <vector>

namespace KRN {

class MarkovChainComponent;
class Sound;

// Interactive music: a list of loops, each a sound a whole number of bars
// long, played one after another without a gap on the music clock's bar
// grid. Two channels alternate: while one sounds the current loop, the
// other already holds the next one, waiting for its start clock on the DSP
// clock. The next loop is chosen as soon as the current one is seen to have
// begun (PostSound), at random, at random without immediate repetition, or
// by a MarkovChainComponent of the node.
//
// Start and stop come from events, the callbacks "start" and "stop", or the
// derived kinds; "playTiming" and "stopTiming" put them on the grid
// (MusicManager::Timing). A stop drops the scheduled loop at once and cuts
// the sounding one at the stop clock (PostDraw).
//
// States: idle; scheduled (started, first loop waiting); playing (a loop
// sounds, the next is scheduled); stopping (playing, not started: cut at
// the stop clock). A start while stopping carries on at the stop clock.
//
// The derived kinds (MusicChunkFaded, MusicChunkTransitioned) work through
// the virtual operations and the protected helpers.
class MusicChunk : public Component {
    KRN_COMPONENT(MusicChunk, Component, UpdateStage::PostDraw | UpdateStage::PostSound)
public:
    static constexpr uint8_t DEFAULT_NUM_BARS = 4;
    static constexpr u64 NoClock = MusicManager::NoClock;
    static constexpr uint32_t NoIndex = ~uint32_t(0);

    struct Chunk {
        Symbol name;
        Sound* sound = nullptr; // not owned; none for the empty name
        uint8_t numBars = 0;
    };

    struct Def : Component::Def {
        Symbol startEvent;
        Symbol stopEvent;
        std::vector<Symbol> loops;
        std::vector<uint8_t> loopLength{DEFAULT_NUM_BARS};
        uint32_t loopStartIndex = NoIndex; // out of range: the first loop is chosen like any other
        float volume = 1.0f;
        bool useReferenceCount = false;
        uint32_t playTiming = MusicManager::bar;
        uint32_t stopTiming = MusicManager::bar;
        Symbol markovChain;
        bool neverRepeat = false;
    };

    static void declareProperties(ComponentProperties<MusicChunk>& p);

    ~MusicChunk() override;
    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;

    virtual void setChannelVolume(SoundChannel* channel, float volume);
    // A scheduled loop has begun: alternate the channels and schedule the next.
    virtual void onChunkPlay();
    virtual const Chunk* getFirstChunk();
    // Whether a stop may cut the chain at once.
    virtual bool stopRightAway() const { return true; }
    virtual void start();
    // False only when a derived kind takes the stop over.
    virtual bool stop();
    // PostDraw: the cut at the stop clock; PostSound: the chaining.
    virtual void update(UpdateStage::Enum stage);

    // Start and stop handlers of the events and callbacks: a start counts
    // one reference whether or not it had an effect; a stop drops one.
    void onStart();
    void onStart(void*) { onStart(); }
    void onStop();
    void onStop(void*) { onStop(); }

    Symbol startEvent() const { return m_startEvent; }
    void setStartEvent(Symbol name);
    Symbol stopEvent() const { return m_stopEvent; }
    void setStopEvent(Symbol name);
    std::vector<Symbol> loops() const;
    void setLoops(std::vector<Symbol> names);
    std::vector<uint8_t> loopLength() const;
    void setLoopLength(std::vector<uint8_t> lengths);
    Symbol markovChain() const { return m_markovChain; }
    void setMarkovChain(Symbol name);
    bool isPlaying() const { return m_playing; }

    const Chunk* getNextLoop();

    // ---- State, for the derived kinds and for inspection
    const std::vector<Chunk>& loopList() const { return m_loops; }
    const SoundChannel& channel(int index) const { return m_channels[index & 1]; }
    uint32_t upcomingIndex() const { return m_upcomingIndex; }
    int32_t soundingIndex() const { return m_soundingIndex; }
    u64 nextChunkClock() const { return m_nextChunkClock; }
    u64 stopClock() const { return m_stopClock; }
    u64 scheduledClock() const { return m_scheduledClock; }
    const Chunk* scheduledChunk() const { return m_scheduledChunk; }
    int32_t refCount() const { return m_refCount; }
    bool started() const { return m_started; }
    float volume() const { return m_volume; }
    uint32_t lastLoopIndex() const { return m_lastLoopIndex; }
    MarkovChainComponent* boundChain() const;

protected:
    // Gives a loop record its name and looks its sound up; the bar count is
    // not touched.
    void loadChunkFromName(Chunk* chunk, Symbol name);
    // Sound pointers go stale when sounds are unloaded: the names are looked
    // up again (the derived kinds add their own records).
    virtual void reloadSounds();
    void refreshSounds();

    void startPlaying();
    void playTimed(const Chunk* chunk, u64 clock, uint32_t offset);
    void setupStopTimer();
    void replaceNextChannel(const Chunk* chunk);
    void abortNextChunk();
    void prepareNextChannel(const Chunk* chunk, uint32_t n);
    SoundChannel* upcomingChannel(bool stopIt);
    void onStopped();
    // Seconds from now to the scheduled clock; negative once passed.
    float nextChunkDelay() const;
    // The bar count of a loop record; none counts as the default.
    static uint32_t barsOf(const Chunk* chunk) { return chunk ? chunk->numBars : DEFAULT_NUM_BARS; }

    std::vector<Chunk> m_loops;
    SoundChannel m_channels[2];
    uint32_t m_loopStartIndex = NoIndex;
    float m_volume = 1.0f;
    bool m_useReferenceCount = false;
    uint32_t m_playTiming = MusicManager::bar;
    uint32_t m_stopTiming = MusicManager::bar;
    bool m_neverRepeat = false;
    bool m_started = false;
    bool m_playing = false;
    int32_t m_refCount = 0;

private:
    void bindEvent(EventHandle* bound, Symbol name, bool start);
    void releaseChannels();

    Symbol m_startEvent, m_stopEvent;
    EventHandle m_startBound, m_stopBound; // the connected events
    Symbol m_markovChain;
    PoolHandle m_chain;
    uint32_t m_upcomingIndex = 0;
    int32_t m_soundingIndex = -1;
    u64 m_nextChunkClock = NoClock;
    u64 m_stopClock = NoClock;
    u64 m_scheduledClock = 0;
    const Chunk* m_scheduledChunk = nullptr;
    uint32_t m_lastLoopIndex = NoIndex;
    uint64_t m_soundGeneration = 0;
};

} // namespace KRN
