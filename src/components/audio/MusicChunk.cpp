#include "components/audio/MusicChunk.h"

#include "audio/Sound.h"
#include "audio/SoundManager.h"
#include "components/logic/MarkovChainComponent.h"
#include "core/EventManager.h"
#include "core/Node.h"

#include <cstdlib>

// Notes on the chain.
//
// The chain stays exactly one loop ahead. When loop k is found to have
// begun (the first PostSound at or after its start clock), loop k + 1 is
// chosen and placed on the other channel n bars after the start of the bar
// that holds now: the bar in which loop k began, unless the update came a
// whole bar late, which leaves a gap of the missed bars. Loops are whole
// bars long, so loop k + 1 begins on the sample at which loop k ends.
// Scheduling onto a channel stops what it still held.

namespace KRN {

namespace {

MusicManager* music() { return the<MusicManager>(); }

u64 now() { return MusicManager::now(); }

} // namespace

void MusicChunk::declareProperties(ComponentProperties<MusicChunk>& p)
{
    p.accessor("startEvent", &MusicChunk::startEvent, &MusicChunk::setStartEvent, &Def::startEvent);
    p.accessor("stopEvent", &MusicChunk::stopEvent, &MusicChunk::setStopEvent, &Def::stopEvent);
    p.accessor("loops", &MusicChunk::loops, &MusicChunk::setLoops, &Def::loops);
    p.accessor("loopLength", &MusicChunk::loopLength, &MusicChunk::setLoopLength, &Def::loopLength);
    p.field("loopStartIndex", &MusicChunk::m_loopStartIndex, &Def::loopStartIndex);
    p.field("volume", &MusicChunk::m_volume, &Def::volume, "min=0.0 max=1.0 step=0.05");
    p.field("useReferenceCount", &MusicChunk::m_useReferenceCount, &Def::useReferenceCount);
    p.field<MusicManager::TimingEnumId>("playTiming", &MusicChunk::m_playTiming, &Def::playTiming);
    p.field<MusicManager::TimingEnumId>("stopTiming", &MusicChunk::m_stopTiming, &Def::stopTiming);
    p.accessor<PropertyType::Name>("markovChain", &MusicChunk::markovChain, &MusicChunk::setMarkovChain,
                                   &Def::markovChain);
    p.field("neverRepeat", &MusicChunk::m_neverRepeat, &Def::neverRepeat);
    p.callback("start", static_cast<void (MusicChunk::*)()>(&MusicChunk::onStart)).unsaved();
    p.callback("stop", static_cast<void (MusicChunk::*)()>(&MusicChunk::onStop)).unsaved();
    p.ro("isPlaying", &MusicChunk::isPlaying);
}

MusicChunk::~MusicChunk() { releaseChannels(); }

void MusicChunk::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    switch (stage) {
    case InitStage::Allocated:
        m_upcomingIndex = 0;
        m_soundingIndex = -1;
        m_lastLoopIndex = NoIndex;
        m_startEvent = m_stopEvent = Symbol();
        m_startBound = m_stopBound = EventHandle();
        m_started = m_playing = false;
        m_refCount = 0;
        m_chain = PoolHandle();
        m_scheduledChunk = nullptr;
        m_scheduledClock = 0;
        m_nextChunkClock = m_stopClock = NoClock;
        break;
    case InitStage::Created:
        setMarkovChain(m_markovChain);
        break;
    case InitStage::SceneLoaded:
        bindEvent(&m_startBound, m_startEvent, true);
        bindEvent(&m_stopBound, m_stopEvent, false);
        break;
    default:
        break;
    }
}

void MusicChunk::deInit()
{
    releaseChannels();
    m_startBound = m_stopBound = EventHandle();
    Super::deInit();
}

void MusicChunk::releaseChannels()
{
    // A stop's end notice would reach the handle in the next update, when
    // the released chunk's slot may already be free.
    for (SoundChannel& channel : m_channels)
        channel.release();
}

// ---- Events

void MusicChunk::bindEvent(EventHandle* bound, Symbol name, bool start)
{
    EventManager* events = the<EventManager>();
    if (!owner())
        events->unbind(this, bound);
    else if (start)
        events->rebind<MusicChunk, &MusicChunk::onStart>(this, owner(), bound, name);
    else
        events->rebind<MusicChunk, &MusicChunk::onStop>(this, owner(), bound, name);
}

void MusicChunk::setStartEvent(Symbol name)
{
    m_startEvent = name;
    if (initStage() >= InitStage::SceneLoaded)
        bindEvent(&m_startBound, name, true);
}

void MusicChunk::setStopEvent(Symbol name)
{
    m_stopEvent = name;
    if (initStage() >= InitStage::SceneLoaded)
        bindEvent(&m_stopBound, name, false);
}

void MusicChunk::onStart()
{
    start();
    ++m_refCount;
}

void MusicChunk::onStop()
{
    if (m_refCount > 0)
        --m_refCount;
    stop();
}

