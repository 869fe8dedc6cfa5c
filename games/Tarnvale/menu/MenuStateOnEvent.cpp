/*
 * Lets an event in the level data change the running level's menu machine. The handler ignores the
 * event's payload and looks up level and state anew each time.
 */
#include "Tarnvale/menu/MenuStateOnEvent.h"

#include "Tarnvale/levels/GameLevel.h"
#include "core/Node.h"
#include "platform/os/Logger.h"

namespace KorrinGames {

KRN_REGISTER_COMPONENT(MenuStateOnEvent)

void MenuStateOnEvent::declareProperties(KRN::ComponentProperties<MenuStateOnEvent>& p)
{
    p.field("menuState", &MenuStateOnEvent::menuState, &Def::menuState);
}

void MenuStateOnEvent::onEvent(void*)
{
    GameLevel* level = GameLevel::current();
    if (!level) {
        KRN_LOG("MenuStateOnEvent of '%s': no game level runs; menu %s not shown", owner()->fullName().c_str(),
                menuState.c_str());
        return;
    }
    KRN::StateMachine& menus = level->menuMachine();
    // Looked up first, so that a name the level doesn't have is logged together with the node that
    // asked for it.
    if (!menus.getState(menuState)) {
        KRN_LOG("MenuStateOnEvent of '%s': the level has no menu state %s", owner()->fullName().c_str(),
                menuState.c_str());
        return;
    }
    menus.changeState(menuState);
}

} // namespace KorrinGames
