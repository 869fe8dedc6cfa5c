#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"

namespace KRN {

// Carries its node in a straight line to `moveTo` (in the space of the
// node's position) at `speed` once "move" is called, and sends "moveDone"
// (payload: this) on arrival, with the node exactly on the point. A node with
// a body moves as a whole model. Steps are a fixed 1/180 s of travel per
// tick whatever the time scale.
class MoveTo : public Component {
    KRN_COMPONENT(MoveTo, Component, UpdateStage::TickControl)
public:
    struct Def : Component::Def {
        V2f moveTo{0.0f, 0.0f};
        float speed = 10.0f; // world units per second
    };

    static void declareProperties(ComponentProperties<MoveTo>& p);
    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum stage);

    // Ignored while inactive or moving.
    void move();
    bool moving() const { return m_moving; }

private:
    V2f m_moveTo{0.0f, 0.0f};
    float m_speed = 10.0f;
    bool m_moving = false;
    V2f m_start{0.0f, 0.0f};
    float m_remaining = 0.0f;
    PoolHandle m_body;
};

} // namespace KRN
