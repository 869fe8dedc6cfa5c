#pragma once

#include "components/logic/OnEvent.h"
#include "core/EventManager.h"
#include "math/Types.h"

namespace KRN {

// Slides its node by `moveBy` at `speed` (game time) once its event comes,
// and sends "moveDone" (payload: this) at the end, where the node lands
// exactly on start + moveBy. A zero offset or speed never ends. The stop
// event and any (de)activation put the node back where it was created.
class Move : public OnEvent {
    KRN_COMPONENT(Move, OnEvent, UpdateStage::FrameLogic)
public:
    struct Def : OnEvent::Def {
        V2f moveBy{0.0f, 0.0f};
        float speed = 10.0f; // units per second
        Symbol stopEvent;
    };

    static void declareProperties(ComponentProperties<Move>& p);
    void init(void* data, InitStage::Enum stage) override;
    void setActive(bool active) override;
    void update(UpdateStage::Enum stage);

    void onEvent(void* payload) override;
    void onStopEvent(void* payload);
    void setStopEvent(Symbol name);
    bool moving() const { return m_moving; }

private:
    void restore();

    V2f m_moveBy{0.0f, 0.0f};
    float m_speed = 10.0f;
    Symbol m_stopEvent;
    EventHandle m_stopBound;
    V2f m_start{0.0f, 0.0f};
    bool m_moving = false;
};

} // namespace KRN
