/*
 * Seizes a Grabable within a trigger's reach, ties it to the claws with rope joints and draws it
 * in. The state runs from Idle over Reaching and Pulling to Holding: events start and stop it, and
 * update() does one step of reaching or pulling a tick. Rope components stay with the rig and are
 * tied anew for each grab, while safety lines span the joint chains behind them. Target, trigger
 * and ropes are kept as handles and resolved at each use, since they can go away at any time.
 * Events sent on release can destroy the grabber itself, so code that goes on afterwards checks
 * its own handle first.
 */
#include "Tarnvale/bird/Grabber.h"

#include "Tarnvale/GameEvents.h"
#include "Tarnvale/GameStructs.h"
#include "Tarnvale/environment/Grabable.h"
#include "components/animation/AnimationController.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "components/box2d/Box2dRopeJoint.h"
#include "components/box2d/Box2dUtils.h"
#include "components/logic/Prioritizer.h"
#include "components/logic/Trigger.h"
#include "componentsystem/ComponentRef.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/SceneManager.h"

#include <box2d/b2_circle_shape.h>
#include <box2d/b2_distance.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>

using namespace KRN;

namespace KorrinGames {

namespace {

float grabberNow() { return the<GameClock>()->currentTime(); }

// Sets a grab rope's maximum to length as it will read back (the rope
// multiplies what it is given by its stretch factor), so the pull that reads
// it and shortens it goes down whatever the factor.
void setGrabRopeLength(Box2dRopeJoint* rope, float length)
{
    // With a stretch factor of 1.25 a wanted length of 2 is passed on as 1.6 and reads back as 2.
    // A factor of zero cannot be divided by, so the length then goes in unchanged.
    const float stretch = rope->stretchFactor();
    rope->setMaxLength(stretch != 0.0f ? length / stretch : length);
}

// Connects the Grabber's chain handler to a node's event, once.
void listenForGrabberChain(Grabber* grabber, Node* node, const char* event)
{
    EventManager* events = the<EventManager>();
    Event* e = events->getEvent(node, event);
    if (!e)
        return;
    e->connectMethod<Grabber, &Grabber::onChainJointDestroyed>(grabber);
    // Removing before adding keeps one subscription however often the safety lines are rebuilt;
    // otherwise one event would run the handler several times.
    events->removeSubscriber(grabber, e);
    events->addSubscriber(grabber, e);
}

// The largest distance of a shape's outline from its centre (Box2D units).
float grabberShapeReach(const b2Shape* shape)
{
    if (const auto* circle = dynamic_cast<const b2CircleShape*>(shape))
        return circle->m_radius;
    const auto* polygon = dynamic_cast<const b2PolygonShape*>(shape);
    if (!polygon)
        return 0.0f;
    // The farthest corner from the centroid counts: a 6 by 8 box with corners at (±3, ±4) reaches
    // 5.
    float reach = 0.0f;
    for (int32 i = 0; i < polygon->m_count; ++i)
        reach = std::max(reach, (polygon->m_vertices[i] - polygon->m_centroid).Length());
    return reach;
}

} // namespace

void Grabber::declareProperties(ComponentProperties<Grabber>& p)
{
    p.field("expansionTime", &Grabber::m_expansionTime, &Def::expansionTime);
    p.field("pullSpeed", &Grabber::m_pullSpeed, &Def::pullSpeed);
    p.field("grabJointLength", &Grabber::m_grabJointLength, &Def::grabJointLength);
    p.field("releaseOnStunned", &Grabber::m_releaseOnStunned, &Def::releaseOnStunned);
    p.field("safetyLineToParent", &Grabber::m_safetyLineToParent, &Def::safetyLineToParent);
    // This property and "target" go through setters because storing the value is not enough: the
    // ropes have to be collected again, and the target's name has to be turned into a node.
    p.accessor("grabJointNodes", &Grabber::grabJointNodes, &Grabber::setGrabJointNodes, &Def::grabJointNodes);
    p.field("grabNodeOffset", &Grabber::m_grabNodeOffset, &Def::grabNodeOffset);
    p.accessor("target", &Grabber::target, &Grabber::setTarget, &Def::target);
    p.ro("hasTarget", &Grabber::hasTarget);
    p.ro("hasShard", &Grabber::hasShard);
    p.ro("canDragTarget", &Grabber::canDragTarget);
    p.callback("releaseTarget", &Grabber::releaseUnforced).unsaved();
}

// ---- Lifecycle

void Grabber::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    Node* node = owner();
    switch (stage) {
    case InitStage::Allocated:
        m_grabState = Idle;
        m_targetNode = m_targetGrabable = m_ownGrabable = m_ownNode = m_trigger = m_body = m_prioritizer = PoolHandle();
        m_grabbedShard = m_goneShard = false;
        m_hasTargetNode = false;
        m_grabJoints.clear();
        m_reachRadius = m_grabTime = m_releaseTime = 0.0f;
        m_grabLocalPoint = V2f(0.0f, 0.0f);
        m_gripLocked = false;
        break;
    case InitStage::Created:
        if (!node)
            break;
        m_ownNode = node->handle;
        m_body = handleOf(node->getComponent<Box2dBody>());
        m_ownGrabable = handleOf(node->getComponentByType(Grabable::_info.type, false));
        // The prioritizer is looked up by the Grabber's own name, so a Grabber without a name has
        // none and candidates() returns its list unranked.
        m_prioritizer = name().empty()
                            ? PoolHandle()
                            : handleOf(node->getComponentByType(Prioritizer::_info.type, true, name(), false, false));
        break;
    case InitStage::SceneLoaded:
        if (!node)
            break;
        listenOnOwnNode<Grabber, &Grabber::enterGrab>(this, "enterGrab");
        listenOnOwnNode<Grabber, &Grabber::exitGrab>(this, "exitGrab");
        listenOnOwnNode<Grabber, &Grabber::onGrabStopped>(this, "grabStopped");
        for (const char* hurt : {"die", "ballisticDamage", "kineticDamage"})
            listenOnOwnNode<Grabber, &Grabber::onStunned>(this, hurt);
        findTrigger();
        collectGrabJoints();
        break;
    default:
        break;
    }
}

