// The sound system, its sounds and channels, rendered offline.
#include "audio/SoundChannel.h"
#include "audio/SoundManager.h"

#include "Korrin/Korrin.h"
#include "common/AudioTestSupport.h"
#include "common/TestSupport.h"
#include "core/ConfigurationManager.h"
#include "graphics/Camera2D.h"
#include "platform/os/Logger.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <memory>

using namespace KRN;
using namespace KRN::Test;

namespace {

// Every test runs against the one shared SoundManager, started in SetUp and shut down in TearDown,
// so no groups or channels carry over. Sound only advances when a test calls render, which makes
// clocks and channel ends exact to the frame.
class SoundManagerTest : public ::testing::Test {
protected:
    // The tones are written once and shared by the tests. At 44100 frames a second, a 441 Hz sine
    // has a period of 100 frames, and short.wav at 0.1 s is 4410 frames long. Only only.wav lies
    // in the first folder, so a path tells which of the two was chosen.
    static void SetUpTestSuite()
    {
        folder = new std::string(makeTempDir("soundmanager"));
        KRN::Test::writeFile(*folder + "/first/sounds/.keep", "");
        KRN::Test::writeFile(*folder + "/second/sounds/.keep", "");
        ASSERT_TRUE(writeTone(*folder + "/second/sounds/tone.wav", 441.0, 1.0));
        ASSERT_TRUE(writeTone(*folder + "/second/sounds/short.wav", 441.0, 0.1));
        ASSERT_TRUE(writeTone(*folder + "/first/sounds/only.wav", 441.0, 0.5));
        ASSERT_TRUE(writeTone(*folder + "/second/sounds/long.wav", 441.0, 2.0));
    }
    static void TearDownTestSuite() { delete folder; }

    void SetUp() override
    {
        // The logger outlives the single test. Tests that count lines in its file must therefore
        // compare with a count taken beforehand.
        if (!logger.started())
            logger.start(true);
        // Chosen before init, so that the system comes up on the output that render pulls from.
        SoundManager::setOutput(Mixer::OutputKind::Offline);
        sounds = the<SoundManager>();
        sounds->init();
    }
    void TearDown() override { sounds->shutdown(); }

    static std::string first() { return *folder + "/first/sounds/"; }
    static std::string second() { return *folder + "/second/sounds/"; }

    // Requests the elements' sounds for the scope, as a level load does, and
    // runs the pass; the first element's sound.
    Sound* request(const char* xml, FixedSymbol scope = FixedSymbolize("level"))
    {
        TiXmlDocument document;
        // The elements are wrapped in a root because a caller may pass several siblings, and an
        // XML document has a single root element.
        document.Parse((std::string("<root>") + xml + "</root>").c_str());
        FixedSymbol firstName;
        for (const TiXmlElement* e = document.RootElement()->FirstChildElement(); e; e = e->NextSiblingElement()) {
            Sound::Def* def = sounds->createDefFromXml(e, first().c_str(), second().c_str());
            def->scope = scope;
            // An element without a name is registered under its file name as written, so only.wav
            // is later found as "only.wav".
            const FixedSymbol name =
                FixedSymbolize(e->Attribute("name") ? e->Attribute("name") : e->Attribute("filename"));
            // The def is handed over here and not deleted. Tests that call createDefFromXml
            // without requesting the sound keep the def in a unique_ptr instead.
            sounds->requestResource(name, def);
            if (firstName.empty())
                firstName = name;
        }
        // One pass covers the complete set of requests: it loads what was asked for and drops
        // loaded sounds that were not asked for again. A second call to this helper therefore
        // replaces the sounds of the first.
        sounds->processRequests();
        return sounds->getIfLoaded(firstName);
    }

    // Mixes the given number of frames and returns them as interleaved stereo, two floats a frame.
    // The mixer clock moves on by the same number, so this is also how a test lets time pass.
    std::vector<float> render(uint32_t frames)
    {
        std::vector<float> out(size_t(frames) * 2);
        sounds->system()->mix(out.data(), frames);
        return out;
    }

