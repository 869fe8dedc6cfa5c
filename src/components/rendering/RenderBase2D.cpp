#include "components/rendering/RenderBase2D.h"

#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeServices.h"
#include "graphics/RenderMask.h"

namespace KRN {

KRN_REGISTER_COMPONENT(RenderBase2D)

namespace {

// Each frame, for the renderers of nodes that changed: the node's layer into
// the mask, and its world transform when the renderer takes it.
void refresh(Component* component)
{
    auto* renderer = static_cast<RenderBase2D*>(component);
    Node* node = renderer->owner();
    if (!node)
        return;
    RenderInfo& info = renderer->renderInfo();
    RenderMask::setMaskValue(info.mask, RenderMask::LayerId, node->effectiveLayer());
    info.transform = renderer->useNodeTransform() ? node->transformation() : M23f(1.0f);
}

void storeLayerZ(Component* component, float z) { static_cast<RenderBase2D*>(component)->setLayerZ(z); }

} // namespace

void RenderBase2D::declareProperties(ComponentProperties<RenderBase2D>& p)
{
    ComponentManager::setRendererRefresh(&refresh);
    NodeServices::renderer().setLayerZ = &storeLayerZ;

    p.field("useNodeTransform", &RenderBase2D::m_useNodeTransform, &Def::useNodeTransform);
    p.accessor<PropertyType::Color4f>("blendColor", &RenderBase2D::blendColor, &RenderBase2D::setBlendColor,
                                      &Def::blendColor);
    p.accessor("layerZ", &RenderBase2D::layerZ, &RenderBase2D::setLayerZ, &Def::layerZ, "min=0 max=15 ");
}

void RenderBase2D::setLayerZ(float z)
{
    m_layerZ = z;
    if (owner())
        if (Event* e = Singleton<EventManager>::instance()->getEvent(owner(), "depthChanged"))
            e->emit(nullptr);
}

void RenderBase2D::setTransparent(bool transparent)
{
    RenderMask::setMaskValue(m_renderInfo.mask, RenderMask::Transparent, transparent ? 1 : 0);
}

bool RenderBase2D::transparent() const
{
    return RenderMask::getMaskValue(m_renderInfo.mask, RenderMask::Transparent) != 0;
}

} // namespace KRN
