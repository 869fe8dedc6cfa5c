/*
 * Draws a node's mesh in three ways: as one line through its points, as separate triangles and as
 * one indexed strip. The base class binds the mesh and sees to a vertex format with colour; each
 * subclass sets its own primitive after the base has set a default. Each update() keeps the same
 * order: test cameras and mesh, reserve room with registerFace(), then write as many vertices as
 * were reserved.
 */
#include "components/rendering/MeshRenderer.h"

#include "components/geometry/Mesh.h"
#include "components/rendering/FaceVertices.h"
#include "components/rendering/PathEdits.h"
#include "core/Layer.h"
#include "graphics/RenderManager.h"

namespace KRN {

KRN_REGISTER_COMPONENT(MeshRenderer)
KRN_REGISTER_COMPONENT(LineMeshRenderer)
KRN_REGISTER_COMPONENT(TriangleMeshRenderer)
KRN_REGISTER_COMPONENT(TriangleStripMeshRenderer)

namespace {

constexpr u32 ColouredFloats = VertexLayout::PositionFloats + VertexLayout::ColorFloats;

// The grid's step per column and row over the renderer's size.
V2f gridScale(const Mesh& mesh, V2f size)
{
    // A side of n points has n - 1 steps: 5 columns over a width of 8 give 8 / 4 = 2 per column.
    // Callers must rule out fewer than two columns or rows first, as a single one would divide by
    // zero.
    const V2u d = mesh.dimensions();
    return V2f(size.x / float(d.x - 1), size.y / float(d.y - 1));
}

} // namespace

void MeshRenderer::init(void* data, InitStage::Enum stage)
{
    RenderBase2D::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_mesh = PoolHandle();
        setPrimitive(2);
    } else if (stage == InitStage::DefApplied) {
        // The subclasses write a colour with each vertex, so a material with another vertex size
        // cannot be kept.
        if (!loadedConfiguredMaterial() || RenderMask::getVertexSize(m_renderInfo.mask) != ColouredFloats)
            setMaterial(FixedSymbolize("flatVColored"));
    } else if (stage == InitStage::Created) {
        const Component* found = owner() ? owner()->getComponentByType(Mesh::_info.type, false) : nullptr;
        m_mesh = found ? found->handle : PoolHandle();
    }
}

Mesh* MeshRenderer::mesh() const { return static_cast<Mesh*>(boundComponent(m_mesh, owner())); }

const Mesh* MeshRenderer::drawableMesh() const
{
    const Mesh* bound = mesh();
    if (!bound)
        return nullptr;
    // Widened to 64 bits before the product, so that large dimensions cannot wrap to a small count
    // and let arrays through that are too short.
    const u64 points = u64(bound->dimensions().x) * bound->dimensions().y;
    return bound->points.size() >= points && bound->colors.size() >= points ? bound : nullptr;
}

void LineMeshRenderer::init(void* data, InitStage::Enum stage)
{
    MeshRenderer::init(data, stage);
    if (stage == InitStage::Allocated)
        setPrimitive(3);
}

void LineMeshRenderer::update(UpdateStage::Enum)
{
    const u32 cameras = isInCameraMask();
    const Mesh* bound = cameras ? mesh() : nullptr;
    if (!bound || bound->points.empty())
        return;
    const u32 n = u32(bound->points.size());
    float* out = nullptr;
    Singleton<RenderManager>::instance()->registerFace(cameras, m_renderInfo, &out, n);
    if (!out)
        return;
    FaceVertices vertices(out, m_renderInfo.mask);
    const float z = Layer::depth(this);
    for (u32 i = 0; i < n; ++i) {
        // This renderer needs points but no complete grid, so it uses mesh() and not
        // drawableMesh(). A point without a colour counts as white and comes out in the plain
        // blend colour.
        const Color4f colour = i < bound->colors.size() ? bound->colors[i] : Color4f(1.0f);
        vertices.put(i, bound->points[i], z, colour * blendColor());
    }
}

void TriangleMeshRenderer::init(void* data, InitStage::Enum stage)
{
    MeshRenderer::init(data, stage);
    if (stage == InitStage::Allocated)
        setPrimitive(4);
}

