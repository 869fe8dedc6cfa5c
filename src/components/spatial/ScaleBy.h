#pragma once

#include "components/logic/OnEvent.h"
#include "core/EventManager.h"
#include "math/Types.h"

namespace KRN {

// Grows its node's scale from a remembered origin by `scaleBy` ("scale") or
// back ("scaleBack") over `duration` seconds of the unscaled clock, sending
// "scaleDone" (payload: this) at the end. A reversal mid-way jumps to the
// mirrored point. With lockY only the x scale is written; otherwise the y
// scale, and the x scale unless lockX. A zero duration finishes at once.
class ScaleBy : public OnEvent {
    KRN_COMPONENT(ScaleBy, OnEvent, UpdateStage::FrameLogic)
public:
    struct Def : OnEvent::Def {
        V2f scaleBy{0.0f, 0.0f};
        float duration = 1.0f;
        Symbol stopEvent;
        bool lockX = false;
        bool lockY = false;
    };

    static void declareProperties(ComponentProperties<ScaleBy>& p);
    void init(void* data, InitStage::Enum stage) override;
    void setActive(bool active) override;
    void update(UpdateStage::Enum stage);

    void onEvent(void* payload) override;
    void doScale(bool backwards);
    void onStopEvent(void* payload);
    void setStopEvent(Symbol name);
    bool scaling() const { return m_scaling; }

private:
    void scaleForth() { doScale(false); }
    void scaleBack() { doScale(true); }
    void write(V2f scale);

    V2f m_scaleBy{0.0f, 0.0f};
    float m_duration = 1.0f;
    Symbol m_stopEvent;
    bool m_lockX = false;
    bool m_lockY = false;
    EventHandle m_stopBound;
    V2f m_origin{1.0f, 1.0f};
    bool m_hasOrigin = false;
    bool m_scaling = false;
    bool m_backwards = false;
    float m_startTime = 0.0f;
};

} // namespace KRN
