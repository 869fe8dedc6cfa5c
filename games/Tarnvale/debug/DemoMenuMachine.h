#pragma once

#include "core/stateMachine/StateMachine.h"
#include "input/InputCodes.h"

namespace KorrinGames {

// Stopgap until the game's level states own their menu machines: the ten
// menu states of the running level. Start (Escape on the keyboard's pad 0)
// opens the main menu and closes it again; Circle or Select (Backspace) go
// back one menu. "showMenu" opens it, "hideMenu" (the editor coming up)
// closes it.
class DemoMenuMachine {
public:
    // After the level's scene has loaded: the states find their panels.
    static void start();
    // Before the level goes.
    static void stop();
    // The machine while a level runs, else null.
    static KRN::StateMachine* machine();

    ~DemoMenuMachine();

private:
    DemoMenuMachine();
    void onPadPressed(unsigned pad, KRN::Joy::Button button);
    void onShowMenu(void*);
    void onHideMenu(void*);
    void open();
    void closeMenus();

    KRN::StateMachine m_machine;
    // Not destroyed at exit: by then the nodes and signals it would let go of may be gone.
    static inline DemoMenuMachine* s_instance = nullptr;
};

} // namespace KorrinGames
