#pragma once

#include "components/fluid/LinkedTextures.h"
#include "components/rendering/RenderBase2D.h"

#include <array>
#include <vector>

namespace KRN {

class GpuWindStreamsConfigurator;
class GpuWindStreamsSimulation;

// What the two wind-stream renderers share: the wind texture, the state
// texture of the simulation's read index (found by name at the first draw,
// the default texture included, and looked up by that name at every draw),
// the per-stream instance count and the per-draw uniforms. Each renderer
// draws one template instanced once per stream; the vertex shader places
// instance k from state texel k. The streams blend into what lies behind
// them, so they are drawn in the transparent pass.
struct WindStreamsDrawing {
    enum Kind { Ribbon, Particle };

    explicit WindStreamsDrawing(Kind kind) : kind(kind) {}

    void reset();
    void created(RenderBase2D& self);
    void sceneLoaded(RenderBase2D& self);
    void initMaterial(RenderBase2D& self);
    void update(RenderBase2D& self, float safeFrame);
    void onPreRender(RenderBase2D& self, float forceGridT);
    static void onPostRender();
    GpuWindStreamsSimulation* simulation(const RenderBase2D& self) const;
    GpuWindStreamsConfigurator* configurator(const RenderBase2D& self) const;

    Kind kind;
    V2f noiseTextureSize{0.0f, 0.0f};
    V2f forceGridTextureSize{0.0f, 0.0f};
    u32 forceGridTexture = 0;
    std::array<i32, 11> uniforms{};
    std::vector<V3f> vertices;
    LinkedTextures linked;
};

// Every wind stream drawn in one mode: GpuWindStreamsDraw as a ribbon of
// "controlPointCount" segments, GpuWindStreamsParticleDraw as a small
// triangle riding it.
template <WindStreamsDrawing::Kind K, ComponentClassName Name>
class GpuWindStreamsDrawing : public RenderBase2D {
    KRN_COMPONENT_NAMED(GpuWindStreamsDrawing, Name.text, RenderBase2D, UpdateStage::FrameDraw)
public:
    struct Def : RenderBase2D::Def {
        float forceGridT = 0.0f;
        float safeFrame = 1.2f;
        Symbol linkedTextures;
    };
    static void declareProperties(ComponentProperties<GpuWindStreamsDrawing>& p);

    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;
    void onPreRender() override { m_drawing.onPreRender(*this, forceGridT); }
    void onPostRender() override { WindStreamsDrawing::onPostRender(); }
    void initMaterial() { m_drawing.initMaterial(*this); }
    void update(UpdateStage::Enum stage);

    V2f forceGridTextureSize() const { return m_drawing.forceGridTextureSize; }
    Symbol linkedTextures() const { return m_drawing.linked.base; }
    void setLinkedTextures(Symbol name) { m_drawing.linked.setBase(name); }
    const std::vector<V3f>& templateVertices() const { return m_drawing.vertices; }
    FixedSymbol lastDrawn() const { return m_drawing.linked.lastDrawn; }

    float forceGridT = 0.0f;
    float safeFrame = 1.2f;

private:
    WindStreamsDrawing m_drawing{K};
};

using GpuWindStreamsDraw = GpuWindStreamsDrawing<WindStreamsDrawing::Ribbon, "GpuWindStreamsDraw">;
using GpuWindStreamsParticleDraw = GpuWindStreamsDrawing<WindStreamsDrawing::Particle, "GpuWindStreamsParticleDraw">;

extern template class GpuWindStreamsDrawing<WindStreamsDrawing::Ribbon, "GpuWindStreamsDraw">;
extern template class GpuWindStreamsDrawing<WindStreamsDrawing::Particle, "GpuWindStreamsParticleDraw">;

} // namespace KRN
