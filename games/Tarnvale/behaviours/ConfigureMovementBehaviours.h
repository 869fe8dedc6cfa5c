#pragma once

#include "components/ai/Behaviour.h"

namespace KorrinGames {

class FlyToPosition;
class MammalMovement;

// While the brain is in its state, the flight's speed factor and reach
// distance are this behaviour's (a negative setting leaves that value as it
// is); leaving the state puts every saved value back, so other overrides
// made meanwhile go too. A value changed inside the state counts from the
// next entry.
class ConfigureFlyToPositionBehaviour : public KRN::Behaviour {
    KRN_COMPONENT(ConfigureFlyToPositionBehaviour, KRN::Behaviour, 0)
public:
    struct Def : KRN::Behaviour::Def {
        float speed = -1.0f;
        float targetReachedDistance = -1.0f;
    };

    static void declareProperties(KRN::ComponentProperties<ConfigureFlyToPositionBehaviour>& p);
    // Created: the flight, after the base's brain and pilot.
    void init(void* data, KRN::InitStage::Enum stage) override;
    void onEnterState(void* payload) override;
    void onExitState(void* payload) override;

    FlyToPosition* flight() const;

private:
    float m_speed = -1.0f;
    float m_targetReachedDistance = -1.0f;
    KRN::PoolHandle m_flight;
};

// The same for the walk speed of a mammal's MammalMovement.
class ConfigureMammalMovementBehaviour : public KRN::Behaviour {
    KRN_COMPONENT(ConfigureMammalMovementBehaviour, KRN::Behaviour, 0)
public:
    struct Def : KRN::Behaviour::Def {
        float walkSpeed = -1.0f;
    };

    static void declareProperties(KRN::ComponentProperties<ConfigureMammalMovementBehaviour>& p);
    // Created: the walker, after the base's brain and pilot.
    void init(void* data, KRN::InitStage::Enum stage) override;
    void onEnterState(void* payload) override;
    void onExitState(void* payload) override;

    MammalMovement* walker() const;

private:
    float m_walkSpeed = -1.0f;
    KRN::PoolHandle m_walker;
};

} // namespace KorrinGames
