#pragma once

// Bodies that touch without moving, and contacts fed through the node's own
// solve events with impulses and velocities of the test's choosing: the
// records are the real contacts of the test world.

#include "components/box2d/Box2dContact.h"
#include "components/box2d/PhysicsFixture.h"
#include "components/logic/NodeFilter.h"

#include <box2d/b2_contact.h>

#include <string>

namespace KRN::Test {

// Passes the node of one name (registered in SoftCollisionTest.cpp).
class NameFilter : public NodeFilter {
    KRN_COMPONENT(NameFilter, NodeFilter, 0)
public:
    struct Def : NodeFilter::Def {
        Symbol accept;
    };
    static void declareProperties(ComponentProperties<NameFilter>& p)
    {
        p.field("accept", &NameFilter::m_accept, &Def::accept);
    }
    bool filter(Node* node) const override { return node && node->name() == m_accept; }

private:
    Symbol m_accept;
};

class CollisionTest : public PhysicsTest {
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        Box2dManager::setGravity(V2f(0.0f, 0.0f));
    }

    // A static floor 40 x 2 about the origin (top at y 1), with a fixture component.
    static Node* floorNode(const char* name = "floor", float y = 0.0f, const char* type = "static")
    {
        const std::string xml = std::string("<node name=\"") + name + "\" position=\"0 " + std::to_string(y) +
                                "\"><Box2dBody bodyType=\"" + type +
                                "\"/><Path points=\"-20 -1, 20 -1, 20 1, -20 1\"/>"
                                "<Box2dFixture collisionCategory=\"environment\" collisionMask=\"dynamic\"/></node>";
        return load(xml.c_str());
    }

    // A 2 x 2 box resting on the floor (its bottom 0.01 into it), with extra components.
    static Node* crateNode(const std::string& extra, const char* name = "crate", float y = 1.99f,
                           const char* type = "dynamic")
    {
        const std::string xml = std::string("<node name=\"") + name + "\" position=\"0 " + std::to_string(y) +
                                "\"><Box2dBody bodyType=\"" + type + "\" allowSleep=\"false\"/>" +
                                "<Path points=\"-1 -1, 1 -1, 1 1, -1 1\"/>"
                                "<Box2dFixture collisionCategory=\"dynamic\" collisionMask=\"dynamic,environment\"/>" + extra + "</node>";
        return load(xml.c_str());
    }

    // One step so the contacts exist, then an evaluation that clears what it measured.
    static void settle()
    {
        Box2dManager::update(float(Korrin::TICK_DURATION));
        evaluate(0.0);
    }

    // Stage TickPostPhysics on the tick clock (and the frame clock) at time t.
    static void evaluate(double t)
    {
        the<Korrin>()->setTickTime(t);
        the<Korrin>()->setCurrentTime(t);
        ComponentManager::updateComponents(UpdateStage::TickPostPhysics);
    }

    static b2Contact* contactBetween(Node* own, Node* other)
    {
        b2Body* a = bodyOf(own)->body();
        b2Body* b = bodyOf(other)->body();
        for (b2ContactEdge* e = a->GetContactList(); e; e = e->next)
            if (e->other == b && e->contact->IsTouching())
                return e->contact;
        return nullptr;
    }

    // own's pre-solve and then post-solve event for its contact with other,
    // the normal impulses of the two points given (count 1 with one impulse).
    static void hit(Node* own, Node* other, float j0, float j1 = 0.0f, int count = 2)
    {
        b2Contact* contact = contactBetween(own, other);
        ASSERT_NE(contact, nullptr) << own->name().c_str() << " does not touch " << other->name().c_str();
        const bool ownIsA = contact->GetFixtureA()->GetBody() == bodyOf(own)->body();
        Box2dContact record;
        record.contact = contact;
        fillContactData(&record, ownIsA ? contact->GetFixtureA() : contact->GetFixtureB(),
                        ownIsA ? contact->GetFixtureB() : contact->GetFixtureA());
        EventManager* events = the<EventManager>();
        events->getEvent(own, "onPreSolveCollision")->emit(&record);
        b2ContactImpulse impulse{};
        impulse.normalImpulses[0] = j0;
        impulse.normalImpulses[1] = j1;
        impulse.count = count;
        record.impulse = &impulse;
        events->getEvent(own, "onPostSolveCollision")->emit(&record);
    }
};

} // namespace KRN::Test
