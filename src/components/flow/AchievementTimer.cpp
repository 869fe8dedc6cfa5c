/*
 * Stores the game time at the start event and adds the difference at the end event. The base class
 * delivers the start; the end has its own subscription, which setEndEvent replaces.
 */
#include "components/flow/AchievementTimer.h"

#include "core/GameClock.h"
#include "stats/StatisticsManager.h"

namespace KRN {

void AchievementTimer::declareProperties(ComponentProperties<AchievementTimer>& p)
{
    p.field("achievementName", &AchievementTimer::m_achievementName, &Def::achievementName);
    p.accessor("endEvent", &AchievementTimer::endEvent, &AchievementTimer::setEndEvent, &Def::endEvent);
}

void AchievementTimer::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::SceneLoaded) {
        m_startTime = -1.0f;
        // A name set before stage Created was only stored, so it is subscribed here; an existing
        // subscription is dropped first and not doubled.
        setEndEvent(m_endEvent);
    }
}

void AchievementTimer::setEndEvent(Symbol event)
{
    if (!m_endEventName.empty())
        unsubscribeFrom(m_endEventName);
    m_endEventName = EventHandle();
    m_endEvent = event;
    if (!m_endEvent.empty() && initStage() >= InitStage::Created)
        m_endEventName = subscribeTo<AchievementTimer, &AchievementTimer::onEndEvent>(m_endEvent);
}

void AchievementTimer::onEvent(void*) { m_startTime = the<GameClock>()->currentTime(); }

void AchievementTimer::onEndEvent(void*)
{
    // The -1 set at scene load means "not started".
    if (m_startTime <= 0.0f)
        return;
    const float elapsed = the<GameClock>()->currentTime() - m_startTime;
    // The cast drops the fraction, and the start time stays: started at 10.0, an end at 13.9 adds
    // 3, and another at 20.0 adds 10 more.
    the<StatisticsManager>()->addAchievementValue(m_achievementName, static_cast<int>(elapsed));
}

KRN_REGISTER_COMPONENT(AchievementTimer)

} // namespace KRN
