#pragma once

#include "components/spatial/Spatial2d.h"
#include "graphics/RenderInfo.h"
#include "math/Types.h"

namespace KRN {

class Material;

// The base of every renderer component: its face record (render mask, 2x3
// transform, blend colour), its material, whether it takes its node's world
// transform, its depth inside its layer, visibility and camera culling.
//
// Each frame the node manager refreshes the layer key and the transform of
// the renderers whose node changed; the derived class then registers its
// faces in its draw stage with the camera mask from isInCameraMask. The
// camera's renderer calls onPreRender and onPostRender around each draw of a
// face whose render info names this component as its callback renderer.
//
// Colours: the saved blend colour is what the level sets; the live one
// (the render info's) is what is drawn, and effects change its alpha. A live
// alpha below 1 draws the face in the transparent pass.
class RenderBase2D : public Spatial2d {
    KRN_ABSTRACT_COMPONENT(RenderBase2D, Spatial2d)
public:
    struct Def : Spatial2d::Def {
        float layerZ = 8.0f; // depth inside the layer, nominally 0 to 15
        bool visible = true;
        Symbol material = FixedSymbolize("defaultMaterial");
        bool useNodeTransform = true;
        Color4f blendColor{1.0f, 1.0f, 1.0f, 1.0f};
        bool needsCamera = true;
    };

    static void declareProperties(ComponentProperties<RenderBase2D>& p);

    // Allocated: no material, no clone, the default render info. Created: a
    // live alpha below 1 makes the node blendable.
    void init(void* data, InitStage::Enum stage) override;
    // Drops the clone.
    void deInit() override;
    // Reactivation marks the node dirty first, so the next refresh brings
    // transform and layer key up to date before the renderer draws again.
    void setActive(bool active) override;

    // Around each draw of a face this component owns.
    virtual void onPreRender() {}
    virtual void onPostRender() {}
    // The mask's transparent key.
    virtual bool transparent() const;
    virtual void setTransparent(bool transparent);

    // The material by name: the material manager's default stands in for a
    // name it does not hold; the empty name changes nothing. Drops the clone.
    void setMaterial(Symbol name);
    // The configured material's name (also while a clone is in use).
    Symbol material() const { return m_material; }
    // Drops the clone, if any, and applies the configured material again.
    void resetMaterial();
    // A private copy of the configured material for this renderer's own
    // shader parameters, named "<material>.<node full name>.<pool slot>"
    // (the full name left out for a node named by handle). It lives until
    // resetMaterial (setMaterial and deInit call it).
    void createCustomMaterial();
    // The clone's name; empty without one.
    FixedSymbol customMaterial() const { return m_customMaterial; }
    // What the faces are drawn with: the clone, else the configured material.
    Material* materialInUse() const;
    // The configured material while it is loaded, else null.
    Material* loadedConfiguredMaterial() const;

    float layerZ() const { return m_layerZ; }
    // Stores the depth (no clamping) and sends "depthChanged" on the node.
    void setLayerZ(float z);
    bool useNodeTransform() const { return m_useNodeTransform; }
    // Stores the flag and marks the node dirty.
    void setUseNodeTransform(bool use);
    bool visible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }
    bool needsCamera() const { return m_needsCamera; }
    void setNeedsCamera(bool needs) { m_needsCamera = needs; }

    // The live colour.
    const Color4f& blendColor() const { return m_renderInfo.blendColor; }
    const Color4f& savedBlendColor() const { return m_savedBlendColor; }
    // Saved and live colour.
    void setSavedBlendColor(const Color4f& colour);
    // The live colour only (what animations blend).
    void setBlendColor(const Color4f& colour) { m_renderInfo.blendColor = colour; }
    // The live alpha only.
    void setAlpha(float alpha) { m_renderInfo.blendColor.a = alpha; }

    // The cameras that see the node this frame, one bit per camera index: 0
    // when invisible, every bit on a UI layer or without needsCamera. The
    // scaled form grows each view by (scale - 1) / 2 of its size on every side.
    u32 isInCameraMask() const;
    u32 isInCameraMask(float scale) const;

    RenderInfo& renderInfo() { return m_renderInfo; }
    const RenderInfo& renderInfo() const { return m_renderInfo; }
    uint64_t renderMask() const { return m_renderInfo.mask; }
    const M23f& transform() const { return m_renderInfo.transform; }

protected:
    // Writes the material's ids into the mask and makes sure the render data
    // of the mask's vertex format exists.
    void applyMaterial(const Material* material);
    // Registers the mask's vertex format with the render manager.
    void registerMask();
    // The material check of renderers with a fixed vertex format: keeps the
    // configured material when it is loaded, not the Def's default and of
    // `floats` floats per vertex; otherwise takes `fallback`.
    void keepMaterialOr(u32 floats, const char* fallback);
    // The mask's GL primitive (1 lines, 2 line loop, 3 line strip, 4
    // triangles, 5 triangle strip, 6 triangle fan); no new registration.
    void setPrimitive(u32 mode);

    RenderInfo m_renderInfo;

private:
    void dropCustomMaterial();

    Symbol m_material;
    FixedSymbol m_customMaterial;
    Color4f m_savedBlendColor{1.0f, 1.0f, 1.0f, 1.0f};
    float m_layerZ = 8.0f;
    bool m_visible = true;
    bool m_useNodeTransform = true;
    bool m_needsCamera = true;
};

} // namespace KRN
