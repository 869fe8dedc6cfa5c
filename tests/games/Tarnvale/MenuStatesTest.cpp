// The menu states on panels made from XML, driven through their lists, with
// real time advanced by hand: slides, pointer moves, selections, pop-ups.
#include "components/rendering/RenderingTest.h"

#include "Korrin/Korrin.h"
#include "Tarnvale/levels/GameLevel.h"
#include "core/ConfigurationManager.h"
#include "platform/window/InputEvents.h"
#include "Tarnvale/menu/MainMenu.h"
#include "Tarnvale/menu/NewGameMenu.h"
#include "Tarnvale/menu/StatsPanel.h"
#include "components/flow/List.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "actions/ActionManager.h"
#include "core/stateMachine/StateMachine.h"
#include "input/InputManager.h"

#include <functional>
#include <string>

using namespace KRN;
using namespace KorrinGames;

namespace {

// Drives menu states through a fixture that holds the panels, a pop-up bar and one StateMachine. A
// test changes state or selects a list option, moves real time on with realTime, then reads the
// machine's state name and the nodes. State names change at once but slides need time to pass, so
// the two are checked at different moments. The tests over GameLevel use only the fixture's
// panels, since each level brings a menu machine of its own.
class MenuStatesTest : public KRN::Test::RenderingTest {
protected:
    void SetUp() override
    {
        RenderingTest::SetUp();
        Singleton<ActionManager>::instance()->init();
        for (const char* name : {"mainMenu", "statsPanel", "newGameMenu"})
            panel(name);
        // The bar is 10 high, so its centre lies 5 from its top and bottom edges; the positions in
        // the pop-up test build on that.
        load("<node name=\"popupBar\"><SpriteRenderer size=\"64 10\"/><node name=\"text\"><LocalizedLabel/></node>"
             "</node>");
        // This is the state with no menu open: the tests expect it whenever a menu closes into the
        // game.
        machine.registerState(new MenuState("connectingState", ""));
        machine.registerState(new MainMenu());
        machine.registerState(new StatsPanel());
        machine.registerState(new NewGameMenu());
        machine.setDefaultState("connectingState");
        machine.changeState("connectingState");
    }
    // The states go first, while the actions and nodes they worked on still exist, and the
    // singletons go last. animationDuration is static and changes during the tests, so without the
    // reset to 0.3 the next test would begin with another slide time.
    void TearDown() override
    {
        machine.clearStates();
        Singleton<ActionManager>::instance()->killAll();
        RenderingTest::TearDown();
        Singleton<EventManager>::instance()->clear();
        Singleton<Korrin>::destroyInstance();
        Singleton<InputManager>::destroyInstance();
        MenuState::animationDuration = 0.3f;
    }

    // A 40 x 40 panel with four options in a vertical list and a pointer.
    static void panel(const char* name)
    {
        // The panel starts inactive, so a test can tell that entering its state switched it on.
        // The options o0 to o3 are siblings of the list under knobgroup, not its children, and
        // their ids match the indexes given to select.
        std::string xml = std::string("<node name=\"") + name +
                          "\" active=\"false\"><node name=\"knobgroup\"><SpriteRenderer size=\"40 40\"/>"
                          "<node name=\"list\"><List horizontal=\"false\" playerID=\"0\"/></node>"
                          "<node name=\"pointer\"><SpriteRenderer size=\"4 4\"/></node>";
        for (int i = 0; i < 4; ++i)
            xml += "<node name=\"o" + std::to_string(i) + "\"><ListOption id=\"" + std::to_string(i) + "\"/></node>";
        xml += "</node></node>";
        // A failed ASSERT returns from panel alone: the test is marked as failed, but the caller
        // carries on without this panel.
        ASSERT_NE(load(xml.c_str()), nullptr);
    }
    // Finds inactive nodes as well, which the check for a panel that has slid out relies on. The
    // result is not tested for null, so the name must be that of a loaded node.
    static Node* node(const char* name) { return Node::find(FindSymbol(name)); }
    static List* listOf(const char* name) { return node(name)->getChildByPath("knobgroup.list")->getComponent<List>(); }
    // The first step stays zero, so a slide that finishes here ran on real time alone, as menus
    // must while the game is paused.
    static void realTime(float seconds) { Singleton<ActionManager>::instance()->advance(0.0f, seconds); }
    // Enters and lets the list take input.
    void open(const char* state)
    {
        machine.changeState(state);
        // 0.31 s just outlasts one slide at 0.3 s, the duration TearDown restores.
        realTime(0.31f);
    }
    // The list must already take input, so this follows open or a long enough realTime. The notch
    // stays selected afterwards; a second selection in the same list needs unselectNotch first.
    void select(const char* panelName, int index)
    {
        List* list = listOf(panelName);
        list->activateNotch(index);
        list->selectNotch();
    }

