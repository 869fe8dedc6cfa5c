#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"

namespace KRN {

// The values a wind-stream simulation and its drawing components share on
// one node: speed, stretch, wind range, strip resolution, widths and fade.
// It holds them and does nothing else; the others read them every frame.
class GpuWindStreamsConfigurator : public Component {
    KRN_COMPONENT(GpuWindStreamsConfigurator, Component, 0)
public:
    struct Def : Component::Def {
        float velocityFactor = 1.2f;
        float stretchFactor = 1.2f;
        V2f windRange{1.0f, 9.0f};
        u32 controlPointCount = 20;
        float streamWidth = 1.0f;
        float particleScale = 0.1f;
        float fadeFactor = 0.1f;
    };

    static void declareProperties(ComponentProperties<GpuWindStreamsConfigurator>& p);
    void init(void* data, InitStage::Enum stage) override;

    float velocityFactor = 1.2f;
    float stretchFactor = 1.2f;
    V2f windRange{1.0f, 9.0f};
    u32 controlPointCount = 20;
    float streamWidth = 1.0f;
    float particleScale = 0.1f;
    float fadeFactor = 0.1f;
};

} // namespace KRN
