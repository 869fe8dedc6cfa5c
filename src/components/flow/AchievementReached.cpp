/*
 * Waits for the achievement change event, filters it by name, compares the current value with the
 * configured one and sends its own event when the condition holds. No earlier result is
 * remembered, so the comparison starts afresh at each change.
 */
#include "components/flow/AchievementReached.h"

#include "core/EventManager.h"
#include "stats/StatisticsManager.h"

namespace KRN {

void AchievementReached::declareProperties(ComponentProperties<AchievementReached>& p)
{
    p.field("achievementName", &AchievementReached::m_achievementName, &Def::achievementName);
    p.field("value", &AchievementReached::m_value, &Def::value);
    p.field("event", &AchievementReached::m_event, &Def::event);
    p.field<ConditionalEnumId>("condition", &AchievementReached::m_condition, &Def::condition);
}

void AchievementReached::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage != InitStage::SceneLoaded)
        return;
    EventManager* events = the<EventManager>();
    if (Event* changed = events->getEvent(owner(), ".achievementChanged")) {
        changed->connectMethod<AchievementReached, &AchievementReached::onAchievementChanged>(this);
        events->addSubscriber(this, changed);
    }
}

void AchievementReached::onAchievementChanged(void* payload)
{
    // The event reports changes of other achievements too, so the name in the payload is compared;
    // the null test has to come before that read.
    if (m_event.empty() || !payload || *static_cast<const FixedSymbol*>(payload) != m_achievementName)
        return;
    // The payload carries just the name, so the value is fetched. With "more than" and 10, a
    // change to 10 sends nothing, while 11 and then 12 send once each.
    const int v = the<StatisticsManager>()->achievementValue(m_achievementName);
    bool holds = false;
    switch (m_condition) {
    case Equal:
        holds = v == m_value;
        break;
    case MoreThan:
        holds = v > m_value;
        break;
    case LessThan:
        holds = v < m_value;
        break;
    // Takes NotEqual and also a number outside the enum.
    default:
        holds = v != m_value;
        break;
    }
    if (!holds)
        return;
    if (Event* event = the<EventManager>()->getEvent(owner(), m_event.c_str()))
        event->emit(this);
}

KRN_REGISTER_COMPONENT(AchievementReached)

} // namespace KRN
