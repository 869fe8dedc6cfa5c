// The sound components, with the sound system mixing offline.
#include "audio/SoundManager.h"
#include "componentsystem/ComponentManager.h"
#include "components/audio/ChannelGroupEffects.h"
#include "components/audio/DynamicSound.h"
#include "components/audio/RealTime.h"
#include "components/audio/SoundEvent.h"
#include "components/audio/SoundEventMux.h"
#include "components/audio/SoundPositioner.h"
#include "components/box2d/CollisionEvent.h"
#include "components/logic/SpawnOnEvent.h"

#include "Korrin/Korrin.h"
#include "base/Initializer.h"
#include "common/AudioTestSupport.h"
#include "common/ComponentSupport.h"
#include "common/NoticeRecorder.h"
#include "common/TestSupport.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/PropertyReference.h"
#include "core/TemplateManager.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdlib>
#include <map>

using namespace KRN;
using namespace KRN::Test;

namespace {

// Seconds on the clock that AudioRealTime reads during a test. It stands still unless a test moves
// it, so intervals and fades can be checked at exact times.
double g_now = 0.0;
double testClock() { return g_now; }

// Runs the sound components against a real SoundManager whose output is offline. Tone files are
// written once for the suite; the managers, sounds and clock are set up again for each test.
// Nothing runs by itself: a test moves g_now, runs the update stages it needs, mixes with render()
// and calls sounds->update() to have ended sounds dealt with.
class AudioComponentsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The slash is part of the stored name, so file names can be appended directly.
        folder = new std::string(makeTempDir("audiocomponents") + "/");
        ASSERT_TRUE(writeTone(*folder + "tone.wav", 441.0, 1.0));
        ASSERT_TRUE(writeTone(*folder + "short.wav", 441.0, 0.1));
        ASSERT_TRUE(writeTone(*folder + "other.wav", 882.0, 0.5));
    }
    static void TearDownTestSuite() { delete folder; }

    void SetUp() override
    {
        Initializer::Initialize();
        ComponentManager::init();
        ComponentManager::recreatePools();
        NodeManager::initScene(64);
        the<PropertyReferenceManager>()->init();
        // Chosen before init(), so that the system comes up with the offline mixer and needs no
        // sound device.
        SoundManager::setOutput(Mixer::OutputKind::Offline);
        sounds = the<SoundManager>();
        sounds->init();
        // Sound name, file and loop flag. Several names share a file, "a" with "loop" and "c" with
        // "tone", so tests must tell sounds apart by name.
        const char* elements[][3] = {{"tone", "tone.wav", "false"}, {"loop", "short.wav", "true"},
                                     {"a", "short.wav", "false"},   {"b", "other.wav", "false"},
                                     {"c", "tone.wav", "false"}};
        for (auto& e : elements) {
            TiXmlElement element("sound");
            element.SetAttribute("filename", e[1]);
            element.SetAttribute("loop", e[2]);
            sounds->requestResource(FixedSymbolize(e[0]),
                                    sounds->createDefFromXml(&element, folder->c_str(), folder->c_str()));
        }
        // The requests above are queued; the sounds are there for the tests once this has run.
        sounds->processRequests();
        // g_now outlives a test, and the fade test leaves it at 12.5, so each one is put back to
        // the same start.
        g_now = 100.0;
        AudioRealTime::setSource(&testClock);
        // A fixed seed gives the same std::rand sequence in each run, which keeps the tests of
        // random spreads repeatable.
        std::srand(7);
        // Notices from the set-up lie before this mark and are left out of the counts.
        firstNotice = notices.mark();
    }

    void TearDown() override
    {
        // The nodes go first, because their sound components still release channels and groups
        // through the manager that is shut down next.
        NodeManager::deleteAll();
        sounds->shutdown();
        AudioRealTime::setSource(nullptr);
        // The count is static and would carry a reverb left on by one test into the next.
        ReverbEffect::referenceCount = 0;
    }

    // SceneLoaded is enough for most tests; those about ticking or pausing ask for LevelStarted.
    static Node* load(const char* xml, InitStage::Enum upTo = InitStage::SceneLoaded) { return loadNode(xml, upTo); }

    template <class T>
    static T* get(Node* node, const char* name = "")
    {
        // static_cast checks nothing at run time; the result is a T because the lookup is given
        // T's own type.
        return static_cast<T*>(node->getComponentByType(T::_info.type, false, FindSymbol(name), false, false));
    }

    // Counts sounds still playing. channels() can also hold stopped handles, so its size is no
    // measure of what is heard.
    static size_t busy(const SoundEvent* event)
    {
        size_t n = 0;
        for (const SoundChannel& c : event->channels())
            n += c.isPlaying();
        return n;
    }
    // The pointer leads into the event's own channel list and is null if nothing plays, so tests
    // check busy() or the pointer before using it.
    static const SoundChannel* firstBusy(const SoundEvent* event)
    {
        for (const SoundChannel& c : event->channels())
            if (c.isPlaying())
                return &c;
        return nullptr;
    }

    std::vector<float> render(uint32_t frames)
    {
        // Two floats per frame, for stereo: render(500) returns 1000 samples.
        std::vector<float> out(size_t(frames) * 2);
        sounds->system()->mix(out.data(), frames);
        return out;
    }

    // The notices this case raised after its set-up.
    bool notified(const std::string& part) const { return notifications(part) > 0; }
    // A notice counts once however often it contains the text, so a result of 1 means it was
    // raised a single time since set-up.
    size_t notifications(const std::string& part) const
    {
        size_t n = 0;
        for (const KRN::Test::NoticeRecorder::Notice& notice : notices.since(firstNotice))
            n += notice.text.find(part) != std::string::npos ? 1 : 0;
        return n;
    }

    static inline std::string* folder = nullptr;
    // The shared manager instance; the fixture shuts it down but does not own it.
    SoundManager* sounds = nullptr;
    KRN::Test::NoticeRecorder notices;
    size_t firstNotice = 0;
};

