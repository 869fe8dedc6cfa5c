#pragma once

#include "components/logic/OnEvent.h"
#include "core/EventManager.h"
#include "math/Types.h"

namespace KRN {

// Moves its node from a remembered origin to origin + moveBy ("move") and
// back ("moveBack") over `duration` seconds of the unscaled clock, so it
// keeps running while the game is paused; a reversal mid-way turns where
// the node is. Sends "moveDone" (payload: this) at each end. "snap" and
// "snapBack" jump. A zero duration finishes at once. The stop event and
// deactivation put the node back where it was created.
class MoveBy : public OnEvent {
    KRN_COMPONENT(MoveBy, OnEvent, UpdateStage::FrameLogic)
public:
    struct Def : OnEvent::Def {
        V2f moveBy{0.0f, 0.0f};
        float duration = 1.0f; // seconds, one way
        Symbol stopEvent;
    };

    static void declareProperties(ComponentProperties<MoveBy>& p);
    void init(void* data, InitStage::Enum stage) override;
    void setActive(bool active) override;
    void update(UpdateStage::Enum stage);

    void onEvent(void* payload) override;
    void doMove(bool backwards);
    void snap();
    void snapBack();
    // Moves the node, or its whole model when it carries a body.
    void setPosition(V2f position);
    void onStopEvent(void* payload);
    void setStopEvent(Symbol name);
    bool moving() const { return m_moving; }

private:
    void moveForth() { doMove(false); }
    void moveBack() { doMove(true); }

    V2f m_moveBy{0.0f, 0.0f};
    float m_duration = 1.0f;
    Symbol m_stopEvent;
    EventHandle m_stopBound;
    V2f m_origin{0.0f, 0.0f};
    bool m_hasOrigin = false;
    bool m_moving = false;
    bool m_backwards = false;
    float m_startTime = 0.0f;
};

} // namespace KRN
