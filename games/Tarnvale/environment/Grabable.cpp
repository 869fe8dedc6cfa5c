#include "Tarnvale/environment/Grabable.h"

#include "Tarnvale/GameEvents.h"
#include "Tarnvale/GameStructs.h"
#include "Tarnvale/bird/Grabber.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dUtils.h"
#include "components/box2d/SoftCollision.h"
#include "componentsystem/ComponentRef.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <set>

using namespace KRN;

namespace KorrinGames {

void Grabable::declareProperties(ComponentProperties<Grabable>& p)
{
    p.accessor("jointNode", &Grabable::jointNodeName, &Grabable::setJointNodeName, &Def::jointNode);
    p.accessor("timeout", &Grabable::timeout, &Grabable::setSavedTimeout, &Def::timeout);
    p.field("polygamous", &Grabable::polygamous, &Def::polygamous);
    p.field("removeSemipermeabilityOnGrabbed", &Grabable::removeSemipermeabilityOnGrabbed,
            &Def::removeSemipermeabilityOnGrabbed);
    p.field("detachCollisionForce", &Grabable::detachCollisionForce, &Def::detachCollisionForce);
    p.field("maxSpeedOnRelease", &Grabable::maxSpeedOnRelease, &Def::maxSpeedOnRelease, "step=2 min=0");
    p.ro("isGrabbed", &Grabable::isGrabbed);
    p.callback("forceRelease", &Grabable::forceRelease).unsaved();
}

void Grabable::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    switch (stage) {
    case InitStage::Allocated:
        restoreTimeoutOnGrab = false;
        m_rootHadSemipermeability = false;
        m_jointNode = m_body = PoolHandle();
        break;
    case InitStage::Created:
        m_body = handleOf(owner() ? owner()->getComponent<Box2dBody>() : nullptr);
        break;
    case InitStage::SceneLoaded:
        // Children named by the path exist only now.
        resolveJointNode();
        if (owner())
            listenOnOwnNode<Grabable, &Grabable::onDie>(this, "die");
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
    // An entry whose Grabber let go, or that has none, is no holder, even
    // before a detach walks the list and drops it.
    return std::any_of(grabbers.begin(), grabbers.end(), [this](PoolHandle h) { return answersFor(h); });
}

bool Grabable::isGrabbedBy(const Node* grabber) const
{
    return grabber && std::find(grabbers.begin(), grabbers.end(), grabber->handle) != grabbers.end() &&
           answersFor(grabber->handle);
}

std::vector<Node*> Grabable::holders() const
{
    std::vector<Node*> nodes;
    for (PoolHandle entry : grabbers)
        if (answersFor(entry))
            nodes.push_back(NodeManager::getNode(entry));
    return nodes;
}

Node* Grabable::firstHolder() const
{
    for (PoolHandle entry : grabbers)
        if (answersFor(entry))
            return NodeManager::getNode(entry);
    return nullptr;
}

bool Grabable::isPulled() const
{
    // A listed Grabber pulling something else is not pulling this.
    return std::any_of(grabbers.begin(), grabbers.end(), [this](PoolHandle h) {
        return answersFor(h) && NodeManager::getNode(h)->getComponent<Grabber>()->grabState() == Grabber::Pulling;
    });
}

bool Grabable::answersFor(PoolHandle entry) const
{
    const Node* node = NodeManager::getNode(entry);
    const Grabber* g = node ? node->getComponent<Grabber>() : nullptr;
    return g && g->hasTarget() && g->targetGrabable() == this;
}

bool Grabable::dropDeadHolders()
{
    const auto dead = std::remove_if(grabbers.begin(), grabbers.end(),
                                     [this](PoolHandle entry) { return !answersFor(entry); });
    const bool dropped = dead != grabbers.end();
    grabbers.erase(dead, grabbers.end());
    return dropped;
}

void Grabable::untagWhenFree()
{
    if (!grabbers.empty())
        return;
    tagConnectedBodies(false);
    restoreSemipermeability();
}

void Grabable::forceRelease()
{
    // Walks from the last entry: a release takes its own entry out through
    // onDetach; an entry nobody answers for goes here; a grip-locked holder
    // (its release does nothing) is passed over and stays, so the walk ends.
    const PoolHandle self = handle;
    std::size_t i = grabbers.size();
    while (i > 0 && !grabbers.empty()) {
        i = std::min(i, grabbers.size()) - 1;
        const PoolHandle entry = grabbers[i];
        if (!answersFor(entry)) {
            grabbers.erase(grabbers.begin() + std::ptrdiff_t(i));
            untagWhenFree();
            continue;
        }
        Grabber* g = NodeManager::getNode(entry)->getComponent<Grabber>();
        if (g->gripLocked())
            continue;
        g->releaseTarget(true);
        // Its listeners may have taken this object away.
        if (resolveComponent<Grabable>(self) != this)
            return;
    }
}

void Grabable::decelerate()
{
    Box2dBody* body = resolveComponent<Box2dBody>(m_body);
    if (!body)
        return;
    const V2f velocity = body->velocity();
    const float speed = glm::length(velocity);
    if (speed > maxSpeedOnRelease)
        body->setVelocity(speed > 0.0f ? velocity * (maxSpeedOnRelease / speed) : V2f(0.0f, 0.0f));
}

void Grabable::restoreSemipermeability()
{
    if (removeSemipermeabilityOnGrabbed && m_rootHadSemipermeability && owner())
        owner()->root()->addTags(SoftCollision::TagUseSemipermeability, true);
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
    // Entries nobody answers for are no holders: they go first. When they
    // were the last, the root gets back the semipermeability the first grab
    // took, so that this grab, the first now, finds it as the level set it.
    // The grabbed tag stays: this grab puts it on again at once.
    if (dropDeadHolders() && grabbers.empty())
        restoreSemipermeability();
    const bool firstGrab = grabbers.empty();
    grabbers.push_back(grabber->handle);
    tagConnectedBodies(true);
    if (restoreTimeoutOnGrab) {
        m_timeout = m_savedTimeout;
        restoreTimeoutOnGrab = false;
    }
    const PoolHandle self = handle;
    if (owner())
        the<EventManager>()->emitNodeEvent(owner(), "onAttach", grabber);
    if (resolveComponent<Grabable>(self) != this || !owner() || !removeSemipermeabilityOnGrabbed)
        return;
    // Only the first holder finds the tag as the level set it; later ones
    // would find it gone and lose it for good.
    Node* root = owner()->root();
    const bool rootHas = root->hasAnyTags(SoftCollision::TagUseSemipermeability);
    if (firstGrab)
        m_rootHadSemipermeability = rootHas;
    if (rootHas)
        root->removeTags(SoftCollision::TagUseSemipermeability, true);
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
    // The leaving grabber is already idle: its own entry goes first, then
    // those nobody answers for.
    dropDeadHolders();
    decelerate();
    if (grabbers.empty())
        tagConnectedBodies(false);
    const PoolHandle self = handle;
    if (owner())
        the<EventManager>()->emitNodeEvent(owner(), "onDetach", grabber);
    if (resolveComponent<Grabable>(self) == this)
        restoreSemipermeability();
}

KRN_REGISTER_COMPONENT(Grabable)

} // namespace KorrinGames