TEST_F(AudioComponentsTest, EventsAndCallbacksPlayAndStopAndTheTypeChoosesTheGroup)
{
    Node* node = load(R"(<node name="bell"><SoundEvent sound="tone" playEvent="ring" stopEvent="hush" soundType="music"/></node>)");
    SoundEvent* bell = get<SoundEvent>(node);
    ASSERT_NE(bell, nullptr);
    EXPECT_EQ(bell->channelGroupName(), FindSymbol("music"));
    EventManager* events = the<EventManager>();
    events->getEvent(node, "ring")->emit(nullptr);
    ASSERT_EQ(busy(bell), 1u);
    // The group comes from soundType="music" alone; the node names no group.
    EXPECT_EQ(firstBusy(bell)->channel.channelGroup(), sounds->getChannelGroup(FindSymbol("music")));
    events->getEvent(node, "hush")->emit(nullptr);
    EXPECT_EQ(busy(bell), 0u);

    // Rebinding after the load: the old event no longer plays.
    bell->setPlayEvent(Symbolize("chime"));
    events->getEvent(node, "ring")->emit(nullptr);
    EXPECT_EQ(busy(bell), 0u);
    events->getEvent(node, "chime")->emit(nullptr);
    EXPECT_EQ(busy(bell), 1u);
    EXPECT_TRUE(node->triggerPropertyCallback("SoundEvent", "stop"));
    EXPECT_EQ(busy(bell), 0u);
    sounds->update();
    // A freed slot is used again.
    EXPECT_TRUE(node->triggerPropertyCallback("SoundEvent", "play"));
    // Three sounds have been started by now, by "ring", "chime" and the callback, yet the list
    // holds one entry.
    EXPECT_EQ(bell->channels().size(), 1u);

    // "none" plays in the master group; an inactive event starts nothing and does not count.
    bell->setSoundType(Sound::none);
    EXPECT_EQ(bell->channelGroupName(), FindSymbol("master"));
    bell->setActive(false);
    // Earlier plays and stops have moved the counter, so the refused play is compared with its
    // present value, not with 0.
    const int32_t counted = bell->playCounter();
    bell->play(1.0f);
    EXPECT_EQ(bell->playCounter(), counted);
}

TEST_F(AudioComponentsTest, AMinimumIntervalLetsOnePlayOfAFrameThroughAndCountsBoth)
{
    SoundEvent* e = get<SoundEvent>(load(R"(<node name="n"><SoundEvent sound="tone" minInterval="0.5"/></node>)"));
    e->play(1.0f);
    // The clock has not moved since the first play: 0 s is less than 0.5 s, so no sound starts,
    // but the counter still goes to 2.
    e->play(1.0f);
    EXPECT_EQ(busy(e), 1u);
    EXPECT_EQ(e->playCounter(), 2);
    // Exactly the interval, which is already enough. The first tone has not been mixed to its end,
    // so two are then busy.
    g_now += 0.5;
    e->play(1.0f);
    EXPECT_EQ(busy(e), 2u);
}

