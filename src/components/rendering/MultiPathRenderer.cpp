/*
 * Binds the paths of a node at Created and gives them out as pointers on request. Since the list
 * holds handles, paths() can pass over a path that has gone, while dropRemovedPaths() takes such
 * entries out for good.
 */
#include "components/rendering/MultiPathRenderer.h"

#include "components/geometry/Path.h"
#include "components/rendering/PathEdits.h"
#include "core/Node.h"
#include "graphics/RenderMask.h"

namespace KRN {

KRN_REGISTER_COMPONENT(MultiPathRenderer)

void MultiPathRenderer::init(void* data, InitStage::Enum stage)
{
    RenderBase2D::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_paths.clear();
        setPrimitive(2);
    } else if (stage == InitStage::DefApplied) {
        keepMaterialOr(VertexLayout::PositionFloats, "flat");
    } else if (stage == InitStage::Created) {
        m_paths.clear();
        if (Node* node = owner()) {
            std::vector<Component*> found;
            node->getComponents(&found, Path::_info.type, true, false, true);
            for (Component* c : found)
                m_paths.push_back(c->handle);
        }
    }
}

void MultiPathRenderer::paths(std::vector<Path*>& out) const
{
    out.clear();
    // Dead handles are skipped but stay in the list, so numBoundPaths() can be larger than the
    // number of paths given out here.
    for (PoolHandle handle : m_paths)
        if (Component* c = boundComponent(handle, owner()))
            out.push_back(static_cast<Path*>(c));
}

bool MultiPathRenderer::dropRemovedPaths()
{
    const size_t before = m_paths.size();
    // The order of the remaining handles is kept, and with it the binding order that paths()
    // promises.
    std::erase_if(m_paths, [this](PoolHandle handle) { return boundComponent(handle, owner()) == nullptr; });
    return m_paths.size() != before;
}

} // namespace KRN
