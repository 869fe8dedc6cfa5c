#pragma once

#include "componentsystem/ComponentClass.h"

namespace KorrinGames {

// A stand-in for the trigger area of a container: every "interval" seconds
// of game time it hands its node's UniqueObjectContainer the next object of
// the container's template that is in the level and not stored yet, by
// sending the node's "onEnter" with that object's node, as an unnamed
// trigger does when something enters it. It goes when trigger areas come.
class ShardCourier : public KRN::Component {
    KRN_COMPONENT(ShardCourier, KRN::Component, KRN::UpdateStage::FrameLogic)
public:
    struct Def : KRN::Component::Def {
        float interval = 3.0f; // seconds of game time between deliveries
    };

    static void declareProperties(KRN::ComponentProperties<ShardCourier>& p);
    void update(KRN::UpdateStage::Enum stage);

    // Sends "onEnter" with the next object, if there is one; returns it.
    KRN::Node* deliver();

    float interval = 3.0f;

private:
    float m_waited = 0.0f;
};

} // namespace KorrinGames
