#pragma once

#include "components/logic/OnEvent.h"
#include "core/EventManager.h"

namespace KRN {

// Adds to an achievement value the whole seconds of game time between its
// start event ("event", or "trigger") and "endEvent". Each end event adds the
// time since the last start; before the first start (or for a start at game
// time 0) it adds nothing.
class AchievementTimer : public OnEvent {
    KRN_COMPONENT(AchievementTimer, OnEvent, 0)
public:
    struct Def : OnEvent::Def {
        FixedSymbol achievementName;
        Symbol endEvent;
    };

    static void declareProperties(ComponentProperties<AchievementTimer>& p);
    void init(void* data, InitStage::Enum stage) override;
    void onEvent(void* payload) override;
    void update(UpdateStage::Enum) {}

    Symbol endEvent() const { return m_endEvent; }
    // Moves the end-event subscription (from init stage Created on).
    void setEndEvent(Symbol event);
    void onEndEvent(void* payload);
    float startTime() const { return m_startTime; }

private:
    FixedSymbol m_achievementName;
    Symbol m_endEvent;
    EventHandle m_endEventName; // the event subscribed to, or empty
    float m_startTime = -1.0f;
};

} // namespace KRN
