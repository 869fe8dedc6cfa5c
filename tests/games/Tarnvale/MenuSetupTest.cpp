// The settings, controls and editor menus on panels made from XML.
#include "components/rendering/RenderingTest.h"
#include "common/TestSupport.h"

#include "Korrin/Korrin.h"
#include "Tarnvale/menu/ControlsMenu.h"
#include "Tarnvale/menu/EditorMenu.h"
#include "Tarnvale/menu/SettingsMenu.h"
#include "actions/ActionManager.h"
#include "audio/SoundManager.h"
#include "components/flow/List.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/stateMachine/StateMachine.h"
#include "core/tasks/TaskManager.h"
#include "gameflow/PackageManager.h"
#include "gameflow/SavegameManager.h"
#include "input/GamePadEmulator.h"
#include "input/InputManager.h"
#include "input/MappingManager.h"
#include "platform/os/System.h"
#include "platform/window/InputEvents.h"
#include "resources/Language.h"
#include "ui/korred/root/GUIManager.h"

#include <gmock/gmock.h>

#include <regex>
#include <string>
#include <tuple>
#include <vector>

using namespace KRN;
using namespace KorrinGames;

namespace {

// Menus are states of a small state machine and look up their panel by name, so a test loads the
// panel's XML before it calls open(). "connectingState" has no panel and serves as the place that
// menus go back to.
class MenuSetupTest : public KRN::Test::RenderingTest {
protected:
    void SetUp() override
    {
        RenderingTest::SetUp();
        Singleton<ActionManager>::instance()->init();
        machine.registerState(new MenuState("connectingState", ""));
        machine.setDefaultState("connectingState");
        machine.changeState("connectingState");
    }
    void TearDown() override
    {
        // The menus go first, while the managers they may still use on leaving exist. The
        // singletons are destroyed at the end, so no setting, package or volume reaches the next
        // test.
        machine.clearStates();
        Singleton<ActionManager>::instance()->killAll();
        RenderingTest::TearDown();
        Singleton<EventManager>::instance()->clear();
        Singleton<ConfigurationManager>::destroyInstance();
        Singleton<SoundManager>::destroyInstance();
        Singleton<MappingManager>::destroyInstance();
        Singleton<PackageManager>::destroyInstance();
        Singleton<SavegameManager>::destroyInstance();
        Singleton<GUIManager>::destroyInstance();
        Singleton<InputManager>::destroyInstance();
        Singleton<Korrin>::destroyInstance();
        // This is a static, so a value changed by a test would outlast it. The wait in open()
        // relies on 0.3.
        MenuState::animationDuration = 0.3f;
    }

    // A panel "name" with the list and, per entry of `options`, a node of
    // that name holding the option's XML; `extra` goes into the knobgroup too.
    static void panel(const char* name, const std::vector<std::pair<std::string, std::string>>& options,
                      const std::string& extra = "", const std::string& outside = "")
    {
        // The panel is inactive at first and is shown by its menu. `outside` lands beside the
        // knobgroup, directly under the panel.
        std::string xml = std::string("<node name=\"") + name +
                          "\" active=\"false\"><node name=\"knobgroup\"><SpriteRenderer size=\"40 40\"/>"
                          "<node name=\"list\"><List horizontal=\"false\" playerID=\"0\"/></node>" + extra;
        for (const auto& [node, body] : options)
            xml += "<node name=\"" + node + "\">" + body + "</node>";
        xml += "</node>" + outside + "</node>";
        // ASSERT_NE needs a function that returns void, and on failure it leaves this helper but
        // not the test that called it.
        ASSERT_NE(load(xml.c_str()), nullptr);
    }
    static std::string slider(int id, const std::string& values)
    {
        // A slider takes its values from the label beside it, split at the commas: "off,on" makes
        // two.
        return "<ListOption id=\"" + std::to_string(id) + "\" isSlider=\"true\"/><LocalizedLabel text=\"" + values +
               "\"/>";
    }
    static std::string plainOption(int id) { return "<ListOption id=\"" + std::to_string(id) + "\"/>"; }
    static std::string labelled(const char* text) { return std::string("<LocalizedLabel text=\"") + text + "\"/>"; }
    static Node* node(const char* name) { return Node::find(FindSymbol(name)); }
    // Only the second argument moves: menu animations run in real time, and the first clock stands
    // still.
    static void realTime(float seconds) { Singleton<ActionManager>::instance()->advance(0.0f, seconds); }
    template <class M>
    M* open()
    {
        M* menu = new M();
        machine.registerState(menu);
        machine.changeState(menu);
        // Just over the 0.3 s of the opening animation, so the menu is fully open when the test
        // starts to use its list.
        realTime(0.31f);
        return menu;
    }
    static List* listOf(const MenuState* menu) { return menu->list(); }

