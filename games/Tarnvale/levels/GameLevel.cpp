/*
 * Runs the in-game menus of a level and ties them to the pause. Entry bounds the cameras, connects
 * the global events and the input and registers the menu states; exit undoes the connections and
 * states after the base exit. A button or a lost focus sets the pause, and the "pauseToggled" that
 * follows shows or hides the menu through "showMenu" and "hideMenu", which change the menu
 * machine. Menu and pause so stay in step, whatever started the change.
 */
#include "Tarnvale/levels/GameLevel.h"

#include "Korrin/Korrin.h"
#include "Tarnvale/SingleplayerSession.h"
#include "Tarnvale/menu/ControlsMenu.h"
#include "Tarnvale/menu/EditorMainMenu.h"
#include "Tarnvale/menu/EditorMenu.h"
#include "Tarnvale/menu/MainMenu.h"
#include "Tarnvale/menu/NewGameMenu.h"
#include "Tarnvale/menu/QuitMenu.h"
#include "Tarnvale/menu/ReturnToMainGameMenu.h"
#include "Tarnvale/menu/SettingsMenu.h"
#include "Tarnvale/menu/StatsPanel.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "gameflow/GameStateManager.h"
#include "gameflow/PackageManager.h"
#include "gameflow/SavegameManager.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "platform/os/Logger.h"
#include "platform/window/InputEvents.h"
#include "ui/korred/root/GUIManager.h"

#include <cmath>
#include <cstring>

using namespace KRN;

