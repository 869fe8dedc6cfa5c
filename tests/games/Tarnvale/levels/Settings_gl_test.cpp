// The settings as a player keeps them: applied in a level, applied again
// with other values, and read back by the next start of the game on the same
// per-user folder.
#include "Tarnvale/menu/SettingsMenu.h"
#include "games/Tarnvale/levels/Walkthrough.h"

#include <filesystem>

using namespace KRN;
using namespace KRN::Test;

namespace {

// The rows MOUSE and EFFECTS, and MUSIC and SOUND from 0 to 10.
struct Choice {
    bool mouse;
    bool effects;
    int music;
    int sound;
};

class Settings : public LevelPlay {
protected:
    void SetUp() override
    {
        LevelPlay::SetUp();
        // The per-user folder is the game's once the engine started.
        options = ConfigurationManager::userConfigPath();
        ASSERT_FALSE(options.empty());
        std::filesystem::remove(options); // a fresh profile
    }
    void TearDown() override
    {
        LevelPlay::TearDown();
        if (!options.empty())
            std::filesystem::remove(options);
    }

    // The game ends as the process does, and starts again as a new process
    // on the same per-user folder: the options are read before anything
    // binds them, then the level loads.
    void restart(const char* level)
    {
        LevelPlay::TearDown();
        Singleton<ConfigurationManager>::destroyInstance();
        Singleton<ConfigurationManager>::instance()->init();
        LevelPlay::SetUp();
        startInLevel(level);
        frames(2);
    }

    // Opens OPTIONS in the running level, sets the four rows and chooses APPLY.
    void apply(const Choice& choice)
    {
        KorrinGames::GameLevel* level = KorrinGames::GameLevel::current();
        ASSERT_NE(level, nullptr);
        level->menuMachine().changeState("settingsMenu");
        frames(20); // the panel slides in
        auto* menu = static_cast<KorrinGames::SettingsMenu*>(level->menuMachine().getState("settingsMenu"));
        List* list = menu->list();
        ASSERT_NE(list, nullptr);
        // A row's slider set one step away from the value, then moved onto it as a key does.
        auto slide = [&](int row, int value, int last) {
            list->activateNotch(row);
            frames(6);
            const int step = value > 0 ? 1 : -1;
            list->getActiveNotch()->selectSliderValue(std::clamp(value - step, 0, last));
            list->setSliderValue(value - std::clamp(value - step, 0, last));
            frames(6);
        };
        slide(1, choice.mouse ? 1 : 0, 1);
        slide(2, choice.effects ? 1 : 0, 1);
        slide(3, choice.music, 10);
        slide(4, choice.sound, 10);
        list->activateNotch(5);
        frames(6);
        list->selectNotch();
        frames(20);
        EXPECT_EQ(menuState(), "connectingState") << "APPLY leaves the menu";
    }

    // The values in force: the player's mouse control, the post-processing,
    // the two volumes, each as the panel shows it.
    static Choice inForce()
    {
        bool mouse = false;
        if (Node* player = Node::find(FindSymbol("thePlayer")))
            player->getPropertyValue("ConfigurablePlayerInput", "mouseControls", &mouse);
        const SoundManager* sounds = Singleton<SoundManager>::instance();
        return {mouse, Singleton<RenderManager>::instance()->postProcessing(),
                int(std::lround(sounds->getVolume(Symbolize("music")) * 10.0f)),
                int(std::lround(sounds->getVolume(Symbolize("sfx")) * 10.0f))};
    }

    std::string options;
};

void expectChoice(const char* when, const Choice& seen, bool mouse, bool effects, int music, int sound)
{
    EXPECT_EQ(seen.mouse, mouse) << when << ": MOUSE";
    EXPECT_EQ(seen.effects, effects) << when << ": EFFECTS";
    EXPECT_EQ(seen.music, music) << when << ": MUSIC";
    EXPECT_EQ(seen.sound, sound) << when << ": SOUND";
}

} // namespace

// MOUSE ON, EFFECTS OFF, MUSIC 7, SOUND 5, then APPLY; then MOUSE OFF,
// EFFECTS ON (over the project's default of OFF), MUSIC 4, SOUND 8 and APPLY
// again: the second choice is in force, in "Options.xml" and, after a
// restart, in force and on the panel again.
TEST_F(Settings, AppliedTwiceTheLastChoiceIsInForceAndReadBackAfterARestart)
{
    startInLevel("meadow");
    frames(2);
    ASSERT_FALSE(Singleton<RenderManager>::instance()->postProcessing()) << "the project's default";

    apply({true, false, 7, 5});
    expectChoice("first APPLY", inForce(), true, false, 7, 5);
    apply({false, true, 4, 8});
    expectChoice("second APPLY", inForce(), false, true, 4, 8);
    const std::string saved = KRN::Test::readFile(options);
    EXPECT_NE(saved.find("<postProcessing value=\"true\" />"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<musicVolume value=\"0.4\" />"), std::string::npos) << saved;

    // Another level loads the project's configuration again: the choice stays.
    Singleton<GameStateManager>::instance()->loadLevel(FixedSymbolize("Singleplayer"), FixedSymbolize("pond"));
    frames(2);
    ASSERT_EQ(stateName(), "Singleplayer.pond");
    expectChoice("the next level", inForce(), false, true, 4, 8);

    restart("meadow");
    ASSERT_EQ(stateName(), "Singleplayer.meadow");
    expectChoice("after the restart", inForce(), false, true, 4, 8);
    KorrinGames::GameLevel* level = KorrinGames::GameLevel::current();
    level->menuMachine().changeState("settingsMenu");
    frames(20);
    auto* menu = static_cast<KorrinGames::SettingsMenu*>(level->menuMachine().getState("settingsMenu"));
    expectChoice("the panel after the restart", {menu->mouseControls, menu->postProcessing, menu->musicVolume, menu->sfxVolume},
                 false, true, 4, 8);
}
