#pragma once

#include "components/logic/OnEvent.h"

namespace KorrinGames {

// On its event changes the running game level's menu machine to the state
// "menuState" names: a title list opens the settings panel through it.
// Outside a game level, or with no state of that name, it logs and does
// nothing.
class MenuStateOnEvent : public KRN::OnEvent {
    KRN_COMPONENT(MenuStateOnEvent, KRN::OnEvent, 0)
public:
    struct Def : KRN::OnEvent::Def {
        KRN::Symbol menuState;
    };

    static void declareProperties(KRN::ComponentProperties<MenuStateOnEvent>& p);
    void onEvent(void* payload) override;

    KRN::Symbol menuState;
};

} // namespace KorrinGames
