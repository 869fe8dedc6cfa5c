/*
 * Turns the selected option of the pause menu into a state change. The string from target is read
 * three ways: null does nothing, an empty one unpauses and closes, any other names the next state.
 */
#include "Tarnvale/menu/MainMenu.h"

#include "components/flow/List.h"
#include "core/Node.h"
#include "core/stateMachine/StateMachine.h"

using namespace KRN;

namespace KorrinGames {

void MainMenu::onEnter()
{
    MenuState::onEnter();
    connectPanel();
    const List* l = list();
    const ListOption* option = l ? l->getActiveNotch() : nullptr;
    Node* p = pointer();
    if (p && option && option->owner()) {
        // Placed directly, without an animation, under the option still highlighted from the last
        // visit; the pointer keeps its own height.
        p->setPosition(V2f(option->owner()->position().x, p->position().y));
        p->setDirty();
    }
}

void MainMenu::onExit()
{
    disconnectPanel();
    MenuState::onExit();
    for (const char* name : {"controlsMenu", "statsPanel", "editorMenu", "settingsMenu", "newGameMenu", "quitMenu"})
        if (Node* panel = Node::find(FindSymbol(name)))
            panel->setActive(false);
}

const char* MainMenu::target(int index) const
{
    static const char* const targets[] = {"", "controlsMenu", "statsPanel", "editorMenu",
                                          "settingsMenu", "newGameMenu", "quitMenu"};
    return index >= 0 && index < 7 ? targets[index] : nullptr;
}

void MainMenu::onSelected(void*)
{
    List* l = list();
    if (!l)
        return;
    l->unselectNotch();
    // The index is read after unselectNotch, so this relies on the unselect leaving activeNotch in
    // place.
    const char* next = target(l->activeNotch);
    if (!next)
        return;
    if (*next == '\0') {
        setPaused(false);
        close();
    } else if (machine()) {
        machine()->changeState(next);
    }
}

} // namespace KorrinGames
