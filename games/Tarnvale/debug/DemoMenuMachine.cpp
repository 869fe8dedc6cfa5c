/*
 * Owns a state machine of menu states and drives it from gamepad buttons and two named events.
 * "connectingState" is the resting state in which no menu is open, and the handlers test for it to
 * decide whether to open, close or step back. open() and closeMenus() pair the state change with
 * pausing and resuming the game. The single instance lives from start() to stop(), and its
 * destructor undoes the connections made in the constructor.
 */
#include "Tarnvale/debug/DemoMenuMachine.h"

#include "Korrin/Korrin.h"
#include "Tarnvale/menu/ControlsMenu.h"
#include "Tarnvale/menu/EditorMainMenu.h"
#include "Tarnvale/menu/EditorMenu.h"
#include "Tarnvale/menu/MainMenu.h"
#include "Tarnvale/menu/NewGameMenu.h"
#include "Tarnvale/menu/QuitMenu.h"
#include "Tarnvale/menu/ReturnToMainGameMenu.h"
#include "Tarnvale/menu/SettingsMenu.h"
#include "Tarnvale/menu/StatsPanel.h"
#include "core/EventManager.h"
#include "input/InputEvents.h"

using namespace KRN;

namespace KorrinGames {

void DemoMenuMachine::start()
{
    // A second start replaces the running machine, so two never listen to the same input.
    stop();
    s_instance = new DemoMenuMachine();
}

void DemoMenuMachine::stop()
{
    delete s_instance;
    s_instance = nullptr;
}

StateMachine* DemoMenuMachine::machine() { return s_instance ? &s_instance->m_machine : nullptr; }

DemoMenuMachine::DemoMenuMachine()
{
    m_machine.registerState(new MenuState("connectingState", ""));
    m_machine.registerState(new MainMenu());
    m_machine.registerState(new NewGameMenu());
    m_machine.registerState(new QuitMenu());
    m_machine.registerState(new ReturnToMainGameMenu());
    m_machine.registerState(new StatsPanel());
    m_machine.registerState(new SettingsMenu());
    m_machine.registerState(new ControlsMenu());
    m_machine.registerState(new EditorMenu());
    m_machine.registerState(new EditorMainMenu());
    // The states are registered before one is chosen by name.
    m_machine.setDefaultState("connectingState");
    m_machine.changeState("connectingState");
    InputEvents::OnGamepadButtonPressed.connectMethod<DemoMenuMachine, &DemoMenuMachine::onPadPressed>(this);
    EventManager* events = Singleton<EventManager>::instance();
    // An event that is not found is skipped, and the menus then answer to the pad alone.
    if (Event* e = events->getEvent(Symbolize("showMenu"))) {
        e->connectMethod<DemoMenuMachine, &DemoMenuMachine::onShowMenu>(this);
        events->addSubscriber(this, e);
    }
    if (Event* e = events->getEvent(Symbolize("hideMenu"))) {
        e->connectMethod<DemoMenuMachine, &DemoMenuMachine::onHideMenu>(this);
        events->addSubscriber(this, e);
    }
}

DemoMenuMachine::~DemoMenuMachine()
{
    InputEvents::OnGamepadButtonPressed.disconnect(this);
    // The event manager may already be gone at shutdown, and asking for its instance must not be
    // the first thing done.
    if (Singleton<EventManager>::exists())
        Singleton<EventManager>::instance()->unsubscribeAll(this);
    // The signals are let go first, so no handler can reach the machine while its states are
    // cleared.
    m_machine.clearStates();
}

void DemoMenuMachine::open()
{
    if (Singleton<Korrin>::exists())
        Singleton<Korrin>::instance()->setPaused(true);
    m_machine.changeState("mainMenu");
}

void DemoMenuMachine::closeMenus()
{
    if (Singleton<Korrin>::exists())
        Singleton<Korrin>::instance()->setPaused(false);
    m_machine.changeState("connectingState");
}

void DemoMenuMachine::onShowMenu(void*)
{
    if (m_machine.isInState(Symbolize("connectingState"), false))
        open();
}

// Unlike closeMenus(), this leaves the pause as it stands.
void DemoMenuMachine::onHideMenu(void*)
{
    if (!m_machine.isInState(Symbolize("connectingState"), false))
        m_machine.changeState("connectingState");
}

void DemoMenuMachine::onPadPressed(unsigned pad, Joy::Button button)
{
    if (pad != 0)
        return;
    // Both answers are taken before any change of state, so one press makes one move.
    const bool idle = m_machine.isInState(Symbolize("connectingState"), false);
    const bool main = m_machine.isInState(Symbolize("mainMenu"), false);
    if (button == Joy::Start) {
        if (idle)
            open();
        else
            closeMenus();
    } else if ((button == Joy::Circle || button == Joy::Select) && !idle) {
        // Back leads from any other menu straight to the main menu, whichever menu came before,
        // and from the main menu to the game.
        if (main)
            closeMenus();
        else
            m_machine.changeState("mainMenu");
    }
}

} // namespace KorrinGames
