#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"
#include "platform/window/InputCodes.h"

#include <box2d/b2_math.h>
#include <box2d/b2_world_callbacks.h>

#include <vector>

class b2Joint;
class b2MouseJoint;

namespace KRN {

class Box2dBody;

// Drags physics bodies with the mouse: while a button is held it picks the
// dynamic body under the cursor (not a sensor, not a static body) and pulls
// it towards the cursor with a Box2D mouse joint on the world body,
// releasing it when the button goes up. A NodeFilter and a Prioritizer on
// the node bearing the picker's name restrict and rank the candidates. While
// a body is held a faint line shows the joint.
//
// A press over empty space keeps trying (every tick and frame) until the
// button goes up or a body comes under the cursor. The picked body is held
// by handle; when Box2D destroys the joint with the body, the picker forgets
// both.
class MousePicker : public Component, public b2QueryCallback {
    KRN_COMPONENT(MousePicker, Component, UpdateStage::TickLogic | UpdateStage::FrameDraw)
public:
    static constexpr float DampingRatio = 0.7f;

    struct Def : Component::Def {
        float maxForce = 30.0f;  // Box2D units
        float frequency = 50.0f; // hertz
        float radius = 1.0f;     // half size of the pick box, Box2D units
    };

    static void declareProperties(ComponentProperties<MousePicker>& p);
    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;
    void update(UpdateStage::Enum stage);

    void pickBody();
    void releasePickedBody();
    bool ReportFixture(b2Fixture* fixture) override;

    void onMouseDown(unsigned x, unsigned y, Mouse::Button button);
    void onMouseUp(unsigned x, unsigned y, Mouse::Button button);
    void onMouseMoved(unsigned x, unsigned y);

    V2f cursor() const { return m_cursor; }
    // Places the cursor in world units as a mouse move there would.
    void setCursor(V2f world);
    bool pickPending() const { return m_pickPending; }
    Box2dBody* pickedBody() const;
    b2MouseJoint* mouseJoint() const { return m_mouseJoint; }

    // Box2D destroyed a joint that belongs to no component: a picker holding
    // it forgets it.
    static void onJointDestroyed(b2Joint* joint);

private:
    float m_maxForce = 30.0f;
    float m_frequency = 50.0f;
    float m_radius = 1.0f;

    V2f m_cursor{0.0f, 0.0f};
    bool m_pickPending = false;
    bool m_listening = false;
    PoolHandle m_nodeFilter;
    PoolHandle m_prioritizer;
    std::vector<Node*> m_candidates; // during a pick only
    PoolHandle m_pickedBody;
    b2Vec2 m_pickPoint{0.0f, 0.0f};
    b2MouseJoint* m_mouseJoint = nullptr;
};

} // namespace KRN
