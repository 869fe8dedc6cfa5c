// Music chunks on the music clock, with the sound system mixing offline:
// every frame mixes 735 samples (1/60 s), then runs PostDraw, the sound
// system's and the clock's updates and PostSound, as the main loop does.
#include "audio/MusicManager.h"
#include "audio/SoundManager.h"
#include "componentsystem/ComponentManager.h"
#include "components/audio/ConfigureMusicManager.h"
#include "components/audio/DebugMusic.h"
#include "components/audio/MusicChunk.h"
#include "components/audio/MusicChunkFaded.h"
#include "components/audio/MusicChunkTransitioned.h"
#include "components/audio/RealTime.h"
#include "components/logic/MarkovChainComponent.h"

#include "common/AudioTestSupport.h"
#include "common/ComponentSupport.h"
#include "common/TestSupport.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/PropertyManager.h"
#include "core/PropertyReference.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace KRN;
using namespace KRN::Test;

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr u64 Bar = 88200; // 120 bpm in 4/4 at 44100 Hz
constexpr u64 Beat = 22050;
// Stands for "nothing scheduled" in both nextChunkClock() and stopClock(). 0 could not serve,
// because the DSP clock itself starts at 0.
constexpr u64 None = MusicChunk::NoClock;
constexpr uint32_t FrameSamples = 735;

// Seconds per frame handed to the fades through gameStep(). It is separate from the number of
// samples mixed, so a test can set it to 0 to pause the game while the sound clock runs on.
double g_step = 1.0 / 60.0;
double gameStep() { return g_step; }

// Loop tones: 4 bars each at 120 bpm, of half scale and distinct pitches.
struct Tone {
    const char* name;
    double frequency;
    double seconds;
};
// At 2 s a bar, the 8 s loops fill four bars, intro and outro two, and oneBar one. The loopLength
// and transitionsLength values in the tests have to agree with these for joins without a gap.
// Every tone holds a whole number of periods (220.5 Hz for 4 s is 882), so each ends where its
// sine returns to zero.
constexpr Tone Tones[] = {{"a", 441.0, 8.0},     {"b", 882.0, 8.0},       {"c", 1323.0, 8.0},
                          {"intro", 220.5, 4.0}, {"outro", 1764.0, 4.0}, {"oneBar", 441.0, 2.0}};

// Plays chunks against a clock that moves only when a test mixes. mix() advances the clock and
// records the output, and frame() lets components react to the new time. Tests then compare
// scheduled clocks with the recorded samples, which works because sample index and DSP clock both
// start at 0 in startSound().
class MusicChunkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The trailing slash matters because file names are appended directly, as in folder + "a"
        // + ".wav". The tones are written once and shared by every test of the suite.
        folder = new std::string(makeTempDir("musicchunks") + "/");
        for (const Tone& t : Tones)
            ASSERT_TRUE(writeTone(*folder + t.name + ".wav", t.frequency, t.seconds, 1, 44100, 0.5));
    }
    static void TearDownTestSuite() { delete folder; }

    // The offline output has to be chosen before startSound() initialises the sound system. The
    // step is reset here because a test may have left g_step at 0.
    void SetUp() override
    {
        startComponents(64);
        the<PropertyReferenceManager>()->init();
        SoundManager::setOutput(Mixer::OutputKind::Offline);
        sounds = the<SoundManager>();
        music = the<MusicManager>();
        startSound();
        g_step = 1.0 / 60.0;
        AudioRealTime::setStepSource(&gameStep);
        // A fixed seed makes choices drawn from std::rand the same in each run of a test.
        std::srand(7);
    }

    void TearDown() override
    {
        // Components go first, while the sound system their channels belong to still exists. The
        // two music settings are removed after music->stop(), so that no value left in the
        // configuration reaches the next test.
        releaseComponents();
        stopSound();
        ConfigurationManager* config = the<ConfigurationManager>();
        config->removeValue("bpm", "music");
        config->removeValue("beatsPerBar", "music");
        AudioRealTime::setStepSource(nullptr);
    }

    // Sounds are requested first and then loaded together by processRequests(), so getIfLoaded()
    // finds them as soon as this returns. The recording is emptied because the new clock starts at
    // 0 and out() uses the clock as its index.
    void startSound()
    {
        sounds->init();
        for (const Tone& t : Tones) {
            TiXmlElement element("sound");
            element.SetAttribute("filename", (std::string(t.name) + ".wav").c_str());
            sounds->requestResource(FixedSymbolize(t.name),
                                    sounds->createDefFromXml(&element, folder->c_str(), folder->c_str()));
        }
        sounds->processRequests();
        music->init();
        rendered.clear();
    }
    void stopSound()
    {
        the<EventManager>()->clear();
        music->stop();
        sounds->shutdown();
    }
    // A fresh mixer whose clock starts at 0 again.
    void restartSound()
    {
        // Nodes are deleted before the mixer shuts down, for the same reason as in TearDown().
        // Every chunk or node pointer obtained before this call is invalid afterwards.
        NodeManager::deleteAll();
        stopSound();
        startSound();
    }

    static Node* load(const char* xml) { return loadNode(xml); }
    static void emit(Node* node, const char* event) { the<EventManager>()->getEvent(node, event)->emit(nullptr); }
    static std::vector<std::string> splitList(const std::string& text)
    {
        // Splits at commas and trims leading spaces only. For an item of nothing but spaces,
        // find_first_not_of gives npos, so erase() empties it and it is dropped. "a, b, c" gives
        // three items and "" gives none.
        std::vector<std::string> items;
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find(',', at);
            if (end == std::string::npos)
                end = text.size();
            std::string item = text.substr(at, end - at);
            item.erase(0, item.find_first_not_of(' '));
            if (!item.empty())
                items.push_back(item);
            at = end + 1;
        }
        return items;
    }
    template <class T>
    static T* get(Node* node)
    {
        // The cast is unchecked, so T has to be the type named by T::_info. Where a node carries
        // two components of one type, the second has to be looked up by name, as the Markov chain
        // test does.
        return static_cast<T*>(node->getComponentByType(T::_info.type, false, Symbol(), false, false));
    }

    // Counts mixed samples per channel since the mixer started, so 44100 is one second and 88200
    // is one bar at 120 bpm.
    u64 now() const { return sounds->getDSPClock(); }
    // Mixes nothing, so the clock stands still during it. Called alone, it gives the components
    // another update at the same clock, which some tests use on purpose.
    void frame()
    {
        ComponentManager::updateComponents(UpdateStage::PostDraw);
        sounds->update();
        music->update();
        ComponentManager::updateComponents(UpdateStage::PostSound);
    }
    // Mixes (recording the output) without running frames.
    void mix(uint32_t frames)
    {
        // The output is interleaved stereo, so each frame takes two floats. The write pointer is
        // taken after resize(), since growing the vector may move its storage.
        const size_t at = rendered.size();
        rendered.resize(at + size_t(frames) * 2);
        sounds->system()->mix(rendered.data() + at, frames);
    }
    // Frames of 735 samples until the clock reaches `clock` (the last one shorter).
    void advanceTo(u64 clock)
    {
        // Lands exactly on the requested clock: from 0 to 100000 it mixes 136 full frames (99960)
        // and then 40 samples. If the clock is already there or past it, nothing is mixed and no
        // frame runs.
        while (now() < clock) {
            mix(uint32_t(std::min<u64>(FrameSamples, clock - now())));
            frame();
        }
    }
    // Frames until `done` holds (checked after each); the clock it held at.
    template <class F>
    u64 framesUntil(F done, u64 limit)
    {
        // Tests the condition before mixing, so it returns at once if it already holds. It also
        // returns when the limit is reached, so callers have to check the result. The clock can
        // pass the event by up to 734 samples, which is why tests accept a range of one frame.
        while (!done() && now() < limit) {
            mix(FrameSamples);
            frame();
        }
        return now();
    }
    // The left output at a DSP clock (clock 0 is the first sample mixed).
    float out(u64 clock) const { return rendered[size_t(2 * clock)]; }
    // The expected sample, with the same 0.5 amplitude the files were written with. Position 0 is
    // the start of the file.
    static float tone(double frequency, u64 position)
    {
        return float(0.5 * std::sin(2.0 * Pi * frequency * double(position) / 44100.0));
    }
    // The output over [from, to) is the tone entered at `offset` at `start`.
    void expectTone(double frequency, u64 start, u64 offset, u64 from, u64 to)
    {
        // The position in the file is c - start + offset. For a loop entered on a beat with start
        // 110250 and offset 22050, clock 110250 is compared with sample 22050 of the tone. A
        // failed ASSERT leaves this helper only, and the calling test goes on.
        for (u64 c = from; c < to; ++c)
            ASSERT_NEAR(out(c), tone(frequency, c - start + offset), 2e-3) << "at clock " << c;
    }
    // Looks at channel 0, the left one. A result of exactly 0 proves silence over the whole range.
    float peakBetween(u64 from, u64 to) const { return peak(rendered, 0, size_t(from), size_t(to)); }

    static inline std::string* folder = nullptr;
    SoundManager* sounds = nullptr;
    MusicManager* music = nullptr;
    // Everything mixed since the last startSound(), as left and right pairs. All samples have to
    // pass through mix(), or the index would no longer match the clock.
    std::vector<float> rendered;
};

