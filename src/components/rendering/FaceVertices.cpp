/*
 * Builds position lists from convex pieces and passes faces to the render manager in whatever
 * vertex format their mask asks for. Both register functions take the direct route when the
 * format's size matches their data; otherwise they have the manager reserve space and write each
 * vertex into it.
 */
#include "components/rendering/FaceVertices.h"

#include "graphics/RenderManager.h"

namespace KRN {

void pieceVertices(const std::vector<b2Polygon>& pieces, float z, std::vector<std::vector<float>>& out)
{
    // Lists that remain are cleared and refilled, so their memory is reused from one call to the
    // next.
    out.resize(pieces.size());
    for (size_t p = 0; p < pieces.size(); ++p) {
        const b2Polygon& piece = pieces[p];
        std::vector<float>& list = out[p];
        list.clear();
        for (size_t i = 0; i < size_t(piece.vertexCount); ++i)
            list.insert(list.end(), {piece.x[i], piece.y[i], z});
    }
}

void registerPositionFaces(u32 cameras, RenderInfo& info, const std::vector<std::vector<float>>& lists)
{
    RenderManager* manager = Singleton<RenderManager>::instance();
    const bool positionsOnly = RenderMask::getVertexSize(info.mask) == VertexLayout::PositionFloats;
    for (const std::vector<float>& list : lists) {
        const u32 count = u32(list.size() / VertexLayout::PositionFloats);
        if (count == 0)
            continue;
        if (positionsOnly) {
            manager->registerFace(cameras, info, list.data(), count);
            continue;
        }
        float* out = nullptr;
        manager->registerFace(cameras, info, &out, count);
        // The pointer stays null when no space was reserved, and the face is then skipped.
        if (!out)
            continue;
        FaceVertices vertices(out, info.mask);
        for (u32 i = 0; i < count; ++i)
            vertices.put(i, V2f(list[3 * i], list[3 * i + 1]), list[3 * i + 2]);
    }
}

void registerTexturedFace(u32 cameras, RenderInfo& info, const float* vertices, u32 count)
{
    constexpr u32 Textured = VertexLayout::PositionFloats + VertexLayout::TexCoordFloats;
    RenderManager* manager = Singleton<RenderManager>::instance();
    const u32 size = RenderMask::getVertexSize(info.mask);
    // Formats are told apart by their size in floats alone; five means x, y, z, u, v.
    if (size == Textured) {
        manager->registerFace(cameras, info, vertices, count);
        return;
    }
    float* out = nullptr;
    manager->registerFace(cameras, info, &out, count);
    if (!out)
        return;
    const bool texCoords = RenderMask::getMaskValue(info.mask, RenderMask::TexCoords) != 0;
    for (u32 i = 0; i < count; ++i, out += size) {
        const float* v = vertices + size_t(i) * Textured;
        u32 k = 0;
        // Copies five floats or just the position, then fills the rest with 1. A format of
        // position and colour gets x, y, z and four ones, which is opaque white.
        for (; k < (texCoords ? Textured : VertexLayout::PositionFloats); ++k)
            out[k] = v[k];
        for (; k < size; ++k)
            out[k] = 1.0f;
    }
}

} // namespace KRN
