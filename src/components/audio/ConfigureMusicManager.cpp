#include "components/audio/ConfigureMusicManager.h"

#include "audio/MusicManager.h"

namespace KRN {

void ConfigureMusicManager::declareProperties(ComponentProperties<ConfigureMusicManager>& p)
{
    p.field("bpm", &ConfigureMusicManager::m_bpm, &Def::bpm);
    p.field("beatsPerBar", &ConfigureMusicManager::m_beatsPerBar, &Def::beatsPerBar);
    p.field("autoApply", &ConfigureMusicManager::m_autoApply, &Def::autoApply);
    p.callback("apply", &ConfigureMusicManager::apply).unsaved();
}

void ConfigureMusicManager::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    // Stage 1 runs again whenever a Def is applied to the live component, so
    // editing it with "autoApply" set applies the values at once.
    if (stage == InitStage::DefApplied && m_autoApply)
        apply();
}

void ConfigureMusicManager::apply()
{
    MusicManager* clock = the<MusicManager>();
    if (m_bpm > 0.0f)
        clock->setBpm(m_bpm);
    if (m_beatsPerBar != 0)
        clock->setBeatsPerBar(m_beatsPerBar);
}

KRN_REGISTER_COMPONENT(ConfigureMusicManager)

} // namespace KRN
