/*
 * Shifts a set of foreground nodes sideways around stored rest positions while an enter event is
 * in force. init gathers the targets once and connects start and stop to the events of the own
 * node. start fills m_rest, update reads it each frame to place the nodes, and stop reads it to
 * put them back. A target takes part only while its handle resolves and it has an entry in m_rest.
 */
#include "Tarnvale/environment/Shaker.h"

#include "components/rendering/RenderBase2D.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "graphics/RenderManager.h"
#include "math/Math.h"

namespace KorrinGames {

void Shaker::declareProperties(KRN::ComponentProperties<Shaker>& p)
{
    p.field("amount", &Shaker::m_amount, &Def::amount);
}

void Shaker::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        m_shaking = false;
        m_targets.clear();
        m_rest.clear();
        return;
    }
    if (stage != KRN::InitStage::SceneLoaded)
        return;
    m_shaking = false;
    collectTargets();
    KRN::EventManager* events = the<KRN::EventManager>();
    KRN::Event* enter = events->getEvent(owner(), "onEnter");
    enter->connectMethod<Shaker, &Shaker::start>(this);
    events->addSubscriber(this, enter);
    KRN::Event* exit = events->getEvent(owner(), "onExit");
    exit->connectMethod<Shaker, &Shaker::stop>(this);
    events->addSubscriber(this, exit);
}

// The overlap is tested once, against the node's box at load, so a node that drifts into the area
// later is not added.
void Shaker::collectTargets()
{
    m_targets.clear();
    KRN::Node* self = owner();
    const KRN::AxisAlignedBox2f box = self->boundingBox();
    const KRN::Camera2D* camera =
        Singleton<KRN::RenderManager>::exists() ? Singleton<KRN::RenderManager>::instance()->getCamera("camera1")
                                                : nullptr;
    std::vector<KRN::Node*> found;
    KRN::NodeManager::getNodesIntersectingAABB(box, found, nullptr, camera, false, true, false);
    for (KRN::Node* node : found) {
        // In front of the main layer only.
        if (node == self || !node->active() || int(node->layer()) <= int(KRN::Layer::Main))
            continue;
        if (node->getComponent<KRN::RenderBase2D>())
            m_targets.push_back(node->handle);
    }
}

void Shaker::start(void*)
{
    // Rest positions are taken before m_shaking is set, because update skips a target without an
    // entry.
    for (const KRN::PoolHandle target : m_targets)
        if (const KRN::Node* node = KRN::Node::get(target))
            m_rest[target] = node->position();
    m_shaking = true;
}

// An exit with no enter before it moves nothing, since m_rest is still empty then.
void Shaker::stop(void*)
{
    m_shaking = false;
    for (const KRN::PoolHandle target : m_targets) {
        KRN::Node* node = KRN::Node::get(target);
        const auto rest = m_rest.find(target);
        if (!node || rest == m_rest.end())
            continue;
        node->setPosition(rest->second);
        node->setDirty();
        node->setBoundingBoxDirty(true, true);
    }
}

void Shaker::update(KRN::UpdateStage::Enum)
{
    if (!m_shaking || m_targets.empty())
        return;
    const float dt = float(the<KRN::GameClock>()->dt());
    for (const KRN::PoolHandle target : m_targets) {
        KRN::Node* node = KRN::Node::get(target);
        const auto rest = m_rest.find(target);
        // With an amount of 4, a draw of 3 and a step of 0.02 s, the offset is (3 - 2) * 0.02 =
        // 0.02.
        if (!node || rest == m_rest.end())
            continue;
        // From the rest position every frame: the offset never adds up.
        const float offset = (KRN::Math<float>::Random(m_amount) - m_amount / 2.0f) * dt;
        node->setPosition(KRN::V2f(rest->second.x + offset, rest->second.y));
        node->setDirty();
        node->setBoundingBoxDirty(true, true);
    }
}

KRN_REGISTER_COMPONENT(Shaker)

} // namespace KorrinGames
