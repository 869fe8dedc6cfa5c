#pragma once

#include "components/box2d/Box2dTypedJoint.h"

#include <box2d/b2_distance_joint.h>

namespace KRN {

class Box2dRevoluteJoint;

// The end of a chain of hinges: its root body, the root hinge's world point
// and the hinge-to-hinge length walked (world units).
struct RopeChainEnd {
    Box2dBody* body = nullptr;
    V2f anchor{0.0f, 0.0f};
    float length = 0.0f;
};

using Box2dRopeJointBase = Box2dAnchoredJoint<b2DistanceJointDef, b2DistanceJoint>;

// Caps the distance between two anchors at a maximum length (a Box2D
// distance joint with a minimum of nearly 0 and no spring).
//
// With autoConfigure, the rope measures the chain of hinges its owner hangs
// from when the level starts: the chain's root body becomes body A, the
// summed hinge-to-hinge length (times stretchFactor) the maximum, and the
// rope runs from the owner's pivot to the root hinge. The stored maximum
// always includes the stretch factor; a save writes it without.
//
// Every tick, while a joint lives, a rope stretched past ripStretchFactor
// times its length (origins of the bodies) or loaded past ripReactionForce
// sends "ropeRip" on its owner (payload: body B) and on body A's node
// (payload: body A); 0 switches either test off. The rope neither breaks
// nor stops testing: listeners do what ripping means to them.
class Box2dRopeJoint : public Box2dRopeJointBase {
    KRN_COMPONENT(Box2dRopeJoint, Box2dRopeJointBase, UpdateStage::TickLogic)
public:
    struct Def : Box2dJoint::Def {
        float stretchFactor = 1.0f;
        float ripStretchFactor = 0.0f;
        float ripReactionForce = 0.0f;
        float maxLength = 1.0f; // world units, without the stretch
        bool autoConfigure = true;
    };

    static void declareProperties(ComponentProperties<Box2dRopeJoint>& p);

    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;
    void update(UpdateStage::Enum stage);
    // The length a save writes: the stored one without the stretch.
    void storeDef(Def& def);

    // A self-configuring rope waits for the level's start; anchors are
    // never parsed.
    void createJoint(bool parseAnchors) override;
    // Mirrors anchor A and / or B about the y axis (horizontal) or x axis;
    // a live joint is remade at once.
    void flip(bool horizontal, bool flipA, bool flipB, bool flipAngles) override;

    // World units; the stretch factor is applied on the way in and stays in.
    float maxLength() const;
    void setMaxLength(float length);
    float stretchFactor() const { return m_stretchFactor; }
    void setStretchFactor(float factor);
    float ripStretchFactor() const { return m_ripStretchFactor; }
    void setRipStretchFactor(float factor);
    float ripReactionForce() const { return m_ripReactionForce; }
    void setRipReactionForce(float force);
    bool autoConfigure() const { return m_autoConfigure; }
    b2DistanceJoint* distanceJoint() const { return m_joint; }
    void setAutoConfigure(bool on) { m_autoConfigure = on; }

    // The chain walk from a hinge and a point towards the chain's root. A
    // hinge without a live joint answers (no body, the point, the length).
    static RopeChainEnd getOtherEnd(Box2dRevoluteJoint* joint, V2f point);
    static RopeChainEnd getNextElement(Box2dRevoluteJoint* joint, V2f point, float length);

protected:
    b2Joint* buildJoint(b2World* world) override;

private:
    void configureFromChain();
    void setStoredMaxLength(float metres);
    void rip();

    float m_maxLength = 0.0f; // Box2D metres, stretch included
    float m_stretchFactor = 1.0f;
    float m_ripStretchFactor = 0.0f;
    float m_ripReactionForce = 0.0f;
    bool m_autoConfigure = true;
};

} // namespace KRN
