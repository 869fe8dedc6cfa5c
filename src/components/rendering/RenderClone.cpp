/*
 * Redraws another renderer's face under its own node, and holds a node inside a camera's view for
 * the length of a frame. The clone fills its render info once and then registers it each frame,
 * and source() looks the original up anew for every draw and callback. The camera part works as a
 * pair of stages: the first saves and moves, the second restores.
 */
#include "components/rendering/RenderClone.h"

#include "components/rendering/PathEdits.h"
#include "core/Node.h"
#include "graphics/RenderManager.h"

#include <algorithm>

namespace KRN {

KRN_REGISTER_COMPONENT(RenderClone)
KRN_REGISTER_COMPONENT(RenderInCamera)

void RenderClone::declareProperties(ComponentProperties<RenderClone>& p)
{
    p.field("original", &RenderClone::m_original, &Def::original);
}

void RenderClone::init(void* data, InitStage::Enum stage)
{
    // The renderer base's reset too: a reused slot must not keep the last
    // clone's render info.
    RenderBase2D::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_original = Symbol();
        m_sourceNode = PoolHandle();
        m_source = PoolHandle();
    } else if (stage == InitStage::SceneLoaded) {
        Node* node = m_original.empty() ? nullptr : Node::find(owner(), m_original);
        // The search can return this very component when the name leads to the clone's own node.
        // Binding to itself would make onPreRender call itself without end, so it returns with
        // both handles empty; source() is then null and update registers nothing.
        Component* found = node ? node->getComponentByType(RenderBase2D::_info.type, true) : nullptr;
        if (!found || found == this)
            return;
        m_sourceNode = node->handle;
        m_source = found->handle;
        const RenderInfo& from = static_cast<RenderBase2D*>(found)->renderInfo();
        m_renderInfo.indexStart = from.indexStart;
        m_renderInfo.indexCount = from.indexCount;
        m_renderInfo.transform = from.transform;
        m_renderInfo.blendColor = from.blendColor;
        m_renderInfo.instanceCount = from.instanceCount;
        m_renderInfo.mask = from.mask;
        m_renderInfo.textureName = from.textureName;
        m_renderInfo.materialId = from.materialId;
        // The clone asks for callbacks only when the source had a callback renderer at copy time;
        // with null here, no draw of this face is passed on.
        m_renderInfo.owner = from.owner ? this : nullptr;
        // The layer key is the clone's own node's.
        if (owner())
            owner()->setDirty();
    }
}

void RenderClone::deInit()
{
    m_sourceNode = PoolHandle();
    m_source = PoolHandle();
    RenderBase2D::deInit();
}

void RenderClone::onPreRender()
{
    // The source's owner is compared at each call, so the call is passed on only while the source
    // names itself as its callback renderer.
    if (RenderBase2D* s = source(); s && s->renderInfo().owner == s)
        s->onPreRender();
}

void RenderClone::onPostRender()
{
    if (RenderBase2D* s = source(); s && s->renderInfo().owner == s)
        s->onPostRender();
}

RenderBase2D* RenderClone::source() const
{
    // The node is resolved first, then the component is checked against it; an empty m_source
    // skips the node lookup and gives null.
    const Node* node = m_source ? Node::get(m_sourceNode) : nullptr;
    return static_cast<RenderBase2D*>(boundComponent(m_source, node));
}

void RenderClone::update(UpdateStage::Enum)
{
    if (!source())
        return;
    Singleton<RenderManager>::instance()->registerFace(isInCameraMask(), m_renderInfo);
}

void RenderInCamera::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_saved = V2f(0.0f, 0.0f);
        m_moved = false;
    }
}

void RenderInCamera::update(UpdateStage::Enum stage)
{
    Node* node = owner();
    if (!node)
        return;
    if (stage == UpdateStage::FrameAnimate) {
        const Camera2D* camera = Singleton<RenderManager>::instance()->defaultCam();
        if (!camera)
            return;
        m_saved = node->position();
        const AxisAlignedBox2f box = node->cameraBoundingBox(camera);
        // Each axis is clamped on its own. With a box from -5 to 5 in x, a node at 7 is drawn at
        // 5, one at -8 at -5, and one at 3 stays.
        node->setPosition(V2f(std::min(box.max.x, std::max(box.min.x, m_saved.x)),
                              std::min(box.max.y, std::max(box.min.y, m_saved.y))));
        m_moved = true;
    } else {
        // Set only if FrameAnimate found a camera. Without this check a frame without one would
        // write an old m_saved, at first (0, 0), into the node.
        if (!m_moved)
            return;
        // This overwrites whatever position was set between the two stages.
        node->setPosition(m_saved);
        m_moved = false;
    }
    node->setDirty();
    node->setBoundingBoxDirty(true, true);
}

} // namespace KRN