// ---- The plain chunk

TEST_F(MusicChunkTest, BarStartChainsLoopsOnAlternatingChannelsAndJoinsWithoutGapOrOverlap)
{
    // Never repeating two loops: a, then b, then a again.
    Node* node = load(R"(<node name="music"><MusicChunk loops="a, b" neverRepeat="true" startEvent="go"/></node>)");
    MusicChunk* chunk = get<MusicChunk>(node);
    ASSERT_EQ(chunk->loopList().size(), 2u);
    // 100000 lies inside the second bar (88200 to 176400), so a start on the next bar line falls
    // on 176400. Many tests below start from this same position.
    advanceTo(100000);
    emit(node, "go");
    EXPECT_TRUE(chunk->started());
    EXPECT_EQ(chunk->refCount(), 1);
    EXPECT_EQ(chunk->channel(0).getStartClock(), 176400u);
    EXPECT_EQ(chunk->nextChunkClock(), 176400u);
    // A scheduled loop does not count as playing. isPlaying() turns true in the first frame whose
    // clock has reached the start.
    EXPECT_FALSE(chunk->isPlaying());

    const u64 first = framesUntil([&] { return chunk->isPlaying(); }, 200000);
    EXPECT_GE(first, 176400u);
    EXPECT_LT(first, 176400u + FrameSamples);
    EXPECT_EQ(chunk->soundingIndex(), 0);
    // As soon as the first loop sounds, the next one is placed on the other channel, four bars on:
    // 176400 + 4 * 88200 = 529200.
    EXPECT_EQ(chunk->channel(1).getStartClock(), 529200u);
    EXPECT_EQ(chunk->scheduledChunk(), &chunk->loopList()[1]);

    // Just past the join, b sounds on channel 1, and channel 0 is free for the following loop at
    // 529200 + 352800 = 882000.
    advanceTo(530000);
    EXPECT_EQ(chunk->soundingIndex(), 1);
    EXPECT_EQ(chunk->channel(0).getStartClock(), 882000u);
    EXPECT_EQ(chunk->scheduledChunk(), &chunk->loopList()[0]);

    // Silence before the first bar line, then a; at 529200 b takes over on
    // the very sample.
    EXPECT_EQ(peakBetween(0, 176400), 0.0f);
    expectTone(441.0, 176400, 0, 176400, 176400 + 400);
    expectTone(441.0, 176400, 0, 529200 - 400, 529200);
    expectTone(882.0, 529200, 0, 529200, 529200 + 400);
}

