#pragma once

#include "components/rendering/Show.h"

namespace KRN {

// Sets the collected renderers' live alpha each frame from the distance
// between its node and a target node: "to" inside the dead zone
// (deadZoneFactor × radius), "from" at the radius and beyond, in between a
// linear ramp raised to fallOffFactor.
//
// It collects like a Show but is a class of its own for the registry: no
// parent class, and its Def holds no "excludePaths". The target is held by
// handle; a target destroyed meanwhile leaves the alphas alone.
class DistanceAlpha : public Show {
    KRN_COMPONENT(DistanceAlpha, Component, UpdateStage::FrameLogic)
public:
    struct Def : Component::Def {
        float radius = 20.0f;
        float deadZoneFactor = 0.3f; // of the radius
        float fallOffFactor = 1.0f;  // exponent of the ramp
        float from = 0.0f;           // alpha at and beyond the radius
        float to = 1.0f;             // alpha inside the dead zone
        Symbol target;               // full name of the target node
    };

    static void declareProperties(ComponentProperties<DistanceAlpha>& p);

    // LevelStarted: the target is looked up.
    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum stage) override;

    // From SceneLoaded on also looks the node up at once.
    void setTarget(Symbol name);
    Symbol target() const { return m_target; }
    // The target node, or null.
    Node* targetNode() const;

private:
    void findTarget();

    float m_radius = 20.0f;
    float m_deadZoneFactor = 0.3f;
    float m_fallOffFactor = 1.0f;
    float m_from = 0.0f;
    float m_to = 1.0f;
    Symbol m_target;
    PoolHandle m_targetNode;
};

} // namespace KRN
