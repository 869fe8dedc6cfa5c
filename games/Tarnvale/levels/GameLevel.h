#pragma once

#include "core/EventManager.h"
#include "core/stateMachine/StateMachine.h"
#include "gameflow/LevelState.h"
#include "platform/window/InputCodes.h"

namespace KorrinGames {

// The level state of every game level: it owns the in-game menu machine
// (the menu states of the level's panels, idle in "connectingState"),
// answers pause by showing and hiding the main menu, pauses when the window
// loses the focus and lets pad 0's Start and its Back buttons (Circle, and
// Select, which Backspace presses) drive the menus, on the title too. Its
// cameras keep their views inside their world frames.
class GameLevel : public KRN::LevelState {
public:
    // The button of pad 0 that pauses and resumes.
    static constexpr KRN::Joy::Button PauseButton = KRN::Joy::Start;
    // The name of the title level, the shipped package's start level.
    static constexpr const char* TitleLevel = "sp_startscreen";

    explicit GameLevel(const std::vector<KRN::FixedSymbol>& environments);
    ~GameLevel() override;

    void onEnter() override;
    void onExit() override;
    void update() override;

    // The part of the entry after the scene load: the event and input
    // connections, the ten menu states, the graphics warning and the
    // finished game. stopMenus undoes it after the unload.
    void startMenus();
    void stopMenus();

    // "pauseToggled": the main menu comes with the pause and goes with it.
    virtual void onPauseToggled(void*);
    virtual void onLostFocus();
    void onShowMenu(void*);
    void onHideMenu(void*);
    void onGamepadButtonPressed(unsigned pad, KRN::Joy::Button button);
    // "pausePressed" (the HUD's pause button): what Start on pad 0 does, so
    // the menu never opens over a running game.
    void onPausePressed(void*);

    KRN::StateMachine& menuMachine() { return m_menus; }
    // In "mainMenu" or "editorMainMenu".
    bool inMainMenu() const;
    // The game-state manager's current state when it is a game level, else null.
    static GameLevel* current();
    // At the end of the frame, loads the active package's start level (the
    // title in the shipped game).
    static void loadTitle();
    bool isTitle() const { return isLevel(TitleLevel); }

    // Sets the constraint box of every game camera to its world frame. A
    // frame without a positive, finite width and height (level data) is
    // refused with a log line and leaves that camera unbounded.
    static void keepCamerasInTheirWorldFrames();

protected:
    GameLevel(const std::vector<KRN::FixedSymbol>& environments, const char* kind);
    // Connects a global event to a handler of this level and registers the subscription.
    template <class T, void (T::*Method)(void*)>
    void connectGlobal(const char* name);
    void disconnectGlobal(const char* name);
    static void emitGlobal(const char* name, void* payload);
    bool isLevel(const char* name) const;

private:
    void connectInput();
    void disconnectInput();
    // The menu machine back one menu, unless it shows none (the idle state).
    void backOneMenu();

    KRN::StateMachine m_menus;
    bool m_inputConnected = false;
    bool m_menuBackgroundMissingLogged = false;
};

template <class T, void (T::*Method)(void*)>
void GameLevel::connectGlobal(const char* name)
{
    KRN::EventManager* events = Singleton<KRN::EventManager>::instance();
    KRN::Event* event = events->getEvent(KRN::Symbolize(name));
    event->connectMethod<T, Method>(static_cast<T*>(this));
    events->addSubscriber(this, event);
}

} // namespace KorrinGames
