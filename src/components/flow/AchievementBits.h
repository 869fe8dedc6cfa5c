#pragma once

#include "componentsystem/ComponentClass.h"

namespace KRN {

// Sets and tests single bits (0 to 31) of an achievement value, for code
// that holds the component; setting sends no event.
class AchievementBits : public Component {
    KRN_COMPONENT(AchievementBits, Component, 0)
public:
    struct Def : Component::Def {
        FixedSymbol achievementName;
    };

    static void declareProperties(ComponentProperties<AchievementBits>& p);
    void update(UpdateStage::Enum) {}

    void setBit(unsigned bit);
    bool isBitSet(unsigned bit) const;

private:
    FixedSymbol m_achievementName;
};

} // namespace KRN
