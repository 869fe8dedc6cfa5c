/*
 * Turns each event into one addition in the statistics manager. The component holds only the name
 * and the amount, not the running total, and ignores the payload.
 */
#include "components/flow/AchievementEvent.h"

#include "stats/StatisticsManager.h"

namespace KRN {

void AchievementEvent::declareProperties(ComponentProperties<AchievementEvent>& p)
{
    p.field("achievementName", &AchievementEvent::m_achievementName, &Def::achievementName);
    p.field("value", &AchievementEvent::m_value, &Def::value);
}

void AchievementEvent::onEvent(void*) { the<StatisticsManager>()->addAchievementValue(m_achievementName, m_value); }

KRN_REGISTER_COMPONENT(AchievementEvent)

} // namespace KRN