void Grabber::deInit()
{
    // Going while it pulls or holds, the grabber lets go: the target's list
    // and its "onDetach" listeners learn it. The ropes go with their nodes.
    // An unload or the shut-down takes everything: nobody is left to tell.
    Grabable* target = hasTarget() ? targetGrabable() : nullptr;
    // The state is Idle before onDetach runs, so a listener that looks back at the grabber no
    // longer finds it pulling or holding.
    m_grabState = Idle;
    if (target && owner() && Singleton<SceneManager>::exists() &&
        Singleton<SceneManager>::instance()->sceneState() != SceneManager::SceneUnloading)
        target->onDetach(owner(), m_ownNode);
    m_grabJoints.clear();
    Super::deInit();
}

Trigger* Grabber::reachTriggerOf(const Node* node)
{
    return node ? static_cast<Trigger*>(
                      node->getComponentByType(Trigger::_info.type, true, Symbolize("grabberTrigger"), false, false))
                : nullptr;
}

// Takes the reach from the first shape of the trigger's first fixture, the same shape measure()
// measures polygons from, and converts it to world units. Without a trigger or a shape the radius
// stays zero.
void Grabber::findTrigger()
{
    Trigger* t = reachTriggerOf(owner());
    m_trigger = handleOf(t);
    m_reachRadius = 0.0f;
    const std::vector<Box2dFixture*> fixtures = t ? t->fixtures() : std::vector<Box2dFixture*>();
    if (fixtures.empty() || fixtures.front()->fixtures().empty())
        return;
    m_reachRadius = grabberShapeReach(fixtures.front()->fixtures().front()->GetShape()) * Box2dManager::INV_PHYSICS_SCALE;
}

void Grabber::collectGrabJoints()
{
    m_grabJoints.clear();
    Node* own = owner();
    if (!own)
        return;
    const Symbol ropeName = Symbolize("grabberJoint");
    auto ropeBelow = [&](const Node* node) {
        return handleOf(node->getComponentByType(Box2dRopeJoint::_info.type, true, ropeName, false, true));
    };
    // Without listed paths the grabber has a single rope, looked for from its own node.
    if (m_grabJointNodes.empty()) {
        if (PoolHandle rope = ropeBelow(own))
            m_grabJoints.push_back(rope);
        return;
    }
    // One rope per path, in the order of the list. A path that leads to no node or no rope is left
    // out without a gap, so later ropes move up, and with them the safety line numbers that belong
    // to them.
    for (Symbol path : m_grabJointNodes) {
        const Node* node = path.empty() ? nullptr : own->getChildByPath(path.c_str());
        if (PoolHandle rope = node ? ropeBelow(node) : PoolHandle())
            m_grabJoints.push_back(rope);
    }
}

