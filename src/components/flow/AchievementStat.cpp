/*
 * Keeps a counter and sends it on through setValue, the one path used by the property, the event
 * and init. Before scene load setValue only stores the number; init then loads a persistent count
 * and sends the result.
 */
#include "components/flow/AchievementStat.h"

#include "networking/SteamClient.h"
#include "stats/StatisticsManager.h"

namespace KRN {

void AchievementStat::declareProperties(ComponentProperties<AchievementStat>& p)
{
    // Applied in this order: "value" reaches the store with the "persistent"
    // setting the component had before.
    p.accessor("value", &AchievementStat::value, &AchievementStat::setValue, &Def::value);
    p.field("increment", &AchievementStat::m_increment, &Def::increment);
    p.field("persistent", &AchievementStat::m_persistent, &Def::persistent);
}

void AchievementStat::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage != InitStage::SceneLoaded)
        return;
    if (m_persistent && !m_id.empty()) {
        StatisticsManager* stats = the<StatisticsManager>();
        // Registration comes before the read below, because an unknown name would read as -1
        // instead of a count.
        if (!stats->achievements().count(m_id))
            stats->registerAchievement(m_id, FixedSymbol(), 0, 0);
        // The manager's count takes the place of the configured value, which continues the count
        // of an earlier level.
        m_value = stats->achievementValue(m_id);
    }
    setValue(m_value);
}

void AchievementStat::setValue(int32_t value)
{
    m_value = value;
    if (initStage() < InitStage::SceneLoaded || m_id.empty())
        return;
    if (m_persistent)
        the<StatisticsManager>()->setAchievementValue(m_id, m_value);
    the<SteamClient>()->setStat<int>(m_id, value);
}

// Going through setValue stores and publishes in one step: 3 with an increment of 2 becomes 5 here
// and in the store.
void AchievementStat::onEvent(void*) { setValue(m_value + m_increment); }

KRN_REGISTER_COMPONENT(AchievementStat)

} // namespace KRN