// ---- Loops

void MusicChunk::loadChunkFromName(Chunk* chunk, Symbol name)
{
    refreshSounds();
    chunk->name = name;
    if (name.empty()) {
        chunk->sound = nullptr;
        return;
    }
    if (!Singleton<SoundManager>::exists())
        return;
    // An unknown name gives the default sound; with none either the record
    // keeps what it had.
    if (Sound* sound = the<SoundManager>()->get(FixedSymbolize(name.c_str())))
        chunk->sound = sound;
}

void MusicChunk::reloadSounds()
{
    for (Chunk& chunk : m_loops) {
        chunk.sound = nullptr; // whatever it pointed to may be gone
        loadChunkFromName(&chunk, chunk.name);
    }
}

void MusicChunk::refreshSounds()
{
    if (m_soundGeneration == SoundManager::resourceGeneration())
        return;
    m_soundGeneration = SoundManager::resourceGeneration();
    reloadSounds();
}

std::vector<Symbol> MusicChunk::loops() const
{
    std::vector<Symbol> names;
    names.reserve(m_loops.size());
    for (const Chunk& chunk : m_loops)
        names.push_back(chunk.name);
    return names;
}

void MusicChunk::setLoops(std::vector<Symbol> names)
{
    // The scheduled loop may be an entry of the list: keep pointing at the
    // same position, or at nothing once the list no longer has it.
    const bool intoList =
        m_scheduledChunk && !m_loops.empty() && m_scheduledChunk >= &m_loops.front() && m_scheduledChunk <= &m_loops.back();
    const size_t scheduled = intoList ? size_t(m_scheduledChunk - m_loops.data()) : 0;
    m_loops.resize(names.size());
    for (size_t i = 0; i < names.size(); ++i)
        loadChunkFromName(&m_loops[i], names[i]);
    if (intoList)
        m_scheduledChunk = scheduled < m_loops.size() ? &m_loops[scheduled] : nullptr;
}

std::vector<uint8_t> MusicChunk::loopLength() const
{
    if (m_loops.empty())
        return {DEFAULT_NUM_BARS};
    for (const Chunk& chunk : m_loops)
        if (chunk.numBars != m_loops.front().numBars)
            return [this] {
                std::vector<uint8_t> lengths;
                for (const Chunk& c : m_loops)
                    lengths.push_back(c.numBars);
                return lengths;
            }();
    return {m_loops.front().numBars};
}

void MusicChunk::setLoopLength(std::vector<uint8_t> lengths)
{
    for (size_t i = 0; i < m_loops.size(); ++i) {
        if (lengths.size() == 1)
            m_loops[i].numBars = lengths[0];
        else
            m_loops[i].numBars = i < lengths.size() ? lengths[i] : DEFAULT_NUM_BARS;
    }
}

void MusicChunk::setMarkovChain(Symbol name)
{
    m_markovChain = name;
    if (name.empty()) {
        m_chain = PoolHandle();
        return;
    }
    if (!owner())
        return;
    for (Component* c : owner()->components()) {
        if (c->type() != MarkovChainComponent::_info.type || c->name() != name)
            continue;
        // Bound only while the chain has one state per loop; otherwise the
        // binding stays as it was.
        auto* candidate = static_cast<MarkovChainComponent*>(c);
        if (candidate->chain().getNumElements() == m_loops.size())
            m_chain = candidate->handle;
        return;
    }
}

MarkovChainComponent* MusicChunk::boundChain() const
{
    return m_chain ? MarkovChainComponent::getComponent(m_chain) : nullptr;
}

const MusicChunk::Chunk* MusicChunk::getNextLoop()
{
    const uint32_t n = uint32_t(m_loops.size());
    if (n == 0)
        return nullptr;
    uint32_t index = NoIndex;
    if (MarkovChainComponent* chain = boundChain())
        index = chain->chain().getNextIndex();
    // A chain bound while the counts matched can outgrow a list shortened
    // since: such a draw falls back to the random choice.
    if (index >= n) {
        const uint32_t m = m_neverRepeat ? n - 1 : n;
        index = m == 0 ? 0 : uint32_t(std::rand()) % m;
        // Skip the loop played last, as long as another one is left.
        if (m_neverRepeat && m > 0 && index >= m_lastLoopIndex)
            ++index;
    }
    m_lastLoopIndex = index;
    return &m_loops[index];
}

const MusicChunk::Chunk* MusicChunk::getFirstChunk()
{
    if (m_loopStartIndex < m_loops.size()) {
        if (MarkovChainComponent* chain = boundChain())
            chain->chain().setIndex(m_loopStartIndex);
        m_lastLoopIndex = m_loopStartIndex;
        return &m_loops[m_loopStartIndex];
    }
    return getNextLoop();
}

// ---- Start and stop

