#pragma once

#include "components/box2d/b2Polygon.h"
#include "components/rendering/PathRenderer.h"
#include "memory/ObjectPool.h"

#include <vector>

namespace KRN {

class Node;

// Fills the area of its path whole, concave outlines included: the outline
// is cut into convex pieces of its own points (appendFillPieces), each drawn
// as a triangle fan of round triangles; a rectangle is one piece. The pieces
// are cut again on the node events "pathChanged" and "depthChanged", never
// per frame.
//
// While a level loads (scene state at most 2) it bakes its pieces, in its
// blend colour, into the triangle soup of its layer at LevelStarted and
// switches itself off, or its whole node when the node holds nothing else
// (two components at most, no children, not the soup's own node). A baked
// renderer never draws itself again, even when switched back on. Not baked:
// layers above 38, blendable nodes, invisible renderers, paths without
// pieces, and everything in the editor unless "RenderManager.renderToSoup"
// is on.
//
// A path that cannot be cut (fewer than three distinct points, no area,
// edges that cross between their points, no path) has no pieces and draws
// nothing; the next edit that makes it fillable draws it again. "visible"
// is the user's alone: a passing failure never changes a saved property.
class FilledPathRenderer : public PathRenderer {
    KRN_COMPONENT(FilledPathRenderer, PathRenderer, UpdateStage::FrameDraw)
public:
    struct Def : PathRenderer::Def {};

    // Allocated: a fan, dirty, no pieces, not baked. LevelStarted: cuts,
    // follows the two events, bakes while the level loads.
    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;

    // Cuts the path again and marks the vertices dirty (the payload is not read).
    void onEdited(void* payload);
    // Bakes the pieces into the soup of the node's layer when allowed.
    void pushDataToSoup();

    void update(UpdateStage::Enum stage);

    const std::vector<b2Polygon>& pieces() const { return m_pieces; }
    int pieceCount() const { return m_count; }
    // The node of the soup this renderer baked into, while it lives.
    Node* soupNode() const;
    bool baked() const { return !m_soupNode.isNull(); }

private:
    std::vector<b2Polygon> m_pieces;
    int m_count = 0;
    std::vector<std::vector<float>> m_vertices; // x y z per corner, one list per piece
    bool m_dirty = true;
    PoolHandle m_soupNode;
    bool m_following = false; // subscribed to the two events
};

} // namespace KRN