void Grabber::setGrabJointNodes(const std::vector<Symbol>& paths)
{
    m_grabJointNodes = paths;
    // Collected again at once, so the handles match the new paths. Without an owner the list just
    // ends up empty, and init() fills it at SceneLoaded.
    collectGrabJoints();
}

// ---- Companions and questions

Box2dBody* Grabber::body() const { return resolveComponent<Box2dBody>(m_body); }
Trigger* Grabber::trigger() const { return resolveComponent<Trigger>(m_trigger); }
Grabable* Grabber::targetGrabable() const { return resolveComponent<Grabable>(m_targetGrabable); }
void Grabber::setTargetGrabable(Grabable* target) { m_targetGrabable = handleOf(target); }

std::vector<Box2dRopeJoint*> Grabber::grabJoints() const
{
    // Ropes destroyed since they were collected drop out here, so an index into this list is good
    // only for the list it came from and must not be kept across calls.
    std::vector<Box2dRopeJoint*> ropes;
    for (PoolHandle h : m_grabJoints)
        if (auto* rope = resolveComponent<Box2dRopeJoint>(h))
            ropes.push_back(rope);
    return ropes;
}

bool Grabber::hadShard() const
{
    // When the target's component is gone its tags can no longer be read. The answer then comes
    // from m_goneShard, which dropGoneTarget() sets just while it sends "targetReleased", so that
    // listeners can still learn what was lost.
    const Grabable* target = targetGrabable();
    if (!target)
        return m_goneShard;
    return target->owner() && target->owner()->hasAnyTags(GameTags::shard);
}

bool Grabber::hasShard() const { return hasTarget() && hadShard(); }

bool Grabber::canDragTarget() const
{
    const Grabable* target = targetGrabable();
    return target && target->owner() &&
           !ComponentManager::getComponent(FindFixedSymbol("DiveOnGrabbed"), target->owner()->components());
}

bool Grabber::isTargetInReach(Node* node) const
{
    const Trigger* t = trigger();
    return t && t->hasIntruders() && node && t->isInside(node);
}

bool Grabber::isAnyTargetInReach() const
{
    const Trigger* t = trigger();
    return t && t->hasIntruders();
}

void Grabber::setTarget(Symbol name)
{
    m_target = name;
    // The name is looked up once, here. An empty name, or one that finds no node at this moment,
    // leaves the grabber free to take any candidate.
    setTargetNode(name.empty() ? nullptr : Node::find(name));
}

void Grabber::setTargetNode(Node* node)
{
    m_targetNode = node ? node->handle : PoolHandle();
    // Kept apart from the handle: after the chosen node is destroyed the handle resolves to
    // nothing, but the flag still says that no other target will do.
    m_hasTargetNode = node != nullptr;
}

Node* Grabber::targetNode() const { return NodeManager::getNode(m_targetNode); }

// ---- Starting and ending

void Grabber::startGrabbing()
{
    // dropGoneTarget() comes first because it returns false when a listener has destroyed this
    // grabber, and then no member may be touched. A start during a pull changes nothing.
    if (!dropGoneTarget() || m_gripLocked || m_grabState == Pulling)
        return;
    // A start while holding lets go and reaches anew. The released target is not seized again at
    // once, because reach() passes over it until its timeout has run out.
    if (m_grabState == Holding)
        releaseTarget(false);
    m_grabState = Reaching;
}

void Grabber::stopGrabbing()
{
    // This ends a reach only; a target already pulled or held stays tied until releaseTarget() or
    // onGrabStopped().
    if (m_gripLocked || hasTarget())
        return;
    m_grabState = Idle;
}

void Grabber::onGrabStopped(void*)
{
    if (m_gripLocked)
        return;
    releaseTarget(false);
    // releaseTarget() returns early when there is no target, so a mere reach has to be ended here.
    m_grabState = Idle;
}

void Grabber::onStunned(void*)
{
    // A locked grip withstands this too, since releaseTarget() checks the lock itself.
    if (m_releaseOnStunned)
        releaseTarget(false);
}

// ---- Per tick

void Grabber::update(UpdateStage::Enum)
{
    // A destroyed target is cleared away before anything else, so pull() does not go on shortening
    // ropes to it. A target seized by reach() in this tick is pulled from the next one on.
    if (!dropGoneTarget())
        return;
    if (m_grabState == Pulling)
        pull(float(GameClock::TICK_DURATION));
    else if (m_grabState == Reaching)
        reach();
}

