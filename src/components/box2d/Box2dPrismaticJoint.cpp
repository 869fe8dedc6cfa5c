/*
 * Implements the slider joint on top of a stored Box2D definition, m_def, and an optional live
 * joint. The saved motor and limit settings go into m_def first and then to the live joint if
 * there is one, so they survive its destruction. The axis exists twice: as an angle and length in
 * body B's frame, for the designer, and as localAxisA in body A's frame, for Box2D. createJoint
 * with anchor parsing derives one from the other, and buildJoint gives Box2D a corrected copy of
 * m_def.
 */
#include "components/box2d/Box2dPrismaticJoint.h"

#include "components/box2d/Box2dManager.h"
#include "components/box2d/Box2dUtils.h"
#include "core/ComponentTemplate.h"
#include "core/PropertyManager.h"
#include "core/TemplateManager.h"
#include "math/Math.h"

#include <box2d/box2d.h>

#include <cmath>

namespace KRN {

KRN_REGISTER_COMPONENT(Box2dPrismaticJoint)

namespace {

// Single-precision factors, so angles round-trip as saved.
constexpr float ToDegrees = 57.29578f;
constexpr float ToRadians = 0.01745329f;

PropertyBase* savedProperty(const char* name) { return Singleton<PropertyManager>::instance()->get(name); }

// A vector shorter than b2_epsilon comes back as it is, so the axis between two coinciding anchors
// stays near zero until buildJoint replaces it.
b2Vec2 normalisedIfLong(b2Vec2 v)
{
    if (v.Length() >= b2_epsilon)
        v.Normalize();
    return v;
}

} // namespace

void Box2dPrismaticJoint::declareProperties(ComponentProperties<Box2dPrismaticJoint>& p)
{
    using Self = Box2dPrismaticJoint;
    // Registered in the order fromDef applies them.
    p.accessor("limitEnabled", &Self::limitEnabled, &Self::setLimitEnabled, &Def::limitEnabled);
    p.accessor("motorEnabled", &Self::motorEnabled, &Self::setMotorEnabled, &Def::motorEnabled);
    // The bounds max=0 here and min=0 on the upper limit keep zero translation inside the range,
    // so a pair within them is in order.
    p.accessor("lowerLimit", &Self::lowerLimit, &Self::setLowerLimit, &Def::lowerLimit, "max=0 step=0.01");
    p.accessor("upperLimit", &Self::upperLimit, &Self::setUpperLimit, &Def::upperLimit, "min=0 step=0.01");
    p.accessor("motorSpeed", &Self::motorSpeed, &Self::setMotorSpeed, &Def::motorSpeed, "precision=4 step=0.01");
    p.accessor("referenceAngle", &Self::referenceAngle, &Self::setReferenceAngle, &Def::referenceAngle,
               "step=0.01 visible=false");
    p.accessor("axisAngle", &Self::axisAngle, &Self::setAxisAngle, &Def::axisAngle, "step=1");
    p.accessor("axisLength", &Self::axisLength, &Self::setAxisLength, &Def::axisLength, "step=1");
    // Both read-only values come from the live joint and have no Def field; without a joint they
    // read 0.
    p.ro("jointTranslation", &Self::jointTranslation);
    p.ro("motorForce", &Self::motorForce);
}

void Box2dPrismaticJoint::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_joint = nullptr;
        m_def = b2PrismaticJointDef();
        m_axisAngle = 0.0f;
        m_axisLength = 0.0f;
    }
}

void Box2dPrismaticJoint::deInit()
{
    m_def = b2PrismaticJointDef();
    Super::deInit();
}

// ---- Anchors and axis

float Box2dPrismaticJoint::axisAngle() const { return m_axisAngle * ToDegrees; }

void Box2dPrismaticJoint::setAxisAngle(float degrees)
{
    if (finiteValue(degrees, "axis angle"))
        m_axisAngle = degrees * ToRadians;
}