    StateMachine machine;
};

TEST_F(MenuStatesTest, PanelsSlideInAnimationDurationAndThePointerMovesInItLessThirtyMilliseconds)
{
    machine.changeState("statsPanel");
    EXPECT_FLOAT_EQ(MenuState::animationDuration, 0.15f);
    Node* stats = node("statsPanel");
    EXPECT_TRUE(stats->active());
    EXPECT_LT(stats->position().y, -20.0f) << "starts below the screen";
    // With a slide of 0.15 s the panel is still short of its place at 0.14 s and exactly home at
    // 0.16 s.
    realTime(0.14f);
    EXPECT_LT(stats->position().y, 0.0f);
    realTime(0.02f);
    EXPECT_EQ(stats->position(), V2f(0.0f, 0.0f));

    realTime(0.2f); // the list is active
    Node* pointer = stats->getChildByPath("knobgroup.pointer");
    const float target = stats->getChildByPath("knobgroup.o2")->position().y;
    listOf("statsPanel")->activateNotch(2);
    // The pointer takes 0.15 - 0.03 = 0.12 s: at 0.11 s it is still on its way, at 0.121 s it has
    // arrived.
    realTime(0.11f);
    EXPECT_NE(pointer->position().y, target);
    realTime(0.011f);
    EXPECT_FLOAT_EQ(pointer->position().y, target);
}

TEST_F(MenuStatesTest, MainMenuIndexZeroUnpausesAndClosesTheMenu)
{
    Singleton<Korrin>::instance()->setPaused(true);
    open("mainMenu");
    select("mainMenu", 0);
    EXPECT_FALSE(Singleton<Korrin>::instance()->paused());
    EXPECT_EQ(machine.currentStateName(), Symbolize("connectingState"));
    // The state name changed with the selection itself, but the node goes inactive only when its
    // slide out is over, so time has to pass before the next check.
    realTime(0.2f);
    EXPECT_FALSE(node("mainMenu")->active()) << "slid out";
}

TEST_F(MenuStatesTest, StatsPanelGoesBackOnIndexZeroOnly)
{
    open("mainMenu");
    select("mainMenu", 2);
    EXPECT_EQ(machine.currentStateName(), Symbolize("statsPanel"));
    // Long enough for the old panel to slide out and the new one to slide in, even at 0.3 s each.
    realTime(0.6f);
    select("statsPanel", 2);
    EXPECT_EQ(machine.currentStateName(), Symbolize("statsPanel"));
    // Option 2 did nothing and left the list on the same panel with its notch selected; releasing
    // it lets option 0 be selected next.
    listOf("statsPanel")->unselectNotch();
    realTime(0.6f);
    select("statsPanel", 0);
    EXPECT_EQ(machine.currentStateName(), Symbolize("mainMenu"));
}

TEST_F(MenuStatesTest, TheNewGameMenuStartsAtOptionZeroEachTime)
{
    for (int visit = 0; visit < 2; ++visit) {
        open("newGameMenu");
        EXPECT_EQ(listOf("newGameMenu")->activeNotch, 0) << visit;
        // Leaves the list on option 3, so the second visit finds 0 only if entering the state
        // resets it.
        listOf("newGameMenu")->activateNotch(3);
        machine.changeState("mainMenu");
        realTime(0.6f);
    }
}

TEST_F(MenuStatesTest, APopUpStaysItsDurationPlusTwoSlides)
{
    MenuState::animationDuration = 0.15f;
    Node* bar = node("popupBar");
    // The screen's bottom edge is at -32, so a centre at -37 puts the bar's top edge exactly on it
    // and the bar out of sight.
    bar->setPosition(V2f(0.0f, -37.0f));
    MenuState::showPopUp("saved", 10.0f);
    // The timeline is 0.15 s in, 10 s of rest and 0.15 s out. The checks fall at 0.15, 10.15,
    // 10.16 and 10.31 s, the last just after the full 10.3 s.
    realTime(0.15f);
    EXPECT_FLOAT_EQ(bar->position().y, 5.0f - 32.0f) << "at the bottom edge";
    realTime(10.0f);
    EXPECT_FLOAT_EQ(bar->position().y, -27.0f) << "still there after 10.15 s";
    realTime(0.01f);
    EXPECT_LT(bar->position().y, -27.0f);
    realTime(0.15f);
    EXPECT_FLOAT_EQ(bar->position().y, -37.0f);
}

} // namespace

