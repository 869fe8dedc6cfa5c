#pragma once

#include "componentsystem/ComponentClass.h"

#include <cfloat>
#include <vector>

namespace KRN {

class Box2dBody;
class Box2dRevoluteJoint;
class Node;
class PhysicsAnimator;

// Bends a limb of hinged bodies so that its end (this component's node)
// reaches a target node. It solves on "shadow" copies of the chain (nodes of
// the level without components), turns the solution into joint-angle
// targets and hands them to the bones' physics animators, whose motors move
// the bodies; it never moves a body itself.
//
// A chain of exactly two joints is solved with the law of cosines, within
// the joints' limits, choosing between the two elbow directions; other
// chains turn one bone at a time from the end towards the root (cyclic
// coordinate descent), at most maxIterations sweeps per tick.
//
// Bone 0 is the end point, bone 1 the joint nearest to it, the last bone
// the root joint. The chain ends below an ancestor whose hinge has no body;
// bones without a physics animator are solved through but handed nothing.
class InverseKinemator : public Component {
    KRN_COMPONENT(InverseKinemator, Component, UpdateStage::TickEarly)
public:
    static constexpr float NoFixedAngle = FLT_MAX;

    struct Def : Component::Def {
        u32 maxIterations = 1;
        i32 stopAtBranch = 0;
        float minImprovementFactor = 1.5f; // kept and saved, not read
        float rotationCorrection = 0.3f;   // likewise
        float sqrMinTargetDistance = 0.001f;
        float desiredRootAngle = FLT_MAX;  // likewise
        Symbol target;
    };

    struct Bone {
        float pendingAngle = 0.0f; // joint rotation still to hand over, radians
        PoolHandle shadow;
        PoolHandle body;
        PoolHandle animator;
        PoolHandle joint;
        float sqrLength = 0.0f;
        float length = 0.0f; // from this pivot to the previous bone's
        float restAngle = 0.0f;
        bool followBody = true;            // re-copied from the body before each solve
        float fixedAngle = NoFixedAngle;   // world angle to correct towards; above pi: none

        Node* shadowNode() const;
        Box2dBody* bodyComponent() const;
        PhysicsAnimator* animatorComponent() const;
        Box2dRevoluteJoint* jointComponent() const;
    };

    // (root joint, middle joint) of a two-joint chain.
    struct Angles {
        float first = 0.0f;
        float second = 0.0f;
    };

    static void declareProperties(ComponentProperties<InverseKinemator>& p);

    // SceneLoaded: the chain and its shadows are built, the target resolved.
    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;
    void update(UpdateStage::Enum stage);

    // The name (or path from this node) and the node it finds.
    void setTarget(Symbol name);
    Symbol targetName() const { return m_targetName; }
    // A new target gives remote or IK controlled animators back (from
    // SceneLoaded on); they are taken again at the next update. Null stops
    // the solving.
    void setTarget(Node* node);
    Node* targetNode() const;
    // Bones keeping a posture go back to it.
    void resetToPreservedPosture();

    // One solve towards a world point: shadows and pending angles.
    void evaluate(V2f target);
    // One candidate of the analytic solve; limited when a limit clipped it.
    void getCosineAngles(const Bone& root, const Bone& middle, float direction, const Angles& triangle, bool elbow,
                         Angles* result, V2f* endPoint, bool* limited) const;
    void checkTriangleLimits(const Bone& root, const Bone& middle, Angles* angles, bool* limited) const;
    static void checkTriangleLimit(float* angle, bool* limited, float limit, bool isUpper);
    // One sweep from bone index towards the root.
    void evaluateBone(unsigned index, V2f target);

    std::vector<Bone>& bones() { return m_bones; }
    float chainLength() const { return m_chainLength; }
    // The triangle angles (A, B) of the last analytic solve.
    Angles lastTriangle() const { return m_lastTriangle; }

    u32 maxIterations() const { return m_maxIterations; }
    void setMaxIterations(u32 n) { m_maxIterations = n; }
    float sqrMinTargetDistance() const { return m_sqrMinTargetDistance; }

    // Signed angle of the unit direction d against the unit reference r.
    static float signedAngle(V2f r, V2f d);

private:
    void buildChain();
    void destroyShadows();
    Node* makeShadow(Node* of);
    // The Box2D angle of the bone's joint; 0 without one.
    static float jointAngle(const Bone& bone);
    // The hand-over of a solved angle to the bone; nothing without an animator.
    static void handOver(Bone& bone, float solved);

    u32 m_maxIterations = 1;
    i32 m_stopAtBranch = 0;
    float m_minImprovementFactor = 1.5f;
    float m_rotationCorrection = 0.3f;
    float m_sqrMinTargetDistance = 0.001f;
    float m_desiredRootAngle = FLT_MAX;
    Symbol m_targetName;
    PoolHandle m_target;
    float m_chainLength = 0.0f;
    std::vector<Bone> m_bones;
    Angles m_lastTriangle;
};

// A rig-editing tool: placed on a node, it makes the chain of "ikNode"
// reach for that node every tick ("apply"), handing the result to the
// bones' animators as remote control. "record" (the animation editor's) is
// registered but unsaved, and inert until the animation editor exists.
class IkTarget : public Component {
    KRN_COMPONENT(IkTarget, Component, UpdateStage::TickControl)
public:
    struct Def : Component::Def {
        Symbol ikNode;
        bool apply = false;
        bool record = false;
    };

    static void declareProperties(ComponentProperties<IkTarget>& p);

    void update(UpdateStage::Enum stage);
    // Solves towards this node's world position plus offset and hands the
    // result over as remote control.
    void applyPosition(InverseKinemator* chain, V2f offset);

private:
    Symbol m_ikNode;
    bool m_apply = false;
    bool m_record = false;
};

} // namespace KRN
