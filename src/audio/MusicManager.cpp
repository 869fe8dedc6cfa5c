/*
 * Derives a grid of beats and bars from the sound system's sample clock. The setters for tempo and
 * metre feed updateTimingValues(), whose lengths in samples are what update() and the clock
 * queries divide by. init() puts the defaults in place before it binds the properties to the
 * configuration and looks up the events. After that, update() compares the current beat and bar
 * with the last ones seen to decide what to emit.
 */
#include "audio/MusicManager.h"

#include "audio/SoundManager.h"
#include "base/Initializer.h"
#include "core/ConfigurationManager.h"
#include "core/Enum.h"
#include "core/PropertyRegistrar.h"

namespace KRN {

namespace {

// The variable exists for its initializer, which registers the hook during static initialization.
bool hooked = [] {
    Initializer::AddStartupHook(&MusicManager::preMain);
    return true;
}();

} // namespace

void MusicManager::preMain()
{
    Enum* timing = Enum::getOrCreate("MusicTiming", TimingEnumId);
    timing->add("direct", direct);
    timing->add("beat", beat);
    timing->add("bar", bar);
    timing->add("chunk", chunk);

    PropertyRegistrar<MusicManager> p("MusicManager");
    p.rw("bpm", &MusicManager::savedBpm, &MusicManager::setSavedBpm, 120.0f);
    p.rw("beatsPerBar", &MusicManager::savedBeatsPerBar, &MusicManager::setSavedBeatsPerBar, u32(4));
}

MusicManager::~MusicManager()
{
    // Configuration entries bound to this object must not write to it afterwards.
    if (Singleton<ConfigurationManager>::exists())
        the<ConfigurationManager>()->releaseBindings(this);
}

void MusicManager::init()
{
    m_bpm = m_savedBpm = 120.0f;
    m_beatsPerBar = m_savedBeatsPerBar = 4;
    updateTimingValues();
    m_lastBeat = m_lastBar = 0;
    ConfigurationManager* config = the<ConfigurationManager>();
    config->addConfigurationProperty("bpm", "MusicManager.bpm", this, "music", true, true);
    config->addConfigurationProperty("beatsPerBar", "MusicManager.beatsPerBar", this, "music", true, true);
    levelLoaded();
}

void MusicManager::levelLoaded()
{
    EventManager* events = the<EventManager>();
    m_onBeat = events->getEventHandle(Symbolize("onBeat"));
    m_onBar = events->getEventHandle(Symbolize("onBar"));
}

void MusicManager::stop()
{
    m_onBeat = EventHandle();
    m_onBar = EventHandle();
}

Event* MusicManager::beatEvent() const
{
    return Singleton<EventManager>::exists() ? the<EventManager>()->resolve(m_onBeat) : nullptr;
}

Event* MusicManager::barEvent() const
{
    return Singleton<EventManager>::exists() ? the<EventManager>()->resolve(m_onBar) : nullptr;
}

void MusicManager::update()
{
    // With beats of 22050 samples and 4 per bar, clock 50000 gives beat 2 in bar 0, and clock
    // 88200 gives beat 4 in bar 1. A long frame that crosses several beats still emits once,
    // because only a difference is tested.
    const u32 beatIndex = u32(double(now()) / double(m_beatLength));
    const u32 barIndex = beatIndex / m_beatsPerBar;
    if (beatIndex != m_lastBeat) {
        // Stored before emitting, so a listener that asks lastBeat() gets the new beat.
        m_lastBeat = beatIndex;
        if (Event* e = beatEvent())
            e->emit(this);
    }
    if (barIndex != m_lastBar) {
        m_lastBar = barIndex;
        if (Event* e = barEvent())
            e->emit(this);
    }
}

// ---- Tempo and metre

void MusicManager::setBpm(float bpm)
{
    // Written as a negated comparison so that NaN is rejected too.
    if (!(bpm >= 1.0f))
        return;
    m_bpm = bpm;
    updateTimingValues();
}

void MusicManager::setBeatsPerBar(u32 beats)
{
    if (beats == 0)
        return;
    m_beatsPerBar = beats;
    updateTimingValues();
}

void MusicManager::setSavedBpm(float bpm)
{
    m_savedBpm = bpm;
    setBpm(bpm);
}

void MusicManager::setSavedBeatsPerBar(u32 beats)
{
    m_savedBeatsPerBar = beats;
    setBeatsPerBar(beats);
}

u64 MusicManager::beatLengthAt(u32 sampleRate, float bpm)
{
    const double seconds = 60.0 / double(bpm);
    // Adding 0.5 before truncation rounds: 130 bpm at 44100 Hz is 20353.85 samples, giving 20354.
    return u64(double(sampleRate) * seconds + 0.5);
}

void MusicManager::updateTimingValues()
{
    // The rate is read only here, so the lengths follow a different sound system rate once this
    // runs again.
    const u32 rate = Singleton<SoundManager>::exists() ? the<SoundManager>()->sampleRate() : 44100;
    m_beatSeconds = 60.0 / double(m_bpm);
    m_beatLength = beatLengthAt(rate, m_bpm);
    // Built from the rounded beat, so each bar line falls exactly on a beat line.
    m_barLength = m_beatLength * m_beatsPerBar;
}

// ---- Clock queries

u64 MusicManager::now() { return Singleton<SoundManager>::exists() ? the<SoundManager>()->getDSPClock() : 0; }

u64 MusicManager::unitClockAt(u64 now, u64 unit, int n)
{
    if (unit == 0)
        return now;
    const u32 index = u32(double(now) / double(unit));
    // At clock 50000 with a unit of 22050 the index is 2, so n = 1 gives 66150 and n = 0 gives
    // 44100. A negative n works through unsigned wraparound: -1 gives 22050.
    return unit * u64(u32(index + u32(n)));
}

u64 MusicManager::nextUnitClock(u64 unit, int n) const { return unitClockAt(now(), unit, n); }
u64 MusicManager::nextBeatClock() const { return unitClockAt(now(), m_beatLength, 1); }
u64 MusicManager::nextBarClock() const { return unitClockAt(now(), m_barLength, 1); }
u64 MusicManager::nextBarsClock(u32 n) const { return unitClockAt(now(), m_barLength, int(n)); }

u64 MusicManager::directClock() const
{
    return Singleton<SoundManager>::exists() ? the<SoundManager>()->timeInSamples(0.01f, true) : 0;
}

} // namespace KRN
