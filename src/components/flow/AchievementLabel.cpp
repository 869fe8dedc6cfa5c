/*
 * Subscribes to the achievement change event once the level has started, then builds the text from
 * the statistics manager and passes it through translation to the base label.
 */
#include "components/flow/AchievementLabel.h"

#include "components/ui/LocalizedLabel.h"
#include "core/EventManager.h"
#include "stats/StatisticsManager.h"

namespace KRN {

KRN_REGISTER_COMPONENT(AchievementLabel)

void AchievementLabel::init(void* data, InitStage::Enum stage)
{
    BitmapFontLabel::init(data, stage);
    if (stage != InitStage::LevelStarted)
        return;
    EventManager* events = Singleton<EventManager>::instance();
    if (Event* changed = events->getEvent(events->createEventName(nullptr, ".achievementChanged"))) {
        changed->connectMethod<AchievementLabel, &AchievementLabel::onAchievementChanged>(this);
        events->addSubscriber(this, changed);
    }
    // Fills the label once by hand, since the event reports only later changes.
    onAchievementChanged(nullptr);
}

void AchievementLabel::setText(const std::string& key) { BitmapFontLabel::setText(TranslateLabelText(key)); }

void AchievementLabel::onAchievementChanged(void*)
{
    // Existence is asked first, so instance() is not called without a manager; the key is then
    // empty.
    setText(Singleton<StatisticsManager>::exists() ? Singleton<StatisticsManager>::instance()->achievementText()
                                                   : std::string());
}

} // namespace KRN