TEST_F(MusicChunkTest, BeatAndDirectStartsEnterTheLoopMidBarAndKeepTheGrid)
{
    struct Case {
        const char* timing;
        u64 start;
        u64 offset;
    };
    // From clock 100000 the next beat is 5 * 22050 = 110250, which is 22050 samples into the bar
    // that began at 88200. A direct start lands 441 samples (10 ms) ahead at 100441, so its offset
    // is 100441 - 88200 = 12241.
    for (const Case& c : {Case{"beat", 110250, 22050}, Case{"direct", 100441, 12241}}) {
        SCOPED_TRACE(c.timing);
        restartSound();
        const std::string xml =
            std::string(R"(<node name="music"><MusicChunk loops="a" playTiming=")") + c.timing + R"("/></node>)";
        MusicChunk* chunk = get<MusicChunk>(load(xml.c_str()));
        advanceTo(100000);
        chunk->onStart();
        // The loop is counted from the start of the current bar, although it becomes audible
        // later. scheduledClock() gives that grid position, and nextChunkClock() the clock at
        // which it is heard.
        EXPECT_EQ(chunk->scheduledClock(), 88200u);
        EXPECT_EQ(chunk->channel(0).getStartClock(), c.start);
        EXPECT_EQ(chunk->nextChunkClock(), c.start);
        advanceTo(c.start + FrameSamples);
        EXPECT_TRUE(chunk->isPlaying());
        // The rest of the bar, then the next loop on the bar line.
        EXPECT_EQ(chunk->channel(1).getStartClock(), 441000u);
        // The recording is silent up to the entry, and the tone then starts from the offset rather
        // than from its beginning. That keeps the loop aligned with the bars although it came in
        // late.
        EXPECT_EQ(peakBetween(100000, c.start), 0.0f);
        expectTone(441.0, c.start, c.offset, c.start, c.start + 300);
    }
}

TEST_F(MusicChunkTest, NeverRepeatSkipsTheLastLoopWhileAnotherIsLeft)
{
    MusicChunk* three = get<MusicChunk>(load(R"(<node name="m3"><MusicChunk loops="a, b, c" neverRepeat="true"/></node>)"));
    const MusicChunk::Chunk* last = nullptr;
    int seen[3] = {};
    // Draws choices without starting the chunk, so no sound is involved. Besides never giving the
    // same loop twice in a row, the 300 draws have to reach each of the three loops.
    for (int i = 0; i < 300; ++i) {
        const MusicChunk::Chunk* next = three->getNextLoop();
        ASSERT_NE(next, nullptr);
        ASSERT_NE(next, last) << "draw " << i;
        // The pointer difference gives the loop's index. It is valid because getNextLoop() returns
        // pointers into loopList(), which does not change here.
        ++seen[next - three->loopList().data()];
        last = next;
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);

    // One loop repeats, and the choice stays inside the list.
    MusicChunk* one = get<MusicChunk>(load(R"(<node name="m1"><MusicChunk loops="a" neverRepeat="true"/></node>)"));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(one->getNextLoop(), &one->loopList()[0]);
        EXPECT_EQ(one->lastLoopIndex(), 0u);
    }
    // No loops: no choice.
    MusicChunk* none = get<MusicChunk>(load(R"(<node name="m0"><MusicChunk neverRepeat="true"/></node>)"));
    EXPECT_EQ(none->getNextLoop(), nullptr);
}

TEST_F(MusicChunkTest, AMarkovChainOfTheNodeChoosesTheLoops)
{
    // From state 0 always to 1, from 1 always to 0.
    Node* node = load(R"(<node name="music">
        <MarkovChainComponent name="walk" weights="0, 1, 1, 0"/>
        <MusicChunk loops="a, b" markovChain="walk" loopStartIndex="1"/>
        <MusicChunk name="other" loops="a, b, c" markovChain="walk"/>
    </node>)");
    // Finds the chunk with loops a and b. The weights are a 2 by 2 table read row by row: row 0 is
    // (0, 1) and row 1 is (1, 0), so the walk can only alternate.
    MusicChunk* chunk = get<MusicChunk>(node);
    auto* walk = get<MarkovChainComponent>(node);
    ASSERT_NE(chunk->boundChain(), nullptr);
    EXPECT_EQ(chunk->boundChain(), walk);
    // The chain continues from the start index.
    EXPECT_EQ(chunk->getFirstChunk(), &chunk->loopList()[1]);
    // Taking the first loop also moves the chain to the start index 1. The next draws therefore
    // give 0, 1 and 0; a chain left in state 0 would have given 1 first.
    EXPECT_EQ(walk->chain().getIndex(), 1u);
    EXPECT_EQ(chunk->getNextLoop(), &chunk->loopList()[0]);
    EXPECT_EQ(chunk->getNextLoop(), &chunk->loopList()[1]);
    EXPECT_EQ(chunk->getNextLoop(), &chunk->loopList()[0]);

    // A chain of another size is not bound.
    auto* other = static_cast<MusicChunk*>(
        node->getComponentByType(MusicChunk::_info.type, false, FindSymbol("other"), false, false));
    // This chunk has three loops but the chain has two states, so the component is found and yet
    // has no chain.
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->boundChain(), nullptr);

    // The list shortened after binding: a draw past its end falls back to
    // the random choice, inside the list.
    chunk->setLoops({Symbolize("a")});
    // Shortening the list keeps the two-state chain bound, so it can still answer 1 while only
    // index 0 exists. Several draws are made so that this state comes up.
    ASSERT_NE(chunk->boundChain(), nullptr);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(chunk->getNextLoop(), &chunk->loopList()[0]) << i;

    // The empty name unbinds.
    chunk->setMarkovChain(Symbol());
    EXPECT_EQ(chunk->boundChain(), nullptr);
}

TEST_F(MusicChunkTest, ABarStopDropsTheNextLoopAndCutsTheSoundingOneAtTheNextBarLine)
{
    Node* node = load(R"(<node name="music"><MusicChunk loops="a, b" neverRepeat="true"/></node>)");
    MusicChunk* chunk = get<MusicChunk>(node);
    advanceTo(100000);
    chunk->onStart();
    // 200000 lies in the bar from 176400 to 264600. Loop a sounds and b already waits on channel
    // 1, so the stop has to deal with both.
    advanceTo(200000);
    ASSERT_TRUE(chunk->isPlaying());
    ASSERT_TRUE(chunk->channel(1).isPlaying()); // b waits for 529200

    PropertyBase* stop = chunk->getProperty("stop");
    ASSERT_NE(stop, nullptr);
    stop->call(chunk);
    // started() drops at once, while isPlaying() stays true until the stop clock. The waiting loop
    // is cancelled immediately, and the sounding one runs on to the bar line at 3 * 88200 =
    // 264600.
    EXPECT_FALSE(chunk->started());
    EXPECT_FALSE(chunk->channel(1).isPlaying());
    EXPECT_EQ(chunk->nextChunkClock(), None);
    EXPECT_EQ(chunk->stopClock(), 264600u);

    // Still playing in every frame before the line, not from the first at or past it.
    while (now() + FrameSamples < 264600) {
        mix(FrameSamples);
        frame();
        ASSERT_TRUE(chunk->isPlaying()) << now();
    }
    const u64 off = framesUntil([&] { return !chunk->isPlaying(); }, 300000);
    EXPECT_GE(off, 264600u);
    EXPECT_LT(off, 264600u + FrameSamples);
    EXPECT_FALSE(chunk->channel(0).isPlaying());
    EXPECT_EQ(chunk->soundingIndex(), -1);
    // Runs past 529200, where b would have begun, to prove that it was really dropped and not just
    // delayed.
    advanceTo(600000);
    EXPECT_GT(peakBetween(200000, 264600), 0.4f);
    EXPECT_EQ(peakBetween(off, 600000), 0.0f);
    EXPECT_FALSE(chunk->isPlaying());
}

