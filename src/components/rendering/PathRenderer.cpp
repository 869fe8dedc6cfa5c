/*
 * Binds a renderer to a path on its own node and writes that path's points as vertices for derived
 * renderers. The binding is made once in init and kept as a handle, which path() resolves again at
 * each call. A derived update fetches the path, tests it for null and passes it to registerPoints.
 */
#include "components/rendering/PathRenderer.h"

#include "components/geometry/Path.h"
#include "components/rendering/PathEdits.h"
#include "components/rendering/FaceVertices.h"
#include "core/Node.h"
#include "core/Layer.h"
#include "graphics/RenderManager.h"
#include "graphics/RenderMask.h"

namespace KRN {

KRN_REGISTER_COMPONENT(PathRenderer)

void PathRenderer::init(void* data, InitStage::Enum stage)
{
    RenderBase2D::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_path = PoolHandle();
        m_checkedFloats = VertexLayout::PositionFloats;
        m_fallbackMaterial = "flat";
        setPrimitive(2);
    } else if (stage == InitStage::DefApplied) {
        keepMaterialOr(m_checkedFloats, m_fallbackMaterial);
    } else if (stage == InitStage::Created) {
        Node* node = owner();
        Component* found = node ? node->getComponentByType(Path::_info.type, true, name(), false, false) : nullptr;
        m_path = found ? found->handle : PoolHandle();
    }
}

Path* PathRenderer::path() const
{
    // The cast relies on m_path being set only from a lookup by Path's type.
    return static_cast<Path*>(boundComponent(m_path, owner()));
}

void PathRenderer::registerPoints(const Path& bound, u32 cameras, u32 count)
{
    float* out = nullptr;
    Singleton<RenderManager>::instance()->registerFace(cameras, m_renderInfo, &out, count);
    // Without a buffer there is nowhere to write, so the face gets no vertices.
    if (!out)
        return;
    FaceVertices vertices(out, m_renderInfo.mask);
    const float z = Layer::depth(this);
    for (u32 i = 0; i < count; ++i)
        vertices.put(i, bound.points[i], z);
}

} // namespace KRN