// Shortens each rope by pullSpeed * dt, but not below grabJointLength. With a joint length of 1
// and a step of 0.3, a rope of 1.2 goes to 1 rather than 0.9. Holding begins on the first tick
// that shortens nothing, so one tick after the last rope has arrived, or at once if there are no
// ropes.
void Grabber::pull(float dt)
{
    bool shortened = false;
    for (Box2dRopeJoint* rope : grabJoints()) {
        const float length = rope->maxLength();
        // A hair's tolerance: a length the physics scale rounds on its way
        // back must not keep the pull going for ever.
        if (length - m_grabJointLength > 1e-6f) {
            setGrabRopeLength(rope, std::max(m_grabJointLength, length - m_pullSpeed * dt));
            shortened = true;
        }
    }
    if (!shortened)
        m_grabState = Holding;
}

// Lists the nodes reach() may take. A chosen target node overrules everything else: neither the
// prioritizer nor the check for a Grabable here applies to it, which is why reach() looks for the
// Grabable again.
std::vector<Node*> Grabber::candidates(Trigger* t) const
{
    std::vector<Node*> list;
    if (m_hasTargetNode) {
        // A gone target node matches nothing: the Grabber waits as for one
        // outside the trigger.
        Node* wanted = targetNode();
        if (wanted && t->isInside(wanted))
            list.push_back(wanted);
        return list;
    }
    std::vector<Node*> inside;
    t->appendNodesInside(&inside);
    const auto* own = resolveComponent<Grabable>(m_ownGrabable);
    // A node that is holding this grabber's own Grabable is left out, so two grabbers do not end
    // up holding each other.
    for (Node* node : inside)
        if (!(own && own->isGrabbedBy(node)) && node->getComponentByType(Grabable::_info.type, false))
            list.push_back(node);
    const auto* prioritizer = resolveComponent<Prioritizer>(m_prioritizer);
    if (list.empty() || !prioritizer)
        return list;
    // reach() sorts by distance afterwards, so the prioritizer matters by which nodes it lets
    // through; its order decides only between nodes at exactly the same distance.
    std::vector<Node*> best;
    prioritizer->prioritize(list, &best);
    return best;
}

void Grabber::reach()
{
    Trigger* t = trigger();
    if (!t || !t->hasIntruders())
        return;
    std::map<float, Candidate> accepted; // by distance; the first at a distance stays
    for (Node* node : candidates(t)) {
        auto* grabable = static_cast<Grabable*>(node->getComponentByType(Grabable::_info.type, false));
        if (!grabable)
            continue;
        // releaseTarget() leaves m_targetGrabable in place so that it can be recognised here. With
        // a timeout of 0.5, a target released at 10.0 is passed over at 10.3 and can be taken
        // again at 10.5.
        if (grabable->handle == m_targetGrabable && grabberNow() - m_releaseTime < grabable->timeout())
            continue;
        float distance = 0.0f;
        V2f point(0.0f, 0.0f);
        // Without a solid fixture there is no distance and no place to seize
        // it: never taken, whatever the expansion time.
        if (!measure(node, &distance, &point))
            continue;
        // The expansion time acts only as a switch here: at zero or below anything inside the
        // trigger will do, above zero the distance must be smaller than the reach radius, both in
        // world units.
        if (m_expansionTime <= 0.0f || m_reachRadius > distance)
            accepted.emplace(distance, Candidate{grabable->handle, point});
    }
    if (accepted.empty())
        return;
    const Candidate nearest = accepted.begin()->second;
    grabTarget(resolveComponent<Grabable>(nearest.grabable), nearest.point, true);
}