TEST_F(MusicChunkTest, AStopBeforeTheFirstLoopBeginsLeavesSilence)
{
    MusicChunk* chunk = get<MusicChunk>(load(R"(<node name="music"><MusicChunk loops="a"/></node>)"));
    advanceTo(100000);
    chunk->onStart();
    advanceTo(120000);
    chunk->onStop();
    // Nothing sounds yet, so there is nothing to cut later. Dropping the waiting loop is enough,
    // and no stop clock is set.
    EXPECT_EQ(chunk->stopClock(), None);
    // Checked in every frame, since a short spell of playing would not show in a single check at
    // the end.
    bool everPlaying = false;
    while (now() < 400000) {
        mix(FrameSamples);
        frame();
        everPlaying = everPlaying || chunk->isPlaying();
    }
    EXPECT_FALSE(everPlaying);
    EXPECT_EQ(peakBetween(0, 400000), 0.0f);
}

TEST_F(MusicChunkTest, AStartWhileStoppingCarriesOnAtTheStopClock)
{
    MusicChunk* chunk = get<MusicChunk>(load(R"(<node name="music"><MusicChunk loops="a, b" neverRepeat="true"/></node>)"));
    advanceTo(100000);
    chunk->onStart();
    advanceTo(200000);
    chunk->onStop();
    ASSERT_EQ(chunk->stopClock(), 264600u);
    // The restart takes over the pending stop clock as its start, so the music continues at 264600
    // without waiting for another bar line.
    chunk->onStart();
    EXPECT_TRUE(chunk->started());
    EXPECT_EQ(chunk->stopClock(), None);
    // A first loop again (no start index): a, the one not chosen last.
    EXPECT_EQ(chunk->channel(1).getStartClock(), 264600u);
    EXPECT_EQ(chunk->nextChunkClock(), 264600u);
    EXPECT_TRUE(chunk->channel(0).isPlaying()); // the old loop sounds on
    // Four frames on, enough samples are recorded for the check below, which ends 2 * 735 + 300 =
    // 1770 samples after the join. The first two frames are left out of it because the old loop
    // may still be heard there.
    advanceTo(264600 + 4 * FrameSamples);
    EXPECT_TRUE(chunk->isPlaying());
    EXPECT_EQ(chunk->soundingIndex(), 1);
    // Once the loop after it is placed on the old channel, only the new loop sounds.
    expectTone(441.0, 264600, 0, 264600 + 2 * FrameSamples, 264600 + 2 * FrameSamples + 300);
    // The old loop's channel now holds the loop after it, four bars on.
    EXPECT_EQ(chunk->channel(0).getStartClock(), 264600u + 4 * Bar);
}

TEST_F(MusicChunkTest, WithAReferenceCountOnlyTheLastStopStops)
{
    MusicChunk* chunk =
        get<MusicChunk>(load(R"(<node name="music"><MusicChunk loops="a" useReferenceCount="true"/></node>)"));
    // Two starts bring the count to 2. The first stop only lowers it to 1, the second reaches 0
    // and stops, and a third leaves it at 0 instead of going below.
    chunk->onStart();
    chunk->onStart();
    chunk->onStop();
    EXPECT_TRUE(chunk->started());
    EXPECT_EQ(chunk->refCount(), 1);
    chunk->onStop();
    EXPECT_FALSE(chunk->started());
    EXPECT_EQ(chunk->refCount(), 0);
    chunk->onStop();
    EXPECT_EQ(chunk->refCount(), 0);

    // Without the count every stop stops, and the count is still kept.
    MusicChunk* plain = get<MusicChunk>(load(R"(<node name="plain"><MusicChunk loops="a"/></node>)"));
    plain->onStart();
    plain->onStart();
    // One stop after two starts stops this chunk although its count is still 1, because without
    // useReferenceCount the count does not decide.
    plain->onStop();
    EXPECT_FALSE(plain->started());
    EXPECT_EQ(plain->refCount(), 1);
}

TEST_F(MusicChunkTest, BarCountsAreSpreadOverTheLoopsAndReadBackShort)
{
    struct Case {
        const char* loops;
        std::vector<uint8_t> lengths;
        std::vector<uint8_t> bars;
        std::vector<uint8_t> readBack;
    };
    // Lengths repeat when there are too few: {4, 8} over three loops gives 4, 8, 4. Surplus ones
    // are ignored, and an empty list means 4 bars for each loop. Reading back shortens equal
    // lengths to one value, so {8, 8, 8} becomes {8}, and a chunk without loops reports the
    // default 4.
    const Case cases[] = {
        {"a, b, c", {4, 8}, {4, 8, 4}, {4, 8, 4}}, {"a, b, c", {8}, {8, 8, 8}, {8}},
        {"a, b, c", {}, {4, 4, 4}, {4}},           {"a, b", {2, 2, 9}, {2, 2}, {2}},
        {"", {8}, {}, {4}},
    };
    // One chunk serves all cases, so each also shows that nothing remains from the one before. The
    // loops have to be set before the lengths, which are spread over the list as it is at that
    // moment.
    MusicChunk* chunk = get<MusicChunk>(load(R"(<node name="music"><MusicChunk/></node>)"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loops);
        std::vector<Symbol> names;
        for (const std::string& name : splitList(c.loops))
            names.push_back(Symbolize(name.c_str()));
        chunk->setLoops(names);
        chunk->setLoopLength(c.lengths);
        std::vector<uint8_t> bars;
        for (const MusicChunk::Chunk& loop : chunk->loopList())
            bars.push_back(loop.numBars);
        EXPECT_EQ(bars, c.bars);
        EXPECT_EQ(chunk->loopLength(), c.readBack);
    }
    // Loops added by a resize start with 0 bars until lengths are set.
    chunk->setLoops({Symbolize("a")});
    chunk->setLoopLength({6});
    chunk->setLoops({Symbolize("a"), Symbolize("b")});
    EXPECT_EQ(chunk->loopList()[0].numBars, 6);
    EXPECT_EQ(chunk->loopList()[1].numBars, 0);
}