float Box2dPrismaticJoint::axisLength() const { return m_axisLength * Box2dManager::INV_PHYSICS_SCALE; }

void Box2dPrismaticJoint::setAxisLength(float length)
{
    // The length is kept in Box2D metres: at a scale of 0.3, 100 world units are stored as 30.
    if (finiteValue(length, "axis length"))
        m_axisLength = length * Box2dManager::PHYSICS_SCALE;
}

void Box2dPrismaticJoint::convertToPolar(b2Vec2 point)
{
    // The point is brought into body B's frame, where anchor B is stored; without a body B it is
    // taken as already local.
    const b2Body* b = box2dBodyB();
    const b2Vec2 local = b ? b->GetLocalPoint(point) : point;
    const b2Vec2 v = local - m_def.localAnchorB;
    const float length = v.Length();
    // Stored before the early return, so a point on anchor B leaves length 0, which makes the next
    // parsing creation take the axis from the anchors.
    m_axisLength = length;
    // At anchor B there is no direction: the angle stays.
    if (!(length > 0.0f))
        return;
    const b2Vec2 u(v.x / length, v.y / length);
    // acos yields 0 to 180 degrees and loses the sign of y, so the sine is compared as well. For v
    // = (0, -2), u is (0, -1) and a is 90; sin 90 is 1, not -1, so the angle becomes -90. The
    // clamp keeps a rounding error beyond 1 from turning into NaN.
    const float a = std::acos(std::clamp(u.x, -1.0f, 1.0f)) * ToDegrees;
    const float r = a * ToRadians;
    const bool upper = std::fabs(u.x - std::cos(r)) < 0.01f && std::fabs(u.y - std::sin(r)) < 0.01f;
    m_axisAngle = (upper ? a : -a) * ToRadians;
}

void Box2dPrismaticJoint::onSync(void*)
{
    // The anchors are stored in different frames, so anchor A goes through world space into body
    // B's frame before the distance is taken. The angle is not renewed, and without both bodies
    // the length stays too.
    const b2Body* a = box2dBodyA();
    const b2Body* b = box2dBodyB();
    if (a && b)
        m_axisLength = (b->GetLocalPoint(a->GetWorldPoint(m_def.localAnchorA)) - m_def.localAnchorB).Length();
}

void Box2dPrismaticJoint::onRotationEdited(void*)
{
    if (autoCreate())
        recreate(true);
}

// ---- Motor

void Box2dPrismaticJoint::setSavedMaxMotorForce(float force)
{
    if (!usableStrength(force))
        return;
    m_def.maxMotorForce = force;
    setMaxMotorForce(force);
}

// Changes the live joint alone and leaves the saved force in m_def, which is what
// resetMaxMotorForce goes back to. Without a joint the call has no effect.
void Box2dPrismaticJoint::setMaxMotorForce(float force)
{
    if (m_joint && usableStrength(force))
        m_joint->SetMaxMotorForce(force);
}

float Box2dPrismaticJoint::maxMotorForce() const
{
    return m_joint ? m_joint->GetMaxMotorForce() : m_def.maxMotorForce;
}

void Box2dPrismaticJoint::resetMaxMotorForce() { setMaxMotorForce(savedMaxMotorForce()); }

void Box2dPrismaticJoint::setMotorEnabled(bool on)
{
    m_def.enableMotor = on;
    if (m_joint)
        m_joint->EnableMotor(on);
}

void Box2dPrismaticJoint::setMotorSpeed(float speed)
{
    if (!finiteValue(speed, "motor speed"))
        return;
    m_def.motorSpeed = speed;
    if (m_joint)
        m_joint->SetMotorSpeed(speed);
}

// Box2D keeps the motor's impulse of the last step; the inverse time step turns it into a force.
float Box2dPrismaticJoint::motorForce() const { return m_joint ? m_joint->GetMotorForce(InverseTimeStep) : 0.0f; }

