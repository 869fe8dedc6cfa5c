/*
 * Answers Box2D's filter question from four words per fixture and forwards its contact and goodbye
 * calls to the components behind the fixtures, bodies and joints. Three of the words are Box2D's
 * own filter data; the fourth sits in a table keyed by fixture address, so an entry has to go when
 * its fixture does. Contact calls are sent twice with the sides swapped, giving each receiver its
 * own fixture first. Begin, end and goodbye calls pass through the installed function pointers,
 * solve events through the bodies.
 */
#include "components/box2d/Box2dListener.h"

#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dContact.h"
#include "components/box2d/Box2dUserData.h"
#include "components/box2d/Box2dUtils.h"

#include <box2d/box2d.h>

#include <unordered_map>

using namespace KRN;

namespace {

constexpr u16 AllCategories = 0xffff;

std::unordered_map<const b2Fixture*, u16>& allowedTable()
{
    static std::unordered_map<const b2Fixture*, u16> table;
    return table;
}

using BodyEvent = Event* (Box2dBody::*)() const;
using FixtureEvent = Event* (*)(Box2dFixture*);

// The solve event of the body of `own`, when it is on and the contact still
// takes part in this step (flags read anew for each side).
void sendSolveEvent(b2Contact* contact, b2Fixture* own, b2Fixture* other, BodyEvent which,
                    const b2ContactImpulse* impulse)
{
    Box2dBody* body = bodyComponent(own->GetBody());
    Event* event = body ? (body->*which)() : nullptr;
    if (!event || !Box2dUtils::touchingAndEnabled(contact))
        return;
    // The record is a local, so a receiver must copy whatever it needs after the emit returns.
    Box2dContact record;
    record.contact = contact;
    record.impulse = impulse;
    fillContactData(&record, own, other);
    event->emit(&record);
}

void sendContactEvent(b2Contact* contact, b2Fixture* own, b2Fixture* other, FixtureEvent which)
{
    if (!which)
        return;
    Box2dFixture* component = fixtureComponent(own);
    Event* event = component ? which(component) : nullptr;
    if (!event)
        return;
    Box2dContact record;
    record.contact = contact;
    fillContactData(&record, own, other);
    event->emit(&record);
}

} // namespace

Box2dListener::Receivers& Box2dListener::receivers()
{
    static Receivers instance;
    return instance;
}

void Box2dListener::setAllowedCategories(b2Fixture* fixture, u16 allowed)
{
    if (!fixture)
        return;
    // Full allowance is stored as a missing entry, which keeps the table small and lets
    // allowedCategories skip the lookup when no fixture is restricted.
    if (allowed == AllCategories)
        allowedTable().erase(fixture);
    else
        allowedTable()[fixture] = allowed;
    // Box2D keeps existing contacts without asking the filter again; this flags them and touches
    // the proxies, so the next step applies the new value.
    fixture->Refilter();
}

u16 Box2dListener::allowedCategories(const b2Fixture* fixture)
{
    const auto& table = allowedTable();
    if (table.empty())
        return AllCategories;
    auto it = table.find(fixture);
    return it == table.end() ? AllCategories : it->second;
}

void Box2dListener::forgetFixture(const b2Fixture* fixture) { allowedTable().erase(fixture); }

// Entries are dropped without following their pointers, so shutdown can call this after it has
// deleted the world.
void Box2dListener::forgetAllFixtures() { allowedTable().clear(); }

bool Box2dListener::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    const b2Filter& a = fixtureA->GetFilterData();
    const b2Filter& b = fixtureB->GetFilterData();
    // Differs from Box2D's default filter, where a shared positive group forces a collision; here
    // any shared group other than 0 prevents it.
    if (a.groupIndex != 0 && a.groupIndex == b.groupIndex)
        return false;
    const u16 allowedA = allowedCategories(fixtureA);
    const u16 allowedB = allowedCategories(fixtureB);
    // Every category bit must be allowed, not just one: categories 0x0006 against allowed 0xfffb
    // leave 0x0002, so the pair is refused.
    if ((a.categoryBits & allowedB) != a.categoryBits)
        return false;
    if ((b.categoryBits & allowedA) != b.categoryBits)
        return false;
    // For the masks a single common bit is enough. A fixture with category bits 0 passes the
    // allowed checks but fails here, so it collides with nothing.
    if ((a.maskBits & b.categoryBits) == 0)
        return false;
    return (b.maskBits & a.categoryBits) != 0;
}

void Box2dListener::BeginContact(b2Contact* contact)
{
    sendContactEvent(contact, contact->GetFixtureA(), contact->GetFixtureB(), receivers().beginContactEvent);
    sendContactEvent(contact, contact->GetFixtureB(), contact->GetFixtureA(), receivers().beginContactEvent);
}

// Box2D also ends touching contacts while it destroys a body, so receivers cannot count on being
// inside a step.
void Box2dListener::EndContact(b2Contact* contact)
{
    sendContactEvent(contact, contact->GetFixtureA(), contact->GetFixtureB(), receivers().endContactEvent);
    sendContactEvent(contact, contact->GetFixtureB(), contact->GetFixtureA(), receivers().endContactEvent);
}

void Box2dListener::PreSolve(b2Contact* contact, const b2Manifold*)
{
    // Leaves before any component lookup, as this runs for each solved contact in each step.
    if (!Box2dBody::anyPreSolveEvent())
        return;
    sendSolveEvent(contact, contact->GetFixtureA(), contact->GetFixtureB(), &Box2dBody::preSolveEvent, nullptr);
    sendSolveEvent(contact, contact->GetFixtureB(), contact->GetFixtureA(), &Box2dBody::preSolveEvent, nullptr);
}

void Box2dListener::PostSolve(b2Contact* contact, const b2ContactImpulse* impulse)
{
    if (!Box2dBody::anyPostSolveEvent())
        return;
    sendSolveEvent(contact, contact->GetFixtureA(), contact->GetFixtureB(), &Box2dBody::postSolveEvent, impulse);
    sendSolveEvent(contact, contact->GetFixtureB(), contact->GetFixtureA(), &Box2dBody::postSolveEvent, impulse);
}

void Box2dListener::SayGoodbye(b2Joint* joint)
{
    // At most one receiver hears of the joint, chosen by whether a component is attached; if that
    // receiver is not installed, the goodbye is dropped.
    Box2dJoint* component = jointComponent(joint);
    if (component && receivers().onJointDestroyed)
        receivers().onJointDestroyed(component);
    else if (!component && receivers().onUnownedJointDestroyed)
        receivers().onUnownedJointDestroyed(joint);
}

void Box2dListener::SayGoodbye(b2Fixture* fixture)
{
    // Done whether or not a component exists, since the table entry depends only on the fixture.
    forgetFixture(fixture);
    Box2dFixture* component = fixtureComponent(fixture);
    if (component && receivers().onFixtureDestroyed)
        receivers().onFixtureDestroyed(component, fixture);
}
