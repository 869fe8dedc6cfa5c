#pragma once

#include "componentsystem/ComponentClass.h"
#include "graphics/RenderInfo.h"
#include "math/Types.h"

namespace KRN {

// The base of every renderer component: its face record (render mask, 2x3
// transform, blend colour), whether it takes its node's world transform, and
// its depth inside its layer. The renderer calls onPreRender and
// onPostRender around each draw of a face the component owns, and passes the
// low 32 bits of its handle to the shader's "u_id".
//
// What is here is what the graphics core relies on; the rendering components
// build on it.
class RenderBase2D : public Component {
    KRN_ABSTRACT_COMPONENT(RenderBase2D, Component)
public:
    struct Def : Component::Def {
        bool useNodeTransform = true;
        Color4f blendColor{1.0f, 1.0f, 1.0f, 1.0f}; // the fourth component is the alpha
        float layerZ = 8.0f;                        // depth inside the layer, 0 to 15
    };

    static void declareProperties(ComponentProperties<RenderBase2D>& p);

    // Around each draw call of a face this component owns.
    virtual void onPreRender() {}
    virtual void onPostRender() {}

    float layerZ() const { return m_layerZ; }
    // Stores the depth and sends "depthChanged" (no payload) on the node.
    void setLayerZ(float z);
    const Color4f& blendColor() const { return m_renderInfo.blendColor; }
    void setBlendColor(const Color4f& colour) { m_renderInfo.blendColor = colour; }
    bool useNodeTransform() const { return m_useNodeTransform; }
    void setUseNodeTransform(bool use) { m_useNodeTransform = use; }
    // The mask's Transparent key: drawn in the transparent pass.
    void setTransparent(bool transparent);
    bool transparent() const;

    RenderInfo& renderInfo() { return m_renderInfo; }
    const RenderInfo& renderInfo() const { return m_renderInfo; }
    uint64_t renderMask() const { return m_renderInfo.mask; }
    const M23f& transform() const { return m_renderInfo.transform; }

protected:
    RenderInfo m_renderInfo;
    bool m_useNodeTransform = true;
    float m_layerZ = 8.0f;
};

} // namespace KRN
