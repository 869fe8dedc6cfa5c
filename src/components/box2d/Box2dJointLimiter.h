#pragma once

#include "componentsystem/ComponentClass.h"

namespace KRN {

class Box2dJoint;

// Watches a joint on its own node and turns its motion into node events:
// "lowerLimitReached" and "upperLimitReached" (payload: a pointer to the
// joint position, a float) once on entering the band of width threshold
// inside a limit, "jointMoving" and "jointStopped" (payload: this limiter)
// when the joint speed passes movingThreshold. "jam" closes the limits on
// the present position, "unjam" gives the joint back its limits.
//
// The position is a hinge's angle or a slider's translation (Box2D units);
// other joints read 0. The limits are the joint's saved ones, switched on
// or not.
//
// The joint is held by handle: once it is removed the limiter does nothing.
class Box2dJointLimiter : public Component {
    KRN_COMPONENT(Box2dJointLimiter, Component, UpdateStage::FrameLogic)
public:
    struct Def : Component::Def {
        float threshold = 0.01f;
        Symbol target;
        bool lowerLimitListen = true;
        bool upperLimitListen = true;
        float movingThreshold = 0.5f;
        bool movingListen = true;
    };

    static void declareProperties(ComponentProperties<Box2dJointLimiter>& p);

    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;
    // Deactivating a jammed limiter unjams first.
    void setActive(bool active) override;
    void update(UpdateStage::Enum stage);

    // The node's joint of that component name, else the last joint on the
    // node; with the empty name the first; none without a joint.
    void setTarget(Symbol name);
    // The target's component name; empty without a target.
    Symbol target() const;
    Box2dJoint* targetJoint() const;

    void jam();
    // Nothing unless jammed.
    void unjam();

    bool lowerLimitReached() const { return m_lowerLimitReached; }
    bool upperLimitReached() const { return m_upperLimitReached; }
    bool jammed() const { return m_jammed; }
    bool moving() const { return m_moving; }

private:
    // The target's joint position, or 0.
    static float position(const Box2dJoint* joint);

    float m_threshold = 0.01f;
    PoolHandle m_target;
    bool m_lowerLimitListen = true;
    bool m_upperLimitListen = true;
    bool m_lowerLimitReached = false;
    bool m_upperLimitReached = false;
    float m_movingThreshold = 0.5f;
    bool m_movingListen = true;
    bool m_moving = false;
    bool m_jammed = false;
    float m_savedLowerLimit = 0.0f;
    float m_savedUpperLimit = 0.0f;
    bool m_savedLimitEnabled = false;
};

} // namespace KRN