float Box2dPrismaticJoint::jointTransformation() const
{
    return m_joint ? m_joint->GetJointTranslation() : 0.0f;
}

float Box2dPrismaticJoint::jointSpeed() const { return m_joint ? m_joint->GetJointSpeed() : 0.0f; }

// ---- Limits

void Box2dPrismaticJoint::setLimitEnabled(bool on)
{
    m_def.enableLimit = on;
    if (m_joint)
        m_joint->EnableLimit(on);
}

void Box2dPrismaticJoint::setLowerLimit(float translation)
{
    if (!finiteValue(translation, "lower limit"))
        return;
    m_def.lowerTranslation = translation;
    // SetLimits asserts that lower does not exceed upper. With live limits -1 and 2, a lower limit
    // of 3 is stored in m_def but not passed on.
    if (m_joint && translation <= m_joint->GetUpperLimit())
        m_joint->SetLimits(translation, m_joint->GetUpperLimit());
}

void Box2dPrismaticJoint::setUpperLimit(float translation)
{
    if (!finiteValue(translation, "upper limit"))
        return;
    m_def.upperTranslation = translation;
    if (m_joint && m_joint->GetLowerLimit() <= translation)
        m_joint->SetLimits(m_joint->GetLowerLimit(), translation);
}

void Box2dPrismaticJoint::setLimits(float lower, float upper)
{
    // All or nothing: one bad value or a reversed pair leaves both limits as they were. Moving
    // from (-1, 2) to (3, 5) works here in one call, with no reversed pair in between.
    if (!finiteValue(lower, "lower limit") || !finiteValue(upper, "upper limit") || lower > upper)
        return;
    m_def.lowerTranslation = lower;
    m_def.upperTranslation = upper;
    if (m_joint)
        m_joint->SetLimits(lower, upper);
}

// ---- Creation and mirroring

void Box2dPrismaticJoint::axisFromAnchors(const b2Body* a, const b2Body* b)
{
    // Box2D wants the axis in body A's frame, here running from anchor A to anchor B; the polar
    // form computed next runs the opposite way, in body B's frame.
    const b2Vec2 worldB = b->GetWorldPoint(m_def.localAnchorB);
    m_def.localAxisA = normalisedIfLong(a->GetLocalPoint(worldB) - m_def.localAnchorA);
    convertToPolar(a->GetWorldPoint(m_def.localAnchorA));

    Def* saved = static_cast<Def*>(def());
    if (saved) {
        saved->axisAngle = axisAngle();
        saved->axisLength = axisLength();
    }
    TemplateLinkInfo* link = TemplateManager::find(this);
    if (!link || !link->templ || link->templ->kind != TemplateBase::ComponentTemplateKind)
        return;
    auto* templ = static_cast<ComponentTemplate*>(link->templ);
    auto* templDef = static_cast<Def*>(templ->def);
    PropertyBase* angleProperty = savedProperty("Box2dPrismaticJoint::Def.axisAngle");
    PropertyBase* lengthProperty = savedProperty("Box2dPrismaticJoint::Def.axisLength");
    if (!templDef)
        return;
    TemplateManager* templates = Singleton<TemplateManager>::instance();
    // Length 0 marks a template that has no axis yet. It takes this instance's values, so the
    // instance needs no override of its own.
    if (templDef->axisLength == 0.0f) {
        // The template learns its axis from its first instance.
        templDef->axisAngle = axisAngle();
        templDef->axisLength = axisLength();
        templates->setOverridden(templ, angleProperty, true);
        templates->setOverridden(templ, lengthProperty, true);
        return;
    }
    // Differences up to 0.001 count as rounding: against a template length of 50, 50.0005 stays
    // inherited and 50.01 becomes an override.
    if (std::fabs(templDef->axisLength - axisLength()) > 0.001f)
        templates->setOverridden(this, lengthProperty, true);
    if (std::fabs(templDef->axisAngle - axisAngle()) > 0.001f)
        templates->setOverridden(this, angleProperty, true);
}