void TriangleMeshRenderer::update(UpdateStage::Enum)
{
    const u32 cameras = isInCameraMask();
    const Mesh* bound = cameras ? drawableMesh() : nullptr;
    if (!bound)
        return;
    const u32 cols = bound->dimensions().x, rows = bound->dimensions().y;
    if (cols < 2 || rows < 2)
        return;
    // Two triangles of three corners per cell: 4 columns and 3 rows have 3 * 2 = 6 cells and take
    // 36 vertices.
    const u32 count = 6 * (cols - 1) * (rows - 1);
    float* out = nullptr;
    Singleton<RenderManager>::instance()->registerFace(cameras, m_renderInfo, &out, count);
    if (!out)
        return;
    FaceVertices vertices(out, m_renderInfo.mask);
    const float z = Layer::depth(this);
    const V2f scale = gridScale(*bound, size());
    u32 v = 0;
    for (u32 r = 0; r + 1 < rows; ++r)
        for (u32 c = 0; c + 1 < cols; ++c) {
            const u32 k = r * cols + c;
            // With 4 columns, the cell at column 1 of row 1 has k = 5 and gives the triangles 5,
            // 6, 9 and 9, 6, 10. They share the edge from 6 to 9 and turn the same way round.
            for (u32 corner : {k, k + 1, k + cols, k + cols, k + 1, k + cols + 1}) {
                Color4f colour = bound->colors[corner] * blendColor();
                colour.r *= 0.5f;
                vertices.put(v++, bound->points[corner] * scale, z, colour);
            }
        }
}

void TriangleStripMeshRenderer::init(void* data, InitStage::Enum stage)
{
    MeshRenderer::init(data, stage);
    if (stage == InitStage::Allocated) {
        setPrimitive(5);
        // Goes with the index list that update() asks registerFace() for.
        RenderMask::setMaskValue(m_renderInfo.mask, RenderMask::Indexed, 1);
    }
}

void TriangleStripMeshRenderer::update(UpdateStage::Enum)
{
    const u32 cameras = isInCameraMask();
    const Mesh* bound = cameras ? drawableMesh() : nullptr;
    if (!bound)
        return;
    const u32 cols = bound->dimensions().x, rows = bound->dimensions().y;
    const u32 n = cols * rows;
    if (n < 3 || cols < 2 || rows < 2)
        return;
    // Each pair of neighbouring rows takes two indices per column: 4 columns and 3 rows need 2 * 4
    // * 2 = 16.
    const u32 indexCount = 2 * cols * (rows - 1);
    float* out = nullptr;
    u32* indices = nullptr;
    // Filled in by registerFace() and added to each index below, since the grid's own numbers
    // start at 0.
    u32 base = 0;
    Singleton<RenderManager>::instance()->registerFace(cameras, m_renderInfo, &out, n, &indices, indexCount, &base);
    if (!out || !indices)
        return;
    FaceVertices vertices(out, m_renderInfo.mask);
    const float z = Layer::depth(this);
    const V2f scale = gridScale(*bound, size());
    for (u32 i = 0; i < n; ++i)
        vertices.put(i, bound->points[i] * scale, z, blendColor());
    // The running point number. For 3 by 3 points the loops write 0 3 1 4 2 5 for the first pair
    // of rows and 5 8 4 7 3 6 for the second.
    int s = 0;
    for (u32 i = 0; i + 1 < rows; ++i)
        for (u32 j = 0; j < 2 * cols; ++j) {
            *indices++ = u32(s) + base;
            // The last point of a pair of rows is not stepped away from, so the next pair begins
            // by repeating it (the second 5 above). The repeat makes triangles without area, which
            // let the strip turn back unseen.
            if (j == 2 * cols - 1)
                continue;
            // Even places step to the same column of the next row; odd ones step back a row and
            // one column on. With 3 columns that is +3, then -2 when going right or -4 when going
            // left.
            if (j % 2 == 0)
                s += int(cols);
            else
                s += i % 2 ? -int(cols + 1) : 1 - int(cols);
        }
}

} // namespace KRN
