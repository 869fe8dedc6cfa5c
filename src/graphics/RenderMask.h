#pragma once

#include "math/Types.h"

#include <cstdint>
#include <initializer_list>

namespace KRN {

class Material;

// A face's whole draw state in one 64-bit integer: draw layer, GL program,
// GL texture, material, vertex format, primitive mode and two flags. Twelve
// keys are packed downwards from bit 47 (key 0) to bit 0 (key 11); bits 48
// to 63 stay zero. Renderers sort faces by the mask and change GL state only
// where two consecutive masks differ in the bits that govern that state.
//
// Values too large for their key saturate at the key's maximum. Where that
// matters, RenderInfo keeps the true texture name and material id beside the
// mask (RenderInfo::setTexture, setMaterial); a face set up through the mask
// alone draws with the material and texture of its keys.
namespace RenderMaskTables {

inline constexpr int KeyCount = 12;
// Widths of keys 0 to 11.
inline constexpr uint32_t keyWidth[KeyCount] = {1, 6, 8, 10, 11, 1, 1, 1, 5, 1, 2, 1};

struct Tables {
    uint32_t maxCount[KeyCount];
    uint16_t bitPos[KeyCount];
    uint64_t bitMask[KeyCount];
    uint64_t allBitsMask;
};

// Key 11 sits at bit 0; every other key right above the key after it.
constexpr Tables make()
{
    Tables t{};
    for (int k = KeyCount - 1; k >= 0; --k) {
        t.maxCount[k] = (1u << keyWidth[k]) - 1u;
        t.bitPos[k] = k == KeyCount - 1 ? 0 : uint16_t(t.bitPos[k + 1] + keyWidth[k + 1]);
        t.bitMask[k] = uint64_t(t.maxCount[k]) << t.bitPos[k];
        t.allBitsMask |= t.bitMask[k];
    }
    return t;
}

// The key tables follow from the widths alone, so they are fixed at compile
// time and valid before any start-up routine has run.
inline constexpr Tables tables = make();

// The bits of the listed keys.
constexpr uint64_t keys(std::initializer_list<uint32_t> list)
{
    uint64_t mask = 0;
    for (uint32_t k : list)
        mask |= tables.bitMask[k];
    return mask;
}

} // namespace RenderMaskTables

class RenderMask {
public:
    enum Key : uint32_t {
        ForceChange = 0, // never in a registered mask; forces every state change
        LayerId = 1,     // Layer::Value
        ShaderId = 2,    // GL program name, clamped
        TextureId = 3,   // GL texture name, clamped; 0 = untextured
        MaterialId = 4,  // material manager id, clamped
        Transparent = 5,
        Persistent = 6, // vertex data outlives the frame
        VertexColors = 7,
        Primitive = 8, // GL primitive mode
        TexCoords = 9,
        Reserved = 10,
        Indexed = 11, // drawn from 16-bit indices
        KeyCount = 12,
    };

    // Per key: maximum value, position of the lowest bit, the key's bits.
    static constexpr const uint32_t (&maxCount)[KeyCount] = RenderMaskTables::tables.maxCount;
    static constexpr const uint16_t (&_bitPos)[KeyCount] = RenderMaskTables::tables.bitPos;
    static constexpr const uint64_t (&bitMask)[KeyCount] = RenderMaskTables::tables.bitMask;

    static constexpr uint64_t allBitsMask = RenderMaskTables::tables.allBitsMask;
    // Vertex format and persistence: which render-data pool a face goes to.
    static constexpr uint64_t renderDataMask = RenderMaskTables::keys({Persistent, VertexColors, TexCoords, Indexed});
    // Faces that differ only in texture, primitive or the reserved key share a bucket.
    static constexpr uint64_t bucketSortMask =
        allBitsMask & ~RenderMaskTables::keys({ForceChange, TextureId, Primitive, Reserved});
    // Buckets that differ only in layer (or primitive, reserved) change no GL state.
    static constexpr uint64_t glStateChangeMask = allBitsMask & ~RenderMaskTables::keys({LayerId, Primitive, Reserved});
    static constexpr uint64_t shaderChangeMask = RenderMaskTables::keys({ForceChange, ShaderId});
    static constexpr uint64_t texIdChangeMask = RenderMaskTables::keys({ForceChange, TextureId});
    static constexpr uint64_t renderDataChangeMask = renderDataMask | RenderMaskTables::keys({ForceChange});

    // Registers the "WrapMode" enum (the GL wrap modes materials use); a
    // start-up routine, harmless to run again.
    static void preMain();

    // Clamps the value to the key's maximum and writes it in place of the key's bits.
    static void setMaskValue(uint64_t& mask, Key key, uint64_t value)
    {
        if (value > maxCount[key])
            value = maxCount[key];
        mask = (mask & ~bitMask[key]) | (value << _bitPos[key]);
    }
    static constexpr uint32_t getMaskValue(uint64_t mask, Key key)
    {
        return uint32_t((mask & bitMask[key]) >> _bitPos[key]);
    }

    static void setTexture(uint64_t& mask, uint32_t textureName) { setMaskValue(mask, TextureId, textureName); }
    static void setUseTexCoords(uint64_t& mask, bool use) { setMaskValue(mask, TexCoords, use ? 1 : 0); }
    static void setUseVertexColors(uint64_t& mask, bool use) { setMaskValue(mask, VertexColors, use ? 1 : 0); }
    // Material id, the program of its shader and the vertex format that shader
    // takes. A null material (or one without a shader) clears what it would set.
    static void setMaterial(uint64_t& mask, const Material* material);
    // Vertex colours exactly when the material's shader has an "a_color"
    // attribute, texture coordinates exactly when it has "a_texcoord".
    static void setShaderAttributes(uint64_t& mask, const Material* material);

    // Floats per vertex: 3, plus 2 with texture coordinates, plus 4 with colours.
    static constexpr uint32_t getVertexSize(uint64_t mask)
    {
        return 3 + (getMaskValue(mask, TexCoords) ? 2 : 0) + (getMaskValue(mask, VertexColors) ? 4 : 0);
    }
};

static_assert(RenderMask::_bitPos[RenderMask::ForceChange] == 47);
static_assert(RenderMask::_bitPos[RenderMask::LayerId] == 41);
static_assert(RenderMask::_bitPos[RenderMask::TextureId] == 23);
static_assert(RenderMask::_bitPos[RenderMask::MaterialId] == 12);
static_assert(RenderMask::_bitPos[RenderMask::Primitive] == 4);
static_assert(RenderMask::allBitsMask == 0x0000FFFFFFFFFFFFull);

} // namespace KRN
