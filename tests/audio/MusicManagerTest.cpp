// The music clock over the sound system's DSP clock, moved by offline mixing.
#include "audio/MusicManager.h"
#include "audio/SoundManager.h"

#include "base/Initializer.h"
#include "core/ConfigurationManager.h"
#include "core/Enum.h"
#include "core/EventManager.h"
#include "core/PropertyManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace KRN;

namespace {

// Time in these tests is the count of frames mixed. A test mixes up to a chosen sample, calls
// update as a frame of the game would, and looks at the clocks and at the events that were sent.
// Nothing moves between two such steps, so positions can be compared exactly.
class MusicManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Initializer::Initialize();
        SoundManager::setOutput(Mixer::OutputKind::Offline);
        sounds = the<SoundManager>();
        // The sound system comes first because the music clock takes its sample rate and its
        // position from it.
        sounds->init();
        music = the<MusicManager>();
        music->init();
    }

    void TearDown() override
    {
        ConfigurationManager* config = the<ConfigurationManager>();
        // Values left in the configuration would be applied by the next test's init in place of
        // the defaults of 120 bpm and 4 beats.
        config->removeValue("bpm", "music");
        config->removeValue("beatsPerBar", "music");
        // A test's listeners are already destroyed here, yet the events still hold connections to
        // them. Clearing the events drops these, then stop makes the music clock forget its event
        // pointers.
        the<EventManager>()->clear();
        music->stop();
        sounds->shutdown();
    }

    void mix(uint32_t frames)
    {
        std::vector<float> out(size_t(frames) * 2);
        sounds->system()->mix(out.data(), frames);
    }
    // The clock only runs forward: a target behind the present position would wrap in the unsigned
    // subtraction and ask for a huge mix.
    void mixTo(u64 clock) { mix(uint32_t(clock - sounds->getDSPClock())); }

    static PropertyBase* property(const char* name) { return the<PropertyManager>()->get(name); }
    template <class T>
    T read(const char* name)
    {
        T value{};
        property(name)->getValue(music, &value);
        return value;
    }
    template <class T>
    void write(const char* name, T value)
    {
        property(name)->setValue(music, &value);
    }

    // Records the beat events in the order they arrive, with their payloads.
    struct Listener {
        std::vector<std::string> heard;
        void* payload = nullptr;
        void onBeat(void* p)
        {
            heard.push_back("beat");
            payload = p;
        }
        void onBar(void* p)
        {
            heard.push_back("bar");
            payload = p;
        }
        // The connections keep this object's address, so a listener has to outlive every update
        // that can still send to it.
        void listen()
        {
            EventManager* events = the<EventManager>();
            events->getEvent(Symbolize("onBeat"))->connectMethod<Listener, &Listener::onBeat>(this);
            events->getEvent(Symbolize("onBar"))->connectMethod<Listener, &Listener::onBar>(this);
        }
    };

    SoundManager* sounds = nullptr;
    MusicManager* music = nullptr;
};

TEST_F(MusicManagerTest, TempoAndMetreGiveBeatsAndBarsOfWholeSamples)
{
    struct Case {
        float bpm;
        u32 beatsPerBar;
        u64 beat, bar;
    };
    // A beat is rate * 60 / bpm rounded to a whole sample: at 95 bpm 27852.63 becomes 27853. The
    // bar is that rounded beat times the count, 4 * 27853 = 111412, not the 111411 that rounding
    // the bar itself would give, so bar lines always fall on beat lines.
    for (const Case& c : {Case{120.0f, 4, 22050, 88200}, Case{95.0f, 4, 27853, 111412}, Case{140.0f, 4, 18900, 75600},
                          Case{120.0f, 3, 22050, 66150}, Case{90.0f, 3, 29400, 88200}}) {
        SCOPED_TRACE(testing::Message() << c.bpm << " bpm, " << c.beatsPerBar << " beats");
        write("MusicManager.bpm", c.bpm);
        write("MusicManager.beatsPerBar", c.beatsPerBar);
        EXPECT_EQ(music->beatLength(), c.beat);
        EXPECT_EQ(music->barLength(), c.bar);
        // The length in seconds is not rounded to samples.
        EXPECT_DOUBLE_EQ(music->beatSeconds(), 60.0 / c.bpm);
    }
    // The rate is the sound system's; at 48 kHz 128 bpm is 22500 a beat.
    EXPECT_EQ(sounds->sampleRate(), 44100u);
    EXPECT_EQ(MusicManager::beatLengthAt(48000, 128.0f), 22500u);
    EXPECT_EQ(MusicManager::beatLengthAt(48000, 128.0f) * 4, 90000u);
}

