#pragma once

#include "componentsystem/ComponentClass.h"

namespace KRN {

// Sets the music clock's tempo and metre from level data, when its Def is
// applied ("autoApply") or on "apply". It writes the clock directly, not
// its properties: the configuration and "MusicManager.bpm" keep reading
// what they held, and the values stay in force after the level unloads.
class ConfigureMusicManager : public Component {
    KRN_COMPONENT(ConfigureMusicManager, Component, 0)
public:
    struct Def : Component::Def {
        float bpm = 0.0f;     // 0 or less leaves the tempo alone
        u32 beatsPerBar = 0;  // 0 leaves the metre alone
        bool autoApply = false;
    };

    static void declareProperties(ComponentProperties<ConfigureMusicManager>& p);

    void init(void* data, InitStage::Enum stage) override;
    void apply();

private:
    float m_bpm = 0.0f;
    u32 m_beatsPerBar = 0;
    bool m_autoApply = false;
};

} // namespace KRN
