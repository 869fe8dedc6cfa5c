#pragma once

#include "components/ai/HealthBase.h"

namespace KorrinGames {

// Hit points of a node: the single receiver of "damage", the bookkeeper of
// the low and critical thresholds, the holder of the invincibility flag and
// the keeper of the node's tag "alive". It decides nothing about what a hit
// means: a "DamageDirector" beside it reacts to "damaged" and announces
// death itself; without one, Health sends "die" at the end of the frame.
//
// Events received on its node while active: "damage" (a Damage*), "heal"
// (a float*), "revive". Sent on its node: "healthReceived", "healed" (float*:
// old minus new health), "fullyHealed", "healthNotLow", "healthNotCritical",
// "damaged" (the Damage as received), "die", "healthLow", "healthCritical",
// "healthTurnedCritical", "invincible" / "vincible" (the node).
class Health : public KRN::HealthBase {
    KRN_COMPONENT(Health, KRN::HealthBase, 0)
public:
    struct Def : KRN::HealthBase::Def {
        float healthMax = 3.0f;
        float health = 1.0f;
        float criticalThresholdFactor = 0.1f; // share of healthMax, inclusive
        float lowThresholdFactor = 0.25f;     // share of healthMax, exclusive
    };

    static void declareProperties(KRN::ComponentProperties<Health>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    void setActive(bool active) override;

    bool critical() const override;
    bool low() const override;
    bool alive() const override;
    // The session's coin count, and the count that makes a life.
    float coins() const;
    float coinsMax() const { return 80.0f; }

    float health() const { return m_health; }
    float healthMax() const { return m_healthMax; }
    bool invincible() const { return m_invincible; }

    // Raises health by amount, up to healthMax.
    void heal(float amount);
    // The "damage" handler; damage points to a Damage. Ignored while dead or invincible.
    void onDamage(void* damage);
    // A Scratch of 1000 through onDamage.
    void kill();
    // Sends "invincible" or "vincible" even when the flag does not change.
    void setInvincible(bool on);
    // Invincible for that many seconds of game time; with no end while dead.
    void startInvincible(float seconds);

private:
    void onHeal(void* amount);
    void onRevive(void*);
    void endInvincible() { setInvincible(false); }
    void listen(bool on);
    void send(const char* event, void* payload);

    float m_health = 1.0f;
    float m_healthMax = 3.0f;
    float m_lowThresholdFactor = 0.25f;
    float m_criticalThresholdFactor = 0.1f;
    bool m_invincible = false;
    bool m_hasDamageDirector = false;
    KRN::PoolHandle m_invincibleTask;
};

} // namespace KorrinGames
