#pragma once

#include "actions/Tween.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"

namespace KRN {

class Box2dBody;

namespace Actions {

// An action on a rigid body, held by handle: once the body is gone the
// action touches nothing and still runs to its end.
class Box2dBodyAction : public FiniteTimeAction {
public:
    // The body, or null once it is gone.
    Box2dBody* body() const;

protected:
    Box2dBodyAction(Box2dBody* body, float duration);

    PoolHandle m_body;
};

// Pushes the body with an acceleration that changes linearly from the first
// vector to the second, once per update (so it acts on the next physics
// tick); the body's model mass turns it into a force. Reversed, it runs
// backwards and the other way: from the second vector negated to the first
// negated.
class ApplyAcceleration : public Tween<V2f, Box2dBodyAction> {
public:
    ApplyAcceleration(Box2dBody* body, float duration, V2f acceleration)
        : ApplyAcceleration(body, duration, acceleration, acceleration)
    {
    }
    ApplyAcceleration(Box2dBody* body, float duration, V2f first, V2f second)
        : Tween(first, second, body, duration)
    {
    }
    // Finishes once the elapsed time is past the duration.
    void update(float dt) override;
    void reverse() override;

protected:
    void apply(V2f acceleration) override;
};

// Moves one damping of the body to a target. Its start reads the damping
// again at every update (it leaves the not-started mark), so each step
// covers its fraction of what is left; at t = 1 the damping is the target.
class ChangeDamping : public Tween<float, Box2dBodyAction> {
public:
    void start() override;
    // Swaps the two ends.
    void reverse() override;

protected:
    using Read = float (Box2dBody::*)() const;
    using Write = void (Box2dBody::*)(float);
    ChangeDamping(Box2dBody* body, float duration, float target, Read read, Write write)
        : Tween(0.0f, target, body, duration), m_read(read), m_write(write)
    {
    }
    void apply(float damping) override;

private:
    Read m_read;
    Write m_write;
};

class ChangeLinearDamping : public ChangeDamping {
public:
    ChangeLinearDamping(Box2dBody* body, float duration, float target);
};

class ChangeAngularDamping : public ChangeDamping {
public:
    ChangeAngularDamping(Box2dBody* body, float duration, float target);
};

} // namespace Actions
} // namespace KRN
