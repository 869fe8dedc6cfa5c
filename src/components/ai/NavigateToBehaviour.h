#pragma once

#include "components/ai/NavigateBehaviour.h"

namespace KRN {

// Walks to "target" (world units) each time its state is entered.
class NavigateToBehaviour : public NavigateBehaviour {
    KRN_COMPONENT(NavigateToBehaviour, NavigateBehaviour, 0)
public:
    struct Def : NavigateBehaviour::Def {
        V2f target{0.0f, 0.0f};
    };

    static void declareProperties(ComponentProperties<NavigateToBehaviour>& p);
    void init(void* data, InitStage::Enum stage) override;
    void onEnterState(void* payload) override;

    V2f target() const { return m_target; }

private:
    V2f m_target{0.0f, 0.0f};
};

} // namespace KRN
