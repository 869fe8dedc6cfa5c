#pragma once

#include "Tarnvale/GameStructs.h"
#include "components/logic/OnEvent.h"

namespace KorrinGames {

// Hurts the hierarchy it sits in when its event arrives: one "damage" record
// (amount, kind, invincible time and spin; the rest as a default record) on
// the topmost ancestor of its node, where the health takes it. Switched off
// it sends nothing; without "deactivateable" it stays subscribed meanwhile.
class DamageOnEvent : public KRN::OnEvent {
    KRN_COMPONENT(DamageOnEvent, KRN::OnEvent, 0)
public:
    struct Def : KRN::OnEvent::Def {
        float amount = 1.0f;
        float invincibleDuration = 0.5f; // seconds
        float angularImpulse = 1.0f;
        Damage::Type damageType = Damage::Ballistic;
    };

    static void declareProperties(KRN::ComponentProperties<DamageOnEvent>& p);
    void onEvent(void* payload) override;

    float amount = 1.0f;
    float invincibleDuration = 0.5f;
    float angularImpulse = 1.0f;
    Damage::Type damageType = Damage::Ballistic;
};

} // namespace KorrinGames