TEST_F(AudioComponentsTest, SingleInstanceCountsPlaysAgainstStops)
{
    struct Step {
        char action; // p: play, s: stop
        int32_t counter;
        size_t playing;
    };
    // A sound starts when the counter rises to 1 and stops when it falls to 0. In the first case
    // two plays share one sound, and the first stop leaves it running. In the last, an early stop
    // takes the counter to -1, so the next play merely brings it back to 0 in silence and the one
    // after starts the sound.
    const std::vector<std::vector<Step>> cases = {
        {{'p', 1, 1}, {'p', 2, 1}, {'s', 1, 1}, {'s', 0, 0}},
        {{'p', 1, 1}, {'s', 0, 0}, {'p', 1, 1}},
        {{'s', -1, 0}, {'p', 0, 0}, {'p', 1, 1}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        // A new node for each case, so the counter starts at 0 again.
        Node* node = load(R"(<node name="single"><SoundEvent sound="tone" singleInstance="true"/></node>)");
        SoundEvent* e = get<SoundEvent>(node);
        for (const Step& step : cases[i]) {
            if (step.action == 'p')
                e->play(1.0f);
            else
                e->stop();
            EXPECT_EQ(e->playCounter(), step.counter);
            EXPECT_EQ(busy(e), step.playing);
        }
        NodeManager::destroy(node, false);
    }
}

TEST_F(AudioComponentsTest, VolumeAndPanAreDrawnWithinTheirSpreads)
{
    struct Case {
        const char* attributes;
        float factor;
        float volumeLo, volumeHi, panLo, panHi;
    };
    // The first variation is the full width of the volume spread, laid around volume times factor:
    // 0.8 * 0.5 = 0.4, give or take 0.2, is 0.2 to 0.6. Results are clamped: 0.9 plus 0.2 ends at
    // 1, and a pan of -1 less 0.5 stays at -1.
    const Case cases[] = {
        {R"(volume="1")", 0.5f, 0.5f, 0.5f, 0.0f, 0.0f},
        {R"(volume="0.8" variations="0.4 0 0")", 0.5f, 0.2f, 0.6f, 0.0f, 0.0f},
        {R"(volume="0.9" variations="0.4 0 0")", 1.0f, 0.7f, 1.0f, 0.0f, 0.0f},
        {R"(pan="-1" variations="0 1 0")", 1.0f, 1.0f, 1.0f, -1.0f, -0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        const std::string xml = std::string(R"(<node name="spread"><SoundEvent sound="tone" )") + c.attributes + "/></node>";
        Node* node = load(xml.c_str());
        SoundEvent* e = get<SoundEvent>(node);
        // The start values lie outside any volume or pan, so the first draw replaces them all.
        float vmin = 2, vmax = -2, pmin = 2, pmax = -2;
        for (int i = 0; i < 200; ++i) {
            e->play(c.factor);
            // The newest sound is at the back of the list.
            const SoundChannel& last = e->channels().back();
            vmin = std::min(vmin, last.getVolume());
            vmax = std::max(vmax, last.getVolume());
            pmin = std::min(pmin, last.getPan());
            pmax = std::max(pmax, last.getPan());
            e->stop();
            // Lets the manager clear the stopped sound away before the next of the 200 rounds.
            sounds->update();
        }
        EXPECT_GE(vmin, c.volumeLo - 1e-5f);
        EXPECT_LE(vmax, c.volumeHi + 1e-5f);
        // The draws must also reach close to both ends, or a constant would pass. With a width of
        // 0.4, the last 0.05 is an eighth of the range; 200 even draws would all miss it with a
        // chance of (7/8)^200, far below one in a billion.
        EXPECT_LT(vmin, c.volumeLo + 0.05f + 1e-5f);
        EXPECT_GT(vmax, c.volumeHi - 0.05f - 1e-5f);
        EXPECT_GE(pmin, c.panLo - 1e-5f);
        EXPECT_LE(pmax, c.panHi + 1e-5f);
        NodeManager::destroy(node, false);
    }
    // Written widths read back; the pitch then varies by half the width each way.
    SoundEvent* e = get<SoundEvent>(load(R"(<node name="w"><SoundEvent sound="tone" variations="0.4 0.2 2"/></node>)"));
    // The full widths are kept as written; the halving belongs to the draw and must not show here.
    EXPECT_EQ(e->variations(), V3f(0.4f, 0.2f, 2.0f));
}

TEST_F(AudioComponentsTest, LinkedEventsPlayStopAndStopLoopAlongTheChainOnce)
{
    // Three shapes of link: A to B ends normally, C and D point at each other, and E names an
    // event that does not exist.
    Node* node = load(R"(<node name="chain">
        <SoundEvent name="A" sound="loop" linkedSoundName="B" variations="0.5 0 0"/>
        <SoundEvent name="B" sound="loop"/>
        <SoundEvent name="C" sound="tone" linkedSoundName="D"/>
        <SoundEvent name="D" sound="tone" linkedSoundName="C"/>
        <SoundEvent name="E" sound="tone" linkedSoundName="nobody"/>
    </node>)");
    SoundEvent* a = get<SoundEvent>(node, "A");
    SoundEvent* b = get<SoundEvent>(node, "B");
    a->play(1.0f);
    ASSERT_EQ(busy(a), 1u);
    ASSERT_EQ(busy(b), 1u);
    // B has no variations of its own, so the two can agree only if A hands its drawn volume down
    // the link.
    EXPECT_FLOAT_EQ(firstBusy(b)->getVolume(), firstBusy(a)->getVolume()) << "B gets A's drawn volume";
    a->stopLoop();
    // stopLoop leaves the sound playing but takes away its repeats, so it ends with the present
    // pass.
    EXPECT_EQ(firstBusy(a)->channel.loopCount(), 0);
    EXPECT_EQ(firstBusy(b)->channel.loopCount(), 0);
    a->stop();
    EXPECT_EQ(busy(a) + busy(b), 0u);

    // A loop of links ends where it comes back, with one notice.
    SoundEvent* c = get<SoundEvent>(node, "C");
    SoundEvent* d = get<SoundEvent>(node, "D");
    c->play(1.0f);
    EXPECT_EQ(busy(c), 1u);
    // D's link leads back to C, which must not start a second time.
    EXPECT_EQ(busy(d), 1u);
    c->stopLoop();
    c->stop();
    c->play(1.0f);
    EXPECT_EQ(busy(d), 1u);
    // The loop has been met by two plays, a stopLoop and a stop by now, yet was reported once.
    EXPECT_EQ(notifications("loop back"), 1u);
    // Play, stop, play gives 1, 0, 1. Coming back to C through D would have counted it again.
    EXPECT_EQ(c->playCounter(), 1);

    // A missing link: the event plays alone, with one notice.
    SoundEvent* e = get<SoundEvent>(node, "E");
    e->play(1.0f);
    e->play(1.0f);
    e->stop();
    // Two plays and a stop have all met the missing link.
    EXPECT_EQ(notifications("No linked SoundEvent named 'nobody'"), 1u);
}

TEST_F(AudioComponentsTest, DistancesAndPositionedSoundsFollowTheirNode)
{
    Node* node = load(R"(<node name="mill" position="30 0">
        <SoundPositioner/>
        <SoundEvent sound="tone" soundType="positional"/>
    </node>)");
    SoundEvent* e = get<SoundEvent>(node);
    EXPECT_NEAR(e->distances3D().x, 11.18f, 0.01f);
    EXPECT_NEAR(e->distances3D().y, 150.33f, 0.01f);
    // A positional sound gets a group of its own, named after its node.
    EXPECT_EQ(e->channelGroupName(), FindSymbol("mill.positional"));
    Mixer::ChannelGroup* group = sounds->getChannelGroup(e->channelGroupName());
    ASSERT_NE(group, nullptr);
    // A group that is not persistent may go away with its node, as the end of this test expects.
    EXPECT_FALSE(sounds->isPersistentChannelGroup(e->channelGroupName()));

    e->play(1.0f);
    const SoundChannel* channel = firstBusy(e);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->channel.channelGroup(), group);
    EXPECT_EQ(channel->channel.position3D(), V3f(30, 0, 0)) << "starts at the node's world position";
    node->setPosition(V2f(-40, 5));
    // PostDraw is the stage in which the positioner passes the node's place on to sounds already
    // playing.
    ComponentManager::updateComponents(UpdateStage::PostDraw);
    EXPECT_EQ(channel->channel.position3D(), V3f(-40, 5, 0));
    // Being set 70 units to the left is a jump, not a movement, and gives the sound no velocity.
    EXPECT_EQ(get<SoundPositioner>(node)->soundVelocity(), V2f(0.0f));

    // Deleting the node releases its group.
    NodeManager::destroy(node, false);
    EXPECT_EQ(sounds->getChannelGroup(FindSymbol("mill.positional")), nullptr);
}

TEST_F(AudioComponentsTest, AManualPositionerTakesItsPositionFromItsProperties)
{
    Node* node = load(R"(<node name="cart" position="3 4">
        <SoundPositioner manualPosition="true"/>
        <SoundEvent sound="tone" soundType="positional"/>
    </node>)");
    SoundEvent* e = get<SoundEvent>(node);
    e->play(1.0f);
    // Property values are handed over by address, so these must be floats like the properties they
    // are written to.
    float x = 100, y = 50;
    node->setPropertyValue("SoundPositioner", "positionX", &x);
    node->setPropertyValue("SoundPositioner", "positionY", &y);
    // Moved away on purpose: the sound must follow neither the old place (3, 4) nor this one.
    node->setPosition(V2f(7, 7));
    ComponentManager::updateComponents(UpdateStage::PostDraw);
    EXPECT_EQ(firstBusy(e)->channel.position3D(), V3f(100, 50, 0));
}

TEST_F(AudioComponentsTest, AMuxPicksEvenlyFromItsPoolAndWithoutOnePlaysItsOwnSound)
{
    Node* node = load(R"(<node name="steps">
        <SoundEventMux name="pool" soundPool="a, b, c"/>
        <SoundEventMux name="plain" sound="tone"/>
    </node>)");
    SoundEventMux* mux = get<SoundEventMux>(node, "pool");
    ASSERT_EQ(mux->soundPool().size(), 3u);
    std::map<std::string, int> picks;
    for (int i = 0; i < 3000; ++i) {
        mux->play(1.0f);
        // play() stores the name it picked as the event's sound, so the pick can be read
        // afterwards.
        ++picks[mux->sound().c_str()];
        mux->stop();
        sounds->update();
    }
    for (const char* name : {"a", "b", "c"}) {
        SCOPED_TRACE(name);
        // 3000 picks from three names give 1000 each on average, with a standard deviation of
        // about 26, so 100 allows nearly four of them.
        EXPECT_NEAR(picks[name], 1000, 100);
    }
    SoundEventMux* plain = get<SoundEventMux>(node, "plain");
    plain->play(1.0f);
    // With no pool there is nothing to pick from, and the sound attribute is used as in a plain
    // SoundEvent.
    EXPECT_EQ(firstBusy(plain)->soundName(), FindSymbol("tone"));
}

TEST_F(AudioComponentsTest, DynamicSoundsMapTheirParameterToAVolume)
{
    Node* node = load(R"(<node name="crate">
        <SoundEvent name="hit" sound="tone"/>
        <DynamicSound name="hit"/>
        <DynamicSound name="nothing"/>
    </node>)");
    DynamicSound* dynamic = get<DynamicSound>(node, "hit");
    SoundEvent* hit = get<SoundEvent>(node, "hit");
    struct Case {
        float parameter;
        int channels; // started by this parameter
        float volume;
    };
    // The volume is the parameter over 100, for a range of 10 to 100. 32.5 gives 0.325, 150 is
    // clamped to 1, 5 lies below the range and starts nothing, and 10, the lower bound itself,
    // still plays at 0.1.
    for (const Case& c : {Case{32.5f, 1, 0.325f}, Case{150.0f, 1, 1.0f}, Case{5.0f, 0, 0.0f}, Case{10.0f, 1, 0.1f}}) {
        SCOPED_TRACE(c.parameter);
        // Sounds from earlier cases are still playing, so the increase is what counts.
        const size_t before = busy(hit);
        dynamic->trigger(c.parameter);
        ASSERT_EQ(busy(hit), before + size_t(c.channels));
        if (c.channels) {
            EXPECT_NEAR(hit->channels().back().getVolume(), c.volume, 1e-5f);
        }
    }
    // Raised during the load, for the DynamicSound without a SoundEvent of its name.
    EXPECT_TRUE(notified("No matching SoundEvent component named 'nothing' for 'DynamicSound'"));

    // With updateVolume, a playing sound only changes volume; below the range it falls silent.
    Node* loop = load(R"(<node name="wind"><SoundEvent name="w" sound="loop"/><DynamicSound name="w" updateVolume="true"/></node>)");
    DynamicSound* wind = get<DynamicSound>(loop, "w");
    SoundEvent* w = get<SoundEvent>(loop, "w");
    float parameter = 100.0f;
    // Writing the property starts the sound by itself; trigger() has not been called yet.
    loop->setPropertyValue("DynamicSound", "parameter", &parameter);
    EXPECT_EQ(busy(w), 1u);
    wind->trigger(5.0f);
    EXPECT_EQ(busy(w), 1u);
    // The event's own volume is changed too, not just that of the playing channel.
    EXPECT_FLOAT_EQ(w->volume(), 0.0f);
    EXPECT_FLOAT_EQ(firstBusy(w)->getVolume(), 0.0f);
    EXPECT_TRUE(wind->isLoop());
}

TEST_F(AudioComponentsTest, CollisionSoundsHearTheirCollisionEventOrWarnOnce)
{
    Node* lonely = load(R"(<node name="pebble"><SoundEvent name="impact" sound="tone"/><CollisionSound name="impact"/></node>)");
    CollisionSound* unheard = get<CollisionSound>(lonely);
    ASSERT_NE(unheard, nullptr);
    // Makes the component look for its collision event once more; the load has already failed to
    // find one and said so.
    unheard->setCollisionEventComponent(Symbol());
    EXPECT_EQ(notifications("No CollisionEvent component"), 1u) << "said once";

    // The sound hears the event its collision component sends, under that
    // component's event name; the strength is the contact's first field.
    Node* node = load(R"(<node name="rock"><CollisionEvent event="thud"/><CollisionEvent name="other" event="bump"/>
        <SoundEvent name="impact" sound="tone"/><CollisionSound name="impact"/></node>)");
    // Lives on the stack and is passed by address, so it must outlast both emits below.
    CollisionEvent::Contact contact;
    contact.impactStrength = 55.0f;
    the<EventManager>()->getEvent(node, "bump")->emit(&contact);
    SoundEvent* impact = get<SoundEvent>(node, "impact");
    // The CollisionSound names no component, and with two on the node it listens to the unnamed
    // one, whose event is "thud".
    EXPECT_EQ(busy(impact), 0u) << "not the chosen component's event";
    the<EventManager>()->getEvent(node, "thud")->emit(&contact);
    ASSERT_EQ(busy(impact), 1u);
    // The strength of 55 goes through the same mapping as a DynamicSound parameter: 55 / 100.
    EXPECT_NEAR(impact->channels().back().getVolume(), 0.55f, 1e-5f);
}

TEST_F(AudioComponentsTest, PropertyBasedSoundsReadFloatPathsOnly)
{
    Node* node = load(R"(<node name="gauge" position="32.5 0">
        <SoundEvent name="s" sound="tone"/>
        <PropertyBasedSound name="s" path=":SoundEvent(s)/volume"/>
        <SoundEvent name="t" sound="tone"/>
        <PropertyBasedSound name="t" path=":SoundEvent(t)/priority"/>
        <SoundEvent name="u" sound="tone"/>
        <PropertyBasedSound name="u" path=":SoundEvent(u)/playAt"/>
        <SoundEvent name="v" sound="tone"/>
        <PropertyBasedSound name="v" path=":Nothing/x"/>
    </node>)");
    // A path starting with a colon reaches a component on the node itself, here the volume of the
    // very event the sound plays.
    EXPECT_TRUE(get<PropertyBasedSound>(node, "s")->resolved());
    // The paths are checked while loading, so these notices are there before anything is
    // triggered.
    EXPECT_TRUE(notified("Only f32 properties are supported, :SoundEvent(t)/priority is not"));
    EXPECT_FALSE(get<PropertyBasedSound>(node, "t")->resolved()) << "a u8 read as f32 would read past it";
    EXPECT_TRUE(notified("Propery :SoundEvent(u)/playAt is not readable!"));
    EXPECT_FALSE(get<PropertyBasedSound>(node, "u")->resolved());
    EXPECT_TRUE(notified("Didn't find property ':Nothing/x'"));

    // The volume property (1.0) is below the range 10..100: nothing; at 32.5, 0.325.
    PropertyBasedSound* s = get<PropertyBasedSound>(node, "s");
    SoundEvent* event = get<SoundEvent>(node, "s");
    s->trigger();
    EXPECT_EQ(busy(event), 0u);
    event->setVolume(32.5f);
    s->trigger();
    ASSERT_EQ(busy(event), 1u);
    EXPECT_NEAR(event->channels().back().getVolume(), 1.0f, 1e-5f) << "0.325 of a volume of 32.5, clamped to 1";
    // Triggering the unresolved ones does nothing.
    get<PropertyBasedSound>(node, "t")->trigger();
    EXPECT_EQ(busy(get<SoundEvent>(node, "t")), 0u);
}

TEST_F(AudioComponentsTest, AContinuousPropertySoundFollowsEveryTickAndDeactivatingStopsALoop)
{
    Node* node = load(R"(<node name="engine">
        <SoundEvent name="hum" sound="loop" volume="50"/>
        <PropertyBasedSound name="hum" path=":SoundEvent(hum)/volume" continuous="true" updateVolume="true"/>
    </node>)",
                      InitStage::LevelStarted);
    SoundEvent* hum = get<SoundEvent>(node, "hum");
    // No trigger() is called: a continuous sound reads its property in this stage, and 50 lies
    // within the range.
    ComponentManager::updateComponents(UpdateStage::TickLogic);
    ASSERT_EQ(busy(hum), 1u);
    // Deactivates the PropertyBasedSound, not the SoundEvent. A loop would not end by itself, so
    // its driver has to stop it.
    get<PropertyBasedSound>(node, "hum")->setActive(false);
    EXPECT_EQ(busy(hum), 0u);
}

