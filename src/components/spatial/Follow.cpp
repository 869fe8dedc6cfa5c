/*
 * Moves the owner to a target node's world position, or gives it the target's whole transform, on
 * each update. setTarget turns a name or the parent and root flags into a handle, which update
 * resolves afresh, so a missing target just skips the move. The setters store their names at any
 * time but bind to nodes and events only from SceneLoaded on, which is why init calls them again
 * at that stage.
 */
#include "components/spatial/Follow.h"

#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/Notices.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"

#include <algorithm>
#include <string>

namespace KRN {

KRN_REGISTER_COMPONENT(Follow)

void Follow::declareProperties(ComponentProperties<Follow>& p)
{
    p.accessor<PropertyType::Name>("target", &Follow::target, &Follow::setTarget, &Def::target);
    p.field("fixedDistance", &Follow::m_fixedDistance, &Def::fixedDistance);
    p.field("trackParent", &Follow::m_trackParent, &Def::trackParent);
    p.field("trackRoot", &Follow::m_trackRoot, &Def::trackRoot);
    p.field("trackSpawner", &Follow::m_trackSpawner, &Def::trackSpawner);
    p.field("offset", &Follow::m_offset, &Def::offset);
    p.field("inertia", &Follow::m_inertia, &Def::inertia, "step=0.25 min=0 max=30");
    p.accessor("startEventName", &Follow::startEventName, &Follow::setStartEventName, &Def::startEventName);
    p.accessor("stopEventName", &Follow::stopEventName, &Follow::setStopEventName, &Def::stopEventName);
    p.field("updateTicked", &Follow::m_updateTicked, &Def::updateTicked);
    p.field("applyTransformation", &Follow::m_applyTransformation, &Def::applyTransformation);
}

void Follow::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_targetNode = PoolHandle();
        m_startBound = m_stopBound = EventHandle();
    } else if (stage == InitStage::DefApplied && owner()) {
        owner()->setDynamic(true);
    } else if (stage == InitStage::SceneLoaded) {
        setTarget(m_target);
        // With a start event named, this call also switches the component off until that event
        // comes.
        if (!m_startEventName.empty())
            setStartEventName(m_startEventName);
        if (!m_stopEventName.empty())
            setStopEventName(m_stopEventName);
        EventManager* events = the<EventManager>();
        if (Event* spawned = events->getEvent(owner(), "spawned")) {
            spawned->connectMethod<Follow, &Follow::onSpawned>(this);
            events->addSubscriber(this, spawned);
        }
    }
}

Node* Follow::targetNode() const { return NodeManager::getNode(m_targetNode); }

void Follow::takeDistance()
{
    // Overwrites the offset property with the gap between the two positions at this moment.
    if (Node* target = targetNode(); target && m_fixedDistance)
        m_offset = owner()->position() - target->position();
}

void Follow::setTarget(Symbol name)
{
    m_target = name;
    if (initStage() < InitStage::SceneLoaded || !owner())
        return;
    // Dropped first, so a name that can't be found leaves no target rather than the previous one.
    m_targetNode = PoolHandle();
    Node* candidate = nullptr;
    if (!name.empty()) {
        candidate = NodeManager::getNode(name);
        if (!candidate) {
            const std::string text = std::string("Follow can't find it's set target: ") + name.c_str();
            Notices::notify(WarnLevel::Warning, text.c_str(), this);
            return;
        }
    } else if (m_trackRoot || m_trackParent) {
        candidate = owner();
    } else {
        return;
    }
    // The flags act on a named node too: with a name and trackParent, that node's parent is
    // followed. A null root or parent leaves the target empty.
    Node* target = m_trackRoot ? candidate->root() : m_trackParent ? candidate->parent() : candidate;
    m_targetNode = target ? target->handle : PoolHandle();
    takeDistance();
}

void Follow::setStartEventName(Symbol name)
{
    m_startEventName = name;
    if (initStage() < InitStage::SceneLoaded || !owner())
        return;
    the<EventManager>()->rebind<Follow, &Follow::start>(this, owner(), &m_startBound, name);
    if (!name.empty())
        setActive(false);
}

void Follow::setStopEventName(Symbol name)
{
    m_stopEventName = name;
    if (initStage() < InitStage::SceneLoaded || !owner())
        return;
    the<EventManager>()->rebind<Follow, &Follow::stop>(this, owner(), &m_stopBound, name);
}

void Follow::setActive(bool active)
{
    // Measured on switching off as well as on, so with fixedDistance each start keeps the gap the
    // nodes have at that time.
    if (owner())
        takeDistance();
    Component::setActive(active);
}

void Follow::onSpawned(void* spawnerNode)
{
    // Going through setTarget means that trackRoot and trackParent act on the spawner as well.
    if (m_trackSpawner && spawnerNode)
        setTarget(static_cast<Node*>(spawnerNode)->fullName());
}

void Follow::update(UpdateStage::Enum stage)
{
    // Without updateTicked both registered stages move the node, and inertia is applied in each of
    // them.
    if (m_updateTicked && stage != UpdateStage::TickLogic)
        return;
    Node* target = targetNode();
    if (!target)
        return;
    Node* node = owner();
    if (m_applyTransformation) {
        // Offset, inertia and the UI conversion play no part in this mode.
        node->setTransformation(target->transformation());
        return;
    }
    V2f p = V2f(target->transformation()[2]);
    const Layer::Value layer = node->effectiveLayer();
    if (layer == Layer::UI1 || layer == Layer::UI2) {
        // Without a camera for the layer there are no pixels to convert to.
        if (const Camera2D* camera = the<RenderManager>()->getCamera(uint32_t(layer)))
            p = camera->worldToPixelExact(p);
    }
    // The limit acts here alone: m_inertia keeps the value it was given, and 30 works as 0.995.
    const float inertia = std::min(m_inertia, MaxInertia);
    // With inertia 0.75, no offset, the node at 0 and the target at 100, the node goes to 25, then
    // to 43.75.
    if (inertia > 0.000001f)
        p = p * (1.0f - inertia) + node->position() * inertia;
    node->setPosition(p + m_offset);
    node->setDirty();
    node->setBoundingBoxDirty(true, true);
}

} // namespace KRN
