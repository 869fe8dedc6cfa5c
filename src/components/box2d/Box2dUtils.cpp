/*
 * Converts between world and Box2D units, tells the two sides of a contact apart, and walks the
 * graph of bodies and joints. The contact helpers compare body pointers and then step from a Box2D
 * object to its component through the user data, so a result is null where that data is empty. The
 * walks follow live Box2D joints but decide by nodes and components, and they pass over or stop at
 * a joint that has not been created. Nothing is kept between calls; results go into the caller's
 * containers.
 */
#include "components/box2d/Box2dUtils.h"

#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dContact.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dJoint.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "components/box2d/Box2dUserData.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"

#include <box2d/box2d.h>

#include <algorithm>

namespace KRN {

V2f Box2dUtils::physicsToWorld(const b2Vec2& v) { return V2f(v.x, v.y) * Box2dManager::INV_PHYSICS_SCALE; }

b2Vec2 Box2dUtils::worldToPhysics(V2f v)
{
    return b2Vec2(v.x * Box2dManager::PHYSICS_SCALE, v.y * Box2dManager::PHYSICS_SCALE);
}

// ---- Contacts

namespace {

bool selfIsA(const Box2dBody* self, b2Contact* contact)
{
    // A null self yields false, which the callers treat as being side B: the other side is then
    // fixture A.
    return self && contact->GetFixtureA()->GetBody() == self->body();
}

} // namespace

Box2dBody* Box2dUtils::otherBody(Box2dBody* self, b2Contact* contact)
{
    b2Fixture* other = selfIsA(self, contact) ? contact->GetFixtureB() : contact->GetFixtureA();
    return bodyComponent(other->GetBody());
}

Box2dFixture* Box2dUtils::otherFixture(Box2dBody* self, b2Contact* contact)
{
    return fixtureComponent(selfIsA(self, contact) ? contact->GetFixtureB() : contact->GetFixtureA());
}

b2Fixture* Box2dUtils::otherFixture(b2Body* body, b2Contact* contact)
{
    // Membership is not checked: a body that is on neither side gets fixture A.
    return contact->GetFixtureA()->GetBody() == body ? contact->GetFixtureB() : contact->GetFixtureA();
}

Box2dFixture* Box2dUtils::myFixture(Box2dBody* self, b2Contact* contact)
{
    return fixtureComponent(selfIsA(self, contact) ? contact->GetFixtureA() : contact->GetFixtureB());
}

bool Box2dUtils::overlap(b2Contact* contact)
{
    const b2Fixture* a = contact->GetFixtureA();
    const b2Fixture* b = contact->GetFixtureB();
    // Uses the bodies' transforms as they are now, so after a body has been moved the answer can
    // differ from IsTouching(), which keeps the result of the last collision pass.
    return b2TestOverlap(a->GetShape(), 0, b->GetShape(), 0, a->GetBody()->GetTransform(),
                         b->GetBody()->GetTransform());
}

bool Box2dUtils::touchingAndEnabled(const b2Contact* contact) { return contact->IsTouching() && contact->IsEnabled(); }

bool Box2dUtils::forEachTouchingContact(b2Body* body, u16 categories, u16 excluded, ContactVisitor visit,
                                        void* context)
{
    // A null body has no edges and gives false. The edge's next pointer is read after the visit,
    // so a visitor must not destroy the contact it is handed.
    for (b2ContactEdge* edge = body ? body->GetContactList() : nullptr; edge; edge = edge->next) {
        b2Contact* contact = edge->contact;
        if (!touchingAndEnabled(contact) || contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor())
            continue;
        b2Fixture* other = otherFixture(body, contact);
        const u16 bits = other->GetFilterData().categoryBits;
        // One shared bit is enough on either mask, and exclusion wins. With categories 6 and
        // excluded 4, a fixture with bits 2 is visited and one with bits 6 is not.
        if (!(bits & categories) || (bits & excluded))
            continue;
        Box2dContact record;
        record.contact = contact;
        fillContactData(&record, other == contact->GetFixtureA() ? contact->GetFixtureB() : contact->GetFixtureA(),
                        other);
        if (visit(context, record))
            return true;
    }
    return false;
}

// ---- The joint graph

namespace {

// The exact class: a derived body class is somebody else's.
Box2dBody* exactBody(const Node* node)
{
    for (Component* c : node->components())
        if (c->type() == Box2dBody::_info.type)
            return static_cast<Box2dBody*>(c);
    return nullptr;
}

// Compares the type itself, so a component of a class derived from the hinge is not found and a
// chain ends at its node.
Box2dRevoluteJoint* exactHinge(const Node* node)
{
    for (Component* c : node->components())
        if (c->type() == Box2dRevoluteJoint::_info.type)
            return static_cast<Box2dRevoluteJoint*>(c);
    return nullptr;
}

} // namespace

void Box2dUtils::getChainJoints(std::vector<Box2dRevoluteJoint*>* out, const Node* stop, const Node* node)
{
    while (node) {
        Box2dRevoluteJoint* hinge = exactHinge(node);
        if (!hinge || !hinge->revoluteJoint())
            return;
        // Entries the caller had in the list before the call count too. Without this test a ring
        // of hinges would never end.
        if (std::find(out->begin(), out->end(), hinge) != out->end())
            return;
        out->push_back(hinge);
        const Box2dBody* a = bodyComponent(hinge->revoluteJoint()->GetBodyA());
        const Node* next = a ? a->owner() : nullptr;
        // Tested only after the hinge was appended, so the hinge leading to stop is included, and
        // a walk that begins at stop still takes its first step.
        if (next == stop)
            return;
        node = next;
    }
}

Node* Box2dUtils::getConnectedRoot(Node* node)
{
    while (node && node->parent()) {
        Node* parent = node->parent();
        bool hangs = false;
        for (Component* c : node->components()) {
            // Unlike the hinge lookup, this accepts classes derived from the joint class.
            if (!ComponentManager::implements(c->type(), Box2dJoint::_info.type, true))
                continue;
            auto* joint = static_cast<Box2dJoint*>(c);
            if (!joint->joint())
                continue;
            const Box2dBody* a = bodyComponent(const_cast<b2Joint*>(joint->joint())->GetBodyA());
            if (a && a->owner() == parent) {
                hangs = true;
                break;
            }
        }
        // One joint to the parent is enough to climb; the first level without one ends the walk,
        // even if joints exist further up.
        if (!hangs)
            break;
        node = parent;
    }
    return node;
}

void Box2dUtils::getConnectedBodies(Box2dBody* body, std::set<Box2dBody*>* out, bool allJoints)
{
    // A work list replaces recursion, so a long chain costs no call stack.
    std::vector<Box2dBody*> open{body};
    while (!open.empty()) {
        Box2dBody* from = open.back();
        open.pop_back();
        if (!from || !from->body())
            continue;
        for (b2JointEdge* edge = from->body()->GetJointList(); edge; edge = edge->next) {
            Box2dBody* other = bodyComponent(edge->other);
            if (!other)
                continue;
            if (!allJoints) {
                const Node* a = from->owner();
                const Node* b = other->owner();
                // Compares direct parent and child in both directions; siblings and grandparents
                // do not count.
                const bool family = a && b && (b == a->parent() || a == b->parent());
                if (!family)
                    continue;
            }
            // Only a newly inserted body is queued, which ends the walk on loops. The start is not
            // inserted up front, but its neighbour leads back to it: with A joined to B, walking A
            // adds B and walking B adds A.
            if (out->insert(other).second)
                open.push_back(other);
        }
    }
}

Box2dBody* Box2dUtils::parentBody(Box2dBody* body)
{
    const Node* node = body ? body->owner() : nullptr;
    // Looks one level up only, and takes a body of the exact class.
    return node && node->parent() ? exactBody(node->parent()) : nullptr;
}

V2f Box2dUtils::modelMassCenter(Node* node)
{
    std::vector<Component*> bodies;
    node->getComponents(&bodies, Box2dBody::_info.type, false, true, true);
    V2f weighted(0.0f, 0.0f);
    float mass = 0.0f;
    for (Component* c : bodies) {
        const auto* body = static_cast<Box2dBody*>(c);
        if (!body->body())
            continue;
        const float m = body->body()->GetMass();
        // Masses 1 at x = 0 and 3 at x = 4 give 12 / 4 = 3. Static bodies have zero mass in Box2D
        // and so do not pull the centre.
        weighted += body->massCenter() * m;
        mass += m;
    }
    // Nothing there has mass: no centre to weigh.
    if (!(mass > 0.0f))
        return node->worldPosition();
    return weighted / mass;
}

} // namespace KRN
