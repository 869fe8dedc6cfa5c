#pragma once

#include "componentsystem/ComponentClass.h"

namespace KRN {

class Node;

// Sits on the root of a physical rig. At level start it tells every physics
// animator of the rig to hold its present posture; when the rig is ripped
// (the node event "rip", payload: the ripped node) it weakens the hinge
// motors of the ripped part, so that part goes limp. An inactive keeper
// does neither, and activating it later does not catch up.
class PostureKeeper : public Component {
    KRN_COMPONENT(PostureKeeper, Component, 0)
public:
    struct Def : Component::Def {
        float ripTorqueInfluence = 0.1f;
    };

    static void declareProperties(ComponentProperties<PostureKeeper>& p);

    void init(void* data, InitStage::Enum stage) override;

    // Every physics animator of the rig holds its posture (or, off, goes
    // back to its animation).
    void setKeepPosture(bool keep);
    // The posture each animator holds becomes the one the rig has now.
    void updatePostureTarget();
    // Each hinge of the ripped subtree keeps ripTorqueInfluence of its
    // present motor strength (the saved strength stays); 0 or less: nothing.
    void onRip(void* node);

    float ripTorqueInfluence() const { return m_ripTorqueInfluence; }
    void setRipTorqueInfluence(float f) { m_ripTorqueInfluence = f; }

private:
    void weaken(Node* node);

    float m_ripTorqueInfluence = 0.1f;
};

} // namespace KRN
