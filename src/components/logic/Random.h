#pragma once

#include "componentsystem/ComponentClass.h"

namespace KRN {

// One random number from "range" (both bounds reachable, either may be the
// larger), drawn when the scene has loaded and again on each "randomize".
// Reads never draw. Before the first draw both reads give 0.
class Random : public Component {
    KRN_COMPONENT(Random, Component, 0)
public:
    struct Def : Component::Def {
        V2f range{0.0f, 1.0f};
    };

    static void declareProperties(ComponentProperties<Random>& p);
    void init(void* data, InitStage::Enum stage) override;

    void randomize();
    float randomFloat() const { return m_value; }
    // Rounded down; values beyond the 32-bit range saturate, NaN reads 0.
    int32_t randomInt() const;

    V2f range{0.0f, 1.0f};

private:
    float m_value = 0.0f;
};

} // namespace KRN
