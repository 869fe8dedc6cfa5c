#pragma once

#include "components/logic/OnEvent.h"

namespace KRN {

// Adds "value" to an achievement value of the statistics manager whenever
// its event comes; a negative value counts down.
class AchievementEvent : public OnEvent {
    KRN_COMPONENT(AchievementEvent, OnEvent, 0)
public:
    struct Def : OnEvent::Def {
        FixedSymbol achievementName;
        int32_t value = 1;
    };

    static void declareProperties(ComponentProperties<AchievementEvent>& p);
    void onEvent(void* payload) override;
    void update(UpdateStage::Enum) {}

private:
    FixedSymbol m_achievementName;
    int32_t m_value = 1;
};

} // namespace KRN
