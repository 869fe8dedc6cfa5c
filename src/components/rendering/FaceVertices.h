#pragma once

#include "components/box2d/b2Polygon.h"
#include "graphics/RenderInfo.h"
#include "graphics/RenderMask.h"
#include "math/Types.h"

#include <vector>

namespace KRN {

// Writes vertices into space reserved for a face, in the vertex format of
// the face's mask: position, then texture coordinates (0 0) when the format
// has them, then the colour (white unless given) when it has colours.
// Renderers that compute positions only can so draw with any material a
// level gives them without handing vertices of the wrong stride to the pool.
class FaceVertices {
public:
    FaceVertices(float* out, uint64_t mask)
        : m_out(out), m_stride(RenderMask::getVertexSize(mask)),
          m_texCoords(RenderMask::getMaskValue(mask, RenderMask::TexCoords) != 0),
          m_colours(RenderMask::getMaskValue(mask, RenderMask::VertexColors) != 0)
    {
    }

    void put(u32 i, V2f p, float z) { put(i, p, z, Color4f(1.0f)); }
    void put(u32 i, V2f p, float z, const Color4f& colour)
    {
        float* v = m_out + size_t(i) * m_stride;
        v[0] = p.x;
        v[1] = p.y;
        v[2] = z;
        u32 k = VertexLayout::PositionFloats;
        if (m_texCoords) {
            v[k++] = 0.0f;
            v[k++] = 0.0f;
        }
        if (m_colours)
            for (int c = 0; c < 4; ++c)
                v[k++] = colour[c];
    }

    bool valid() const { return m_out != nullptr; }

private:
    float* m_out;
    u32 m_stride;
    bool m_texCoords;
    bool m_colours;
};

// The corners of each convex piece in order as position triples (x y z),
// one list per piece.
void pieceVertices(const std::vector<b2Polygon>& pieces, float z, std::vector<std::vector<float>>& out);

// One face per list of position triples (x y z) for the cameras in the
// mask, copied straight when the face's format is positions only, else
// expanded through FaceVertices. Empty lists register nothing.
void registerPositionFaces(u32 cameras, RenderInfo& info, const std::vector<std::vector<float>>& lists);

// One face of `count` textured vertices (x y z u v) for the cameras in the
// mask: copied straight in that format; in another one (a material set
// after the material check) positions, the coordinates where the format has
// them and white where it takes colours.
void registerTexturedFace(u32 cameras, RenderInfo& info, const float* vertices, u32 count);

} // namespace KRN