void Box2dPrismaticJoint::createJoint(bool parseAnchors)
{
    syncDefinitionBodies();
    // A slider needs something to slide along.
    if (!m_def.bodyA)
        attachBodyAToWorld();
    // Read after attachBodyAToWorld, which may have changed body A in the definition.
    const b2Body* a = m_def.bodyA;
    const b2Body* b = m_def.bodyB;
    // The anchor work below needs body B and an unlocked world, so these cases go straight to the
    // base class with the anchors untouched.
    if (!b || !Box2dManager::world() || Box2dManager::world()->IsLocked()) {
        Box2dJoint::createJoint(false);
        return;
    }
    if (parseAnchors && a) {
        parseAnchor();
        // The way the bodies stand now becomes the joint's zero rotation: A at 0.5 and B at 1.25
        // radians give 0.75. This replaces a value set earlier.
        m_def.referenceAngle = b->GetAngle() - a->GetAngle();

        bool anchorAOverridden = false;
        if (TemplateLinkInfo* link = TemplateManager::find(this)) {
            PropertyBase* anchorAProperty = savedProperty("Box2dJoint::Def.anchorA");
            // The flag is read before it is cleared, so a hand-set anchor A decides the axis in
            // this creation. axisFromAnchors turns it into an angle and length, which later
            // creations can use.
            anchorAOverridden = link->isOverridden(anchorAProperty);
            Singleton<TemplateManager>::instance()->setOverridden(this, anchorAProperty, false);
        }
        if (m_axisLength > 0.0f && !anchorAOverridden) {
            // With 90 degrees and length 2, d is (0, 2). For unrotated bodies, A at (5, 0), B at
            // (5, 5) and anchor B at B's origin, anchor A lands at world (5, 7), which is (0, 7)
            // in A, and the axis becomes (0, -1).
            const b2Vec2 d(m_axisLength * std::cos(m_axisAngle), m_axisLength * std::sin(m_axisAngle));
            m_def.localAnchorA = a->GetLocalPoint(b->GetWorldPoint(m_def.localAnchorB + d));
            // Only the rotations apply to a direction, not the positions. The sign is turned
            // because d points from B to A and the axis from A to B.
            const b2Vec2 turned = b2MulT(a->GetTransform().q, b2Mul(b->GetTransform().q, d));
            m_def.localAxisA = normalisedIfLong(-turned);
        } else {
            axisFromAnchors(a, b);
        }
    }
    Box2dJoint::createJoint(false);
}

b2Joint* Box2dPrismaticJoint::buildJoint(b2World* world)
{
    // Limits stored out of order reach Box2D in order; an axis of no length
    // would make the slider's maths divide by zero.
    b2PrismaticJointDef def = m_def;
    // Sorting happens in the copy, so m_def keeps what was set: a stored lower 3 and upper 1 reach
    // Box2D as 1 and 3.
    def.lowerTranslation = std::min(m_def.lowerTranslation, m_def.upperTranslation);
    def.upperTranslation = std::max(m_def.lowerTranslation, m_def.upperTranslation);
    if (def.localAxisA.Length() < b2_epsilon)
        def.localAxisA.Set(1.0f, 0.0f);
    def.localAxisA.Normalize();
    return world->CreateJoint(&def);
}

void Box2dPrismaticJoint::flip(bool horizontal, bool flipA, bool flipB, bool)
{
    if (flipA)
        mirror(m_def.localAnchorA, horizontal);
    if (flipB)
        mirror(m_def.localAnchorB, horizontal);
    mirror(m_def.localAxisA, horizontal);
    // Box2D reads anchors and axis when a joint is created, so the live one has to be replaced.
    // Passing false keeps the mirrored values, which parsing would overwrite.
    if (liveJoint()) {
        destroyJoint(false);
        createJoint(false);
    }
}

} // namespace KRN
