#pragma once

#include "components/logic/OnEvent.h"

namespace KorrinGames {

// A stopgap until the game's damage sources land: on its event sends the
// node event "damage" with a scratch of "amount" to the node "target" names
// (relative to its own node; empty: its own node), as a hit would.
class DamageOnEvent : public KRN::OnEvent {
    KRN_COMPONENT(DamageOnEvent, KRN::OnEvent, 0)
public:
    struct Def : KRN::OnEvent::Def {
        float amount = 10.0f;
        KRN::Symbol target;
    };

    static void declareProperties(KRN::ComponentProperties<DamageOnEvent>& p);
    void onEvent(void* payload) override;

    float amount = 10.0f;
    KRN::Symbol target;
};

} // namespace KorrinGames
