/*
 * Holds the tuning values for wind streams as plain properties and does no drawing or per-frame
 * work here. Only the control point count passes through a setter, because it has an upper limit.
 */
#include "components/particlesystems/GpuWindStreamsConfigurator.h"

#include "components/particlesystems/GpuEffects.h"

namespace KRN {

KRN_REGISTER_COMPONENT(GpuWindStreamsConfigurator)

void GpuWindStreamsConfigurator::declareProperties(ComponentProperties<GpuWindStreamsConfigurator>& p)
{
    using C = GpuWindStreamsConfigurator;
    p.field("velocityFactor", &C::velocityFactor, &Def::velocityFactor);
    p.field("stretchFactor", &C::stretchFactor, &Def::stretchFactor);
    p.field("windRange", &C::windRange, &Def::windRange);
    p.accessor("controlPointCount", &C::controlPointCount, &C::setControlPointCount, &Def::controlPointCount);
    p.field("streamWidth", &C::streamWidth, &Def::streamWidth);
    p.field("particleScale", &C::particleScale, &Def::particleScale);
    p.field("fadeFactor", &C::fadeFactor, &Def::fadeFactor);
}

void GpuWindStreamsConfigurator::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    // Only the Allocated stage sets the defaults; doing so at a later stage would overwrite the
    // values applied from the Def.
    if (stage != InitStage::Allocated)
        return;
    const Def defaults;
    velocityFactor = defaults.velocityFactor;
    stretchFactor = defaults.stretchFactor;
    windRange = defaults.windRange;
    m_controlPointCount = defaults.controlPointCount;
    streamWidth = defaults.streamWidth;
    particleScale = defaults.particleScale;
    fadeFactor = defaults.fadeFactor;
}

void GpuWindStreamsConfigurator::setControlPointCount(u32 count)
{
    // Counts above MaxControlPoints are limited here, so readers of the getter can rely on that
    // bound.
    m_controlPointCount = u32(GpuEffects::boundedCount(count, MaxControlPoints, this, "controlPointCount"));
}

} // namespace KRN
