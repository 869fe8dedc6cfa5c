#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"
#include "platform/window/InputCodes.h"

namespace KRN {

// Developer cheats on a gamepad, only when the configuration's "game"
// "cheatsEnabled" is set: with L2 and R2 held on pad 0 the right stick
// chooses a time-scale factor within "timeScaleRange"; holding L1, L2, R1
// and R2 (or L3 and R3) on a pad, one more button there damages the player
// (Select) or makes one of its debug spawners spawn.
class Cheats : public Component {
    KRN_COMPONENT(Cheats, Component, UpdateStage::FrameLogic)
public:
    struct Def : Component::Def {
        V2f timeScaleRange{0.1f, 5.0f};
    };

    static void declareProperties(ComponentProperties<Cheats>& p);
    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;
    void update(UpdateStage::Enum stage);
    void onGamepadButtonDown(unsigned pad, Joy::Button button);

    // The factor for a right-stick x in -1..1: below 0 towards range.x (1
    // from -0.1 up), above 0 towards range.y (1 up to 0.1).
    static float stickFactor(float a, V2f range);
    // The player's property path a button calls, or null.
    static const char* pathFor(Joy::Button button);

    bool enabled() const { return m_enabled; }
    // The configuration's "game" "cheatsEnabled"; false without the entry.
    static bool configured();
    V2f timeScaleRange{0.1f, 5.0f};
    float timeScaleFactor = 1.0f;

private:
    bool m_enabled = false;
    bool m_connected = false;
};

} // namespace KRN
