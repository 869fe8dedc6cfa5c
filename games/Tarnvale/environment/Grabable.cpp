#include "Tarnvale/environment/Grabable.h"

#include "Tarnvale/GameStructs.h"
#include "Tarnvale/bird/Grabber.h"
#include "components/box2d/Box2dBody.h"
#include "componentsystem/ComponentRef.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "utils/Box2dUtils.h"

#include <algorithm>
#include <set>

using namespace KRN;

namespace KorrinGames {

void Grabable::declareProperties(ComponentProperties<Grabable>& p)
{
    p.accessor("jointNode", &Grabable::jointNodeName, &Grabable::setJointNodeName, &Def::jointNode);
    p.accessor("timeout", &Grabable::timeout, &Grabable::setSavedTimeout, &Def::timeout);
    p.field("polygamous", &Grabable::polygamous, &Def::polygamous);
    p.ro("isGrabbed", &Grabable::isGrabbed);
    p.callback("forceRelease", &Grabable::forceRelease).unsaved();
}

void Grabable::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    switch (stage) {
    case InitStage::Allocated:
        restoreTimeoutOnGrab = false;
        m_jointNode = m_body = PoolHandle();
        break;
    case InitStage::Created:
        m_body = handleOf(owner() ? owner()->getComponent<Box2dBody>() : nullptr);
        break;
    case InitStage::SceneLoaded:
        // Children named by the path exist only now.
        resolveJointNode();
        break;
    default:
        break;
    }
}

void Grabable::deInit()
{
    // Forgotten silently: no grabber is told.
    grabbers.clear();
    Super::deInit();
}

// ---- Settings

void Grabable::setJointNodeName(Symbol path)
{
    m_jointNodeName = path;
    resolveJointNode();
}

void Grabable::resolveJointNode()
{
    Node* own = owner();
    Node* found = own && !m_jointNodeName.empty() ? Node::find(own, m_jointNodeName) : nullptr;
    m_jointNode = found ? found->handle : PoolHandle();
}

Node* Grabable::jointNode() const
{
    Node* named = NodeManager::getNode(m_jointNode);
    return named ? named : owner();
}

void Grabable::setSavedTimeout(float seconds) { m_savedTimeout = m_timeout = seconds; }

// ---- Holders

bool Grabable::isGrabbed() const
{
    return std::any_of(grabbers.begin(), grabbers.end(),
                       [](PoolHandle h) { return NodeManager::getNode(h) != nullptr; });
}

bool Grabable::isGrabbedBy(const Node* grabber) const
{
    return grabber && std::find(grabbers.begin(), grabbers.end(), grabber->handle) != grabbers.end();
}

bool Grabable::isPulled() const
{
    return std::any_of(grabbers.begin(), grabbers.end(), [](PoolHandle h) {
        const Node* node = NodeManager::getNode(h);
        const Grabber* g = node ? node->getComponent<Grabber>() : nullptr;
        return g && g->grabState() == Grabber::Pulling;
    });
}

void Grabable::forceRelease()
{
    // Each release takes its own entry out through onDetach; entries that
    // cannot go that way (a gone or idle holder) are dropped here, so the
    // walk always ends.
    while (!grabbers.empty()) {
        const std::size_t before = grabbers.size();
        const PoolHandle last = grabbers.back();
        const Node* node = NodeManager::getNode(last);
        if (Grabber* g = node ? node->getComponent<Grabber>() : nullptr)
            g->releaseTarget(true);
        if (grabbers.size() == before && !grabbers.empty() && grabbers.back() == last)
            grabbers.pop_back();
    }
}

void Grabable::tagConnectedBodies(bool add)
{
    std::set<Box2dBody*> bodies;
    if (Box2dBody* body = resolveComponent<Box2dBody>(m_body)) {
        bodies.insert(body);
        Box2dUtils::getConnectedBodies(body, &bodies, false);
    }
    std::vector<Node*> nodes;
    for (Box2dBody* body : bodies)
        if (body->owner())
            nodes.push_back(body->owner());
    if (nodes.empty() && owner())
        nodes.push_back(owner());
    for (Node* node : nodes) {
        if (add)
            node->addTags(GameTags::grabbed, false);
        else
            node->removeTags(GameTags::grabbed, false);
    }
}

void Grabable::onGrab(Node* grabber)
{
    if (!grabber)
        return;
    grabbers.push_back(grabber->handle);
    tagConnectedBodies(true);
    if (restoreTimeoutOnGrab) {
        m_timeout = m_savedTimeout;
        restoreTimeoutOnGrab = false;
    }
    if (owner())
        the<EventManager>()->emitNodeEvent(owner(), "onAttach", grabber);
}

void Grabable::onDetach(Node* grabber)
{
    if (grabber)
        onDetach(grabber, grabber->handle);
}

void Grabable::onDetach(Node* grabber, PoolHandle entry)
{
    if (!grabber)
        return;
    const auto last = std::find(grabbers.rbegin(), grabbers.rend(), entry);
    if (last == grabbers.rend())
        return;
    grabbers.erase(std::next(last).base());
    if (grabbers.empty())
        tagConnectedBodies(false);
    if (owner())
        the<EventManager>()->emitNodeEvent(owner(), "onDetach", grabber);
}

KRN_REGISTER_COMPONENT(Grabable)

} // namespace KorrinGames