TEST_F(AudioComponentsTest, ReverbIsHeardWhileAnyInstanceIsLive)
{
    Node* node = load(R"(<node name="cave">
        <ReverbEffect name="one" dryLevel="0.5"/>
        <ReverbEffect name="two" channelGroup="sfx"/>
    </node>)");
    ReverbEffect* one = get<ReverbEffect>(node, "one");
    ReverbEffect* two = get<ReverbEffect>(node, "two");
    Mixer::ChannelGroup* master = sounds->getChannelGroup(FindSymbol("master"));
    Mixer::ChannelGroup* sfx = sounds->getChannelGroup(FindSymbol("sfx"));
    ASSERT_NE(sounds->getDSPEffect(master, DSP::SfxReverb), nullptr);
    // Loading creates the effect but leaves it bypassed until an instance goes live. "one" names
    // no group and works on master.
    EXPECT_TRUE(sounds->getDSPEffect(master, DSP::SfxReverb)->bypass());

    EXPECT_TRUE(node->triggerPropertyCallback("ReverbEffect", "one", "switchOn"));
    EXPECT_EQ(ReverbEffect::referenceCount, 1);
    EXPECT_FALSE(sounds->getDSPEffect(master, DSP::SfxReverb)->bypass());
    // A level becomes 1000 times its natural logarithm: 0.5 gives about -693.
    EXPECT_NEAR(sounds->getDSPParameter(master, DSP::SfxReverb, DSP::DryLevel), 1000.0f * std::log(0.5f), 0.01f);
    one->setDryLevel(0.0f);
    // The logarithm of 0 is minus infinity, so the parameter is held at -10000.
    EXPECT_FLOAT_EQ(sounds->getDSPParameter(master, DSP::SfxReverb, DSP::DryLevel), -10000.0f);
    one->setWetLevel(2.0f);
    EXPECT_FLOAT_EQ(sounds->getDSPParameter(master, DSP::SfxReverb, DSP::WetLevel), 2000.0f);
    // The other group's reverb is switched by the shared count too.
    two->switchOff();
    // "two" was not live, so switching it off must not take away the count that "one" holds.
    EXPECT_EQ(ReverbEffect::referenceCount, 1);
    two->setLive(true);
    two->setLive(false);
    // The count went to 2 and back to 1, and "one" alone keeps the sfx reverb sounding as well.
    EXPECT_FALSE(sounds->getDSPEffect(sfx, DSP::SfxReverb)->bypass());

    // Removing the live one lowers the count: the reverb goes quiet.
    node->removeComponent(one, true);
    // "one" was still switched on when removed; its removal has to give the count back, or the
    // reverb would stay on for good.
    EXPECT_EQ(ReverbEffect::referenceCount, 0);
    EXPECT_TRUE(sounds->getDSPEffect(master, DSP::SfxReverb)->bypass());
}

