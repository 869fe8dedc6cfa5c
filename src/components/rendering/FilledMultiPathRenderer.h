#pragma once

#include "components/box2d/b2Polygon.h"
#include "components/rendering/MultiPathRenderer.h"

#include <vector>

namespace KRN {

// Fills every path of its node whole: each path cut into convex pieces of
// its own points (appendFillPieces), all pieces drawn as triangle fans. Cut
// again on "pathChanged" and "depthChanged"; never baked. A path that cannot
// be cut draws nothing until an edit makes it fillable; "visible" is never
// changed by a cut.
class FilledMultiPathRenderer : public MultiPathRenderer {
    KRN_COMPONENT(FilledMultiPathRenderer, MultiPathRenderer, UpdateStage::FrameDraw)
public:
    struct Def : MultiPathRenderer::Def {};

    // Allocated: a fan, dirty, nothing cut. SceneLoaded: cuts and follows
    // the two events.
    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;

    void onEdited(void* payload);
    void update(UpdateStage::Enum stage);

    const std::vector<b2Polygon>& pieces() const { return m_pieces; }
    int pieceCount() const { return m_count; }

private:
    std::vector<b2Polygon> m_pieces;
    int m_count = 0;
    std::vector<std::vector<float>> m_vertices;
    bool m_dirty = true;
    bool m_following = false; // subscribed to the two events
};

} // namespace KRN