void MusicChunk::start()
{
    if (!active() || m_started)
        return;
    m_started = true;
    if (!m_playing) {
        startPlaying();
        return;
    }
    // Still sounding (stopping, or kept by a derived kind): carry on at the
    // clock at which it was going to stop.
    const Chunk* next;
    if (m_scheduledChunk) {
        next = getNextLoop();
    } else {
        next = getFirstChunk();
        m_stopClock = NoClock;
    }
    upcomingChannel(true);
    m_nextChunkClock = NoClock;
    playTimed(next, m_scheduledClock, 0);
}

void MusicChunk::startPlaying()
{
    const Chunk* first = getFirstChunk();
    if (!first)
        return;
    MusicManager* clock = music();
    switch (m_playTiming) {
    case MusicManager::bar:
    case MusicManager::chunk:
        playTimed(first, clock->nextBarsClock(1), 0);
        break;
    case MusicManager::beat:
    case MusicManager::direct: {
        // Entered mid-bar at the matching position, so the music stays on
        // the bar grid.
        const u64 b = m_playTiming == MusicManager::beat ? clock->nextBeatClock() : clock->directClock();
        const u64 c = clock->nextBarsClock(0);
        playTimed(first, c, uint32_t(b - c));
        break;
    }
    default:
        break;
    }
}

bool MusicChunk::stop()
{
    if (!m_started || (m_useReferenceCount && m_refCount > 0))
        return true;
    m_started = false;
    if (m_playing && !stopRightAway())
        return false;
    abortNextChunk();
    if (m_playing)
        setupStopTimer();
    return true;
}

void MusicChunk::setupStopTimer()
{
    MusicManager* clock = music();
    u64 at = m_stopClock;
    switch (m_stopTiming) {
    case MusicManager::direct: at = clock->directClock(); break;
    case MusicManager::beat: at = clock->nextBeatClock(); break;
    case MusicManager::bar: at = clock->nextBarClock(); break;
    case MusicManager::chunk: at = clock->nextBarsClock(barsOf(m_scheduledChunk)); break;
    default: break;
    }
    m_stopClock = at;
    m_scheduledClock = at;
    m_scheduledChunk = nullptr;
}

// ---- Scheduling

SoundChannel* MusicChunk::upcomingChannel(bool stopIt)
{
    SoundChannel* channel = &m_channels[m_upcomingIndex];
    if (stopIt)
        channel->stop();
    return channel;
}

void MusicChunk::playTimed(const Chunk* chunk, u64 clock, uint32_t offset)
{
    m_scheduledClock = clock;
    refreshSounds();
    if (chunk && chunk->sound) {
        SoundManager* sounds = the<SoundManager>();
        SoundChannel* channel = upcomingChannel(true);
        chunk->sound->play(channel, true);
        setChannelVolume(channel, m_volume);
        channel->setPriority(5);
        channel->setPositioned(false);
        sounds->addToChannelGroup(channel, FixedSymbolize("music"));
        channel->setPositionSample(offset);
        channel->setStartClock(clock + offset);
        channel->setPaused(false);
    }
    // A loop without a sound stays in the chain as silence of its length.
    m_scheduledChunk = chunk;
    m_nextChunkClock = chunk ? clock + offset : NoClock;
}

void MusicChunk::replaceNextChannel(const Chunk* chunk)
{
    upcomingChannel(true);
    playTimed(chunk, m_scheduledClock, 0);
}

void MusicChunk::abortNextChunk()
{
    upcomingChannel(true);
    m_nextChunkClock = NoClock;
}

void MusicChunk::prepareNextChannel(const Chunk* chunk, uint32_t n) { playTimed(chunk, music()->nextBarsClock(n), 0); }

void MusicChunk::onStopped()
{
    if (m_soundingIndex == 0 || m_soundingIndex == 1) {
        m_channels[m_soundingIndex].stop();
        m_soundingIndex = -1;
    }
    m_playing = false;
}

float MusicChunk::nextChunkDelay() const { return the<SoundManager>()->samplesInTime(m_scheduledClock, true); }

void MusicChunk::setChannelVolume(SoundChannel* channel, float volume) { channel->setVolume(volume); }

void MusicChunk::onChunkPlay()
{
    const uint32_t begun = m_upcomingIndex;
    m_upcomingIndex = 1 - begun;
    m_playing = true;
    if (!m_started)
        return;
    m_soundingIndex = int32_t(begun);
    const uint32_t n = barsOf(m_scheduledChunk);
    prepareNextChannel(getNextLoop(), n);
}

void MusicChunk::update(UpdateStage::Enum stage)
{
    const u64 t = now();
    if (stage == UpdateStage::PostDraw) {
        if (t >= m_stopClock) {
            m_stopClock = NoClock;
            onStopped();
        }
    } else if (stage == UpdateStage::PostSound) {
        if (t >= m_nextChunkClock) {
            m_nextChunkClock = NoClock;
            onChunkPlay();
        }
    }
}

KRN_REGISTER_COMPONENT(MusicChunk)

} // namespace KRN