namespace KorrinGames {

namespace {

// Without a GUI manager no editor counts as shown.
bool editorShown() { return Singleton<GUIManager>::exists() && Singleton<GUIManager>::instance()->active(); }

} // namespace

void GameLevel::emitGlobal(const char* name, void* payload)
{
    // A name for which the manager gives no event is dropped silently.
    if (Event* event = Singleton<EventManager>::instance()->getEvent(Symbolize(name)))
        event->emit(payload);
}

GameLevel::GameLevel(const std::vector<FixedSymbol>& environments) : GameLevel(environments, "GameLevel") {}

GameLevel::GameLevel(const std::vector<FixedSymbol>& environments, const char* kind) : LevelState(environments)
{
    setKind(FixedSymbolize(kind));
}

GameLevel::~GameLevel()
{
    // Covers a level destroyed without its exit; after a normal exit m_inputConnected is already
    // false and this returns at once.
    disconnectInput();
    if (Singleton<EventManager>::exists())
        Singleton<EventManager>::instance()->unsubscribeAll(this);
}

GameLevel* GameLevel::current()
{
    if (!Singleton<GameStateManager>::exists())
        return nullptr;
    // The cast gives null for states of other kinds, such as BrightnessConfigurationLevel, which
    // derives from LevelState directly.
    return dynamic_cast<GameLevel*>(Singleton<GameStateManager>::instance()->currentState());
}

bool GameLevel::isLevel(const char* name) const { return std::strcmp(levelName().c_str(), name) == 0; }

void GameLevel::disconnectGlobal(const char* name)
{
    EventManager* events = Singleton<EventManager>::instance();
    if (Event* event = events->getEvent(Symbolize(name))) {
        // Undoes both halves of connectGlobal: the handler on the event and the subscription kept
        // by the manager.
        event->disconnect(this);
        events->removeSubscriber(this, event);
    }
}

void GameLevel::connectInput()
{
    // A second connection would run each handler twice for one press, so the first press of Start
    // could pause and resume at once.
    if (m_inputConnected)
        return;
    InputEvents::OnGamepadButtonPressed.connectMethod<GameLevel, &GameLevel::onGamepadButtonPressed>(this);
    InputEvents::OnLostFocus.connectMethod<GameLevel, &GameLevel::onLostFocus>(this);
    m_inputConnected = true;
}

void GameLevel::disconnectInput()
{
    if (!m_inputConnected)
        return;
    InputEvents::OnGamepadButtonPressed.disconnect(this);
    InputEvents::OnLostFocus.disconnect(this);
    m_inputConnected = false;
}

void GameLevel::onEnter()
{
    LevelState::onEnter();
    // If the engine stopped during the base entry, neither cameras nor menus are set up.
    if (!Korrin::running())
        return;
    keepCamerasInTheirWorldFrames();
    startMenus();
}

void GameLevel::startMenus()
{
    connectGlobal<GameLevel, &GameLevel::onShowMenu>("showMenu");
    connectGlobal<GameLevel, &GameLevel::onHideMenu>("hideMenu");
    connectGlobal<GameLevel, &GameLevel::onPauseToggled>("pauseToggled");
    connectGlobal<GameLevel, &GameLevel::onPausePressed>("pausePressed");
    connectInput();

    // Starting from an empty machine keeps a repeated start from registering the states twice.
    m_menus.clearStates();
    m_menus.registerState(new MenuState("connectingState", ""));
    m_menus.registerState(new MainMenu());
    m_menus.registerState(new ControlsMenu());
    m_menus.registerState(new StatsPanel());
    m_menus.registerState(new SettingsMenu());
    m_menus.registerState(new EditorMenu());
    m_menus.registerState(new QuitMenu());
    m_menus.registerState(new NewGameMenu());
    m_menus.registerState(new EditorMainMenu());
    m_menus.registerState(new ReturnToMainGameMenu());
    // The default state stands for "no menu open": onHideMenu returns to it and backOneMenu does
    // not step back from it.
    m_menus.setDefaultState("connectingState");

    const RenderManager* render = Singleton<RenderManager>::instance();
    if (!render->hasExtensionShader4() || !render->hasExtensionDrawArrayInstanced())
        MenuState::showPopUp("Warning: unsupported graphics card found. Some important graphics might be missing.",
                             10.0f);

    // Entering the credits is what finishes the game, except in edit mode. The flag is set before
    // the test below, so the same entry already emits "hasFinishedGame".
    if (isLevel("sp_credits") && !Singleton<Korrin>::instance()->editMode()) {
        SingleplayerSession::progressData.hasFinishedGame = true;
        SingleplayerSession::onSaveProgress();
    }
    if (SingleplayerSession::progressData.hasFinishedGame)
        emitGlobal("hasFinishedGame", nullptr);
}

void GameLevel::update() { LevelState::update(); }

void GameLevel::onExit()
{
    // The base exit runs first, so the menus and their connections last until it is through.
    LevelState::onExit();
    stopMenus();
}

void GameLevel::stopMenus()
{
    m_menus.clearStates();
    disconnectGlobal("showMenu");
    disconnectGlobal("hideMenu");
    disconnectGlobal("pauseToggled");
    disconnectGlobal("pausePressed");
    disconnectInput();
}

bool GameLevel::inMainMenu() const
{
    return m_menus.isInState(Symbolize("mainMenu"), false) || m_menus.isInState(Symbolize("editorMainMenu"), false);
}

void GameLevel::onShowMenu(void*)
{
    const bool master = Singleton<PackageManager>::instance()->isMasterActive();
    const bool play = master && !Singleton<Korrin>::instance()->editMode();
    // The credits get the main menu even in edit mode; elsewhere it needs the master package and
    // no edit mode.
    m_menus.changeState(play || isLevel("sp_credits") ? "mainMenu" : "editorMainMenu");
}

void GameLevel::onHideMenu(void*)
{
    if (State* idle = m_menus.defaultState())
        m_menus.changeState(idle);
}

void GameLevel::onPauseToggled(void*)
{
    if (editorShown())
        return;
    Korrin* korrin = Singleton<Korrin>::instance();
    const bool paused = korrin->paused();
    // The title is put back to running. The nested call sees paused as false, skips this branch
    // and hides the background, so this outer call must return: its own paused value is stale.
    if (isTitle() && paused) {
        // Its own "pauseToggled" runs this again for the running game.
        korrin->setPaused(false);
        return;
    }
    if (Node* background = Node::find(Symbolize("menuBackground")))
        background->setActive(paused);
    else if (!m_menuBackgroundMissingLogged) {
        m_menuBackgroundMissingLogged = true;
        KRN_LOG("Level %s has no node menuBackground; the pause shows no background", name().c_str());
    }
    // Testing the current menu keeps a repeated event from opening or closing the menu a second
    // time.
    if (paused && !inMainMenu())
        emitGlobal("showMenu", this);
    else if (!paused && inMainMenu())
        emitGlobal("hideMenu", this);
}

void GameLevel::backOneMenu()
{
    State* state = m_menus.currentState();
    if (state && state != m_menus.defaultState() && m_menus.previousState())
        m_menus.changeState(m_menus.previousState());
}

void GameLevel::onGamepadButtonPressed(unsigned pad, Joy::Button button)
{
    const bool back = button == Joy::Circle || button == Joy::Select;
    // Other pads and buttons are ignored. In a running game Start pauses, while Back finds the
    // idle state and does nothing. In a paused game both resume from the main menu, and from a
    // panel both go back one menu.
    if (pad != 0 || (button != PauseButton && !back))
        return;
    // The title never pauses: there Start, like Back, only leaves its panels.
    if (isTitle()) {
        backOneMenu();
        return;
    }
    Korrin* korrin = Singleton<Korrin>::instance();
    if (button == PauseButton && !korrin->paused()) {
        korrin->setPaused(true);
        return;
    }
    if (inMainMenu()) {
        korrin->setPaused(false);
        return;
    }
    backOneMenu();
}

void GameLevel::loadTitle()
{
    // Deferred because the load replaces the level whose code may be calling. The job captures
    // nothing and looks the managers up when it runs, so it doesn't depend on this level.
    scheduleNow([] {
        const Package* package = Singleton<PackageManager>::instance()->activePackage();
        if (package && Singleton<GameStateManager>::exists())
            Singleton<GameStateManager>::instance()->loadLevel(package->startKind, package->startLevel);
    });
}

void GameLevel::onPausePressed(void*)
{
    // Passes pad 0, the one pad the handler accepts.
    if (!editorShown())
        onGamepadButtonPressed(0, PauseButton);
}

void GameLevel::onLostFocus()
{
    Korrin* korrin = Singleton<Korrin>::instance();
    // A game that is already paused stays so; losing the focus never resumes it.
    if (korrin->paused() || editorShown())
        return;
    ConfigurationManager* config = Singleton<ConfigurationManager>::instance();
    // A missing entry counts as false, so the game pauses by default.
    if (const ConfigurationManager::Entry* ignore = config->getEntry("ignoreLostFocus", "editor");
        ignore && config->getValue<bool>(ignore))
        return;
    korrin->setPaused(true);
}

void GameLevel::keepCamerasInTheirWorldFrames()
{
    const FixedSymbol freeCamera = FixedSymbolize(Camera2D::DirectorsCamName);
    // The largest finite float, so the box of an unbounded camera still holds finite numbers.
    constexpr float unbounded = 3.4028235e38f;
    for (const auto& [name, camera] : Singleton<RenderManager>::instance()->cameras()) {
        if (!camera || camera->name() == freeCamera)
            continue;
        const V4f frame = camera->worldFrame();
        // The sums are tested too, because two finite values can overflow: x 3e38 with width 3e38
        // gives infinity. A NaN width fails the test against 0.
        const bool usable = std::isfinite(frame.x) && std::isfinite(frame.y) && std::isfinite(frame.x + frame.z) &&
                            std::isfinite(frame.y + frame.w) && frame.z > 0.0f && frame.w > 0.0f;
        if (!usable) {
            KRN_LOG("camera %s: worldFrame %g %g %g %g is no area; the camera is not bounded", name.c_str(),
                    double(frame.x), double(frame.y), double(frame.z), double(frame.w));
            camera->setConstraints({{-unbounded, -unbounded}, {unbounded, unbounded}});
            continue;
        }
        // Turns position and size into two corners: a frame of -10, -5, 20, 10 becomes the box
        // from (-10, -5) to (10, 5).
        camera->setConstraints({{frame.x, frame.y}, {frame.x + frame.z, frame.y + frame.w}});
    }
}

} // namespace KorrinGames