TEST_F(AudioComponentsTest, AFadeMovesTheGroupVolumeOverRealTime)
{
    Node* node = load(R"(<node name="fader">
        <FadeGroupVolume group="menu" volume="0" duration="2" active="false"/>
        <FadeGroupVolume name="instant" group="music" volume="0.25" duration="0" active="false"/>
    </node>)");
    FadeGroupVolume* fade = get<FadeGroupVolume>(node);
    EXPECT_FLOAT_EQ(fade->startVolume(), 1.0f) << "from the group's volume when created";
    // Earlier than the 100 at which the node was loaded: the fade counts from the moment it is
    // triggered, not from its creation.
    g_now = 10.0;
    EXPECT_TRUE(node->triggerPropertyCallback("FadeGroupVolume", "fade"));
    g_now = 11.0;
    ComponentManager::updateComponents(UpdateStage::FrameDraw);
    // One of two seconds has passed, half the way from 1 to 0.
    EXPECT_FLOAT_EQ(sounds->getVolume(FindSymbol("menu")), 0.5f);
    // Half a second past the end; the volume must stop at the target rather than run on to -0.25.
    g_now = 12.5;
    ComponentManager::updateComponents(UpdateStage::FrameDraw);
    EXPECT_FLOAT_EQ(sounds->getVolume(FindSymbol("menu")), 0.0f);
    // The component was loaded inactive, switched on by the callback, and switches itself off at
    // the target.
    EXPECT_FALSE(fade->active());

    // No duration: the target at once; on "music" it is the user volume in force.
    get<FadeGroupVolume>(node, "instant")->fade();
    ComponentManager::updateComponents(UpdateStage::FrameDraw);
    EXPECT_FLOAT_EQ(sounds->musicVolume(), 0.25f);
    // The user's saved setting stays as it was, so a fade in the game does not change it.
    EXPECT_FLOAT_EQ(sounds->savedMusicVolume(), 1.0f);
}