TEST_F(MusicManagerTest, RejectedValuesStayInThePropertiesWhileTheClockKeepsItsLast)
{
    // The property stores what was written even if the clock refuses it, so the two can differ:
    // the property reads 0.5 while the clock stays at 120 bpm.
    write("MusicManager.bpm", 0.5f);
    write("MusicManager.beatsPerBar", u32(0));
    EXPECT_FLOAT_EQ(music->bpm(), 120.0f);
    EXPECT_EQ(music->beatsPerBar(), 4u);
    EXPECT_EQ(music->barLength(), 88200u);
    EXPECT_FLOAT_EQ(read<float>("MusicManager.bpm"), 0.5f);
    EXPECT_EQ(read<u32>("MusicManager.beatsPerBar"), 0u);

    // Through the configuration, which reads the property back.
    ConfigurationManager* config = the<ConfigurationManager>();
    ConfigurationManager::Entry* entry = config->setValue("bpm", 0.25f, "music");
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->binding(), nullptr);
    EXPECT_FLOAT_EQ(config->getValue<float>(entry), 0.25f);
    EXPECT_FLOAT_EQ(music->bpm(), 120.0f);
    // A refused value does not block later ones: 95 bpm is accepted and gives beats of 27853
    // samples.
    config->setValue("bpm", 95.0f, "music");
    EXPECT_EQ(music->beatLength(), 27853u);
}

TEST_F(MusicManagerTest, AConfiguredTempoIsAppliedWhenBoundAndTheDefaultsOtherwise)
{
    EXPECT_FLOAT_EQ(read<float>("MusicManager.bpm"), 120.0f);
    EXPECT_EQ(read<u32>("MusicManager.beatsPerBar"), 4u);
    EXPECT_EQ(music->barLength(), 88200u);

    ConfigurationManager* config = the<ConfigurationManager>();
    // SetUp's init has already bound these entries. They are removed so that the strings set next
    // are plain values waiting for the second init to bind and apply them: 140 bpm gives 18900 a
    // beat, and three beats give 56700.
    config->removeValue("bpm", "music");
    config->removeValue("beatsPerBar", "music");
    config->setValue("bpm", std::string("140"), "music", FixedSymbolize("project"));
    config->setValue("beatsPerBar", std::string("3"), "music", FixedSymbolize("project"));
    music->init();
    EXPECT_EQ(music->beatLength(), 18900u);
    EXPECT_EQ(music->barLength(), 56700u);
    // Kept through a level unload's clearing of the configuration.
    config->clear(true);
    ConfigurationManager::Entry* kept = config->getEntry("bpm", "music");
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->persistent());
    EXPECT_TRUE(kept->show());
}

TEST_F(MusicManagerTest, TheTimingEnumIsRegisteredBeforeAnyLevel)
{
    // No level has been loaded at this point, so the fixture's set-up alone must have registered
    // the enum.
    const Enum* timing = Enum::get(MusicManager::TimingEnumId);
    ASSERT_NE(timing, nullptr);
    EXPECT_STREQ(timing->name().c_str(), "MusicTiming");
    for (auto [label, value] : {std::pair{"direct", 0}, {"beat", 1}, {"bar", 2}, {"chunk", 3}})
        EXPECT_EQ(timing->getValue(FixedSymbolize(label)), u64(value)) << label;
}

