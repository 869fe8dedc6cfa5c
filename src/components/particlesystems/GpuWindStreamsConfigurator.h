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
    // Segments of a stream's ribbon: every stream draws 2n + 1 vertices.
    static constexpr u32 MaxControlPoints = 256;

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
    float streamWidth = 1.0f;
    float particleScale = 0.1f;
    float fadeFactor = 0.1f;

    u32 controlPointCount() const { return m_controlPointCount; }
    // Above MaxControlPoints stores that limit, with a log line.
    void setControlPointCount(u32 count);

private:
    u32 m_controlPointCount = 20;
};

} // namespace KRN
