#pragma once

#include "components/rendering/RenderBase2D.h"
#include "memory/ObjectPool.h"

namespace KRN {

class Path;

// The base of the renderers that draw one Path of their node. At Created it
// binds the node's first component that is a Path (or derives from it), or
// with a component name of its own the path of that name; children are not
// searched and a path added later is not picked up. The path is held by
// handle: a removed path draws nothing.
//
// Vertices are positions (x, y, layer depth) in the node's space; at
// DefApplied the renderer keeps its material only when that has this format
// and is not the default, else it takes "flat".
class PathRenderer : public RenderBase2D {
    KRN_ABSTRACT_COMPONENT(PathRenderer, RenderBase2D)
public:
    struct Def : RenderBase2D::Def {};

    // Allocated: a line loop, no path. DefApplied: the material check.
    // Created: the binding.
    void init(void* data, InitStage::Enum stage) override;

    // The bound path while it lives, else null.
    Path* path() const;

protected:
    // One face of the path's first `count` points at the layer depth, for
    // the cameras in the mask (count must not exceed the number of points).
    void registerPoints(const Path& path, u32 cameras, u32 count);

    // The vertex format the material check asks for and the material it
    // falls back on; a renderer of another format sets both at Allocated.
    u32 m_checkedFloats = 3;
    const char* m_fallbackMaterial = "flat";

private:
    PoolHandle m_path;
};

} // namespace KRN
