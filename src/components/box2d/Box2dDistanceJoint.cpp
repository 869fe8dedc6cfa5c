/*
 * Turns a length, a frequency and a damping ratio into a Box2D distance joint. The setters ignore
 * non-finite values, store the others and hand them to a live joint through updateLiveJoint; with
 * no joint they wait for buildJoint. Both paths use configure, which needs the two bodies in the
 * definition, since the spring constants depend on their masses.
 */
#include "components/box2d/Box2dDistanceJoint.h"

#include "components/box2d/Box2dManager.h"
#include "components/box2d/Box2dUtils.h"

#include <box2d/box2d.h>

#include <cmath>

namespace KRN {

KRN_REGISTER_COMPONENT(Box2dDistanceJoint)

namespace {

// Box2D's own bound on joint lengths.
constexpr float Unbounded = 100000.0f * b2_lengthUnitsPerMeter;

} // namespace

void Box2dDistanceJoint::declareProperties(ComponentProperties<Box2dDistanceJoint>& p)
{
    using Self = Box2dDistanceJoint;
    p.accessor("length", &Self::length, &Self::setLength, &Def::length);
    p.accessor("frequency", &Self::frequency, &Self::setFrequency, &Def::frequency, "min=0 max=150 step=0.1");
    p.accessor("dampingRatio", &Self::dampingRatio, &Self::setDampingRatio, &Def::dampingRatio, "min=0 step=0.01");
}

void Box2dDistanceJoint::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_joint = nullptr;
        m_def = b2DistanceJointDef();
        m_ownerBodyAsB = false;
        m_length = 1.0f;
        m_frequency = 0.0f;
        m_dampingRatio = 0.0f;
    }
}

void Box2dDistanceJoint::deInit()
{
    m_def = b2DistanceJointDef();
    m_length = 1.0f;
    m_frequency = 0.0f;
    m_dampingRatio = 0.0f;
    Super::deInit();
}

void Box2dDistanceJoint::setLength(float length)
{
    if (!finiteValue(length, "length"))
        return;
    m_length = length;
    updateLiveJoint();
}

void Box2dDistanceJoint::setFrequency(float hertz)
{
    if (!finiteValue(hertz, "frequency"))
        return;
    m_frequency = hertz;
    updateLiveJoint();
}

void Box2dDistanceJoint::setDampingRatio(float ratio)
{
    if (!finiteValue(ratio, "damping ratio"))
        return;
    m_dampingRatio = ratio;
    updateLiveJoint();
}

void Box2dDistanceJoint::configure(b2DistanceJointDef& def) const
{
    def.length = m_length;
    def.stiffness = 0.0f;
    def.damping = 0.0f;
    // Stiffness is the reduced mass times the squared angular frequency: two bodies of mass 2
    // count as 1, so 10 Hz gives about 62.8 squared, or 3948.
    if (m_frequency > 0.0f) {
        // A spring pulls towards the length and lets it stretch and shrink.
        b2LinearStiffness(def.stiffness, def.damping, m_frequency, m_dampingRatio, def.bodyA, def.bodyB);
        def.minLength = 0.0f;
        def.maxLength = Unbounded;
    } else {
        // Equal limits with zero stiffness make Box2D solve a rigid rod; a negative frequency ends
        // here too.
        def.minLength = def.maxLength = m_length;
    }
}

void Box2dDistanceJoint::updateLiveJoint()
{
    if (!m_joint)
        return;
    b2DistanceJointDef def;
    def.bodyA = m_joint->GetBodyA();
    def.bodyB = m_joint->GetBodyB();
    configure(def);
    m_joint->SetLength(def.length);
    // The order keeps minimum <= maximum on the way.
    m_joint->SetMaxLength(Unbounded);
    // Going from 5..5 to 2..2, a maximum of 2 set first would be held at the old minimum of 5.
    m_joint->SetMinLength(def.minLength);
    m_joint->SetMaxLength(def.maxLength);
    m_joint->SetStiffness(def.stiffness);
    m_joint->SetDamping(def.damping);
}

void Box2dDistanceJoint::createJoint(bool) { Box2dJoint::createJoint(false); }

b2Joint* Box2dDistanceJoint::buildJoint(b2World* world)
{
    // Works on a copy, so m_def keeps its own length and spring values.
    b2DistanceJointDef def = m_def;
    configure(def);
    return world->CreateJoint(&def);
}

} // namespace KRN
