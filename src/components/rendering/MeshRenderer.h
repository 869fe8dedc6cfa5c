#pragma once

#include "components/rendering/RenderBase2D.h"
#include "memory/ObjectPool.h"

namespace KRN {

class Mesh;

// The base of the renderers of their node's Mesh (bound at Created: the
// first component of exactly that class; held by handle). Vertices are
// (x, y, z, r, g, b, a) in "flatVColored" unless the configured material
// has that format. Rebuilt every frame from the mesh as it is.
class MeshRenderer : public RenderBase2D {
    KRN_ABSTRACT_COMPONENT(MeshRenderer, RenderBase2D)
public:
    struct Def : RenderBase2D::Def {};

    void init(void* data, InitStage::Enum stage) override;
    // The bound mesh while it lives on the node, else null.
    Mesh* mesh() const;

protected:
    // The mesh when its points and colours cover its grid, else null.
    const Mesh* drawableMesh() const;

private:
    PoolHandle m_mesh;
};

// The points as one line strip in index order, unscaled; each point in its
// colour times the blend colour.
class LineMeshRenderer : public MeshRenderer {
    KRN_COMPONENT(LineMeshRenderer, MeshRenderer, UpdateStage::FrameDraw)
public:
    struct Def : MeshRenderer::Def {};
    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum stage);
};

// Two triangles per grid cell, the grid spread over the renderer's size;
// each corner in its point's colour times the blend colour, red halved.
class TriangleMeshRenderer : public MeshRenderer {
    KRN_COMPONENT(TriangleMeshRenderer, MeshRenderer, UpdateStage::FrameDraw)
public:
    struct Def : MeshRenderer::Def {};
    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum stage);
};

// One indexed triangle strip snaking through the rows (left to right, then
// right to left), the grid spread over the renderer's size, every point in
// the blend colour.
class TriangleStripMeshRenderer : public MeshRenderer {
    KRN_COMPONENT(TriangleStripMeshRenderer, MeshRenderer, UpdateStage::FrameDraw)
public:
    struct Def : MeshRenderer::Def {};
    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum stage);
};

} // namespace KRN
