// Sound actions on the offline mixer: effect switches and fades on channel
// groups found by name, group volumes heard in the mix, and a channel whose
// owner goes mid-fade.
#include "audio/SoundManager.h"
#include "componentsystem/ComponentManager.h"
#include "components/audio/RealTime.h"
#include "components/audio/SoundEvent.h"
#include "base/Initializer.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/PropertyReference.h"
#include "actions/ActionManager.h"
#include "actions/PropertyActions.h"
#include "actions/SoundActions.h"

#include "common/AudioTestSupport.h"
#include "common/ComponentSupport.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <functional>
#include <memory>

namespace KRN::Test {
namespace {

// No test here moves this clock, so real time stands still for the sound events and playback
// advances by mixing alone.
double g_soundActionsNow = 100.0;
double soundActionsClock() { return g_soundActionsNow; }

// Actions are moved by advance and the sound by mix, and neither moves the other. A test can
// therefore set a fade to an exact point first and then measure what is heard there.
class SoundActionsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The slash is part of the stored path because file names are appended to it directly.
        folder = new std::string(makeTempDir("soundactions") + "/");
        ASSERT_TRUE(writeTone(*folder + "tone.wav", 441.0, 4.0, 1, 44100, 0.5));
    }
    static void TearDownTestSuite() { delete folder; }

    void SetUp() override
    {
        Initializer::Initialize();
        ComponentManager::init();
        ComponentManager::recreatePools();
        NodeManager::initScene(16);
        the<PropertyReferenceManager>()->init();
        // The output kind has to be chosen before init, so that the sound system comes up on the
        // offline mixer.
        SoundManager::setOutput(Mixer::OutputKind::Offline);
        sounds = the<SoundManager>();
        sounds->init();
        TiXmlElement element("sound");
        element.SetAttribute("filename", "tone.wav");
        // The definition is requested and processed before any test loads a node, since the nodes
        // refer to the sound by the name \"tone\".
        sounds->requestResource(FixedSymbolize("tone"), sounds->createDefFromXml(&element, folder->c_str(), folder->c_str()));
        sounds->processRequests();
        AudioRealTime::setSource(&soundActionsClock);
        actions = Singleton<ActionManager>::instance();
        actions->init();
        sfx = sounds->getChannelGroup(FindSymbol("sfx"));
        master = sounds->getChannelGroup(FindSymbol("master"));
        // The effects must be on their groups before their parameters are set. The values given
        // below, 4000 and 1, are the ones the tests count on as a starting point.
        sounds->addDSPEffect(sfx, DSP::Lowpass, false);
        sounds->addDSPEffect(master, DSP::PitchShift, false);
        sounds->setDSPParameter(sfx, DSP::Lowpass, DSP::Cutoff, 4000.0f);
        sounds->setDSPParameter(master, DSP::PitchShift, DSP::Pitch, 1.0f);
    }

    void TearDown() override
    {
        // Running actions go first, while the components and channel groups they act on still
        // exist. The nodes follow, and the sound system is shut down after them.
        actions->killAll();
        NodeManager::deleteAll();
        sounds->shutdown();
        AudioRealTime::setSource(nullptr);
    }

    // The tone's level in the mix over the frames after a short settling.
    double level()
    {
        // Room for 8820 stereo frames, 0.2 s at 44100 Hz. Each call plays that much of the tone,
        // so two calls measure different stretches of it, and the level is taken from the second
        // half of the buffer.
        std::vector<float> out(size_t(8820) * 2);
        sounds->system()->mix(out.data(), 8820);
        return toneLevel(out, 0, 441.0, 4410, 8820);
    }

    float cutoff(SoundManager::ChannelGroup* group) const
    {
        return sounds->getDSPParameter(group, DSP::Lowpass, DSP::Cutoff);
    }

    static inline std::string* folder = nullptr;
    SoundManager* sounds = nullptr;
    ActionManager* actions = nullptr;
    // Looked up again in each SetUp, since TearDown shuts down the sound system that the groups
    // come from.
    SoundManager::ChannelGroup* sfx = nullptr;
    SoundManager::ChannelGroup* master = nullptr;
};

