#pragma once

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_joint.h>

namespace KRN {

class Box2dBody;
class Box2dFixture;
class Box2dJoint;

// Every Box2D body, fixture and joint the engine makes carries its component
// in its user data; one made by other code carries none (null).
inline Box2dBody* bodyComponent(b2Body* body)
{
    return body ? reinterpret_cast<Box2dBody*>(body->GetUserData().pointer) : nullptr;
}

inline Box2dFixture* fixtureComponent(b2Fixture* fixture)
{
    return fixture ? reinterpret_cast<Box2dFixture*>(fixture->GetUserData().pointer) : nullptr;
}

inline Box2dJoint* jointComponent(b2Joint* joint)
{
    return joint ? reinterpret_cast<Box2dJoint*>(joint->GetUserData().pointer) : nullptr;
}

} // namespace KRN
