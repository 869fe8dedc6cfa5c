#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"

namespace KRN {

// Keeps the collision grids current while its node moves: every collision
// grid tests again the cells around the node's bounds as last applied and
// as they are now (apply). That happens when an edge of the bounds moved
// more than "updateDistance" (checked every tick while "enabled" and
// "updateWhileMoving"), when the body falls asleep (then tracking stops),
// when it wakes up (tracking starts; with "updateOnWakeUp" also an update),
// and when the component is switched on or off after the scene loaded (the
// grids ignore the fixtures of a node whose component is off, so switching
// off frees its cells).
//
// It also lets the fixtures of a body that is not static count for the
// grids at all (see CollisionGrid). Without a Box2dBody on the node it
// starts disabled and updates only through "apply" and activation.
class CollisionGridUpdate : public Component {
    KRN_COMPONENT(CollisionGridUpdate, Component, UpdateStage::TickPostPhysics)
public:
    struct Def : Component::Def {
        float updateDistance = 10.0f;
        bool updateWhileMoving = true;
        bool updateOnWakeUp = true;
        bool enabled = false;
    };

    static void declareProperties(ComponentProperties<CollisionGridUpdate>& p);

    // Created: the bounds are taken as applied; with a body, "enabled"
    // follows its awake state and its "sleep" and "wakeup" are heard.
    void init(void* data, InitStage::Enum stage) override;
    // From SceneLoaded on an update follows.
    void setActive(bool active) override;
    void update(UpdateStage::Enum stage);

    // Every collision grid checks the last applied and the current bounds;
    // the current ones become the last applied.
    void apply();
    void onSleep(void* payload);
    void onWakeup(void* payload);

    const AxisAlignedBox2<float>& appliedBounds() const { return m_applied; }

    float updateDistance = 10.0f;
    bool updateWhileMoving = true;
    bool updateOnWakeUp = true;
    bool enabled = false;

private:
    AxisAlignedBox2<float> m_applied{};
};

} // namespace KRN
