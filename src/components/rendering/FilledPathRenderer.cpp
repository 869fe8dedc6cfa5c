#include "components/rendering/FilledPathRenderer.h"

#include "components/geometry/Path.h"
#include "components/rendering/FaceVertices.h"
#include "components/rendering/FillPieces.h"
#include "components/rendering/PathEdits.h"
#include "components/rendering/TriangleSoupRenderer.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/SceneManager.h"
#include "graphics/RenderManager.h"

namespace KRN {

KRN_REGISTER_COMPONENT(FilledPathRenderer)

void FilledPathRenderer::init(void* data, InitStage::Enum stage)
{
    PathRenderer::init(data, stage);
    if (stage == InitStage::Allocated) {
        setPrimitive(6);
        m_dirty = true;
        m_count = 0;
        m_pieces.clear();
        m_vertices.clear();
        m_soupNode = PoolHandle();
        m_following = false;
    } else if (stage == InitStage::LevelStarted) {
        // A node may run a stage again: bake and subscribe once.
        if (baked() || m_following)
            return;
        m_following = true;
        onEdited(nullptr);
        followPathEdits<FilledPathRenderer, &FilledPathRenderer::onEdited>(this);
        // Only while a level loads: one made later keeps drawing itself.
        if (Singleton<SceneManager>::instance()->sceneState() <= SceneManager::SceneStarting)
            pushDataToSoup();
    }
}

void FilledPathRenderer::deInit()
{
    m_pieces.clear();
    m_vertices.clear();
    PathRenderer::deInit();
}

Node* FilledPathRenderer::soupNode() const { return m_soupNode.isNull() ? nullptr : Node::get(m_soupNode); }

void FilledPathRenderer::onEdited(void*)
{
    m_pieces.clear();
    const Path* bound = path();
    // An outline that cannot be cut (crossing edges while a drag passes)
    // leaves no pieces and draws nothing until it can; "visible" stays the
    // user's, as it is saved.
    m_count = bound ? appendFillPieces(bound->points, m_pieces) : 0;
    m_dirty = true;
}

void FilledPathRenderer::pushDataToSoup()
{
    if (!Singleton<RenderManager>::instance()->renderToSoup())
        return;
    Node* node = owner();
    // Without pieces there is nothing to bake, and the renderer must stay
    // on to draw the pieces a later edit may give.
    if (!node || node->effectiveLayer() > Layer::Front || node->blendable() || !visible() || m_pieces.empty())
        return;
    TriangleSoupRenderer* soup = TriangleSoupRenderer::getSoupRenderer(node);
    Node* host = soup ? soup->owner() : nullptr;
    if (!host)
        return;
    m_soupNode = host->handle;

    const float z = Layer::depth(this);
    const Color4f colour = m_renderInfo.blendColor;
    std::vector<V2f> corners;
    for (const b2Polygon& piece : m_pieces) {
        corners.clear();
        for (int i = 0; i < piece.vertexCount; ++i)
            corners.push_back(host->globalToLocal(node->localToGlobal(V2f(piece.x[size_t(i)], piece.y[size_t(i)]))));
        for (size_t i = 2; i < corners.size(); ++i)
            soup->addTriangle(corners[0], corners[i - 1], corners[i], z, colour);
    }

    // The node goes off as a whole only when nothing else on it would.
    if (host == node || node->components().size() > 2 || !node->children().empty())
        setActive(false);
    else
        node->setActive(false);
}

void FilledPathRenderer::update(UpdateStage::Enum)
{
    // A removed path leaves its pieces behind: they are not drawn.
    if (baked() || !path())
        return;
    if (m_dirty) {
        pieceVertices(m_pieces, Layer::depth(this), m_vertices);
        m_dirty = false;
    }
    const u32 cameras = isInCameraMask();
    if (cameras == 0)
        return;
    registerPositionFaces(cameras, m_renderInfo, m_vertices);
}

} // namespace KRN
