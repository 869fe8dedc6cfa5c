/*
 * Forwards its getters and the clear callback to the statistics manager under the configured name.
 * Nothing is cached, so the properties also follow changes made by other components.
 */
#include "components/flow/AchievementInfo.h"

#include "stats/StatisticsManager.h"

namespace KRN {

void AchievementInfo::declareProperties(ComponentProperties<AchievementInfo>& p)
{
    p.field("achievementName", &AchievementInfo::m_achievementName, &Def::achievementName);
    // Bound to getters without a Def member: a template configures the name alone, and the results
    // come from the manager.
    p.ro("achievementReached", &AchievementInfo::achievementReached);
    p.ro("achievementValue", &AchievementInfo::achievementValue);
    p.ro("achievementMax", &AchievementInfo::achievementMax);
    p.callback("clear", &AchievementInfo::clear);
}

bool AchievementInfo::achievementReached() const
{
    return the<StatisticsManager>()->achievementReached(m_achievementName);
}

int32_t AchievementInfo::achievementValue() const
{
    return the<StatisticsManager>()->achievementValue(m_achievementName);
}

int32_t AchievementInfo::achievementMax() const { return the<StatisticsManager>()->achievementMax(m_achievementName); }

void AchievementInfo::clear() { the<StatisticsManager>()->clearAchievementValue(m_achievementName); }

KRN_REGISTER_COMPONENT(AchievementInfo)

} // namespace KRN