    static inline std::string* folder = nullptr;
    SoundManager* sounds = nullptr;
};

TEST_F(SoundManagerTest, UserVolumesReachTheirGroupsThroughTheMasterFactors)
{
    Sound* tone = request(R"(<sound name="tone" filename="tone.wav"/>)");
    ASSERT_NE(tone, nullptr);
    ASSERT_NE(tone->data(), nullptr);
    // The three factors are for master, music and sfx in that order. Music ends at 0.5 x 0.6 = 0.3
    // and sfx at 0.8 x 1.0 = 0.8, and a sound in the menu group comes out at the sfx level too.
    sounds->setMasterVolumes(V3f(1.0f, 0.5f, 0.8f));
    sounds->setMusicVolume(0.6f);
    struct Case {
        const char* group;
        float peak;
    };
    for (const Case& c : {Case{"master", 1.0f}, Case{"music", 0.3f}, Case{"sfx", 0.8f}, Case{"menu", 0.8f}}) {
        SCOPED_TRACE(c.group);
        SoundChannel channel;
        // Started paused, so that the group and the 2-D mode are in place before the first frame
        // is mixed. Otherwise the measured peak could include frames at another level.
        tone->play(&channel, true);
        sounds->addToChannelGroup(&channel, FindSymbol(c.group));
        channel.setPositioned(false);
        channel.setPaused(false);
        // 4410 frames hold 44 full periods of the tone, so the sine's peak is certain to be in the
        // buffer.
        const std::vector<float> out = render(4410);
        EXPECT_NEAR(peak(out, 0), c.peak, 0.002f);
        EXPECT_NEAR(peak(out, 1), c.peak, 0.002f);
        // Without the stop this tone would play on into the next case and add to its peak.
        channel.stop();
    }
    // The group reports the product with the master factor, 0.3, not the 0.6 the user set. An
    // unknown group reads as 0.
    EXPECT_FLOAT_EQ(sounds->getVolume(FindSymbol("music")), 0.3f);
    EXPECT_FLOAT_EQ(sounds->getVolume(FindSymbol("nothing")), 0.0f);

    // The plain setter leaves the user's saved value and its configuration entry.
    ConfigurationManager* config = the<ConfigurationManager>();
    sounds->setMusicVolume(0.2f);
    EXPECT_FLOAT_EQ(sounds->savedMusicVolume(), 1.0f);
    EXPECT_FLOAT_EQ(config->getValue<float>(config->getEntry("musicVolume", "sound")), 1.0f);
    // The saved setter does both: it changes the volume in use and writes the configuration entry.
    sounds->setSavedMusicVolume(0.2f);
    EXPECT_FLOAT_EQ(sounds->musicVolume(), 0.2f);
    EXPECT_FLOAT_EQ(config->getValue<float>(config->getEntry("musicVolume", "sound")), 0.2f);
    // setVolume by name: user volumes for the three, the group itself otherwise.
    sounds->setVolume(FindSymbol("sfx"), 0.5f);
    EXPECT_FLOAT_EQ(sounds->sfxVolume(), 0.5f);
    // The menu group has no user volume, so 0.25 is set on the group as it stands, without the sfx
    // factor of 0.8.
    sounds->setVolume(FindSymbol("menu"), 0.25f);
    EXPECT_FLOAT_EQ(sounds->getVolume(FindSymbol("menu")), 0.25f);
}

TEST_F(SoundManagerTest, FrozenTimeNeverShowsOnTheClockAndStartsLandAfterIt)
{
    Sound* tone = request(R"(<sound name="tone" filename="tone.wav"/>)");
    render(1000);
    sounds->freeze();
    render(88200); // two seconds frozen
    sounds->unfreeze();
    // The mixer has run 1000 + 88200 = 89200 frames, but the clock shown to callers stays at 1000.
    // The difference of 88200 is kept as an offset from then on.
    EXPECT_EQ(sounds->getDSPClock(), 1000u);
    EXPECT_EQ(sounds->mixerClock() - sounds->getDSPClock(), 88200u);

    SoundChannel channel;
    tone->play(&channel, true);
    channel.setPositioned(false);
    channel.setPositionSample(25); // the peak of the sine: full scale at once
    const u64 t = sounds->getDSPClock() + 3000;
    // Callers give start times on the clock without the frozen span, and the channel holds them on
    // the mixer's. Here 1000 + 3000 = 4000 becomes 4000 + 88200 = 92200.
    channel.setStartClock(t);
    EXPECT_EQ(channel.getStartClock(), t + 88200);
    channel.setPaused(false);
    const std::vector<float> out = render(10000);
    EXPECT_EQ(firstSound(out), 3000u);
    // The render covers mixer frames 89200 to 99199, so a first sound at index 3000 lies at 99200
    // - 10000 + 3000 = 92200, exactly the start that was set.
    EXPECT_EQ(sounds->mixerClock() - 10000 + firstSound(out), t + 88200);

    // Conversions on that clock.
    const u64 c = sounds->getDSPClock();
    EXPECT_EQ(sounds->timeInSamples(1.0f, false), 44100u);
    EXPECT_EQ(sounds->timeInSamples(1.0f, true), c + 44100);
    // The clock stands at 11000, so c - 22050 wraps around in unsigned arithmetic. The expected
    // -0.5 s requires the distance to the clock to be taken as a signed number: -22050 / 44100.
    EXPECT_FLOAT_EQ(sounds->samplesInTime(c - 22050, true), -0.5f);
    EXPECT_FLOAT_EQ(sounds->samplesInTime(22050, false), 0.5f);
}

TEST_F(SoundManagerTest, ALoopingSoundWithLoopCountZeroEndsAfterItsPassAndItsHandleHearsOfItInUpdate)
{
    Sound* loop = request(R"(<sound name="loop" filename="short.wav" loop="true"/>)");
    ASSERT_TRUE(loop->loop());
    SoundChannel a, b;
    loop->play(&a, false);
    loop->play(&b, false);
    EXPECT_EQ(loop->playCount(), 2);
    // A loop count of -1 means endless, which is what a sound with loop="true" starts with.
    EXPECT_EQ(a.channel.loopCount(), -1);
    EXPECT_FLOAT_EQ(a.length, 0.1f);
    // Passes are 4410 frames long, so after 10000 frames both channels are 1180 frames into their
    // third.
    render(10000);
    EXPECT_TRUE(a.isPlaying());
    // Zero lets the running pass finish rather than cutting it off. 3230 frames of it remain, so
    // the next 4410 frames are enough for the channel to end.
    a.setLoopCount(0);
    render(4410);
    EXPECT_FALSE(a.isPlaying());
    EXPECT_EQ(a.sound, loop) << "the end notice waits for the update";
    EXPECT_EQ(loop->playCount(), 2);
    // Ends found while mixing are only delivered here. Until then the handle still names its sound
    // and the play still counts, although the channel has gone silent.
    sounds->update();
    EXPECT_EQ(a.sound, nullptr);
    EXPECT_EQ(loop->playCount(), 1);
    EXPECT_TRUE(b.isPlaying());
    // An explicit stop is counted in the same way as a natural end: the play count is checked
    // after the next update.
    b.stop();
    sounds->update();
    EXPECT_EQ(loop->playCount(), 0);
}

// A handle played again while busy: the old channel's end must not free the new play.
TEST_F(SoundManagerTest, PlayingOnABusyHandleLetsItsOldChannelGo)
{
    Sound* tone = request(R"(<sound name="tone" filename="tone.wav"/><sound name="short" filename="short.wav"/>)");
    Sound* brief = sounds->getIfLoaded(FixedSymbolize("short"));
    SoundChannel channel;
    brief->play(&channel, false);
    tone->play(&channel, false);
    // Replaying the handle ends the old play in the count at once, without waiting for an update.
    EXPECT_EQ(brief->playCount(), 0);
    EXPECT_EQ(tone->playCount(), 1);
    // 8820 frames are twice the length of the short sound, so an end notice from its old channel
    // would be due by the following update.
    render(8820); // the short sound's old channel runs out meanwhile
    sounds->update();
    EXPECT_TRUE(channel.isPlaying());
    EXPECT_EQ(channel.sound, tone);
    EXPECT_EQ(tone->playCount(), 1);
}

// An owner going away releases its handle: freed at once, its play counted
// as ended, and no end notice left for the update to deliver.
TEST_F(SoundManagerTest, AReleasedHandleIsFreeAtOnceAndHearsNoEndNotice)
{
    Sound* tone = request(R"(<sound name="tone" filename="tone.wav"/>)");
    // Held on the heap so that the handle can be destroyed before the update while the other one
    // lives on.
    auto owner = std::make_unique<SoundChannel>();
    SoundChannel other;
    tone->play(owner.get(), false);
    tone->play(&other, false);
    render(1000);
    owner->release();
    EXPECT_EQ(owner->sound, nullptr);
    EXPECT_FALSE(owner->isPlaying());
    EXPECT_EQ(tone->playCount(), 1);
    EXPECT_TRUE(other.isPlaying());
    // Gone before the update: the sanitizer build reports any notice reaching it.
    owner.reset();
    sounds->update();
    EXPECT_EQ(tone->playCount(), 1);
    // Only the other handle's channel is left, so the release gave up the channel itself and not
    // just the handle's link to it.
    EXPECT_EQ(sounds->getChannelsPlaying(), 1);

    SoundChannel free;
    free.release(); // a free handle stays free
    EXPECT_EQ(free.sound, nullptr);
    EXPECT_FALSE(free.isPlaying());
}

TEST_F(SoundManagerTest, ChannelSettersFollowTheirRules)
{
    Sound* tone = request(R"(<sound name="tone" filename="long.wav"/>)");
    SoundChannel channel;
    // A handle that has never played answers with a default rate instead of failing.
    EXPECT_FLOAT_EQ(channel.getSampleRate(), 44100.0f);
    EXPECT_FALSE(channel.isPlaying());
    channel.setVolume(0.5f); // free: nothing
    EXPECT_FLOAT_EQ(channel.getVolume(), 0.0f);

    tone->play(&channel, true);
    EXPECT_EQ(channel.soundName(), FindSymbol("tone"));
    // Positions are given in microseconds: 1500000 is 1500 ms, and 500000 is half a second or
    // 22050 samples. The two-second file keeps both within its length.
    channel.setPosition(1500000.0f);
    EXPECT_EQ(channel.channel.position(Mixer::TimeUnit::Milliseconds), 1500u);
    channel.setPosition(500000.0f);
    EXPECT_FLOAT_EQ(channel.getPosition(), 500000.0f);
    EXPECT_EQ(channel.getPositionSample(), 22050u);

    channel.setPitch(2.0f);
    EXPECT_FLOAT_EQ(channel.getPitch(), 2.0f);
    // Zero and negative pitches are ignored, so the last valid value of 2 stays.
    channel.setPitch(0.0f);
    channel.setPitch(-1.0f);
    EXPECT_FLOAT_EQ(channel.getPitch(), 2.0f);

    // 3-D on, off again: the loop bit stays.
    channel.channel.setMode(channel.channel.mode() | Mixer::LoopNormal);
    channel.setPositioned(true);
    EXPECT_TRUE(channel.channel.mode() & Mixer::Mode3D);
    channel.setPositioned(false);
    const u32 mode = channel.channel.mode();
    EXPECT_TRUE(mode & Mixer::Mode2D);
    // Leaving 3-D must take the rolloff bit along with the 3-D bit.
    EXPECT_FALSE(mode & (Mixer::Mode3D | Mixer::LinearSquareRolloff));
    EXPECT_TRUE(mode & Mixer::LoopNormal);

    // The speaker types: only "drc" mutes.
    sounds->setSpeakerType(&channel, Sound::drcAndTv);
    EXPECT_FALSE(channel.channel.muted());
    sounds->setSpeakerType(&channel, Sound::drc);
    EXPECT_TRUE(channel.channel.muted());
}

TEST_F(SoundManagerTest, GroupsRegisterOnceAndLevelGroupsGoWithStop)
{
    const Symbol positional = Symbolize("root.mill.positional");
    sounds->registerChannelGroup(positional, FixedSymbolize("environment"), false);
    Mixer::ChannelGroup* group = sounds->getChannelGroup(positional);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->parent(), sounds->getChannelGroup(FindSymbol("environment")));
    EXPECT_EQ(sounds->channelGroupName(group), positional);
    EXPECT_FALSE(sounds->isPersistentChannelGroup(positional));
    // A second registration changes nothing, not even the persistence.
    sounds->registerChannelGroup(positional, FixedSymbolize("music"), true);
    // The first registration wins: the group object is the same one and stays non-persistent,
    // although the second call asked for another parent and for persistence.
    EXPECT_EQ(sounds->getChannelGroup(positional), group);
    EXPECT_FALSE(sounds->isPersistentChannelGroup(positional));
    // An unknown parent leaves the group where the mixer puts new groups.
    sounds->registerChannelGroup(Symbolize("loose"), Symbolize("nowhere"), false);
    EXPECT_EQ(sounds->getChannelGroup(FindSymbol("loose"))->parent(), sounds->system()->masterGroup());
    sounds->addDSPEffect(group, DSP::Lowpass, false);