TEST_F(SoundActionsTest, ALowpassFadeStartsFromTheGroupsCutoffUnlessGivenAStart)
{
    struct Case {
        float start;
        float halfWay;
    };
    // A start of -1 means the group's present cutoff: half way is (4000 + 22050) / 2 = 13025. With
    // 500 given it is (500 + 22050) / 2 = 11275, whatever the group has.
    const Case cases[] = {{-1.0f, 13025.0f}, {500.0f, 11275.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        // The case before leaves the cutoff at 22050, so the known start has to be set again.
        sounds->setDSPParameter(sfx, DSP::Lowpass, DSP::Cutoff, 4000.0f);
        actions->runAction(new Actions::FadeLowpassCutoff(FindSymbol("sfx"), 1.5f, 22050.0f, c.start));
        actions->advance(0.75f, 0.75f);
        EXPECT_FLOAT_EQ(cutoff(sfx), c.halfWay);
        actions->advance(0.75f, 0.75f);
        EXPECT_FLOAT_EQ(cutoff(sfx), 22050.0f);
        EXPECT_EQ(actions->numActions(), 0u);
    }
}

TEST_F(SoundActionsTest, AGroupVolumeFadeHalvesWhatIsHeardHalfWay)
{
    Node* node = loadNode(R"(<node name="band"><SoundEvent sound="tone" soundType="music"/></node>)");
    node->getComponent<SoundEvent>()->play(1.0f);
    const double full = level();
    // Stops the test if the tone is not heard at all. The ratio below would otherwise divide by
    // almost nothing, and the final silence would prove nothing.
    ASSERT_GT(full, 0.1);
    actions->runAction(new Actions::FadeGroupVolume(FindSymbol("music"), 1.0f, 0.0f));
    actions->advance(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(sounds->getVolume(FindSymbol("music")), 0.5f);
    // Measured in the mixed samples, not read from a setting, hence the tolerance of 0.02 where
    // the volume above is compared as an exact 0.5.
    EXPECT_NEAR(level() / full, 0.5, 0.02);
    actions->advance(0.5f, 0.5f);
    EXPECT_LT(level(), full * 0.01);
    EXPECT_FLOAT_EQ(sounds->savedMusicVolume(), 1.0f) << "the user volume in force, not the saved one";
}

TEST_F(SoundActionsTest, BypassesSwitchTheFilterOfTheGroupAndThePitchShifterOfMaster)
{
    struct Case {
        const char* name;
        std::function<Actions::ActionBase*(bool)> make;
        // Fetched when the table is built, after SetUp has added the effects, and compared across
        // both passes. The action has to switch this very effect, not put another in its place.
        Mixer::Effect* effect;
    };
    const Case cases[] = {
        {"lowpass", [](bool on) { return new Actions::BypassLowpass(FindSymbol("sfx"), on); },
         sounds->getDSPEffect(sfx, DSP::Lowpass)},
        {"pitch", [](bool on) { return new Actions::BypassPitchShift(on); }, sounds->getDSPEffect(master, DSP::PitchShift)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.effect, nullptr);
        // On first, then off, so the second pass has to undo a bypass that is really in force.
        for (bool bypass : {true, false}) {
            actions->runAction(c.make(bypass));
            actions->advance(0.0f, 0.016f); // one-shots fire even while paused
            EXPECT_EQ(c.effect->bypass(), bypass);
        }
    }
}

TEST_F(SoundActionsTest, ThePitchFadeActsOnMaster)
{
    actions->runAction(new Actions::FadePitchShift(1.0f, 1.0f, 2.0f));
    actions->advance(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(sounds->getDSPParameter(master, DSP::PitchShift, DSP::Pitch), 1.5f);
    // Queued in the middle of the pitch fade: the next frame fires the setter and also completes
    // the fade, from 1.5 to 2.
    actions->runAction(new Actions::SetGroupVolume(FindSymbol("menu"), 0.25f));
    actions->advance(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(sounds->getDSPParameter(master, DSP::PitchShift, DSP::Pitch), 2.0f);
    EXPECT_FLOAT_EQ(sounds->getVolume(FindSymbol("menu")), 0.25f);
}

TEST_F(SoundActionsTest, AMissingGroupOrEffectIsLeftAlone)
{
    const Symbol nowhere = Symbolize("nowhere");
    // The two ways to miss: \"nowhere\" has no channel group, while \"music\" has a group that
    // lacks the effect.
    const Symbol music = FindSymbol("music"); // no low-pass filter
    actions->runAction(new Actions::BypassLowpass(nowhere, true));
    actions->runAction(new Actions::BypassLowpass(music, true));
    actions->runAction(new Actions::FadeLowpassCutoff(nowhere, 1.0f, 100.0f));
    actions->runAction(new Actions::FadeLowpassCutoff(music, 1.0f, 100.0f));
    actions->runAction(new Actions::FadeGroupVolume(nowhere, 1.0f, 0.0f));
    actions->runAction(new Actions::SetGroupVolume(nowhere, 0.0f));
    // One frame as long as the fades, so the one-shots fire and the fades reach their end, where a
    // final write could still go wrong.
    actions->advance(1.0f, 1.0f);
    EXPECT_EQ(actions->numActions(), 0u);
    EXPECT_EQ(sounds->getChannelGroup(nowhere), nullptr) << "nothing made";
    // The actions must not fall back on another group. The filter on sfx keeps its state and its
    // cutoff, and the six group volumes stay at 1 although two actions asked for 0.
    EXPECT_FALSE(sounds->getDSPEffect(sfx, DSP::Lowpass)->bypass());
    EXPECT_FLOAT_EQ(cutoff(sfx), 4000.0f);
    for (const char* group : {"master", "sfx", "menu", "environment", "music", "video"})
        EXPECT_FLOAT_EQ(sounds->getVolume(FindSymbol(group)), 1.0f) << group;
}

TEST_F(SoundActionsTest, AChannelFadeReachesTheChannelOnlyWhileItsOwnerLives)
{
    Node* node = loadNode(R"(<node name="bell"><SoundEvent sound="tone"/></node>)");
    auto* bell = node->getComponent<SoundEvent>();
    bell->play(1.0f);
    ASSERT_EQ(bell->channels().size(), 1u);
    // The event hands out its channels as const, but the fade needs one it can write to. The
    // pointer leads into the event's own list and is not read here once the event is removed.
    SoundChannel* channel = const_cast<SoundChannel*>(&bell->channels().front());
    ASSERT_FLOAT_EQ(channel->getVolume(), 1.0f);
    actions->runAction(new Actions::FadeSoundVolume(bell, channel, 1.0f, 0.0f));
    actions->advance(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(channel->getVolume(), 0.5f);

    node->removeComponent(bell, true); // its channels go with it
    // The fade still holds its channel pointer in this frame, so it has to check the owner before
    // it touches the channel. The frame also completes the fade's 1 s.
    actions->advance(0.5f, 0.5f);
    EXPECT_EQ(actions->numActions(), 0u);
}

TEST_F(SoundActionsTest, SetPropertySwitchesASoundEventsSoundType)
{
    Node* node = loadNode(R"(<node name="bell"><SoundEvent sound="tone" soundType="environment"/></node>)");
    auto* bell = node->getComponent<SoundEvent>();
    struct Case {
        const char* name;
        std::function<Actions::SetPropertyAction<Sound::Type>*(Sound::Type)> make;
    };
    const Case cases[] = {
        {"by class", [&](Sound::Type t) { return new Actions::SetPropertyAction<Sound::Type>(node, "SoundEvent", "soundType", t); }},
        {"by component", [&](Sound::Type t) { return new Actions::SetPropertyAction<Sound::Type>(bell, "soundType", t); }},
        {"by id",
         [&](Sound::Type t) { return new Actions::SetPropertyAction<Sound::Type>(bell, FixedSymbolize("SoundEvent.soundType"), t); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to the other type, so that each way of naming the property has to make the change
        // itself.
        bell->setSoundType(Sound::environment);
        Actions::SetPropertyAction<Sound::Type>* set = c.make(Sound::music);
        // Asked before the action is handed over; the test does not touch it after it has run.
        EXPECT_TRUE(set->isValid());
        actions->runAction(set);
        actions->advance(0.0f, 0.016f);
        EXPECT_EQ(bell->soundType(), uint32_t(Sound::music));
        // The property's setter has to run, not just the stored value change: the group that the
        // event plays in follows its type.
        EXPECT_EQ(bell->channelGroupName(), FindSymbol("music"));
    }
}

} // namespace
} // namespace KRN::Test
