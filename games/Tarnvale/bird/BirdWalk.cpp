#include "Tarnvale/bird/BirdWalk.h"

#include "Tarnvale/bird/BirdFacing.h"
#include "components/animation/AnimationController.h"
#include "components/box2d/Box2dBody.h"
#include "core/Node.h"
#include "math/Math.h"

#include <box2d/b2_body.h>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

using namespace KRN;

namespace KorrinGames::BirdWalk {

Forces forces(const Gait& gait, V2f d, V2f v, V2f weight, Contact contact, const BirdCollision::Footing& ground,
              float back, V2f lift)
{
    const bool touching = contact == Contact::Touching;
    Forces f;
    f.down = V2f(0.0f, -gait.downwardForce);
    const V2f n = ground.normal;
    const V2f ahead(n.y, -n.x);
    // Over the ground it touches, as a rider of a moving body sees it.
    const float way = glm::dot(v - ground.velocity, ahead);
    // Its friction alone lets it slide off any slope steeper than about 17
    // degrees, and walk up a steep one at half its pace: while it touches,
    // the pull of its weight and the press along the ground is held.
    const V2f load = weight + f.down;
    const float hold = touching ? -glm::dot(load, ahead) : 0.0f;
    const float length = glm::length(d);
    const float s = std::min(1.0f, length);
    const V2f u = s > 0.0f ? d / length : V2f(0.0f, 0.0f);
    const bool pushing = touching && BirdCollision::pushesOff(d, n);
    if (u.x != 0.0f) {
        // Up with a side walks at full speed (up a slope it does not take
        // off from); level and down it walks at its level part.
        const float pace = (u.y > 0.0f && !pushing ? 1.0f : std::fabs(u.x)) * s * (u.x < 0.0f ? -1.0f : 1.0f);
        f.walk = (gait.walkAcceleration * (gait.walkSpeed * pace - way) + hold) * ahead;
    } else if (contact != Contact::None) {
        // It stands: braked by no more than its weight would push it.
        const float cap = glm::length(load);
        f.walk = (hold + std::clamp(-gait.walkAcceleration * (way - back), -cap, cap)) * ahead;
        // Further from the pace back than the body's own pace is: the
        // feet's friction, which holds the body's pace, brakes it too.
        f.slipping = std::fabs(way - back) > std::fabs(back) + RestSpeed;
    }
    const float lifted = glm::length(lift);
    if (pushing && lifted > 0.0f)
        f.takeOff = std::max(0.0f, glm::dot(lift / lifted, n)) * s * gait.takeOffForce * n;
    return f;
}

void stand(Node& bird, Box2dBody& body, const Posture& posture, V2f d, V2f n)
{
    AnimationController* controller = bird.getComponent<AnimationController>();
    // A flip begun in the air ends where it stands: the bird faces as its rig
    // is mirrored now, and a turn on the ground is made at once.
    if (controller && controller->flipTarget() != 0.0f)
        controller->finishSmoothFlip();
    const bool facingLeft = BirdFacing::facesLeft(bird);
    if (controller && std::fabs(d.x) > TurnThreshold && (d.x < 0.0f) != facingLeft) {
        // At once, with the heading: a smooth flip would show it upside down meanwhile.
        const float upright = BirdFacing::uprightAngle(bird);
        controller->setFlip(d.x < 0.0f);
        body.setAngle(Math<float>::UnwrapRadian(body.angle() + BirdFacing::uprightAngle(bird) - upright));
    }
    keepPosture(body, posture, standingAngle(&bird, n));
}

float standingAngle(const Node* bird, V2f n)
{
    const float level = std::atan2(-n.x, n.y);
    return bird ? level + BirdFacing::uprightAngle(*bird) : level;
}

void keepPosture(Box2dBody& body, const Posture& posture, float target)
{
    const b2Body* b = body.body();
    if (!b)
        return;
    const float angle = Math<float>::UnwrapRadian(target - b->GetAngle());
    body.applyTorque((angle - b->GetAngularVelocity() * posture.velocityFactor) * posture.factor, false);
}

} // namespace KorrinGames::BirdWalk