TEST_F(AudioComponentsTest, MuteChannelGroupFollowsThePause)
{
    // The third one names a group that does not exist, which must do no harm on loading or on a
    // change of pause.
    Node* node = load(R"(<node name="pause">
        <MuteChannelGroup channelGroup="music"/>
        <MuteChannelGroup name="menuOnly" channelGroup="menu" activeInPause="true"/>
        <MuteChannelGroup name="none" channelGroup="nothing"/>
    </node>)",
                      InitStage::LevelStarted);
    (void)node;
    Mixer::ChannelGroup* music = sounds->getChannelGroup(FindSymbol("music"));
    Mixer::ChannelGroup* menu = sounds->getChannelGroup(FindSymbol("menu"));
    EXPECT_FALSE(music->muted());
    // activeInPause turns the rule round: this group is muted while the game runs and heard while
    // it is paused.
    EXPECT_TRUE(menu->muted());
    // The groups change within this call; no update stage runs before they are checked.
    the<Korrin>()->setPaused(true);
    EXPECT_TRUE(music->muted());
    EXPECT_FALSE(menu->muted());
    // Also leaves the game unpaused for the tests that follow.
    the<Korrin>()->setPaused(false);
    EXPECT_FALSE(music->muted());
}

// A node deleted while its sounds play: the handles detach, and the ends
// that arrive afterwards reach no freed memory.
TEST_F(AudioComponentsTest, ANodeDeletedWhileItsSoundsPlay)
{
    Node* node = load(R"(<node name="doomed"><SoundEvent sound="loop"/><SoundEvent name="two" sound="tone"/></node>)");
    get<SoundEvent>(node)->play(1.0f);
    get<SoundEvent>(node, "two")->play(1.0f);
    // Mixes a little first, so that both sounds are under way when the node goes.
    render(500);
    get<SoundEvent>(node, "two")->stop(); // an end queued for a handle about to go
    NodeManager::destroy(node, false);
    // Mixes on after the handles are gone; the update below then deals with the ends that have
    // gathered.
    render(10000);
    sounds->update();
    // One of the two sounds was a loop, so a count of 0 shows that deleting the node stopped it.
    EXPECT_EQ(sounds->getChannelsPlaying(), 0);
}