// Finds the nearest solid fixture of the node's body and the point on it to seize, both handed
// back in world units. Returns false, with the outputs untouched, if a body is missing or no
// fixture could be measured; shapes other than polygons and circles are passed over, as are
// polygons when there is no reach shape.
bool Grabber::measure(Node* node, float* distance, V2f* point) const
{
    const Box2dBody* own = body();
    const Box2dBody* other = node->getComponent<Box2dBody>();
    if (!own || !own->body() || !other || !other->body())
        return false;
    const b2Shape* reachShape = nullptr;
    if (const Trigger* t = trigger()) {
        const std::vector<Box2dFixture*> fixtures = t->fixtures();
        if (!fixtures.empty() && !fixtures.front()->fixtures().empty())
            reachShape = fixtures.front()->fixtures().front()->GetShape();
    }
    b2Body* bird = own->body();
    b2Body* candidate = other->body();
    float best = std::numeric_limits<float>::infinity();
    b2Vec2 bestPoint(0.0f, 0.0f);
    for (const b2Fixture* f = candidate->GetFixtureList(); f; f = f->GetNext()) {
        if (f->IsSensor() || f->GetFilterData().categoryBits == 0)
            continue;
        float d = std::numeric_limits<float>::infinity();
        b2Vec2 p(0.0f, 0.0f);
        if (f->GetType() == b2Shape::e_polygon && reachShape) {
            b2DistanceInput input;
            input.proxyA.Set(reachShape, 0);
            input.proxyB.Set(f->GetShape(), 0);
            input.transformA = bird->GetTransform();
            input.transformB = candidate->GetTransform();
            // Without radii a circular reach shape counts as its centre point, so the distance
            // runs from that centre and can be held against the reach radius: with a radius of 3,
            // a polygon 2.5 from the centre is in reach.
            input.useRadii = false;
            b2SimplexCache cache;
            // A count of zero makes b2Distance start afresh; otherwise it would take the
            // uninitialised cache for the result of an earlier call.
            cache.count = 0;
            b2DistanceOutput output;
            b2Distance(&output, &cache, &input);
            d = output.distance;
            p = output.pointB;
        } else if (f->GetType() == b2Shape::e_circle) {
            const auto* circle = static_cast<const b2CircleShape*>(f->GetShape());
            const b2Vec2 c = candidate->GetWorldPoint(circle->m_p);
            const b2Vec2 towards = bird->GetWorldCenter() - c;
            const float gap = towards.Length();
            // Measured from the bird's centre of mass to the rim: with the circle's centre 5 away
            // and a radius of 2, the distance is 3 and the point lies 2 from the circle's centre
            // towards the bird. Inside the circle the distance is negative, which puts it ahead of
            // anything farther off.
            d = gap - circle->m_radius;
            // A circle centred on the bird's centre of mass has no side
            // facing it: its centre stands in.
            p = gap > 0.0f ? c + (circle->m_radius / gap) * towards : c;
        }
        if (d < best) {
            best = d;
            bestPoint = p;
        }
    }
    if (!(best < std::numeric_limits<float>::infinity()))
        return false;
    *distance = best * Box2dManager::INV_PHYSICS_SCALE;
    *point = Box2dUtils::physicsToWorld(bestPoint);
    return true;
}

// ---- Grabbing and letting go

