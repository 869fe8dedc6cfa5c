#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"

#include <map>

namespace KRN {

class Camera2D;
class Path;

// Draws "camera1"'s attention to its node while something is inside the
// trigger named "trigger" on the node: the node becomes a tracked target
// whose weight follows the intruder's distance to the trigger's centre, 0 at
// the trigger's edge (its largest fixture's radius) and "weight" × scale
// inside the full-weight circle (fullWeightFactor × radius), the ramp raised
// to "fallOff". With "fullControl" the camera's other targets are turned down
// as the intruder comes near and get their weights back when it leaves.
// "minimize", "maximize" (node events) and "playerDied" (global) shrink or
// restore the whole effect over scaleDuration seconds.
//
// Without "camera1" or without a trigger with a fixture of positive size it
// stays inert. The intruder, the pivot and the camera's other targets are
// held by handle; what is gone is skipped.
class PointOfInterest : public Component {
    KRN_COMPONENT(PointOfInterest, Component, UpdateStage::FrameInterpolate | UpdateStage::FrameDraw)
public:
    struct Def : Component::Def {
        float fullWeightFactor = 0.15f; // of the trigger radius
        float weight = 1.0f;
        float fallOff = 1.0f;
        V2f zoomRange{0.0f, 0.0f};
        bool keepInView = false;
        bool fullControl = false;
        bool visible = true;            // stored only
        float scaleDuration = 1.0f;     // seconds of game time from 0 to 1
        float initialScale = 1.0f;
        Symbol trigger;                 // name of the Trigger component on the node
    };

    static void declareProperties(ComponentProperties<PointOfInterest>& p);

    // DefApplied: scale = initialScale. SceneLoaded: the camera, the
    // trigger's radius and centre, and the node and global events.
    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum stage);
    // From LevelStarted on the trigger is switched with it.
    void setActive(bool active) override;

    // Subscribes to "<name>_onEnter" / "<name>_onExit" ("onEnter" / "onExit"
    // for no name) on the node; earlier subscriptions stay.
    void setTrigger(Symbol name);
    Symbol trigger() const { return m_trigger; }

    void onEnter(void* node);
    void onExit(void*);
    void onMinimize(void*);
    void onMaximize(void*);
    void onMinimizeOnDeath(void*);
    // The trigger's radius and pivot anew.
    void onFixtureUpdated(void*);

    // The point the intruder's distance is measured to.
    V2f getTriggerCenter() const;
    bool isInteresting() const;

    float scale() const { return m_scale; }
    float triggerRadius() const { return m_triggerRadius; }
    float scaleDuration() const { return m_scaleDuration; }
    // The trigger component, or null (none of that name, or no trigger service).
    Component* triggerComponent() const;

private:
    Camera2D* camera() const;
    Node* pivot() const;
    const Path* pivotPath() const;

    float m_fullWeightFactor = 0.15f;
    float m_weight = 1.0f;
    float m_fallOff = 1.0f;
    float m_scaleDuration = 1.0f;
    float m_initialScale = 1.0f;
    V2f m_zoomRange{0.0f, 0.0f};
    bool m_keepInView = false;
    bool m_fullControl = false;
    bool m_visible = true;
    bool m_minimizing = false;
    bool m_maximizing = false;
    Symbol m_trigger;
    float m_triggerRadius = 0.0f;
    PoolHandle m_pivot;     // a child; null: the own node
    PoolHandle m_pivotPath; // the Path of the pivot's node
    float m_scale = 1.0f;
    // The camera's other targets when the intruder came in, with their weights then.
    std::map<PoolHandle, float> m_snapshot;
    PoolHandle m_intruder;
    bool m_listening = false;
};

} // namespace KRN