TEST_F(MusicChunkTest, TheDefRoundTripsThroughXmlWithShortLengths)
{
    Node* node = load(R"(<node name="music"><MusicChunk loops="a, b" loopLength="8" volume="0.5" playTiming="beat" stopTiming="chunk" useReferenceCount="true" startEvent="go" stopEvent="halt"/></node>)");
    MusicChunk* chunk = get<MusicChunk>(node);
    // createDef() hands over ownership, so the Def is held in a unique_ptr for the rest of the
    // test.
    std::unique_ptr<Component::Def> def(chunk->createDef());
    TiXmlElement element("MusicChunk");
    chunk->defToXml(def.get(), &element);
    // Both loops are 8 bars long, so the XML holds the shortened "8" and not one value per loop.
    EXPECT_STREQ(element.Attribute("loopLength"), "8");
    EXPECT_STREQ(element.Attribute("playTiming"), "beat");
    EXPECT_STREQ(element.Attribute("stopTiming"), "chunk");
    EXPECT_STREQ(element.Attribute("startEvent"), "go");
    const auto* own = static_cast<const MusicChunk::Def*>(def.get());
    EXPECT_EQ(own->loops.size(), 2u);
    EXPECT_FLOAT_EQ(own->volume, 0.5f);
    EXPECT_TRUE(own->useReferenceCount);
    // The callbacks and "isPlaying" are not saved.
    PropertyManager* properties = the<PropertyManager>();
    EXPECT_EQ(properties->get("MusicChunk::Def.isPlaying"), nullptr);
    EXPECT_EQ(properties->get("MusicChunk::Def.start"), nullptr);
    // The same property name is looked up under the component and under its Def. isPlaying exists
    // only on the component, which keeps it out of saved data.
    ASSERT_NE(properties->get("MusicChunk.isPlaying"), nullptr);
    EXPECT_FALSE(properties->get("MusicChunk.start")->saved());

    // The stop event ends it; rebinding moves the subscription.
    chunk->onStart();
    emit(node, "halt");
    EXPECT_FALSE(chunk->started());
    chunk->setStartEvent(Symbolize("begin"));
    emit(node, "go");
    EXPECT_FALSE(chunk->started());
    emit(node, "begin");
    EXPECT_TRUE(chunk->started());
}

TEST_F(MusicChunkTest, AnInactiveChunkIgnoresStartsAndIsNotUpdated)
{
    MusicChunk* chunk = get<MusicChunk>(load(R"(<node name="music"><MusicChunk loops="a"/></node>)"));
    chunk->setActive(false);
    // The start is counted even though it is refused, so refCount() rises to 1 while nothing is
    // scheduled.
    chunk->onStart();
    EXPECT_FALSE(chunk->started());
    EXPECT_EQ(chunk->refCount(), 1);

    // Deactivated while scheduled: the loop plays, nothing follows it.
    chunk->setActive(true);
    advanceTo(100000);
    chunk->start();
    chunk->setActive(false);
    advanceTo(200000);
    // Without updates the chunk does not notice that its loop has begun: isPlaying() stays false
    // and nextChunkClock() keeps the old value, although the mixer plays the loop.
    EXPECT_FALSE(chunk->isPlaying());
    EXPECT_EQ(chunk->nextChunkClock(), 176400u);
    EXPECT_GT(peakBetween(176400, 200000), 0.4f);
    chunk->setActive(true);
    // One update catches up. The clock is still inside the loop's first bar, so the next loop goes
    // to its regular place, 176400 + 352800 = 529200.
    frame();
    EXPECT_TRUE(chunk->isPlaying());
    EXPECT_EQ(chunk->channel(1).getStartClock(), 176400u + 4 * Bar);
}

TEST_F(MusicChunkTest, ALateUpdateLeavesAGapAndAZeroBarLoopMovesOnEveryFrame)
{
    MusicChunk* chunk = get<MusicChunk>(load(R"(<node name="music"><MusicChunk loops="a"/></node>)"));
    advanceTo(100000);
    chunk->onStart();
    // No frame for over a bar after the loop began.
    mix(uint32_t(176400 + Bar + 1000 - now()));
    frame();
    EXPECT_TRUE(chunk->isPlaying());
    // The frame runs at clock 265600, one bar after the loop's start, and the next loop is counted
    // from the current bar at 264600. It begins at 617400 instead of 529200, which leaves one bar
    // of silence after the loop ends.
    EXPECT_EQ(chunk->channel(1).getStartClock(), 264600u + 4 * Bar);

    restartSound();
    MusicChunk* zero = get<MusicChunk>(load(R"(<node name="music"><MusicChunk loops="a" loopLength="0"/></node>)"));
    advanceTo(100000);
    zero->onStart();
    // With 0 bars the next loop is due at the start of the current bar, which has already passed.
    // So each update finds it due and swaps the channels, and the bare frame() calls below show
    // this without moving the clock.
    advanceTo(176400 + FrameSamples);
    ASSERT_TRUE(zero->isPlaying());
    for (int i = 0; i < 4; ++i) {
        const uint32_t upcoming = zero->upcomingIndex();
        EXPECT_EQ(zero->scheduledClock(), 176400u); // the start of the current bar, passed
        frame();
        EXPECT_NE(zero->upcomingIndex(), upcoming) << "frame " << i;
    }
}

TEST_F(MusicChunkTest, UnloadedSoundsAreLookedUpAgainNeverUsedAfterTheyAreGone)
{
    MusicChunk* chunk = get<MusicChunk>(load(R"(<node name="music"><MusicChunk loops="a, b" neverRepeat="true"/></node>)"));
    advanceTo(100000);
    chunk->onStart();
    advanceTo(200000);
    // The level's sounds go (nothing requested): their channels stop.
    sounds->processRequests();
    EXPECT_EQ(sounds->getIfLoaded(FixedSymbolize("b")), nullptr);
    // Goes past 529200, where b was due, so the chunk has to move on to a loop whose sound is
    // gone.
    advanceTo(540000);
    // The chain went on, in silence, with no sound left to play.
    EXPECT_TRUE(chunk->isPlaying());
    EXPECT_EQ(chunk->loopList()[0].sound, nullptr);
    EXPECT_EQ(chunk->loopList()[1].sound, nullptr);
    // Timing comes from the bar counts, not from the sounds, so the chain still reaches 529200 +
    // 352800 = 882000.
    EXPECT_EQ(chunk->nextChunkClock(), 882000u);
}

