/*
 * Holds the PhysicsAnimator of its node at a world angle. The setter pushes a fixed angle straight
 * to the animator, while with faceRootVelocity on, update works out a new angle from the root
 * body's motion on each run. Animator and root body are kept as handles and resolved at each use,
 * and the code that uses them does nothing when one comes back null.
 */
#include "components/animation/PhysicsRemoteControl.h"

#include "componentsystem/ComponentRef.h"
#include "components/animation/PhysicsAnimator.h"
#include "components/box2d/Box2dBody.h"
#include "core/Node.h"
#include "core/Notices.h"
#include "math/Math.h"

#include <cmath>

namespace KRN {

KRN_REGISTER_COMPONENT(PhysicsRemoteControl)

void PhysicsRemoteControl::declareProperties(ComponentProperties<PhysicsRemoteControl>& p)
{
    using Self = PhysicsRemoteControl;
    p.accessor("postureWorldAngle", &Self::postureWorldAngle, &Self::setPostureWorldAngle, &Def::postureWorldAngle);
    p.accessor("faceRootVelocity", &Self::faceRootVelocity, &Self::setFaceRootVelocity, &Def::faceRootVelocity);
    p.accessor("rootVelocityMixFactor", &Self::rootVelocityMixFactor, &Self::setRootVelocityMixFactor,
               &Def::rootVelocityMixFactor);
}

void PhysicsRemoteControl::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    // With the handles empty, setters that run before Created find no animator and just store
    // their values.
    if (stage == InitStage::Allocated) {
        m_animator = m_rootBody = PoolHandle();
        return;
    }
    if (stage != InitStage::Created || !owner())
        return;
    PhysicsAnimator* a = owner()->getComponent<PhysicsAnimator>();
    if (!a)
        Notices::notify(WarnLevel::Error, "needs a PhysicsAnimator on its node", this);
    m_animator = handleOf(a);
    findRootBody();
    // Looks redundant, but earlier activity changes could not reach the animator; this passes the
    // current state on now that its handle is set.
    setActive(active());
    // The angle read with the Def came before the animator was known.
    if (active())
        setPostureWorldAngle(m_postureWorldAngle);
}

PhysicsAnimator* PhysicsRemoteControl::animator() const { return resolveComponent<PhysicsAnimator>(m_animator); }

Box2dBody* PhysicsRemoteControl::rootBody() const { return resolveComponent<Box2dBody>(m_rootBody); }

void PhysicsRemoteControl::findRootBody()
{
    m_rootBody = owner() ? handleOf(owner()->root()->getComponent<Box2dBody>()) : PoolHandle();
}

void PhysicsRemoteControl::setActive(bool active)
{
    Super::setActive(active);
    if (PhysicsAnimator* a = animator())
        a->setPreservePosture(active);
}

void PhysicsRemoteControl::setPostureWorldAngle(float angle)
{
    m_postureWorldAngle = angle;
    if (PhysicsAnimator* a = animator()) {
        a->setPreservePosture(true);
        a->setPostureWorldAngle(angle);
    }
}

void PhysicsRemoteControl::setFaceRootVelocity(bool on)
{
    m_faceRootVelocity = on;
    // The root is looked up again on each write, so a node moved under another root since Created
    // gets the right body.
    findRootBody();
}

void PhysicsRemoteControl::update(UpdateStage::Enum)
{
    if (!m_faceRootVelocity)
        return;
    const Box2dBody* root = rootBody();
    PhysicsAnimator* a = animator();
    if (!root || !a)
        return;
    const V2f v = root->velocity();
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    // A body at rest has no direction to face. The negated comparison also turns away NaN, and the
    // second test an overflowed length.
    if (!(length > 1.1920929e-7f) || !std::isfinite(length))
        return;
    const float m = std::atan2(v.y / length, v.x / length);
    // The difference is unwrapped first so that the turn goes the short way. With a posture of
    // 3.0, a heading of -3.0 and a mix of 0.25, the difference of -6.0 becomes about 0.28 and the
    // result is about 3.07.
    const float angle = Math<float>::UnwrapRadian(
        Math<float>::UnwrapRadian(m - m_postureWorldAngle) * m_mix + m_postureWorldAngle);
    if (!std::isfinite(angle))
        return;
    // The animator is called directly and m_postureWorldAngle stays as set, so each mix starts
    // from the configured angle and does not creep towards the heading.
    a->setPreservePosture(true);
    a->setPostureWorldAngle(angle);
}

} // namespace KRN
