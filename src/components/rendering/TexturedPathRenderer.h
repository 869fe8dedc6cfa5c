#pragma once

#include "components/box2d/b2Polygon.h"
#include "components/rendering/SpriteRendererBase.h"
#include "memory/ObjectPool.h"

#include <vector>

namespace KRN {

class Path;

// Fills the closed outline of its node's Path with a texture laid out in the
// node's local space: one texture repeat per "scale" units (of the path's
// size with "relativeScale"), the node's origin at texture point (0.5, 0.5)
// shifted by "offset", v growing downwards. One triangle fan per convex
// piece, cut as a filled path's so that a concave outline is covered whole.
// The pieces are cut again on "pathChanged" and "depthChanged"; an outline
// that yields no piece draws nothing until an edit makes it fillable
// ("visible" is never changed by a cut). The frame of the texture plays no
// part.
class TexturedPathRenderer : public SpriteRendererBase {
    KRN_COMPONENT(TexturedPathRenderer, SpriteRendererBase, UpdateStage::FrameDraw)
public:
    static constexpr u32 FloatsPerVertex = 5;

    struct Def : SpriteRendererBase::Def {
        V2f scale{1.0f, 1.0f};
        V2f offset{0.0f, 0.0f};
        bool relativeScale = false;
    };

    static void declareProperties(ComponentProperties<TexturedPathRenderer>& p);

    // Allocated: fans, dirty, no pieces. DefApplied: "textured" unless its
    // material suits it. Created: binds the node's Path and cuts it.
    void init(void* data, InitStage::Enum stage) override;

    V2f scale() const { return m_scale; }
    void setScale(V2f scale);
    V2f offset() const { return m_offset; }
    void setOffset(V2f offset);
    bool relativeScale() const { return m_relativeScale; }
    void setRelativeScale(bool relative);

    // Cuts the path into convex pieces again.
    void onEdited(void*);

    // The bound path while it lives on the node, else null.
    Path* path() const;
    size_t pieceCount() const { return m_pieces.size(); }
    // The (x y z u v) vertices of each piece as last built.
    const std::vector<std::vector<float>>& pieceVertices() const { return m_lists; }

    // FrameDraw: rebuilt if dirty, one fan per piece for the cameras that see it.
    void update(UpdateStage::Enum stage);

private:
    void rebuild();

    PoolHandle m_path;
    std::vector<b2Polygon> m_pieces;
    std::vector<std::vector<float>> m_lists;
    V2f m_scale{1.0f, 1.0f};
    V2f m_offset{0.0f, 0.0f};
    bool m_relativeScale = false;
    bool m_dirty = true;
    bool m_following = false; // subscribed to the node's edits
};

} // namespace KRN
