#pragma once

#include "components/box2d/Box2dTypedJoint.h"

#include <box2d/b2_prismatic_joint.h>

namespace KRN {

using Box2dPrismaticJointBase = Box2dAnchoredJoint<b2PrismaticJointDef, b2PrismaticJoint>;

// A slider: body B moves along an axis fixed in body A, with translation
// limits and a motor. Translations are Box2D metres, speeds metres per second.
//
// The designer sets the axis as an angle (degrees) and a length (world
// units) from anchor B towards anchor A in body B's frame; anchor A is placed
// there when the joint is made. Without a length (or with anchor A set by
// hand on a template instance) the axis comes from the two anchors instead
// and the angle and length are written back for saving.
//
// A slider without body A runs along the world, whatever attachToWorld says.
// A turn of the owner remakes it (a hinge it would not).
class Box2dPrismaticJoint : public Box2dPrismaticJointBase {
    KRN_COMPONENT(Box2dPrismaticJoint, Box2dPrismaticJointBase, 0)
public:
    struct Def : Box2dJoint::Def {
        bool limitEnabled = false;
        bool motorEnabled = true;
        float lowerLimit = 0.0f;
        float upperLimit = 0.0f;
        float motorSpeed = 0.0f;
        float referenceAngle = 0.0f;
        float axisAngle = 0.0f;  // degrees
        float axisLength = 0.0f; // world units
    };

    static void declareProperties(ComponentProperties<Box2dPrismaticJoint>& p);

    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;

    // ---- The accessor family
    // Before a save dump: the axis length becomes the anchors' distance now.
    void onSync(void* payload) override;
    // Forces.
    float savedMaxMotorForce() const override { return m_def.maxMotorForce; }
    void setSavedMaxMotorForce(float force) override;
    void setMaxMotorForce(float force) override;
    float maxMotorForce() const override;
    void resetMaxMotorForce() override;
    // The translation.
    float jointTransformation() const override;
    float jointSpeed() const override;
    void createJoint(bool parseAnchors) override;
    // Mirrors anchor A and / or B and always the axis, about the y axis
    // (horizontal) or the x axis; a live joint is remade at once.
    void flip(bool horizontal, bool flipA, bool flipB, bool flipAngles) override;
    void onRotationEdited(void* payload) override;
    bool limitEnabled() const override { return m_def.enableLimit; }
    void setLimitEnabled(bool on) override;
    float lowerLimit() const override { return m_def.lowerTranslation; }
    // Any value is stored; the live joint only takes a pair in order.
    void setLowerLimit(float translation) override;
    float upperLimit() const override { return m_def.upperTranslation; }
    void setUpperLimit(float translation) override;
    void setLimits(float lower, float upper) override;
    bool motorEnabled() const override { return m_def.enableMotor; }
    void setMotorEnabled(bool on) override;
    float motorSpeed() const override { return m_def.motorSpeed; }
    void setMotorSpeed(float speed) override;

    // ---- Own operations
    float referenceAngle() const { return m_def.referenceAngle; }
    void setReferenceAngle(float angle) { m_def.referenceAngle = angle; }
    float jointTranslation() const { return jointTransformation(); }
    float motorForce() const;
    // Degrees and world units; they count from the next creation with
    // anchor parsing.
    float axisAngle() const;
    void setAxisAngle(float degrees);
    float axisLength() const;
    void setAxisLength(float length);
    // The axis from anchor B to a world point (Box2D units): the editor's
    // slider handle. At anchor B itself the angle stays.
    void convertToPolar(b2Vec2 point);
    V2f localAxis() const { return V2f(m_def.localAxisA.x, m_def.localAxisA.y); }
    b2PrismaticJoint* prismaticJoint() const { return m_joint; }

protected:
    b2Joint* buildJoint(b2World* world) override;

private:
    // The axis from the anchors; its angle and length go to the saved Def
    // (and, through the template link, where the template needs them).
    void axisFromAnchors(const b2Body* a, const b2Body* b);

    float m_axisAngle = 0.0f;  // radians
    float m_axisLength = 0.0f; // Box2D metres
};

} // namespace KRN