    // Stop removes the groups registered as non-persistent together with their effects, while the
    // persistent ones below survive to serve the next level.
    sounds->stop();
    EXPECT_EQ(sounds->getChannelGroup(positional), nullptr);
    EXPECT_EQ(sounds->getDSPEffect(group, DSP::Lowpass), nullptr);
    for (const char* name : {"master", "sfx", "menu", "environment", "music", "video"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(sounds->getChannelGroup(FindSymbol(name)), nullptr);
        EXPECT_TRUE(sounds->isPersistentChannelGroup(FindSymbol(name)));
    }
    sounds->releaseChannelGroup(positional); // gone already: nothing
}

TEST_F(SoundManagerTest, EffectsAndTheReverbLevels)
{
    Mixer::ChannelGroup* master = sounds->getChannelGroup(FindSymbol("master"));
    sounds->setReverbDryMix(0.0f); // no reverb yet: nothing
    // Reading a parameter of an effect that is not there gives 0, so this shows that nothing was
    // stored. With a reverb present, the same setter gives -10000.
    EXPECT_FLOAT_EQ(sounds->getDSPParameter(master, DSP::SfxReverb, DSP::DryLevel), 0.0f);
    sounds->addDSPEffect(master, DSP::SfxReverb, true);
    sounds->setReverbDryMix(0.0f);
    // A mix of 0 maps to the level -10000 and a mix of 1 to the level 0. A mix above 1 gives a
    // positive level, 1000 for 1.5.
    EXPECT_FLOAT_EQ(sounds->getDSPParameter(master, DSP::SfxReverb, DSP::DryLevel), -10000.0f);
    sounds->setReverbDryMix(1.0f);
    EXPECT_FLOAT_EQ(sounds->getDSPParameter(master, DSP::SfxReverb, DSP::DryLevel), 0.0f);
    sounds->setReverbWetMix(1.5f);
    EXPECT_FLOAT_EQ(sounds->getDSPParameter(master, DSP::SfxReverb, DSP::WetLevel), 1000.0f);
    sounds->setReverbDensity(0.5f);
    // Density is given as a fraction and stored as a percentage, 0.5 becoming 50.
    EXPECT_FLOAT_EQ(sounds->getDSPParameter(master, DSP::SfxReverb, DSP::Density), 50.0f);

    // A second low-pass on a group is addressed; the first stays attached and filters on.
    Mixer::ChannelGroup* sfx = sounds->getChannelGroup(FindSymbol("sfx"));
    sounds->addDSPEffect(sfx, DSP::Lowpass, false);
    sounds->setDSPParameter(sfx, DSP::Lowpass, DSP::Cutoff, 500.0f);
    Mixer::Effect* firstLowpass = sounds->getDSPEffect(sfx, DSP::Lowpass);
    sounds->addDSPEffect(sfx, DSP::Lowpass, true);
    EXPECT_NE(sounds->getDSPEffect(sfx, DSP::Lowpass), firstLowpass);
    // The lookup finds the newest effect of a type. The new one has its own cutoff of 5000, and
    // the 500 set earlier stays on the first, which can no longer be reached by type.
    EXPECT_FLOAT_EQ(sounds->getDSPParameter(sfx, DSP::Lowpass, DSP::Cutoff), 5000.0f);
    Sound* tone = request(R"(<sound name="tone" filename="tone.wav"/>)");
    SoundChannel channel;
    tone->play(&channel, false);
    channel.setPositioned(false);
    sounds->addToChannelGroup(&channel, FindSymbol("sfx"));
    const std::vector<float> out = render(22050);
    // A cutoff of 5000 Hz alone would pass a 441 Hz tone almost whole, so a level below 0.9 has to
    // come from the first filter.
    EXPECT_LT(toneLevel(out, 0, 441.0, 4410), 0.9) << "the first low-pass at 500 Hz still shapes the tone";
}

TEST_F(SoundManagerTest, PauseMutesTheMasterOnlyWhenConfiguredAndStopUnsubscribes)
{
    Korrin* app = the<Korrin>();
    Mixer::ChannelGroup* master = sounds->getChannelGroup(FindSymbol("master"));
    // Muting on pause is off by default, so the pause leaves the master group audible until the
    // option is set.
    app->setPaused(true);
    EXPECT_FALSE(master->muted());
    app->setPaused(false);
    sounds->setMuteOnPause(true);
    app->setPaused(true);
    EXPECT_TRUE(master->muted());
    app->setPaused(false);
    EXPECT_FALSE(master->muted());
    // The option is still on after stop. The master stays unmuted at the next pause because the
    // manager no longer listens to the application.
    sounds->stop();
    app->setPaused(true);
    EXPECT_FALSE(master->muted());
    // The application object is shared with other tests, so it must not be left paused.
    app->setPaused(false);
    // The video switch.
    sounds->activateVideoPlayback(true);
    EXPECT_TRUE(sounds->getChannelGroup(FindSymbol("sfx"))->paused());
    EXPECT_FALSE(sounds->getChannelGroup(FindSymbol("video"))->paused());
    sounds->activateVideoPlayback(false);
    EXPECT_FALSE(sounds->getChannelGroup(FindSymbol("music"))->paused());
    EXPECT_TRUE(sounds->getChannelGroup(FindSymbol("video"))->paused());
}

// A camera whose listener id is set is a listener; -1 and its end take it out.
TEST_F(SoundManagerTest, CamerasWithAListenerIdAreTheListeners)
{
    auto camera = std::make_unique<Camera2D>("ears");
    // Kept only as a key for the lookup in the set of listeners, never to reach the camera.
    const Camera2D* address = camera.get();
    EXPECT_EQ(sounds->listeners().count(address), 0u);
    camera->setListenerID(0);
    EXPECT_EQ(sounds->listeners().count(address), 1u);
    camera->setListenerID(-1);
    EXPECT_EQ(sounds->listeners().count(address), 0u);
    // Registered again, so that the camera's destruction has an entry to remove.
    camera->setListenerID(1);
    EXPECT_EQ(sounds->listeners().count(address), 1u);
    // Counted, not looked up: the address of a camera that went is no value to compare.
    const size_t listening = sounds->listeners().size();
    camera.reset();
    EXPECT_EQ(sounds->listeners().size(), listening - 1u) << "a camera that went is no listener";
}

TEST_F(SoundManagerTest, StopAfterShutdownOnlyForgetsTheListeners)
{
    sounds->shutdown();
    sounds->stop();
    EXPECT_EQ(sounds->getChannelGroup(FindSymbol("master")), nullptr);
    EXPECT_EQ(sounds->getDSPClock(), 0u);
    // -1 tells that there is no running system, as opposed to 0, which means that a running one
    // has nothing playing.
    EXPECT_EQ(sounds->getChannelsPlaying(), -1);
    // TearDown shuts the manager down once more, so it is started again to leave the fixture as
    // SetUp did.
    sounds->init();
}

TEST_F(SoundManagerTest, SoundElementsReadTheirFoldersAndWriteBack)
{
    // tone.wav is missing from the first folder, so its path falls back to the second. only.wav
    // exists in the first and is taken from there.
    Sound* only = request(R"(<sound name="fromSecond" filename="tone.wav" loop="true"/><sound filename="only.wav"/>)");
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(std::string(only->filename().c_str()), second() + "tone.wav");
    Sound* local = sounds->getIfLoaded(FixedSymbolize("only.wav"));
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(std::string(local->filename().c_str()), first() + "only.wav");

    TiXmlElement root("root");
    // The file name is written back without its folder, as the element had it. The name is written
    // even where the element gave none, and flags that are false are left out.
    sounds->saveToXml(&root, FixedSymbolize("level"));
    const TiXmlElement* a = root.FirstChildElement("sound");
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->Attribute("name"), "fromSecond");
    EXPECT_STREQ(a->Attribute("filename"), "tone.wav");
    EXPECT_STREQ(a->Attribute("loop"), "true");
    const TiXmlElement* b = a->NextSiblingElement("sound");
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->Attribute("name"), "only.wav");
    for (const char* attribute : {"loop", "stream", "forceSoftware"})
        EXPECT_EQ(b->Attribute(attribute), nullptr) << attribute;
}