TEST_F(MusicChunkTest, AChunkReleasedWhilePlayingLeavesNoEndNoticeForItsFreedSlot)
{
    MusicChunk* chunk = get<MusicChunk>(load(R"(<node name="music"><MusicChunk loops="a"/></node>)"));
    // The sound outlives the chunk's node, so its play count can still be read after deleteAll().
    Sound* a = sounds->getIfLoaded(FixedSymbolize("a"));
    ASSERT_NE(a, nullptr);
    chunk->onStart();
    advanceTo(100000);
    ASSERT_TRUE(chunk->isPlaying());
    ASSERT_GT(a->playCount(), 0);
    NodeManager::deleteAll();
    EXPECT_TRUE(isReleased(chunk));
    EXPECT_EQ(a->playCount(), 0) << "its plays end with it";
    // The sanitizer build reports an end notice reaching the freed slot here.
    sounds->update();
    // Mixing between two updates gives the ended plays a chance to be reported after the component
    // is gone.
    mix(FrameSamples);
    sounds->update();
    EXPECT_EQ(sounds->getChannelsPlaying(), 0);
}

// ---- Faded chunks

TEST_F(MusicChunkTest, FadeLengthsFollowTheirUnit)
{
    struct Case {
        const char* xml;
        V2f seconds;
    };
    // In each pair x is the fade-in and y the fade-out, in seconds. A bar counts 2 s and a beat
    // 0.5 s. A chunk counts the bars of the loop it starts with: with start index 1 that is 8
    // bars, so "1 0.5" gives 16 s and 8 s, and without an index the 2-bar loop gives 4 s and 2 s.
    // The last case shows that bar is the default unit.
    const Case cases[] = {
        {R"(<MusicChunkFaded fadeType="bar" fadeDuration="1 2"/>)", {2.0f, 4.0f}},
        {R"(<MusicChunkFaded fadeType="beat" fadeDuration="1 2"/>)", {0.5f, 1.0f}},
        {R"(<MusicChunkFaded fadeType="direct" fadeDuration="1 2"/>)", {1.0f, 2.0f}},
        {R"(<MusicChunkFaded fadeType="chunk" fadeDuration="1 0.5" loops="a, b" loopLength="2, 8" loopStartIndex="1"/>)",
         {16.0f, 8.0f}},
        {R"(<MusicChunkFaded fadeType="chunk" fadeDuration="1 0.5" loops="a, b" loopLength="2, 8"/>)", {4.0f, 2.0f}},
        // Without loops a chunk counts the default length.
        {R"(<MusicChunkFaded fadeType="chunk" fadeDuration="1 2"/>)", {8.0f, 16.0f}},
        {R"(<MusicChunkFaded fadeDuration="3 3"/>)", {6.0f, 6.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        const std::string xml = std::string("<node name=\"music\">") + c.xml + "</node>";
        Node* node = load(xml.c_str());
        const MusicChunkFaded* faded = get<MusicChunkFaded>(node);
        EXPECT_FLOAT_EQ(faded->fadeSeconds().x, c.seconds.x);
        EXPECT_FLOAT_EQ(faded->fadeSeconds().y, c.seconds.y);
        // Every case loads a node of the same name, so the old one is removed before the next is
        // loaded.
        NodeManager::destroy(node, false);
    }
    // Any other value: a second each way. The lengths follow the tempo only
    // when a Def is applied again.
    MusicChunkFaded* faded = get<MusicChunkFaded>(load(R"(<node name="m"><MusicChunkFaded fadeDuration="4 4"/></node>)"));
    faded->setFadeType(7);
    EXPECT_EQ(faded->fadeSeconds(), V2f(1.0f, 1.0f));
    // At 60 bpm a beat lasts 1 s, so four beats make 4 s. Setting the fade type works out the
    // seconds and stores them, so going back to 120 bpm changes nothing, although four beats would
    // then be 2 s.
    music->setBpm(60.0f);
    faded->setFadeType(MusicManager::beat);
    EXPECT_EQ(faded->fadeSeconds(), V2f(4.0f, 4.0f));
    music->setBpm(120.0f);
    EXPECT_EQ(faded->fadeSeconds(), V2f(4.0f, 4.0f));
}

TEST_F(MusicChunkTest, AFadeInRisesByTheFrameStepAndEndsClampedAtFullLevel)
{
    MusicChunkFaded* faded =
        get<MusicChunkFaded>(load(R"(<node name="m"><MusicChunkFaded loops="a" volume="0.8" fadeType="direct" fadeDuration="2 1"/></node>)"));
    advanceTo(100000);
    faded->onStart();
    EXPECT_EQ(faded->fadeLevel(), 0.0f);
    EXPECT_FLOAT_EQ(faded->channel(0).getVolume(), 0.0f); // scheduled silent
    advanceTo(176400); // the loop begins: the fade starts
    ASSERT_TRUE(faded->isPlaying());
    EXPECT_EQ(faded->fadeState(), MusicChunkFaded::FadingIn);
    EXPECT_EQ(faded->fadeLevel(), 0.0f);
    int frames = 0;
    // The frame limit ends the loop if the fade never finishes. The last frame is left out of the
    // checks inside, because there the level is clamped to 1 and need not rise by a full step.
    while (faded->fadeState() == MusicChunkFaded::FadingIn && frames < 200) {
        const float before = faded->fadeLevel();
        mix(FrameSamples);
        frame();
        ++frames;
        if (faded->fadeState() == MusicChunkFaded::FadingIn) {
            // A step of 1/60 s in a 2 s fade raises the level by 1/120. The channel's volume is
            // the chunk's own volume times the level, so it ends at 0.8 and not at 1.
            EXPECT_NEAR(faded->fadeLevel() - before, 1.0f / 120.0f, 1e-5f);
            EXPECT_NEAR(faded->channel(0).getVolume(), 0.8f * faded->fadeLevel(), 1e-5f);
        }
    }
    // Two seconds at 60 frames a second: the frame that takes it above 1.
    EXPECT_GE(frames, 120);
    // Adding 1/120 in floating point 120 times may stop just short of 1, so one more frame is
    // allowed.
    EXPECT_LE(frames, 121);
    EXPECT_EQ(faded->fadeLevel(), 1.0f);
    EXPECT_EQ(faded->fadeState(), MusicChunkFaded::NoFade);
    EXPECT_FLOAT_EQ(faded->channel(0).getVolume(), 0.8f);
}

TEST_F(MusicChunkTest, AZeroFadeCountsAsOnePointOneSecondsAndAPausedGameHoldsTheFade)
{
    MusicChunkFaded* faded =
        get<MusicChunkFaded>(load(R"(<node name="m"><MusicChunkFaded loops="a" fadeType="bar" fadeDuration="0 1"/></node>)"));
    advanceTo(100000);
    faded->onStart();
    advanceTo(176400);
    // A second update at the same clock, so that the starting level is read with the fade already
    // under way.
    frame();
    ASSERT_EQ(faded->fadeState(), MusicChunkFaded::FadingIn);
    const float start = faded->fadeLevel();
    mix(FrameSamples);
    frame();
    // The fade length of 0 is replaced by 1.1 s, so a frame adds (1/60) / 1.1, about 0.01515.
    EXPECT_NEAR(faded->fadeLevel() - start, float(1.0 / 60.0 / 1.1), 1e-6f);
    g_step = 0.0;
    const float held = faded->fadeLevel();
    // Samples are still mixed here, so this shows that fades follow the game's step and not the
    // music clock.
    for (int i = 0; i < 10; ++i) {
        mix(FrameSamples);
        frame();
    }
    EXPECT_EQ(faded->fadeLevel(), held);
    EXPECT_EQ(faded->fadeState(), MusicChunkFaded::FadingIn);
}

TEST_F(MusicChunkTest, AStopFadesOutWhileTheLoopsGoOnThenCutsByStopTiming)
{
    // One-bar loops, a quick fade-in and a fade-out of 1.5 bars (3 s).
    MusicChunkFaded* faded = get<MusicChunkFaded>(load(
        R"(<node name="m"><MusicChunkFaded loops="oneBar" loopLength="1" fadeType="bar" fadeDuration="0.1 1.5"/></node>)"));
    advanceTo(100000);
    faded->onStart();
    // Both conditions are needed: NoFade alone does not tell whether the loop has begun.
    framesUntil([&] { return faded->fadeState() == MusicChunkFaded::NoFade && faded->isPlaying(); }, 400000);
    ASSERT_EQ(faded->fadeLevel(), 1.0f);
    faded->onStop();
    // With a fade-out the chunk stays started until the level reaches 0. Only then does the actual
    // stop happen, which is why the checks below wait for started() to drop.
    EXPECT_TRUE(faded->started());
    EXPECT_EQ(faded->fadeState(), MusicChunkFaded::FadingOut);
    const u64 stoppedAt = now();
    // The fade-out outlasts the next loop start and goes on through it.
    const u64 nextLoop = faded->nextChunkClock();
    // Loops of one bar start every 2 s, so the next start falls inside the 3 s fade-out.
    ASSERT_NE(nextLoop, None);
    advanceTo(nextLoop + 2 * FrameSamples);
    EXPECT_EQ(faded->fadeState(), MusicChunkFaded::FadingOut);
    EXPECT_LT(faded->fadeLevel(), 1.0f);
    EXPECT_NE(faded->nextChunkClock(), None); // the loops go on

    framesUntil([&] { return !faded->started(); }, stoppedAt + 200000);
    EXPECT_EQ(faded->fadeLevel(), 0.0f);
    EXPECT_EQ(faded->fadeState(), MusicChunkFaded::NoFade);
    // 3 s are 132300 samples. Two frames of tolerance cover the fade beginning and ending on frame
    // boundaries.
    EXPECT_NEAR(double(now() - stoppedAt), 3.0 * 44100, 2.0 * FrameSamples);
    // Then a plain stop: next loop dropped, the silent one cut on the next bar line.
    EXPECT_EQ(faded->nextChunkClock(), None);
    EXPECT_EQ(faded->stopClock(), music->nextBarClock());
    const u64 cut = faded->stopClock();
    framesUntil([&] { return !faded->isPlaying(); }, cut + 2 * FrameSamples);
    EXPECT_FALSE(faded->isPlaying());
    EXPECT_GE(now(), cut);
}

TEST_F(MusicChunkTest, StopUnfadedCutsAtFullLevelAndAStopBeforeAnythingIsHeardDropsTheLoop)
{
    MusicChunkFaded* faded = get<MusicChunkFaded>(
        load(R"(<node name="m"><MusicChunkFaded loops="a" fadeType="direct" fadeDuration="0.1 4"/></node>)"));
    advanceTo(100000);
    faded->onStart();
    framesUntil([&] { return faded->isPlaying() && faded->fadeState() == MusicChunkFaded::NoFade; }, 300000);
    ASSERT_EQ(faded->fadeLevel(), 1.0f);
    // Read before the stop, so the expected cut is the bar line following this clock.
    const u64 line = music->nextBarClock();
    faded->getProperty("stopUnfaded")->call(faded);
    EXPECT_FALSE(faded->started());
    EXPECT_EQ(faded->fadeState(), MusicChunkFaded::NoFade);
    EXPECT_EQ(faded->stopClock(), line);
    EXPECT_EQ(faded->nextChunkClock(), None);
    // The volume stays at its full value after the stop, and the loop ends by being cut at the
    // line, not by fading.
    EXPECT_FLOAT_EQ(faded->channel(0).getVolume(), 1.0f);
    advanceTo(line + FrameSamples);
    EXPECT_FALSE(faded->isPlaying());

    // A stop while the first loop still waits (level 0) is a plain stop:
    // the loop is dropped and nothing is heard.
    restartSound();
    MusicChunkFaded* early = get<MusicChunkFaded>(load(R"(<node name="m"><MusicChunkFaded loops="a"/></node>)"));
    advanceTo(100000);
    early->onStart();
    early->onStop();
    EXPECT_FALSE(early->started());
    EXPECT_EQ(early->nextChunkClock(), None);
    advanceTo(300000);
    EXPECT_FALSE(early->isPlaying());
    EXPECT_EQ(peakBetween(0, 300000), 0.0f);
}

// ---- Transitioned chunks

TEST_F(MusicChunkTest, IntroLoopsAndOutroLandOnTheGrid)
{
    MusicChunkTransitioned* chunk = get<MusicChunkTransitioned>(load(R"(<node name="m">
        <MusicChunkTransitioned loops="a, b" neverRepeat="true" inTransition="intro" outTransition="outro"
            transitionsLength="2 2" stopTiming="chunk"/></node>)"));
    EXPECT_EQ(chunk->transitionsLength(), V2u(2, 2));
    advanceTo(100000);
    chunk->onStart();
    EXPECT_EQ(chunk->scheduledChunk(), &chunk->intro());
    EXPECT_EQ(chunk->channel(0).getStartClock(), 176400u);
    // One frame into the intro, the first loop is already placed behind it: 176400 + 2 bars =
    // 352800. looping() turns true at this scheduling, before any loop is heard.
    advanceTo(176400 + FrameSamples);
    EXPECT_TRUE(chunk->looping());
    EXPECT_EQ(chunk->channel(1).getStartClock(), 352800u);
    advanceTo(400000);
    EXPECT_EQ(chunk->soundingIndex(), 1);

    // At 400000 the loop that began at 352800 sounds on channel 1. Stopping with chunk timing lets
    // it finish, so the outro takes the place of the next loop on channel 0 at 352800 + 352800 =
    // 705600.
    chunk->onStop();
    EXPECT_FALSE(chunk->started());
    EXPECT_FALSE(chunk->looping());
    EXPECT_EQ(chunk->scheduledChunk(), &chunk->outro());
    EXPECT_EQ(chunk->channel(0).getStartClock(), 705600u);
    // The stop clock is set only once the outro itself has begun, and then lies two bars later:
    // 705600 + 176400 = 882000.
    EXPECT_EQ(chunk->stopClock(), None);
    advanceTo(705600 + FrameSamples);
    EXPECT_EQ(chunk->stopClock(), 882000u);
    EXPECT_TRUE(chunk->isPlaying());
    const u64 off = framesUntil([&] { return !chunk->isPlaying(); }, 900000);
    EXPECT_GE(off, 882000u);
    EXPECT_LT(off, 882000u + FrameSamples);

    // Both sides of each join are compared, so a gap, an overlap or a shift by a few samples would
    // show up as a wrong value.
    expectTone(220.5, 176400, 0, 176400, 176400 + 200);
    expectTone(220.5, 176400, 0, 352800 - 200, 352800);
    expectTone(441.0, 352800, 0, 352800, 352800 + 200);
    expectTone(441.0, 352800, 0, 705600 - 200, 705600);
    expectTone(1764.0, 705600, 0, 705600, 705600 + 200);
    EXPECT_EQ(peakBetween(882000, off), 0.0f);
}

TEST_F(MusicChunkTest, WithoutOutroATransitionedChunkStopsPlainly)
{
    MusicChunkTransitioned* chunk = get<MusicChunkTransitioned>(
        load(R"(<node name="m"><MusicChunkTransitioned loops="a" outTransition="" transitionsLength="1 1"/></node>)"));
    advanceTo(100000);
    chunk->onStart();
    EXPECT_EQ(chunk->scheduledChunk(), &chunk->loopList()[0]); // no intro: the loops start
    advanceTo(200000);
    chunk->onStop();
    EXPECT_EQ(chunk->nextChunkClock(), None);
    // Without an outro the stop cuts the loop at the next bar line after 200000, exactly as in the
    // plain chunk.
    EXPECT_EQ(chunk->stopClock(), 264600u);
    advanceTo(264600 + FrameSamples);
    EXPECT_FALSE(chunk->isPlaying());
}

TEST_F(MusicChunkTest, StartingAgainDuringTheOutroOrBeforeItContinuesTheMusic)
{
    MusicChunkTransitioned* chunk = get<MusicChunkTransitioned>(load(R"(<node name="m">
        <MusicChunkTransitioned loops="a" outTransition="outro" transitionsLength="1 2" stopTiming="chunk"/></node>)"));
    advanceTo(100000);
    chunk->onStart();
    // The loop runs from 176400, so its four bars end at 529200. The stop, the restart and the
    // second stop all happen at clock 200000, with no frame between them.
    advanceTo(200000);
    chunk->onStop(); // outro scheduled at 529200
    ASSERT_EQ(chunk->scheduledChunk(), &chunk->outro());
    chunk->onStart(); // replaces it by a loop at the same clock
    EXPECT_EQ(chunk->scheduledChunk(), &chunk->loopList()[0]);
    EXPECT_EQ(chunk->nextChunkClock(), 529200u);
    chunk->onStop(); // not looping yet: the loop is dropped, the stop clock set
    EXPECT_EQ(chunk->nextChunkClock(), None);
    // With chunk timing the plain stop waits for a four-bar boundary, four being the default
    // length of the loop.
    EXPECT_EQ(chunk->stopClock(), music->nextBarsClock(4));
}

// ---- Configuration and debug components

TEST_F(MusicChunkTest, ConfigureMusicManagerSetsTheClockNotItsProperties)
{
    load(R"(<node name="conf"><ConfigureMusicManager bpm="90" beatsPerBar="3" autoApply="true"/></node>)");
    // 90 bpm gives 60 / 90 * 44100 = 29400 samples a beat. Three of them make 88200, the same bar
    // length as four beats at 120 bpm, so the beat length has to be checked as well.
    EXPECT_EQ(music->beatLength(), 29400u);
    EXPECT_EQ(music->barLength(), 88200u);
    // The property still reads 120, because the component changes the running tempo and leaves the
    // saved one alone.
    float bpm = 0;
    the<PropertyManager>()->get("MusicManager.bpm")->getValue(music, &bpm);
    EXPECT_FLOAT_EQ(bpm, 120.0f);
    EXPECT_FLOAT_EQ(music->savedBpm(), 120.0f);

    // A tempo below 1 passes the component's test and is ignored by the clock.
    ConfigureMusicManager* slow =
        get<ConfigureMusicManager>(load(R"(<node name="slow"><ConfigureMusicManager bpm="0.5"/></node>)"));
    EXPECT_EQ(music->beatLength(), 29400u); // no autoApply: nothing yet
    slow->getProperty("apply")->call(slow);
    // The refused tempo leaves the one applied earlier by the first component, 90 bpm with three
    // beats to the bar.
    EXPECT_FLOAT_EQ(music->bpm(), 90.0f);
    EXPECT_EQ(music->beatsPerBar(), 3u);

    // The values outlive the level.
    NodeManager::deleteAll();
    EXPECT_EQ(music->beatLength(), 29400u);
}

TEST_F(MusicChunkTest, DebugMusicSwitchesItselfOffWithoutADynamicMusicCapacitor)
{
    // Three situations are tried in turn: no dynamicMusic node, a node without a capacitor, and a
    // node with one. Only the last leaves the component active.
    DebugMusic* alone = get<DebugMusic>(load(R"(<node name="debug"><DebugMusic/></node>)"));
    EXPECT_FALSE(alone->active());
    load(R"(<node name="dynamicMusic"/>)");
    DebugMusic* withNode = get<DebugMusic>(load(R"(<node name="debug2"><DebugMusic/></node>)"));
    EXPECT_FALSE(withNode->active());
    // The music node carrying a capacitor keeps it on.
    NodeManager::destroy(NodeManager::getNode(FindSymbol("dynamicMusic")), false);
    // Reuses the name of the node just destroyed, so a lookup by that name finds the one that
    // carries the capacitor.
    load(R"(<node name="dynamicMusic"><CapacitorBipole/></node>)");
    DebugMusic* withCapacitor = get<DebugMusic>(load(R"(<node name="debug3"><DebugMusic/></node>)"));
    EXPECT_TRUE(withCapacitor->active());
}

} // namespace
