#pragma once

#include "components/rendering/PathRenderer.h"

#include <vector>

namespace KRN {

// Textured quads scattered along the segments of its path, standing on the
// path and leaning out along its left-hand normal, with random size and
// spacing that the node's slot seeds, so a rebuild of the same node gives
// the same decoration. Built at the first draw and again on "pathChanged";
// each frame the stored vertices (x, y, layer depth, u, v) go to the
// cameras that see the node, in "textured" unless its material suits.
class DecoratedPathRenderer : public PathRenderer {
    KRN_COMPONENT(DecoratedPathRenderer, PathRenderer, UpdateStage::FrameDraw)
public:
    static constexpr u32 FloatsPerVertex = 5;
    // More decorations than this is a mistake in the data ("density" far too
    // small for the path), never something to allocate.
    static constexpr u64 MaxDecorations = 65536;

    struct Def : PathRenderer::Def {
        V2f segmentSize{5.0f, 5.0f};
        float density = 1.5f;
        float textureOffset = 0.0f;
        Symbol texture = FixedSymbolize("defaultTexture");
    };

    static void declareProperties(ComponentProperties<DecoratedPathRenderer>& p);

    // Allocated: triangles, no texture, dirty. DefApplied: the blended pass.
    // Created: follows "pathChanged".
    void init(void* data, InitStage::Enum stage) override;

    // The texture by name (the texture manager's default for a name it lacks).
    void setTexture(Symbol name);
    Symbol texture() const { return m_texture; }

    // Rebuilds the decoration at once.
    void onEdited(void*);

    u32 vertexCount() const { return m_vertexCount; }
    const std::vector<float>& vertices() const { return m_vertices; }

    // FrameDraw: built if dirty, then drawn for the cameras that see it.
    void update(UpdateStage::Enum stage);

private:
    void rebuild();

    std::vector<float> m_vertices;
    u32 m_vertexCount = 0;
    V2f m_segmentSize{5.0f, 5.0f};
    float m_density = 1.5f;
    float m_textureOffset = 0.0f;
    Symbol m_texture;
    bool m_dirty = true;
};

} // namespace KRN
