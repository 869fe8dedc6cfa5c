#pragma once

#include "componentsystem/ComponentClass.h"

namespace KRN {

// Sends "event" in its node's scope (with itself as payload) whenever its
// achievement value changes and then meets the condition against "value":
// "equal", "more than", "less than" or "not equal" (the enum "Conditional").
// A condition that stays true sends again at each change. Listens from
// scene load on, active or not.
class AchievementReached : public Component {
    KRN_COMPONENT(AchievementReached, Component, 0)
public:
    enum Condition : uint32_t { Equal = 0, MoreThan = 1, LessThan = 2, NotEqual = 3 };
    static constexpr int32_t ConditionalEnumId = 72;

    struct Def : Component::Def {
        FixedSymbol achievementName;
        int32_t value = 0;
        Symbol event = FixedSymbolize("reached");
        uint32_t condition = Equal;
    };

    static void declareProperties(ComponentProperties<AchievementReached>& p);
    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum) {}

    // The payload points to the changed achievement's name.
    void onAchievementChanged(void* payload);

private:
    FixedSymbol m_achievementName;
    int32_t m_value = 0;
    Symbol m_event = FixedSymbolize("reached");
    uint32_t m_condition = Equal;
};

} // namespace KRN
