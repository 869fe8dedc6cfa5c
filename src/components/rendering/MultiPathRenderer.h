#pragma once

#include "components/rendering/RenderBase2D.h"
#include "memory/ObjectPool.h"

#include <vector>

namespace KRN {

class Path;

// The base of the renderers that draw every Path of their node (not its
// children's), bound at Created in the node's component order and held by
// handle. Position-only vertices and the "flat" check, as PathRenderer.
class MultiPathRenderer : public RenderBase2D {
    KRN_ABSTRACT_COMPONENT(MultiPathRenderer, RenderBase2D)
public:
    struct Def : RenderBase2D::Def {};

    // Allocated: a line loop, no paths. DefApplied: the material check.
    // Created: the binding.
    void init(void* data, InitStage::Enum stage) override;

    // The bound paths that still live, in binding order.
    void paths(std::vector<Path*>& out) const;
    size_t numBoundPaths() const { return m_paths.size(); }

protected:
    // Forgets the bound paths that were removed; true when there were any.
    bool dropRemovedPaths();

private:
    std::vector<PoolHandle> m_paths;
};

} // namespace KRN