TEST_F(SoundManagerTest, FileNamesLeavingTheSoundsFolderAreRefusedAndLogged)
{
    // The third name starts inside the folder but goes down one level and up two, so it is the
    // whole path that must be judged, not just its beginning.
    for (const char* name : {"../escape.wav", "/etc/passwd", "a/../../b.wav"}) {
        SCOPED_TRACE(name);
        TiXmlElement element("sound");
        element.SetAttribute("filename", name);
        std::unique_ptr<Sound::Def> def(sounds->createDefFromXml(&element, first().c_str(), second().c_str()));
        EXPECT_TRUE(def->filename.empty());
    }
    EXPECT_NE(readFile(logger.path()).find("leaves its folder"), std::string::npos);
    // A long path is kept whole.
    const std::string deep = std::string(2100, 'd') + ".wav";
    TiXmlElement element("sound");
    element.SetAttribute("filename", deep.c_str());
    std::unique_ptr<Sound::Def> def(sounds->createDefFromXml(&element, first().c_str(), second().c_str()));
    EXPECT_EQ(std::string(def->filename.c_str()), second() + deep);
}

// A package brings its own sounds: files that would stop the decoder or ask
// for gigabytes are refused with the usual line, and the level plays on
// without them.
TEST_F(SoundManagerTest, HostileSoundFilesAreRefusedAndTheLevelPlaysWithoutThem)
{
    writeFile(second() + "data-first.wav", waveDataBeforeFormat());
    // The header claims 4294967280 bytes of samples, just under 4 GiB, whatever the file really
    // holds.
    writeFile(second() + "claims-4g.wav", waveClaiming(0xFFFFFFF0u));
    // 2^36 - 1 is the largest sample count a FLAC header can state. The next file claims 2^32,
    // which would turn into 0 if it were cut to 32 bits.
    writeFile(second() + "claims-2p36.flac", flacClaiming((uint64_t(1) << 36) - 1));
    writeFile(second() + "claims-2p32.flac", flacClaiming(uint64_t(1) << 32));
    request(R"(<sound name="a" filename="data-first.wav"/><sound name="b" filename="claims-4g.wav"/>
               <sound name="c" filename="claims-2p36.flac"/>
               <sound name="d" filename="claims-2p32.flac" loop="true" stream="true"/>
               <sound name="e" filename="data-first.wav" stream="true"/>
               <sound name="tone" filename="tone.wav"/>)");
    const std::string log = readFile(logger.path());
    for (const char* name : {"a", "b", "c", "d", "e"}) {
        SCOPED_TRACE(name);
        Sound* sound = sounds->getIfLoaded(FixedSymbolize(name));
        ASSERT_NE(sound, nullptr);
        // A refused file still leaves a sound under its name, only without data. Callers get a
        // valid pointer, and playing it leaves the handle free.
        EXPECT_EQ(sound->data(), nullptr);
        EXPECT_NE(log.find("Cannot read sound file '" + std::string(sound->filename().c_str()) + "' of sound " + name),
                  std::string::npos);
        SoundChannel channel;
        sound->play(&channel, false);
        EXPECT_FALSE(channel.isPlaying());
    }
    SoundChannel channel;
    sounds->getIfLoaded(FixedSymbolize("tone"))->play(&channel, false);
    EXPECT_GT(peak(render(441), 0), 0.9f);
}