void Grabber::grabTarget(Grabable* grabable, V2f point, bool world)
{
    // Ties the grabable to the claws and starts the pull. `point` is where to seize it, in world
    // coordinates if `world` is set, otherwise local to the grabable's joint node; an anchor child
    // of that node takes precedence over it.
    if (!grabable || !owner())
        return;
    // A grabable that takes one grabber at a time is left alone while another is still pulling it,
    // but is taken away from one that already holds it.
    if (!grabable->polygamous && grabable->isGrabbed()) {
        if (grabable->isPulled())
            return;
        grabable->forceRelease();
    }
    // Another target still tied on goes first, or its list would keep this bird.
    if (hasTarget() && targetGrabable() && targetGrabable() != grabable)
        releaseTarget(true);
    Node* joint = grabable->jointNode();
    if (!joint)
        return;
    Box2dBody* targetBody = joint->getComponent<Box2dBody>();
    if (targetBody)
        targetBody->updateNodeTransformation();

    // Among the joint node's children tagged as anchors the one nearest the bird wins; squared
    // distances are enough for comparing.
    const V2f birdAt = owner()->worldPosition();
    Node* anchor = nullptr;
    float nearest = std::numeric_limits<float>::max();
    for (Node* child : joint->children()) {
        if (!child->hasAnyTags(GameTags::grabbedAnchor))
            continue;
        const V2f offset = child->worldPosition() - birdAt;
        const float d2 = glm::dot(offset, offset);
        if (d2 < nearest) {
            nearest = d2;
            anchor = child;
        }
    }
    const V2f seized = anchor ? anchor->pivotWorldPosition() : world ? point : joint->localToGlobal(point);
    // Kept local to the joint node, so the point stays valid as the target moves and turns.
    m_grabLocalPoint = joint->globalToLocal(seized);

    // The anchors spread across the line from the grab point to the joint
    // node, grabNodeOffset apart and centred on the grab point.
    const std::vector<Box2dRopeJoint*> ropes = grabJoints();
    const float n = float(ropes.size());
    V2f spread(0.0f, 0.0f);
    if (ropes.size() >= 2) {
        V2f u = joint->worldPosition() - seized;
        const float length = glm::length(u);
        // If the grab point lies on the joint node there is no line to spread across: the vector
        // stays zero, and all ropes hold at the same point.
        if (length > 0.0f)
            u /= length;
        spread = V2f(-u.y, u.x) * m_grabNodeOffset;
    }
    for (std::size_t i = 0; i < ropes.size(); ++i) {
        Box2dRopeJoint* rope = ropes[i];
        Node* claw = rope->owner();
        Box2dBody* clawBody = claw ? claw->getComponent<Box2dBody>() : nullptr;
        if (clawBody)
            clawBody->updateNodeTransformation();
        if (!targetBody || !clawBody)
            continue;
        // The factors are centred on zero: -0.5 and 0.5 for two ropes, -1, 0 and 1 for three. With
        // an offset of 4, two ropes hold 2 to either side of the grab point.
        const V2f onTarget = seized + (float(i) - (n - 1.0f) / 2.0f) * spread;
        const Symbol anchorName = FindSymbol("grabAnchor");
        Node* grabAnchor = anchorName.empty() ? nullptr : claw->getChild(anchorName, false);
        // A claw without a "grabAnchor" child is tied at its own position.
        const V2f onBird = grabAnchor ? grabAnchor->pivotWorldPosition() : claw->worldPosition();
        rope->setBodyA(targetBody);
        rope->setUseGlobalAnchorA(true);
        rope->setAnchorA(onTarget);
        rope->setBodyB(clawBody);
        rope->setUseGlobalAnchorB(true);
        rope->setAnchorB(onBird);
        // The rope starts at the present distance between its two anchors, so tying it moves
        // nothing; pull() then shortens it from there.
        setGrabRopeLength(rope, glm::length(onTarget - onBird));
        rope->createJoint(false);
    }

    m_grabState = Pulling;
    // State and target are set before the calls below, because attachSafetyLines() and hasShard()
    // both work from them.
    m_targetGrabable = grabable->handle;
    m_grabTime = grabberNow();
    grabable->onGrab(owner());
    attachSafetyLines();
    // Remembered because the target's tags cannot be read once it is destroyed. The bird's own tag
    // is added before "targetGrabbed" goes out, so listeners already find it.
    m_grabbedShard = hasShard();
    if (m_grabbedShard)
        owner()->addTags(GameTags::hasShard, false);
    the<EventManager>()->emitNodeEvent(owner(), "targetGrabbed", this);
}

// Destroys the joints but leaves the rope components for the next grab. The time noted here serves
// twice: releaseTarget() works out from it how long the target was carried, and reach() when it
// may be seized again.
void Grabber::untie()
{
    m_releaseTime = grabberNow();
    for (Box2dRopeJoint* rope : grabJoints())
        if (rope->joint())
            rope->destroyJoint(false);
    takeDownSafetyLines();
}

// Clears up after a target whose component was destroyed while it was pulled or held, even with a
// locked grip. Returns true whenever the grabber can go on, whether or not something was dropped,
// and false if a listener of "targetReleased" has destroyed it; the caller must then return at
// once.
bool Grabber::dropGoneTarget()
{
    if (!hasTarget() || !m_targetGrabable || targetGrabable() || !owner())
        return true;
    owner()->removeTags(GameTags::hasShard, false);
    m_grabState = Idle;
    the<EventManager>()->unsubscribeAll(this, "jointDestroyed");
    untie();
    m_goneShard = m_grabbedShard;
    // Copied to the stack, since the member cannot be read any more if the event destroys this
    // component.
    const PoolHandle self = handle;
    the<EventManager>()->emitNodeEvent(owner(), "targetReleased", this);
    if (resolveComponent<Grabber>(self) != this)
        return false;
    m_goneShard = false;
    return true;
}

