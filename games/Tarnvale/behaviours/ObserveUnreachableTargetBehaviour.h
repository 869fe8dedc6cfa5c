#pragma once

#include "components/ai/Behaviour.h"
#include "math/Types.h"

namespace KorrinGames {

// For a creature that gave up reaching its intruder (bound to "lost", say):
// remembers where the intruder was when the state was entered and raises
// "tryAgain" once it has moved more than "newSearchDistance" from there, or
// is gone. Only the position at each update counts. The flag stays raised
// until the state is entered again; the behaviour never moves the creature.
class ObserveUnreachableTargetBehaviour : public KRN::Behaviour {
    KRN_COMPONENT(ObserveUnreachableTargetBehaviour, KRN::Behaviour, KRN::UpdateStage::TickLogic)
public:
    struct Def : KRN::Behaviour::Def {
        float newSearchDistance = 0.2f; // world units
    };

    static void declareProperties(KRN::ComponentProperties<ObserveUnreachableTargetBehaviour>& p);
    // Created: the node's WorldView.
    void init(void* data, KRN::InitStage::Enum stage) override;

    void onEnterState(void* payload) override;
    void update(KRN::UpdateStage::Enum stage);

    bool tryAgain() const { return m_tryAgain; }
    KRN::V2f rememberedPosition() const { return m_remembered; }

    float newSearchDistance = 0.2f;

private:
    // The world view's intruder, or null.
    KRN::Node* intruder();

    KRN::PoolHandle m_worldView;
    KRN::V2f m_remembered{0.0f, 0.0f};
    bool m_tryAgain = false;
};

} // namespace KorrinGames
