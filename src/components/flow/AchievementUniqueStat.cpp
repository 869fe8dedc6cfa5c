/*
 * Copies a count from the unique-object registry into a store statistic. Scene load, the
 * component's event and matching consume events lead to updateStat, which recounts instead of
 * adding one, so repeated events cannot count an object twice. Both updateStat and setValue
 * publish through report.
 */
#include "components/flow/AchievementUniqueStat.h"

#include "gameflow/UniqueObjectInfo.h"
#include "gameflow/UniqueObjectManager.h"
#include "networking/SteamClient.h"

namespace KRN {

void AchievementUniqueStat::declareProperties(ComponentProperties<AchievementUniqueStat>& p)
{
    p.field<PropertyType::Name>("templateName", &AchievementUniqueStat::m_templateName, &Def::templateName);
    p.accessor("value", &AchievementUniqueStat::value, &AchievementUniqueStat::setValue, &Def::value).unsaved();
}

void AchievementUniqueStat::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage != InitStage::SceneLoaded)
        return;
    updateStat();
    subscribeTo<AchievementUniqueStat, &AchievementUniqueStat::onConsumed>(Symbolize(".consumedUniqueObject"));
}

void AchievementUniqueStat::report()
{
    // Values set while loading stay local; the first count in init publishes them once the scene
    // is loaded.
    if (initStage() >= InitStage::SceneLoaded && !m_id.empty())
        the<SteamClient>()->setStat<int>(m_id, m_value);
}

// A value set by hand lasts until the next recount overwrites it.
void AchievementUniqueStat::setValue(int32_t value)
{
    m_value = value;
    report();
}

void AchievementUniqueStat::updateStat()
{
    if (m_templateName.empty())
        return;
    m_value = int32_t(the<UniqueObjectManager>()->numConsumedObjects(m_templateName.c_str()));
    report();
}

void AchievementUniqueStat::onEvent(void*) { updateStat(); }

void AchievementUniqueStat::onConsumed(void* payload)
{
    const auto* info = static_cast<const UniqueObjectInfo*>(payload);
    // The event comes for other templates as well; a recount is needed only for this one.
    if (info && info->templateName == m_templateName)
        updateStat();
}

KRN_REGISTER_COMPONENT(AchievementUniqueStat)

} // namespace KRN