// Lets the target go, unless the grip is locked. The target is told first, then the ropes come
// off, then the bird's node hears "targetReleased". `silent` leaves out only the stun at the end,
// not these events.
void Grabber::releaseTarget(bool silent)
{
    if (m_gripLocked || !hasTarget() || !owner())
        return;
    // Each event below may destroy the target, the bird or both: both are
    // looked up again by handle after it.
    const PoolHandle self = handle;
    owner()->removeTags(GameTags::hasShard, false);
    m_grabState = Idle;
    // Unsubscribed before the target is told, so a chain joint that breaks during the release does
    // not call onChainJointDestroyed().
    the<EventManager>()->unsubscribeAll(this, "jointDestroyed");
    Grabable* target = targetGrabable();
    // The node's handle is taken now, because after onDetach the target may no longer be there to
    // ask.
    const PoolHandle targetNode = target && target->owner() ? target->owner()->handle : PoolHandle();
    if (target)
        target->onDetach(owner());
    if (resolveComponent<Grabber>(self) != this || !owner())
        return;
    untie();
    the<EventManager>()->emitNodeEvent(owner(), "targetReleased", this);
    if (resolveComponent<Grabber>(self) != this)
        return;

    // A creature that is not a mammal, carried a while, comes out stunned.
    Node* released = NodeManager::getNode(targetNode);
    // Seized at 4.0 and released at 4.1, a creature goes free unharmed; released at 4.5 it has
    // been carried for more than 0.2 and is stunned for 1.5.
    if (silent || !released || !released->hasAnyTags(GameTags::creature) || released->hasAnyTags(GameTags::mammal) ||
        !(m_releaseTime - m_grabTime > 0.2f))
        return;
    Damage stun = Damage::defaultDescriptor();
    stun.kind = Damage::Stun;
    stun.recoverDuration = 1.5f;
    stun.linearDampingFactor = stun.angularDampingFactor = 0.0f;
    the<EventManager>()->emitNodeEvent(released, "damage", &stun);
}

// ---- Safety lines

Box2dRopeJoint* Grabber::safetyLine(int index) const
{
    // Lines are found by number on the bird's own node, from "safetyLine0" upwards. A rig may have
    // fewer or none; callers skip those that come back null.
    char name[32];
    std::snprintf(name, sizeof name, "safetyLine%i", index);
    const Symbol symbol = FindSymbol(name);
    if (symbol.empty() || !owner())
        return nullptr;
    return static_cast<Box2dRopeJoint*>(
        owner()->getComponentByType(Box2dRopeJoint::_info.type, false, symbol, false, false));
}

void Grabber::takeDownSafetyLines()
{
    // The last index is included on purpose: the target line is numbered right after the rope
    // lines. With two rope lines these are 0 and 1, and the target line is 2.
    const int last = ropeLineCount(int(grabJoints().size()));
    for (int i = 0; i <= last; ++i)
        if (Box2dRopeJoint* line = safetyLine(i); line && line->joint())
            line->destroyJoint(false);
}

void Grabber::listenToChain(Node* jointNode, Node* root)
{
    if (!root)
        return;
    // If an AnimationController is found from the root, its "flipped" event is the one listened
    // for; otherwise each hinge of the chain is listened to for breaking. Either event leads to
    // onChainJointDestroyed().
    if (root->getComponentByType(AnimationController::_info.type, true)) {
        listenForGrabberChain(this, root, "flipped");
        return;
    }
    std::vector<Box2dRevoluteJoint*> chain;
    Box2dUtils::getChainJoints(&chain, root, jointNode);
    for (Box2dRevoluteJoint* hinge : chain)
        if (hinge->owner())
            listenForGrabberChain(this, hinge->owner(), "jointDestroyed");
}