TEST_F(SoundManagerTest, AKeptSoundKeepsItsFirstFlagsAndAMissingNameGivesTheDefault)
{
    Sound* tone = request(R"(<sound name="tone" filename="tone.wav"/>)", FixedSymbolize("project"));
    Sound* again = request(R"(<sound name="tone" filename="tone.wav" loop="true"/>)", FixedSymbolize("level"));
    // A name requested again keeps its loaded object and the loop flag of its first def. Only the
    // scope moves to that of the latest request.
    EXPECT_EQ(again, tone);
    EXPECT_FALSE(tone->loop());
    EXPECT_EQ(tone->def()->scope, FixedSymbolize("level"));
    // With no sound named defaultSound loaded, a missing name gives null, so callers must be ready
    // for that.
    EXPECT_EQ(sounds->get(FixedSymbolize("nothing")), nullptr);
    request(R"(<sound name="defaultSound" filename="short.wav"/>)");
    EXPECT_EQ(sounds->getIfLoaded(FixedSymbolize("tone")), nullptr) << "no longer requested";
    EXPECT_EQ(sounds->get(FixedSymbolize("nothing")), sounds->getIfLoaded(FixedSymbolize("defaultSound")));
}

// A name the level did not load is told in the log once, whether the
// default stands in or nothing plays; the next level tells it again.
TEST_F(SoundManagerTest, AMissingNameIsLoggedOnceALevel)
{
    // Counts how often the text occurs in the log file, which is read afresh at each call.
    auto lines = [](const std::string& text) {
        const std::string log = readFile(logger.path());
        int count = 0;
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++count;
        return count;
    };
    request(R"(<sound name="tone" filename="tone.wav"/>)");
    const std::string nothing = "Sound 'nothingHere' is not loaded; nothing plays";
    const std::string standIn = "Sound 'notHereEither' is not loaded; the default sound plays in its place";
    const int before = lines(nothing);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sounds->get(FixedSymbolize("nothingHere")), nullptr);
        // A name that is loaded must not be reported, which the count of 0 below confirms.
        EXPECT_EQ(sounds->get(FixedSymbolize("tone")), sounds->getIfLoaded(FixedSymbolize("tone")));
    }
    EXPECT_EQ(lines(nothing), before + 1);
    EXPECT_EQ(lines("Sound 'tone' is not loaded"), 0);

    request(R"(<sound name="defaultSound" filename="short.wav"/>)");
    const int standInBefore = lines(standIn);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(sounds->get(FixedSymbolize("notHereEither")), sounds->getIfLoaded(FixedSymbolize("defaultSound")));
    EXPECT_EQ(lines(standIn), standInBefore + 1);

    sounds->stop(); // the level unloads
    sounds->get(FixedSymbolize("notHereEither"));
    sounds->get(FixedSymbolize("notHereEither"));
    EXPECT_EQ(lines(standIn), standInBefore + 2);
}