    void settingsPanel()
    {
        // Eleven values from 0 to 10 make a slider's position equal to the volume in tenths. The
        // ids match the rows used with activateNotch(): 1 is the mouse, 3 the music, 4 the sound
        // and 5 "apply".
        const std::string volumes = "0,1,2,3,4,5,6,7,8,9,10";
        panel("settingsMenu", {{"fullscreen", slider(0, "off,on")},
                               {"mouse", slider(1, "off,on")},
                               {"postProcessing", slider(2, "off,on")},
                               {"musicVolume", slider(3, volumes)},
                               {"sfxVolume", slider(4, volumes)},
                               {"apply", plainOption(5)}});
    }

    StateMachine machine;
};

TEST_F(MenuSetupTest, VolumesShowAsTenthsCutTowardsZero)
{
    settingsPanel();
    struct Case {
        float volume;
        int shown;
    };
    // 0.75 gives 7.5 and shows as 7. 0.9 is the delicate case: as a float it lies just under 0.9,
    // so a product worked out in double would be cut to 8.
    for (const Case c : {Case{0.75f, 7}, Case{0.9f, 9}, Case{1.0f, 10}, Case{0.0f, 0}}) {
        Singleton<SoundManager>::instance()->setMusicVolume(c.volume);
        SettingsMenu menu;
        // The settings are read without opening the menu. Field and slider are both checked, since
        // one could change without the other.
        menu.getSettings();
        EXPECT_EQ(menu.musicVolume, c.shown) << c.volume;
        const ListOption* option = node("settingsMenu")->getChildByPath("knobgroup.musicVolume")->getComponent<ListOption>();
        EXPECT_EQ(option->sliderValue(), c.shown) << c.volume;
    }
}

TEST_F(MenuSetupTest, TheMusicSliderActsAtOnceAndIsWrittenOnlyWhenApplied)
{
    settingsPanel();
    Singleton<ConfigurationManager>::instance()->loadUserConfig(); // as at start-up
    auto* menu = open<SettingsMenu>();
    List* list = listOf(menu);
    list->activateNotch(3);
    realTime(0.1f); // the highlight's fade is over
    ListOption* music = list->getActiveNotch();
    // Puts the slider at a known 8, and the next call steps it by -1 to 7. It is the step that has
    // to act on the sound, as a player's key press would.
    music->selectSliderValue(8);
    list->setSliderValue(-1);
    EXPECT_EQ(music->sliderValue(), 7);
    EXPECT_FLOAT_EQ(Singleton<SoundManager>::instance()->musicVolume(), 0.7f);
    ConfigurationManager* config = Singleton<ConfigurationManager>::instance();
    // The volume has changed by now, but nothing is in the configuration before "apply".
    EXPECT_EQ(config->getEntry("musicVolume", "sound"), nullptr);

    // A changed screen mode would schedule a reload as a task. An equal count afterwards shows
    // that applying an unchanged mode schedules none.
    const size_t scheduled = Singleton<TaskManager>::instance()->numScheduled();
    realTime(0.3f);
    list->activateNotch(5);
    list->selectNotch();
    ASSERT_NE(config->getEntry("musicVolume", "sound"), nullptr);
    EXPECT_FLOAT_EQ(config->getValue<float>(config->getEntry("musicVolume", "sound")), 0.7f);
    EXPECT_EQ(Singleton<TaskManager>::instance()->numScheduled(), scheduled) << "the same screen mode: no reload";
    EXPECT_EQ(config->getEntry("fullscreen", "rendering"), nullptr) << "nor written";

    // Applied means kept: the next run reads the volume back from "Options.xml".
    config->clear(false);
    // Memory is shown to be empty first, so the 0.7 read afterwards can only have come from the
    // file.
    ASSERT_EQ(config->getEntry("musicVolume", "sound"), nullptr);
    config->loadUserConfig();
    ASSERT_NE(config->getEntry("musicVolume", "sound"), nullptr) << KRN::Test::readFile(ConfigurationManager::userConfigPath());
    EXPECT_FLOAT_EQ(config->getValue<float>(config->getEntry("musicVolume", "sound")), 0.7f);
}

// The volume sliders act at once, but leaving the menu without "Apply"
// takes every row back: the volumes in force, and what the panel shows
// when it opens again.
TEST_F(MenuSetupTest, LeavingWithoutApplyPutsEveryRowBackTheVolumesToo)
{
    settingsPanel();
    SoundManager* sound = Singleton<SoundManager>::instance();
    sound->setSavedMusicVolume(0.7f);
    sound->setSavedSfxVolume(0.5f);
    auto* menu = open<SettingsMenu>();
    List* list = listOf(menu);
    // Moves one slider as a player would: highlight the row, wait for the fade, then step `by`
    // from the known value `from`. For the music 7 - 4 = 3, which is a volume of 0.3.
    auto slide = [&](int row, int from, int by) {
        list->activateNotch(row);
        realTime(0.1f);
        list->getActiveNotch()->selectSliderValue(from);
        list->setSliderValue(by);
    };
    slide(3, 7, -4); // MUSIC 3
    slide(4, 5, 3);  // SOUND 8
    slide(1, 0, 1);  // MOUSE ON
    // These confirm that the sliders really acted. Without them the checks after leaving would
    // also pass if nothing had ever changed.
    ASSERT_FLOAT_EQ(sound->musicVolume(), 0.3f);
    ASSERT_FLOAT_EQ(sound->sfxVolume(), 0.8f);
    ASSERT_TRUE(menu->mouseControls);

    machine.changeState("connectingState"); // back, as Escape goes
    EXPECT_FLOAT_EQ(sound->musicVolume(), 0.7f);
    EXPECT_FLOAT_EQ(sound->sfxVolume(), 0.5f);
    EXPECT_EQ(Singleton<ConfigurationManager>::instance()->getEntry("mouseControls", "player"), nullptr)
        << "nothing written";
    // The same menu object is entered again, so its fields still hold the abandoned values unless
    // entering or leaving sets them back.
    machine.changeState(menu);
    realTime(0.31f);
    EXPECT_EQ(menu->musicVolume, 7);
    EXPECT_EQ(menu->sfxVolume, 5);
    EXPECT_FALSE(menu->mouseControls);
}

// Applied, the volumes stay in force when the menu goes.
TEST_F(MenuSetupTest, AppliedVolumesStayWhenTheMenuGoes)
{
    settingsPanel();
    Singleton<ConfigurationManager>::instance()->loadUserConfig(); // as at start-up
    SoundManager* sound = Singleton<SoundManager>::instance();
    sound->setSavedMusicVolume(0.7f);
    auto* menu = open<SettingsMenu>();
    List* list = listOf(menu);
    list->activateNotch(3);
    realTime(0.1f);
    list->getActiveNotch()->selectSliderValue(4);
    list->setSliderValue(-1);
    realTime(0.3f);
    list->activateNotch(5);
    list->selectNotch();
    // Choosing "apply" leaves the menu by itself, through the same exit that takes unapplied
    // volumes back. The 0.3 (4 - 1 = 3 tenths) must survive it and not fall back to 0.7.
    EXPECT_EQ(machine.currentStateName(), Symbolize("connectingState"));
    EXPECT_FLOAT_EQ(sound->musicVolume(), 0.3f);
}

TEST_F(MenuSetupTest, ControlsShowTheConfiguredKeyAndPadButtonElseTheMappings)
{
    ConfigurationManager* config = Singleton<ConfigurationManager>::instance();
    // "jump" has just configured values and "dash" just a mapping, so each source is seen alone.
    // "none" has neither and keeps the text it had.
    config->setValue("jump", "SPACE", "keyconfig");
    config->setValue("jump", "Triangle", "joyconfig");
    Singleton<MappingManager>::instance()->addMapping("dash", 0, Joy::R1, Joy::AxisNone, Key::UP, Mouse::None);
    // The pause: the key the pad emulator presses Start with.
    GamePadEmulator* emulator = Singleton<GamePadEmulator>::instance();
    emulator->init();
    std::string rows;
    // A label's name is its device, "key" or "joy", followed by the action. The caption shares the
    // action's name but lacks such a prefix, so it must be left alone.
    for (const char* name : {"key_jump", "joy_jump", "key_dash", "joy_dash", "key_none", "joy_none", "key_pause",
                             "joy_pause", "caption_jump"})
        rows += std::string("<node name=\"") + name + "\">" + labelled("?") + "</node>";
    panel("controlsMenu", {{"back", plainOption(0)}}, "", "<node name=\"key_buttons\">" + rows + "</node>");
    ControlsMenu* menu = open<ControlsMenu>();
    auto text = [](const char* name) {
        return node("controlsMenu")->getChildByPath((std::string("key_buttons.") + name).c_str())
            ->getComponent<LocalizedLabel>()->text();
    };
    EXPECT_EQ(text("key_jump"), "SPACE");
    EXPECT_EQ(text("joy_jump"), "Triangle");
    EXPECT_EQ(text("key_dash"), "UP");
    EXPECT_EQ(text("joy_dash"), "R1");
    EXPECT_EQ(text("key_none"), "?");
    EXPECT_EQ(text("joy_none"), "?");
    EXPECT_EQ(text("key_pause"), "ESCAPE");
    EXPECT_EQ(text("joy_pause"), "Start");
    EXPECT_EQ(text("caption_jump"), "?") << "only key and pad labels are filled";

    // A key the player remaps shows the next time the menu opens.
    config->setValue("jump", "F", "keyconfig");
    // The labels are filled on entering, so a menu that is already open would not pick up the new
    // key. No time has to pass before the text is read.
    machine.changeState("connectingState");
    machine.changeState(menu);
    EXPECT_EQ(text("key_jump"), "F");
    emulator->shutdown();
}

class EditorMenuTest : public MenuSetupTest {
protected:
    void SetUp() override
    {
        MenuSetupTest::SetUp();
        PackageManager* packages = Singleton<PackageManager>::instance();
        // The three names cover the awkward cases: commas in the friendly name although commas
        // separate slider values, no user at all, and a blank friendly name with a user outside
        // ASCII.
        for (const auto& [name, friendly, user] :
             {std::tuple{"alpha", "Alpha, the first,", "kes"}, std::tuple{"beta", "Beta", ""},
              std::tuple{"gamma", " ", "t\xc3\xa4rn"}}) {
            Package package;
            package.name = FixedSymbolize(name);
            package.friendlyName = FixedSymbolize(friendly);
            package.username = FixedSymbolize(user);
            ASSERT_NE(packages->addPackage(package), nullptr);
        }
        // The sliders have no values in the XML; the menu fills them from the packages, which is
        // why those are added first.
        panel("editorMenu",
              {{"steamWorkshop", plainOption(0) + labelled("")}, {"playScene", slider(1, "")},
               {"editScene", slider(2, "")},
               {"back", plainOption(3)}},
              "<node name=\"playSceneAuthorLabel\">" + labelled("") + "</node><node name=\"editSceneAuthorLabel\">" +
                  labelled("") + "</node>");
    }
    static std::string author(const char* which)
    {
        return node("editorMenu")->getChildByPath((std::string("knobgroup.") + which).c_str())
            ->getComponent<LocalizedLabel>()->text();
    }
};

TEST_F(EditorMenuTest, PackageSlidersHaveOneValuePerPackageWhateverTheNames)
{
    auto* menu = open<EditorMenu>();
    const ListOption* play = node("editorMenu")->getChildByPath("knobgroup.playScene")->getComponent<ListOption>();
    ASSERT_EQ(menu->packages().size(), 3u);
    ASSERT_EQ(play->values().size(), 3u);
    // The indexes are looked up and not assumed, as the order of the packages is no part of what
    // is tested.
    const int alpha = menu->packageIndex(FixedSymbolize("alpha"));
    const int beta = menu->packageIndex(FixedSymbolize("beta"));
    const int gamma = menu->packageIndex(FixedSymbolize("gamma"));
    ASSERT_TRUE(alpha >= 0 && beta >= 0 && gamma >= 0);
    EXPECT_EQ(menu->packageIndex(FixedSymbolize("delta")), -1);
    // Each comma becomes a space, so together with the one already there two spaces follow
    // "Alpha", and the trailing one is gone. Left in, the commas would split this one name into
    // several values and shift every package after it.
    EXPECT_EQ(play->values()[size_t(alpha)], "Alpha  the first");
    EXPECT_EQ(play->values()[size_t(beta)], "Beta");
    EXPECT_EQ(play->values()[size_t(gamma)], "gamma") << "a blank name shows the package's";
    // A package without a user gets the default author.
    EXPECT_EQ(EditorMenu::authorText(*menu->packages()[size_t(beta)]), "by Hollowfen");
    // The two bytes of the letter outside ASCII are dropped, and the rest of the name stays.
    EXPECT_EQ(EditorMenu::authorText(*menu->packages()[size_t(gamma)]), "by trn");

    List* list = listOf(menu);
    list->activateNotch(1);
    realTime(0.1f);
    // The slider starts on a neighbour of beta and steps onto it, since a step is what updates the
    // author. With beta at 0 it starts at 1 and goes back, otherwise it starts one before and goes
    // forward.
    list->getActiveNotch()->selectSliderValue(beta == 0 ? 1 : beta - 1);
    list->setSliderValue(beta == 0 ? -1 : 1);
    ASSERT_EQ(list->sliderValue(), beta);
    EXPECT_EQ(author("playSceneAuthorLabel"), "by Hollowfen") << "beta's author";
}

// A shipped package of test levels is not the player's to play or edit:
// neither slider lists it.
TEST_F(EditorMenuTest, TheSlidersLeaveOutShippedTestPackages)
{
    Package yards;
    yards.name = FixedSymbolize("yards");
    yards.friendlyName = FixedSymbolize("Tarnvale yards");
    // This flag alone marks the package as shipped; otherwise it is added like the three others.
    yards.core = true;
    ASSERT_NE(Singleton<PackageManager>::instance()->addPackage(yards), nullptr);
    auto* menu = open<EditorMenu>();
    EXPECT_EQ(menu->packageIndex(FixedSymbolize("yards")), -1);
    // The count stays at the three from the set-up, so the package is left out of the menu's own
    // list too and slider positions still match its indexes.
    EXPECT_EQ(menu->packages().size(), 3u);
    for (const char* slider : {"knobgroup.playScene", "knobgroup.editScene"}) {
        const ListOption* option = node("editorMenu")->getChildByPath(slider)->getComponent<ListOption>();
        EXPECT_EQ(option->values().size(), 3u) << slider;
        EXPECT_THAT(option->values(), testing::Not(testing::Contains("Tarnvale yards"))) << slider;
    }
}

TEST_F(EditorMenuTest, PlayWithoutAUserSetsTheLoginUserAndEditClearsTheUserAndShowsTheEditor)
{
    SavegameManager* saves = Singleton<SavegameManager>::instance();
    // Without a user the game is in edit mode, so playing has to set one before the level starts.
    saves->setUser(FixedSymbol());
    auto* menu = open<EditorMenu>();
    List* list = listOf(menu);
    list->activateNotch(1);
    list->selectNotch();
    EXPECT_EQ(saves->user(), FixedSymbolize(System::username().c_str()));
    EXPECT_EQ(machine.currentStateName(), Symbolize("connectingState"));

    machine.changeState(menu);
    realTime(1.0f);
    // Row 2 edits. The user set by playing is taken away again, which puts the game back in edit
    // mode, and the editor's GUI is switched on.
    list->activateNotch(2);
    list->selectNotch();
    EXPECT_TRUE(saves->user().empty());
    EXPECT_TRUE(Singleton<GUIManager>::instance()->active());
    EXPECT_EQ(machine.currentStateName(), Symbolize("connectingState"));
}

// Without the workshop browser (no Steam) its row only ends the caption
// above it: the highlight starts on playing, and Cross on that row chooses
// nothing. Each author label stands on its slider's row.
TEST_F(EditorMenuTest, WithoutTheWorkshopItsRowIsACaptionAndEachAuthorStandsOnItsRow)
{
    auto* menu = open<EditorMenu>();
    List* list = listOf(menu);
    EXPECT_EQ(list->activeNotch, 1) << "playing";
    Node* group = node("editorMenu")->getChild(Symbolize("knobgroup"), false);
    EXPECT_EQ(group->getChild(Symbolize("steamWorkshop"), false)->getComponent<LocalizedLabel>()->text(), "BELOW");
    // The highlight is forced onto the caption row, where it would not start by itself, to see
    // what a press does there.
    list->activateNotch(0);
    realTime(1.0f);
    InputEvents::OnGamepadButtonPressed.emit(0, Joy::Cross);
    EXPECT_FALSE(list->hasSelection());
    EXPECT_EQ(machine.currentStateName(), Symbolize("editorMenu"));
    for (const auto& [row, author] : {std::pair{"playScene", "playSceneAuthorLabel"},
                                      std::pair{"editScene", "editSceneAuthorLabel"}}) {
        const float rowY = group->getChild(Symbolize(row), false)->position().y;
        // Rows that were never laid out would both stand at 0 and agree, so the row's own height
        // is checked first.
        EXPECT_NE(rowY, 0.0f) << row << ": the list laid the rows out";
        EXPECT_EQ(group->getChild(Symbolize(author), false)->position().y, rowY) << author;
    }
}

TEST_F(EditorMenuTest, WithoutPackagesPlayActivatesNothingAndTheMenuStays)
{
    // Drops the three packages from the set-up. The next call of instance() makes a new, empty
    // manager, and the menu must open on that.
    Singleton<PackageManager>::destroyInstance();
    auto* menu = open<EditorMenu>();
    List* list = listOf(menu);
    list->activateNotch(1);
    const size_t scheduled = Singleton<TaskManager>::instance()->numScheduled();
    list->selectNotch();
    // Playing would schedule work or leave the menu. An equal count, the same state and no
    // selection together show that the press had no effect.
    EXPECT_EQ(Singleton<TaskManager>::instance()->numScheduled(), scheduled);
    EXPECT_EQ(machine.currentStateName(), Symbolize("editorMenu"));
    EXPECT_FALSE(list->hasSelection());
}

// The shipped panels name their texts by key; each key needs its English
// text, or the menu shows the bare key.
TEST(MenuTextsTest, EveryMenuLabelOfTheShippedPanelsHasAnEnglishText)
{
    const std::string templates = KRN::Test::readFile(KRN::Test::sourceDir() + "/data/Tarnvale/project.templates.xml");
    const std::string strings = KRN::Test::readFile(KRN::Test::sourceDir() + "/data/Tarnvale/languages/English.strings");
    Language english{Language::Def{}};
    english.addStrings(strings.data(), strings.size());
    // The pattern stays within one tag and takes texts that begin with "menu.", so labels with
    // plain text are passed over. The first group is the key.
    const std::regex label("<LocalizedLabel[^>]*text=\"(menu\\.[^\"]*)\"");
    int keys = 0;
    for (auto it = std::sregex_iterator(templates.begin(), templates.end(), label); it != std::sregex_iterator(); ++it) {
        const std::string key = (*it)[1];
        ++keys;
        // A key without an entry comes back from translate() unchanged, so a result that differs
        // from the key means a text was found.
        EXPECT_STRNE(english.translate(key.c_str()), key.c_str()) << key;
    }
    // Guards the loop itself: with an unreadable file or a pattern that no longer fits, it would
    // run zero times and the test would pass without checking a key.
    EXPECT_GE(keys, 20);
    // Sliders split their translated text, not the key.
    EXPECT_STREQ(english.translate("menu.offOn"), "OFF, ON");
}

} // namespace