// Starts its node's sound as soon as the node is made, where the template puts it.
class SpawnerChime : public Component {
    KRN_COMPONENT(SpawnerChime, Component, 0)
public:
    void init(void* data, InitStage::Enum stage) override
    {
        // The base class sees the stage first, before the sound is started.
        Super::init(data, stage);
        // Created comes before the spawner's place has reached the sound, which is the case the
        // test needs. The node must carry a SoundEvent, as the result is used unchecked.
        if (stage == InitStage::Created)
            owner()->getComponent<SoundEvent>()->play(1.0f);
    }
};

// Registered so that the template below can name the component as an XML element.
KRN_REGISTER_COMPONENT(SpawnerChime)

TEST_F(AudioComponentsTest, ASpawnedPositionerMovesItsSoundsToTheNewPlaceAtOnce)
{
    TiXmlDocument document;
    document.Parse(R"(<root><node templateName="Hum" name="hum">
        <SoundPositioner/><SoundEvent sound="tone" soundType="positional"/><SpawnerChime/></node></root>)");
    TemplateManager* templates = the<TemplateManager>();
    // Takes the template out of the scene and makes it known under "Hum", the name the spawner
    // asks for.
    templates->parseScene(document.RootElement()->FirstChildElement(), FixedSymbolize("level"));
    Node* spawner = load(R"(<node name="spawner" position="30 4"><SpawnOnEvent templateName="Hum"/></node>)");
    get<SpawnOnEvent>(spawner)->spawn();
    // The spawned node is found by the name its template gives it, "hum".
    Node* hum = NodeManager::getNode(FindSymbol("hum"));
    ASSERT_NE(hum, nullptr);
    const SoundChannel* channel = firstBusy(get<SoundEvent>(hum));
    ASSERT_NE(channel, nullptr);
    // Started at the template's place; no update stage has run since.
    EXPECT_EQ(channel->channel.position3D(), V3f(30, 4, 0));
    // TearDown does not touch the templates, so "Hum" is cleared here to keep it out of later
    // tests.
    templates->clear();
}

} // namespace