// Ties the safety lines the rig has, each as long as the chain it spans, so that it tightens only
// when the chain is pulled apart beyond that. The rope lines come first in the loop, because the
// target line needs the shortest length and the best rope found among them. A line whose chain or
// bodies are missing is left untied.
void Grabber::attachSafetyLines()
{
    Grabable* target = targetGrabable();
    Node* joint = target ? target->jointNode() : nullptr;
    if (!joint)
        return;
    Box2dBody* jointBody = joint->getComponent<Box2dBody>();
    const std::vector<Box2dRopeJoint*> ropes = grabJoints();
    const int count = ropeLineCount(int(ropes.size()));
    float shortest = std::numeric_limits<float>::max();
    Box2dRopeJoint* best = nullptr;
    auto hingeOn = [](const Node* node) {
        return node ? static_cast<Box2dRevoluteJoint*>(node->getComponentByType(Box2dRevoluteJoint::_info.type, false))
                    : nullptr;
    };
    for (int i = 0; i <= count; ++i) {
        Box2dRopeJoint* line = safetyLine(i);
        if (!line)
            continue;
        // This also runs again during a grab, from onChainJointDestroyed(), so a line may still be
        // tied to the old chain.
        if (line->joint())
            line->destroyJoint(false);
        if (i < count) {
            // A rope line: from where the rope holds the target to the root
            // of its claw's chain (root line) or to the claw's parent segment.
            Box2dRopeJoint* rope = ropes[std::size_t(m_safetyLineToParent ? i / 2 : i)];
            Node* claw = rope->owner();
            Box2dBody* clawBody = claw ? claw->getComponent<Box2dBody>() : nullptr;
            if (clawBody)
                clawBody->updateNodeTransformation();
            line->setBodyA(jointBody);
            line->setUseGlobalAnchorA(true);
            line->setAnchorA(rope->globalAnchorA());
            line->setUseGlobalAnchorB(true);
            Box2dRevoluteJoint* hinge = hingeOn(claw);
            if (!jointBody || !hinge || !hinge->revoluteJoint())
                continue;
            const bool rootLine = !m_safetyLineToParent || i == 0 || i == 2;
            Box2dBody* other = nullptr;
            V2f at(0.0f, 0.0f);
            float length = 0.0f;
            if (rootLine) {
                const RopeChainEnd end = Box2dRopeJoint::getOtherEnd(hinge, rope->globalAnchorB());
                other = end.body;
                at = end.anchor;
                length = end.length;
            } else {
                other = clawBody ? hinge->otherBody(clawBody) : nullptr;
                at = hinge->globalAnchorA();
                length = glm::length(at - rope->globalAnchorB());
            }
            if (!other)
                continue;
            line->setBodyB(other);
            line->setAnchorB(at);
            // Compared before `shortest` is updated, so `best` stays with the rope of the shortest
            // line: for lengths 5 and 3 that is the second rope, with `shortest` at 3.
            if (length < shortest)
                best = rope;
            shortest = std::min(shortest, length);
            // The line's own stretch factor stays in: a rig gives its lines
            // slack beyond the chain this way.
            line->setMaxLength(length);
            // Box2D stops two jointed bodies from colliding unless told otherwise; the line must
            // not switch off collisions between its ends.
            line->setCollideConnected(true);
            line->createJoint(false);
            continue;
        }
        // The target line: from the root of the target's own chain to the
        // root of the best claw's chain.
        line->setUseGlobalAnchorA(true);
        Box2dRevoluteJoint* targetHinge = hingeOn(joint);
        // `best` is null when no rope line could be tied; there is then no claw chain for the
        // target line to lead to.
        if (!targetHinge || !targetHinge->revoluteJoint() || !best)
            continue;
        const RopeChainEnd targetEnd = Box2dRopeJoint::getOtherEnd(targetHinge, best->globalAnchorA());
        if (!targetEnd.body)
            continue;
        line->setBodyA(targetEnd.body);
        line->setAnchorA(targetEnd.anchor);
        // Listens to the target's own chain, because this line's length and end hold only as long
        // as that chain stays as it is.
        listenToChain(joint, targetEnd.body->owner());
        line->setUseGlobalAnchorB(true);
        Node* bestClaw = best->owner();
        Box2dRevoluteJoint* clawHinge = hingeOn(bestClaw);
        Box2dBody* lineEnd = bestClaw ? bestClaw->getComponent<Box2dBody>() : nullptr;
        V2f at = best->globalAnchorB();
        if (clawHinge && clawHinge->revoluteJoint()) {
            const RopeChainEnd clawEnd = Box2dRopeJoint::getOtherEnd(clawHinge, best->globalAnchorB());
            lineEnd = clawEnd.body;
            at = clawEnd.anchor;
        }
        if (!lineEnd)
            continue;
        line->setBodyB(lineEnd);
        line->setAnchorB(at);
        // The line spans both chains: with 4 along the target's chain and a shortest rope line of
        // 3, it may run out to 7.
        line->setMaxLength(targetEnd.length + shortest);
        line->setCollideConnected(true);
        line->createJoint(false);
    }
}

void Grabber::onChainJointDestroyed(void*)
{
    EventManager* events = the<EventManager>();
    // The old subscriptions go first, for both kinds of event, since the chain may now consist of
    // other nodes. attachSafetyLines() then measures what is left and subscribes to that; without
    // a target nothing is tied again.
    events->unsubscribeAll(this, "jointDestroyed");
    events->unsubscribeAll(this, "flipped");
    if (hasTarget())
        attachSafetyLines();
}

KRN_REGISTER_COMPONENT(Grabber)

} // namespace KorrinGames
