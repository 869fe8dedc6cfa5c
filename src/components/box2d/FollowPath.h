#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"

namespace KRN {

class Path;

// Makes its node circle along the points of the Path on another node,
// starting with the point nearest to it. A node with a body is steered by
// forces (by impulses when `strict`) and turned by torque; a node without
// one is moved and turned directly, its direction smoothed by `inertia`.
// With resetOnEnd the node is switched off at the end of each lap (through
// its Activator, or as a whole) and put back on the first point resetDelay
// seconds of game time later.
//
// Without a path node, a plain Path on it (a generated path does not count)
// or a point on that path, the follower does nothing.
class FollowPath : public Component {
    KRN_COMPONENT(FollowPath, Component, UpdateStage::TickLogic)
public:
    struct Def : Component::Def {
        Symbol pathNodeName; // full name of the node carrying the Path
        float speed = 10.0f;
        float inertia = 0.0f; // share of the previous direction kept per tick, 0 .. 0.995
        bool strict = false;
        bool damped = false;
        bool clockwise = true; // increasing point index
        bool resetOnEnd = false;
        float resetDelay = 0.0f; // seconds of game time
        bool orient = true;
        float orientationOffset = 0.0f; // radians
        float rotationSpeed = 150.0f;
        float rotationInertia = 0.8f;
        float reachedDistance = 5.0f;
    };

    static void declareProperties(ComponentProperties<FollowPath>& p);
    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;
    void update(UpdateStage::Enum stage);

    // The reset task: back onto the target and switched on again.
    void finishReset();

    V2f currentSpeed() const { return m_currentSpeed; }
    int index() const { return m_index; }
    V2f target() const { return m_target; }

private:
    Path* path() const;

    Symbol m_pathNodeName;
    float m_speed = 10.0f;
    float m_inertia = 0.0f;
    bool m_strict = false;
    bool m_damped = false;
    bool m_clockwise = true;
    bool m_resetOnEnd = false;
    float m_resetDelay = 0.0f;
    bool m_orient = true;
    float m_orientationOffset = 0.0f;
    float m_rotationSpeed = 150.0f;
    float m_rotationInertia = 0.8f;
    float m_reachedDistance = 5.0f;

    V2f m_currentSpeed{0.0f, 0.0f};
    PoolHandle m_pathNode;
    PoolHandle m_path;
    int m_index = 0;
    V2f m_target{0.0f, 0.0f};
    V2f m_smoothed{0.0f, 0.0f};
    PoolHandle m_body;
    PoolHandle m_activator;
    PoolHandle m_resetTask;
};

} // namespace KRN