TEST_F(MusicManagerTest, ClockQueriesCountALineAsTheStartOfItsUnit)
{
    struct Case {
        u64 now, nextBeat, nextBar, currentBar, twoBarsOn;
    };
    // At 88200, exactly on a bar line, the current bar starts there and the next one is a full bar
    // away at 176400. One sample before a line, at 176399, the bar is still the one from 88200.
    // The cases go up in time because the clock cannot go back.
    for (const Case& c : {Case{0, 22050, 88200, 0, 176400}, Case{88200, 110250, 176400, 88200, 264600},
                          Case{100000, 110250, 176400, 88200, 264600}, Case{176399, 176400, 176400, 88200, 264600}}) {
        SCOPED_TRACE(c.now);
        mixTo(c.now);
        ASSERT_EQ(sounds->getDSPClock(), c.now);
        EXPECT_EQ(music->nextBeatClock(), c.nextBeat);
        EXPECT_EQ(music->nextBarClock(), c.nextBar);
        EXPECT_EQ(music->nextBarsClock(0), c.currentBar);
        EXPECT_EQ(music->nextBarsClock(1), c.nextBar);
        EXPECT_EQ(music->nextBarsClock(2), c.twoBarsOn);
        EXPECT_EQ(music->nextUnitClock(music->beatLength(), 1), c.nextBeat);
        // 441 samples are 10 ms at 44100 Hz.
        EXPECT_EQ(music->directClock(), c.now + 441);
    }
}

TEST_F(MusicManagerTest, EachFrameSendsAtMostOneBeatAndABarLineSendsTheBeatFirst)
{
    Listener listener;
    listener.listen();

    mix(100);
    music->update();
    EXPECT_TRUE(listener.heard.empty());

    // Three beat lines in one frame: one "onBeat".
    mixTo(3 * 22050 + 10);
    music->update();
    EXPECT_EQ(listener.heard, std::vector<std::string>{"beat"});
    EXPECT_EQ(listener.payload, music);
    EXPECT_EQ(music->lastBeat(), 3u);

    // Over the bar line: the beat, then the bar.
    listener.heard.clear();
    mixTo(88200);
    music->update();
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"beat", "bar"}));
    EXPECT_EQ(music->lastBar(), 1u);

    // Nothing new: nothing sent.
    listener.heard.clear();
    // 735 samples are one frame at 60 Hz, and 88935 still lies in beat 4 and bar 1.
    mix(735);
    music->update();
    EXPECT_TRUE(listener.heard.empty());

    // A tempo change moves the indices at once.
    write("MusicManager.bpm", 60.0f);
    music->update();
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"beat", "bar"}));
}

TEST_F(MusicManagerTest, NoBeatReachesAnythingBetweenAnUnloadAndTheNextLoad)
{
    Listener listener;
    listener.listen();
    // The level unload: events dropped, then the clock forgets its own.
    the<EventManager>()->clear();
    music->stop();
    EXPECT_EQ(music->beatEvent(), nullptr);
    mixTo(22050);
    // Without an event there is nothing to send, but the index still moves to 1. That keeps the
    // first update after the load from reporting a beat that began before it.
    music->update();
    EXPECT_TRUE(listener.heard.empty());
    EXPECT_EQ(music->lastBeat(), 1u); // tracked all the same

    // The next load creates both events again.
    music->levelLoaded();
    EventManager* events = the<EventManager>();
    EXPECT_NE(events->findEvent(FindSymbol("onBeat")), nullptr);
    EXPECT_NE(events->findEvent(FindSymbol("onBar")), nullptr);
    EXPECT_EQ(music->beatEvent(), events->findEvent(FindSymbol("onBeat")));
    Listener next;
    // Connected after levelLoaded, because the connections made earlier went away with the cleared
    // events.
    next.listen();
    music->update(); // same beat as before the load
    EXPECT_TRUE(next.heard.empty());
    mixTo(2 * 22050);
    music->update();
    EXPECT_EQ(next.heard, std::vector<std::string>{"beat"});

    // An event unregistered during the level is simply gone.
    events->unregisterEvent(FindSymbol("onBeat"));
    mixTo(3 * 22050);
    music->update();
    EXPECT_EQ(next.heard, std::vector<std::string>{"beat"});
}

} // namespace
