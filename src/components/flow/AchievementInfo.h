#pragma once

#include "componentsystem/ComponentClass.h"

namespace KRN {

// Shows an achievement value of the statistics manager as read-only
// properties, read anew on every read (-1 and false for an unknown name),
// and clears it through the callback "clear".
class AchievementInfo : public Component {
    KRN_COMPONENT(AchievementInfo, Component, 0)
public:
    struct Def : Component::Def {
        FixedSymbol achievementName;
    };

    static void declareProperties(ComponentProperties<AchievementInfo>& p);
    void update(UpdateStage::Enum) {}

    bool achievementReached() const;
    int32_t achievementValue() const;
    int32_t achievementMax() const;
    void clear();

private:
    FixedSymbol m_achievementName;
};

} // namespace KRN
