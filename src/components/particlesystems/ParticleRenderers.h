#pragma once

#include "base/Symbol.h"
#include "components/rendering/RenderBase2D.h"
#include "memory/ObjectPool.h"

#include <vector>

namespace KRN {

class ParticleSystem;
struct Particle;

// The base of the CPU particle renderers: binds a ParticleSystem of its own
// node (by component name, the first one for the empty name) at Created.
// Each frame a renderer writes all live particles into one face for every
// camera; particle renderers do not cull. Its transform rule: particles born
// in world space are not transformed again by the node ("useNodeTransform"
// opposite to the system's "useNodeWorldPosition").
class ParticleRendererBase : public RenderBase2D {
    KRN_ABSTRACT_COMPONENT(ParticleRendererBase, RenderBase2D)
public:
    struct Def : RenderBase2D::Def {
        Symbol system;
        bool sorted = false;
    };

    static void declareProperties(ComponentProperties<ParticleRendererBase>& p);

    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;

    // Stores the name; from Created on binds the system bearing it.
    void setSystem(Symbol name);
    Symbol system() const { return m_systemName; }
    // The bound system while it is still on the node, else null.
    ParticleSystem* boundSystem() const;
    // Takes the system's size, so the node's bounds match the emitter's.
    virtual void updateParameters();

    bool sorted = false;

protected:
    // Switches useNodeTransform when it equals the system's useNodeWorldPosition.
    void alignTransform(const ParticleSystem& system);
    // Reserves n vertices of `floats` floats in this frame's face; null when
    // the face's vertex format is another (no material with that format).
    float* reserve(u32 n, u32 floats);

private:
    Symbol m_systemName;
    PoolHandle m_system;
};

// A particle renderer that draws with a texture, by name; a name the texture
// manager does not hold draws its default texture.
class TexturedParticleRenderer : public ParticleRendererBase {
    KRN_ABSTRACT_COMPONENT(TexturedParticleRenderer, ParticleRendererBase)
public:
    struct Def : ParticleRendererBase::Def {
        Symbol texture = FixedSymbolize("defaultTexture");
    };

    static void declareProperties(ComponentProperties<TexturedParticleRenderer>& p);

    void init(void* data, InitStage::Enum stage) override;
    virtual void setTexture(Symbol name);
    Symbol textureName() const { return m_texture; }

protected:
    Symbol m_texture;
    bool m_hasTexture = false;
};

// A textured quad per particle (six vertices of x y z u v r g b a), in birth
// order when the system keeps it, turned by the particle's rotation when
// "rotate" is on; the particle's frame picks the texture frame.
class ParticleRenderer : public TexturedParticleRenderer {
    KRN_COMPONENT(ParticleRenderer, TexturedParticleRenderer, UpdateStage::FrameDraw)
public:
    struct Def : TexturedParticleRenderer::Def {
        bool rotate = false;
    };

    static void declareProperties(ComponentProperties<ParticleRenderer>& p);

    void init(void* data, InitStage::Enum stage) override;
    void setTexture(Symbol name) override;
    void update(UpdateStage::Enum stage);
    void drawParticles(int count);

    u32 frameCount() const { return m_frameCount; }
    const std::vector<float>& frameTable() const { return m_frameTable; }

    bool rotate = false;

private:
    void writeQuad(float* out, const Particle& p, float z) const;

    u32 m_frameCount = 0;
    std::vector<float> m_frameTable; // twelve floats (six u v pairs) per frame
    std::vector<u32> m_order;        // the birth order of this frame's particles
};

// One textured triangle strip through the particles in birth order, as wide
// as each particle's size; needs the system's birth-order list, which it
// switches on when the level starts.
class RibbonParticleRenderer : public TexturedParticleRenderer {
    KRN_COMPONENT(RibbonParticleRenderer, TexturedParticleRenderer, UpdateStage::FrameDraw)
public:
    struct Def : TexturedParticleRenderer::Def {};

    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum stage);
    void drawParticles(int count);

private:
    std::vector<u32> m_spine; // the birth order of this frame's particles
};

// A flat-coloured triangle (or its three edges as lines) per particle, the
// triangle being the first three points of a shape node's path.
class TriangleParticleRenderer : public ParticleRendererBase {
    KRN_COMPONENT(TriangleParticleRenderer, ParticleRendererBase, UpdateStage::FrameDraw)
public:
    struct Def : ParticleRendererBase::Def {
        bool rotate = false;
        Symbol shapeNode;
        bool outline = false;
        bool transparent = false;
    };

    static void declareProperties(ComponentProperties<TriangleParticleRenderer>& p);

    void init(void* data, InitStage::Enum stage) override;
    bool transparent() const override { return RenderBase2D::transparent(); }
    void setTransparent(bool transparent) override { RenderBase2D::setTransparent(transparent); }
    void update(UpdateStage::Enum stage);
    void drawParticles(int count);

    void setShapeNode(Symbol name);
    Symbol shapeNode() const { return m_shapeNode; }
    void updateShapeNode();
    void setOutline(bool outline);
    bool outline() const { return m_outline; }
    const V2f* shapeTriangle() const { return m_triangle; }

    bool rotate = false;

private:
    Symbol m_shapeNode;
    bool m_outline = false;
    V2f m_triangle[3] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.0f, 0.5f}};
};

} // namespace KRN
