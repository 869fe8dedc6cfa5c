#pragma once

#include "math/Types.h"

#include <cstdint>

namespace KRN {

class Material;
class RenderBase2D;

// Vertices are interleaved 32-bit floats: position (x, y, depth), then
// texture coordinates (u, v) when the mask's TexCoords key is set, then RGBA
// colour when its VertexColors key is set. The attributes are bound to the
// fixed indices below in every GL program.
namespace VertexLayout {
inline constexpr uint32_t PositionAttribute = 0; // "a_position", 3 floats
inline constexpr uint32_t TexCoordAttribute = 1; // "a_texcoord", 2 floats
inline constexpr uint32_t ColorAttribute = 2;    // "a_color", 4 floats
inline constexpr uint32_t PositionFloats = 3;
inline constexpr uint32_t TexCoordFloats = 2;
inline constexpr uint32_t ColorFloats = 4;
// Where the colour starts inside a vertex.
constexpr uint32_t colorOffset(bool texCoords) { return texCoords ? PositionFloats + TexCoordFloats : PositionFloats; }
} // namespace VertexLayout

// What a renderer registers with each face: its place in the index data, its
// transform and colour, and its render mask.
//
// The mask is a sort key whose texture and material keys saturate (a GL
// texture name above 1023, a material id above 2047). The true ids are kept
// beside it for that case: RenderInfo::setTexture and setMaterial write both.
// A face whose mask was set up through RenderMask alone is drawn by its mask
// keys (see trueMaterialId and trueTexture); a kept id counts where its key
// saturated or holds that id, so a later RenderMask call is not overruled by
// a stale one.
struct RenderInfo {
    static constexpr uint32_t NoMaterial = 0xffffffffu;

    uint32_t indexStart = 0; // first index in the render data's index array
    uint32_t indexCount = 0; // 0: drawn as arrays from the face's vertex range
    M23f transform{1.0f};    // column-major: x axis, y axis, translation
    Color4f blendColor{1.0f, 1.0f, 1.0f, 1.0f}; // "u_blendcolor"; alpha below 1 draws it transparent
    uint32_t instanceCount = 0; // above 0: drawn instanced
    uint64_t mask = 0;
    RenderBase2D* owner = nullptr; // gets "u_id" and the pre/post render hooks
    // The true ids behind the mask's saturating keys.
    uint32_t textureName = 0;         // GL texture object, 0 = untextured
    uint32_t materialId = NoMaterial; // material manager id

    // The texture key of the mask and the true GL name.
    void setTexture(uint32_t glTexture);
    // The material, program and vertex-format keys of the mask and the true material id.
    void setMaterial(const Material* material);
};

// Every field 0 or null, except an identity transform and a white blend colour.
RenderInfo DefaultRenderInfo();

// The material id and GL texture a face with this mask and these kept ids
// draws with: the kept id where the key saturated or equals it, else the key.
uint32_t trueMaterialId(uint64_t mask, uint32_t keptMaterialId);
uint32_t trueTexture(uint64_t mask, uint32_t keptTextureName);

// The copy of a face a camera's renderer keeps in its bucket.
struct FaceInfo {
    uint32_t vertexRange = 0; // entry in the render data's face-offset list
    uint32_t indexStart = 0;
    uint32_t indexCount = 0;
    M23f transform{1.0f};
    Color4f blendColor{1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t instanceCount = 0;
    uint64_t mask = 0;
    RenderBase2D* owner = nullptr;
    uint32_t textureName = 0;
    uint32_t materialId = RenderInfo::NoMaterial;

    FaceInfo() = default;
    FaceInfo(uint32_t range, const RenderInfo& info)
        : vertexRange(range), indexStart(info.indexStart), indexCount(info.indexCount), transform(info.transform),
          blendColor(info.blendColor), instanceCount(info.instanceCount), mask(info.mask), owner(info.owner),
          textureName(info.textureName), materialId(info.materialId)
    {
    }
};

} // namespace KRN
