#pragma once

#include "components/ai/Behaviour.h"

namespace KRN {

class Navigate;

// Changes the navigator's live path-finding and arrival settings for the
// duration of its state ("usePathfinder", "stop" at entry, and
// "targetReachedDistance" when it is 0 or more); leaving the state restores
// the navigator's saved values.
class ConfigureNavigateBehaviour : public Behaviour {
    KRN_COMPONENT(ConfigureNavigateBehaviour, Behaviour, 0)
public:
    struct Def : Behaviour::Def {
        bool usePathfinder = true;
        bool stop = false;
        float targetReachedDistance = -1.0f; // below 0: left as it is
    };

    static void declareProperties(ComponentProperties<ConfigureNavigateBehaviour>& p);
    // SceneLoaded: the navigator, after the base's work.
    void init(void* data, InitStage::Enum stage) override;
    void onEnterState(void* payload) override;
    void onExitState(void* payload) override;

    Navigate* navigate() const;

private:
    bool m_usePathfinder = true;
    bool m_stop = false;
    float m_targetReachedDistance = -1.0f;
    PoolHandle m_navigate;
};

} // namespace KRN
