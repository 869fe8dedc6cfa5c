/*
 * Keeps two stages of data for all its paths: the convex pieces, and the vertex lists made from
 * them at the current depth. onEdited() redoes the first and marks the second dirty; update()
 * refreshes the second only when a camera sees the node, then registers the faces.
 */
#include "components/rendering/FilledMultiPathRenderer.h"

#include "components/geometry/Path.h"
#include "components/rendering/FaceVertices.h"
#include "components/rendering/FillPieces.h"
#include "components/rendering/PathEdits.h"
#include "core/Layer.h"

namespace KRN {

KRN_REGISTER_COMPONENT(FilledMultiPathRenderer)

void FilledMultiPathRenderer::init(void* data, InitStage::Enum stage)
{
    MultiPathRenderer::init(data, stage);
    if (stage == InitStage::Allocated) {
        setPrimitive(6);
        m_dirty = true;
        m_count = 0;
        m_pieces.clear();
        m_vertices.clear();
        m_following = false;
    } else if (stage == InitStage::SceneLoaded) {
        // Cuts on every run of the stage, even when the subscription below is already in place.
        onEdited(nullptr);
        // A node may run a stage again: subscribe once.
        if (m_following)
            return;
        m_following = true;
        followPathEdits<FilledMultiPathRenderer, &FilledMultiPathRenderer::onEdited>(this);
    }
}

void FilledMultiPathRenderer::deInit()
{
    m_pieces.clear();
    m_vertices.clear();
    MultiPathRenderer::deInit();
}

void FilledMultiPathRenderer::onEdited(void*)
{
    m_count = 0;
    m_pieces.clear();
    std::vector<Path*> bound;
    paths(bound);
    // A path that cannot be cut adds nothing; "visible" stays the user's.
    for (const Path* path : bound)
        m_count += appendFillPieces(path->points, m_pieces);
    // The depth is stored in the vertices, so a depth change has to pass through here as well.
    m_dirty = true;
}

void FilledMultiPathRenderer::update(UpdateStage::Enum)
{
    const u32 cameras = isInCameraMask();
    if (cameras == 0)
        return;
    // The pieces of a removed path go with it.
    if (dropRemovedPaths())
        onEdited(nullptr);
    // Tested after the removed paths are dropped, so that a new cut is drawn in the same frame.
    if (m_dirty) {
        pieceVertices(m_pieces, Layer::depth(this), m_vertices);
        m_dirty = false;
    }
    registerPositionFaces(cameras, m_renderInfo, m_vertices);
}

} // namespace KRN
