#pragma once

#include "base/Singleton.h"
#include "componentsystem/UpdateStage.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"

#include <utility>

namespace KRN {

// The camera that maps the pointer for a pointer component's touch layer:
// the one drawing that layer, or null (also before the render manager exists).
inline Camera2D* touchCameraFor(uint32_t layer)
{
    return Singleton<RenderManager>::exists() ? Singleton<RenderManager>::instance()->getCamera(layer) : nullptr;
}

// Looked up at each use, since cameras go with a reload: the camera of the
// name found before, else the one drawing the layer now (its name is kept).
inline Camera2D* touchCameraNamed(FixedSymbol& name, uint32_t layer)
{
    if (!Singleton<RenderManager>::exists())
        return nullptr;
    if (Camera2D* camera = Singleton<RenderManager>::instance()->getCamera(name))
        return camera;
    Camera2D* camera = touchCameraFor(layer);
    name = camera ? camera->name() : FixedSymbol();
    return camera;
}

// How far outside a node's box a pointer still hits it.
constexpr float PointerHitMargin = 5.0f;

// Whether a pointer at window pixels (x, y), origin lower left, mapped
// through the camera, falls on the node: within `margin` of its box, touching
// edges included. `local` tests in the node's own units against its local
// box (the margin then scales with the node), else in the world. A point
// that is not a number hits nothing.
inline bool pointerHitsNode(const Camera2D& camera, Node* node, unsigned x, unsigned y, float margin, bool local)
{
    V2f point = camera.screenToWorld(V2f(float(x), float(y)));
    if (Layer::isPixelExact(uint32_t(node->effectiveLayer())))
        point = camera.worldToPixelExact(point);
    AxisAlignedBox2f box;
    if (local) {
        point = node->globalToLocal(point);
        box = node->localBoundingBox();
    } else {
        box = node->boundingBox();
    }
    const V2f low = point - V2f(margin, margin);
    const V2f high = point + V2f(margin, margin);
    return low.x <= box.max.x && box.min.x <= high.x && low.y <= box.max.y && box.min.y <= high.y;
}

// What the pointer components (Button, CursorFollow, Dragger) share: the
// touch layer with its camera, and whether their input handlers are
// connected. Each component names its own stage to connect at and its own
// handlers; this decides when.
class TouchBinding {
public:
    Layer::Value layer() const { return m_layer; }
    // Stores the touch layer and finds the camera that draws it.
    void setLayer(Layer::Value layer)
    {
        m_layer = layer;
        m_cameraName = FixedSymbol();
        camera();
    }
    Camera2D* camera() const { return touchCameraNamed(m_cameraName, uint32_t(m_layer)); }

    // For each init stage: Allocated forgets the camera and the connection,
    // Created puts the layer "none" on the node's own layer. True once, at
    // connectAt: the component connects its handlers then.
    bool init(const Node* owner, InitStage::Enum stage, InitStage::Enum connectAt)
    {
        if (stage == InitStage::Allocated) {
            m_cameraName = FixedSymbol();
            m_connected = false;
        } else if (stage == InitStage::Created) {
            if (m_layer == Layer::None)
                setLayer(owner->effectiveLayer());
        }
        if (stage != connectAt || m_connected)
            return false;
        m_connected = true;
        return true;
    }
    // True when the handlers are connected: the component disconnects them.
    bool release() { return std::exchange(m_connected, false); }

private:
    Layer::Value m_layer = Layer::None;
    // The camera that mapped the pointer last, by name.
    mutable FixedSymbol m_cameraName;
    bool m_connected = false;
};

} // namespace KRN
