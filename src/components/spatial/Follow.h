#pragma once

#include "componentsystem/ComponentClass.h"
#include "core/EventManager.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"

namespace KRN {

// Makes its node follow another: each update the node takes the target's
// world position plus `offset` (smoothed by `inertia`), or the target's
// whole world transform. The target is named by full name, or is the
// named node's (or the own node's) parent or root, or the node that spawned
// the owner. On "UI 1" and "UI 2" the position is converted to the pixels of
// the camera drawing that layer (left in world units when none does).
//
// Start and stop events switch the component on and off; naming another
// event drops the subscription to the previous one. Inertia is kept below 1,
// where the smoothing still settles.
class Follow : public Component {
    KRN_COMPONENT(Follow, Component, UpdateStage::TickLogic | UpdateStage::FrameAnimate)
public:
    static constexpr float MaxInertia = 0.995f;

    struct Def : Component::Def {
        Symbol target;
        bool fixedDistance = false;
        bool trackParent = false;
        bool trackRoot = false; // wins over trackParent
        bool trackSpawner = false;
        V2f offset{0.0f, 0.0f};
        float inertia = 0.0f;
        Symbol startEventName;
        Symbol stopEventName;
        bool updateTicked = false;
        bool applyTransformation = false;
    };

    static void declareProperties(ComponentProperties<Follow>& p);
    void init(void* data, InitStage::Enum stage) override;
    void setActive(bool active) override;
    void update(UpdateStage::Enum stage);

    void setTarget(Symbol name);
    Symbol target() const { return m_target; }
    void setStartEventName(Symbol name);
    Symbol startEventName() const { return m_startEventName; }
    void setStopEventName(Symbol name);
    Symbol stopEventName() const { return m_stopEventName; }

    void start(void*) { setActive(true); }
    void stop(void*) { setActive(false); }
    void onSpawned(void* spawnerNode);

    Node* targetNode() const;
    V2f offset() const { return m_offset; }

private:
    void takeDistance();

    Symbol m_target;
    bool m_fixedDistance = false;
    bool m_trackParent = false;
    bool m_trackRoot = false;
    bool m_trackSpawner = false;
    V2f m_offset{0.0f, 0.0f};
    float m_inertia = 0.0f;
    Symbol m_startEventName;
    Symbol m_stopEventName;
    bool m_updateTicked = false;
    bool m_applyTransformation = false;

    PoolHandle m_targetNode;
    EventHandle m_startBound;
    EventHandle m_stopBound;
};

} // namespace KRN