// A level change unloads a sound while it plays: its channels stop, their
// owners hear of it at once and nothing reaches freed memory afterwards.
TEST_F(SoundManagerTest, UnloadingAPlayingSoundStopsItsChannelsFirst)
{
    Sound* tone = request(R"(<sound name="tone" filename="tone.wav"/><sound name="other" filename="short.wav"/>)");
    SoundChannel kept;
    auto gone = std::make_unique<SoundChannel>();
    tone->play(&kept, false);
    tone->play(gone.get(), false);
    render(1000);
    // The stop only queues the end notice. If the notice still pointed to the handle, the update
    // after the reset would write to freed memory.
    gone->stop(); // its end is queued ...
    gone.reset(); // ... and its owner goes before the update
    sounds->update();

    // No request was made since the last pass, so this one unloads both sounds, one of them still
    // playing on the kept handle.
    sounds->processRequests(); // the next level asks for nothing
    EXPECT_EQ(sounds->getIfLoaded(FixedSymbolize("tone")), nullptr);
    EXPECT_FALSE(kept.isPlaying());
    // Here the handle is cleared without an update. Its sound is about to be gone, so a notice
    // delivered later would come too late.
    EXPECT_EQ(kept.sound, nullptr);
    render(1000);
    sounds->update();
    EXPECT_EQ(sounds->getChannelsPlaying(), 0);
}

} // namespace
