/*
 * Keeps no bits itself: setting and testing both go to the statistics manager under the configured
 * name, so components with the same name work on the same value.
 */
#include "components/flow/AchievementBits.h"

#include "stats/StatisticsManager.h"

namespace KRN {

void AchievementBits::declareProperties(ComponentProperties<AchievementBits>& p)
{
    p.field("achievementName", &AchievementBits::m_achievementName, &Def::achievementName);
}

void AchievementBits::setBit(unsigned bit) { the<StatisticsManager>()->setAchievementBit(m_achievementName, bit); }

bool AchievementBits::isBitSet(unsigned bit) const
{
    return the<StatisticsManager>()->achievementBitSet(m_achievementName, bit);
}

KRN_REGISTER_COMPONENT(AchievementBits)

} // namespace KRN