namespace {

// A game level's menu machine over the fixture's panels, driven by the
// pause, pad 0's Start and Circle and the lost focus. No save user and no
// master package: the main menu is the editor's, except in the credits.
TEST_F(MenuStatesTest, TheGameLevelsPauseTable)
{
    load("<node name=\"menuBackground\" active=\"false\"/>");
    panel("settingsMenu");
    panel("editorMainMenu");
    Korrin* application = Singleton<Korrin>::instance();
    auto press = [](unsigned pad, Joy::Button button) { InputEvents::OnGamepadButtonPressed.emit(pad, button); };
    auto pause = [&] { application->setPaused(true); };
    auto lostFocus = [] { InputEvents::OnLostFocus.emit(); };
    // The setting is turned on only around the signal and then off again, so that rows using
    // lostFocus do not depend on their place in the table.
    auto ignoringLostFocus = [] {
        Singleton<ConfigurationManager>::instance()->setValue("ignoreLostFocus", true, "editor");
        InputEvents::OnLostFocus.emit();
        Singleton<ConfigurationManager>::instance()->setValue("ignoreLostFocus", false, "editor");
    };
    auto startTwice = [&] {
        press(0, Joy::Start);
        press(0, Joy::Start);
    };
    auto circleRunning = [&] { press(0, Joy::Circle); };
    // One row is a level name, an action on the running game, and the pause flag and menu state
    // expected right after it. In the first row the action itself pauses, yet false is expected:
    // the title screen takes the pause back.
    struct Row {
        const char* level;
        std::function<void()> act;
        bool paused;
        const char* state;
    } rows[] = {
        {"sp_startscreen", pause, false, "connectingState"},
        {"sp_startscreen", [&] { press(0, Joy::Start); }, false, "connectingState"},
        {"sp_credits", [&] { press(1, Joy::Start); }, false, "connectingState"},
        {"sp_credits", [&] { press(0, Joy::Start); }, true, "mainMenu"},
        {"sp_credits", startTwice, false, "connectingState"},
        {"meadow", [&] { press(0, Joy::Start); }, true, "editorMainMenu"},
        {"meadow", circleRunning, false, "connectingState"},
        {"meadow", lostFocus, true, "editorMainMenu"},
        {"meadow", ignoringLostFocus, false, "connectingState"},
    };
    for (const Row& row : rows) {
        // The background is expected to be shown exactly when the game is paused, so each row
        // starts with it hidden.
        node("menuBackground")->setActive(false);
        GameLevel level({});
        // The name decides which menu opens and whether pausing is possible, so it is set before
        // the menus start.
        level.setLevelName(FixedSymbolize(row.level));
        level.startMenus();
        EXPECT_EQ(level.menuMachine().currentStateName(), Symbolize("connectingState"));
        row.act();
        EXPECT_EQ(application->paused(), row.paused) << row.level;
        EXPECT_EQ(level.menuMachine().currentStateName(), Symbolize(row.state)) << row.level;
        EXPECT_EQ(node("menuBackground")->active(), row.paused) << row.level;
        // The input signals are shared by all levels, so this level's menus stop before the next
        // row's level starts listening. Unpausing after that also keeps the reset out of the menu
        // machine.
        level.stopMenus();
        application->setPaused(false);
        // Lets slides left over from this row finish, so the next one starts with the panels at
        // rest.
        realTime(1.0f);
    }

    // Circle in the settings goes back to the menu before them; in the main
    // menu it unpauses.
    GameLevel level({});
    level.setLevelName(FixedSymbolize("sp_credits"));
    level.startMenus();
    press(0, Joy::Start);
    // Goes to the settings directly, not through an option. The first Circle must then return to
    // mainMenu with the game still paused, and only the second one unpauses.
    level.menuMachine().changeState("settingsMenu");
    press(0, Joy::Circle);
    EXPECT_EQ(level.menuMachine().currentStateName(), Symbolize("mainMenu"));
    EXPECT_TRUE(application->paused());
    press(0, Joy::Circle);
    EXPECT_FALSE(application->paused());
    EXPECT_EQ(level.menuMachine().currentStateName(), Symbolize("connectingState"));
    // "hideMenu" and "showMenu" from the editor.
    Singleton<EventManager>::instance()->getEvent(Symbolize("showMenu"))->emit(nullptr);
    EXPECT_EQ(level.menuMachine().currentStateName(), Symbolize("mainMenu"));
    Singleton<EventManager>::instance()->getEvent(Symbolize("hideMenu"))->emit(nullptr);
    EXPECT_EQ(level.menuMachine().currentStateName(), Symbolize("connectingState"));
    level.stopMenus();
}

// Back, pad 0's Start, Circle and Select (the keys Escape and Backspace
// press them through the keyboard's pad), leaves every menu for the one
// before it: on the title, where nothing pauses, back to the title's list;
// in play back to the main menu, and from there on into the running game.
TEST_F(MenuStatesTest, BackLeavesEveryMenuOnTheTitleAndInPlay)
{
    load("<node name=\"menuBackground\" active=\"false\"/>");
    panel("settingsMenu");
    panel("editorMainMenu");
    Korrin* application = Singleton<Korrin>::instance();
    // Only some of these have a panel loaded here; controlsMenu, editorMenu, quitMenu and
    // returnToMainGameMenu are entered without a node of that name.
    const char* const menus[] = {"controlsMenu", "statsPanel",  "settingsMenu",        "editorMenu",
                                 "quitMenu",     "newGameMenu", "returnToMainGameMenu"};
    for (const Joy::Button back : {Joy::Start, Joy::Circle, Joy::Select})
        for (const bool title : {true, false})
            for (const char* menu : menus) {
                // The same checks run for 3 buttons, 2 levels and 7 menus, 42 times in all; the
                // trace tells which combination failed.
                SCOPED_TRACE(std::string(menu) + (title ? " on the title, button " : " in play, button ") +
                             std::to_string(int(back)));
                GameLevel level({});
                level.setLevelName(FixedSymbolize(title ? "sp_startscreen" : "meadow"));
                level.startMenus();
                if (!title)
                    application->setPaused(true);
                // In play the pause has already opened editorMainMenu, while on the title no menu
                // is open. Back has to return to whichever of the two this was.
                const Symbol before = level.menuMachine().currentStateName();
                EXPECT_EQ(before, Symbolize(title ? "connectingState" : "editorMainMenu"));
                level.menuMachine().changeState(menu);
                InputEvents::OnGamepadButtonPressed.emit(0, back);
                EXPECT_EQ(level.menuMachine().currentStateName(), before);
                EXPECT_EQ(application->paused(), !title);
                // In play this second press closes the main menu and unpauses. On the title no
                // menu is open any more, so the press must change nothing.
                InputEvents::OnGamepadButtonPressed.emit(0, back);
                EXPECT_FALSE(application->paused()) << "from the main menu, or on the title, nothing pauses";
                EXPECT_EQ(level.menuMachine().currentStateName(), Symbolize("connectingState"));
                level.stopMenus();
                application->setPaused(false);
                realTime(1.0f);
            }
}

} // namespace
