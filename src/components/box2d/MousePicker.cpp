/*
 * Turns mouse input into a Box2D mouse joint that drags a body. A button press only marks a pick
 * as pending; update then calls pickBody, which queries the world around the cursor, gathers hits
 * through ReportFixture and creates the joint. Mouse moves shift the joint's target, and a release
 * destroys it. m_mouseJoint is a raw pointer, so it must be cleared whenever the joint goes away,
 * whether through releasePickedBody or onJointDestroyed.
 */
#include "components/box2d/MousePicker.h"

#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dListener.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/Box2dUserData.h"
#include "components/box2d/Box2dUtils.h"
#include "components/box2d/CollisionSupport.h"
#include "components/box2d/ControllerSupport.h"
#include "components/logic/NodeFilter.h"
#include "components/logic/Prioritizer.h"
#include "graphics/Camera2D.h"
#include "graphics/Primitives.h"
#include "graphics/RenderManager.h"
#include "platform/window/InputEvents.h"

#include <box2d/b2_collision.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_mouse_joint.h>
#include <box2d/b2_world.h>

namespace KRN {

KRN_REGISTER_COMPONENT(MousePicker)

void MousePicker::declareProperties(ComponentProperties<MousePicker>& p)
{
    // The handler is static and shared by the whole class, so it is installed here and not per
    // instance.
    Box2dListener::receivers().onUnownedJointDestroyed = &MousePicker::onJointDestroyed;
    p.field("maxForce", &MousePicker::m_maxForce, &Def::maxForce);
    p.field("frequency", &MousePicker::m_frequency, &Def::frequency);
    p.field("radius", &MousePicker::m_radius, &Def::radius);
}

void MousePicker::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_mouseJoint = nullptr;
        m_listening = false;
    }
    if (stage != InitStage::Created)
        return;
    // The flag keeps a repeated Created stage from connecting the handlers twice, and tells deInit
    // whether there is anything to disconnect.
    if (!m_listening) {
        InputEvents::OnMouseDown.connectMethod<MousePicker, &MousePicker::onMouseDown>(this);
        InputEvents::OnMouseUp.connectMethod<MousePicker, &MousePicker::onMouseUp>(this);
        InputEvents::OnMouseMoved.connectMethod<MousePicker, &MousePicker::onMouseMoved>(this);
        m_listening = true;
    }
    m_pickPending = false;
    m_cursor = V2f(0.0f, 0.0f);
    m_mouseJoint = nullptr;
    m_pickedBody = PoolHandle();
    // Both companions are looked up by this component's own name, so an unnamed picker has
    // neither.
    m_prioritizer = Collisions::named<Prioritizer>(owner(), name());
    m_nodeFilter = Collisions::named<NodeFilter>(owner(), name());
}

void MousePicker::deInit()
{
    if (m_listening) {
        InputEvents::OnMouseDown.disconnect(this);
        InputEvents::OnMouseUp.disconnect(this);
        InputEvents::OnMouseMoved.disconnect(this);
        m_listening = false;
    }
    releasePickedBody();
    m_pickPending = false;
    Super::deInit();
}

Box2dBody* MousePicker::pickedBody() const { return Controllers::body(m_pickedBody); }

void MousePicker::onMouseDown(unsigned, unsigned, Mouse::Button)
{
    // Any button counts: pressing a second one while dragging drops the held body and starts a new
    // pick.
    releasePickedBody();
    m_pickPending = true;
}

void MousePicker::onMouseUp(unsigned, unsigned, Mouse::Button)
{
    m_pickPending = false;
    releasePickedBody();
}

void MousePicker::onMouseMoved(unsigned x, unsigned y)
{
    const Camera2D* camera = Singleton<RenderManager>::instance()->firstActiveCam();
    if (camera)
        setCursor(camera->screenToWorld(V2f(float(x), float(y))));
}

void MousePicker::setCursor(V2f world)
{
    m_cursor = world;
    if (m_mouseJoint)
        m_mouseJoint->SetTarget(Box2dUtils::worldToPhysics(m_cursor));
}

void MousePicker::releasePickedBody()
{
    if (!m_mouseJoint)
        return;
    m_pickedBody = PoolHandle();
    b2Joint* joint = m_mouseJoint;
    // Both fields are cleared before the joint is destroyed, so a notification arriving during
    // destruction finds no picker still holding it.
    m_mouseJoint = nullptr;
    Box2dManager::destroyJoint(joint);
}

void MousePicker::onJointDestroyed(b2Joint* joint)
{
    // The joint names no owner, so all pickers are searched. Comparing pointers is enough, as the
    // joint is not dereferenced.
    std::vector<Component*> pickers;
    ComponentManager::getComponents(pickers, MousePicker::_info.type);
    for (Component* c : pickers) {
        MousePicker* picker = static_cast<MousePicker*>(c);
        if (picker->m_mouseJoint && picker->m_mouseJoint == joint) {
            picker->m_mouseJoint = nullptr;
            picker->m_pickedBody = PoolHandle();
        }
    }
}

void MousePicker::update(UpdateStage::Enum stage)
{
    if (stage == UpdateStage::FrameDraw && m_mouseJoint) {
        Primitives::drawLine(Box2dUtils::physicsToWorld(m_mouseJoint->GetAnchorA()),
                             Box2dUtils::physicsToWorld(m_mouseJoint->GetAnchorB()), V4f(1.0f, 1.0f, 1.0f, 0.3f));
        return;
    }
    if (m_pickPending)
        pickBody();
}

void MousePicker::pickBody()
{
    b2World* world = Box2dManager::world();
    // Box2D forbids creating joints while the world is stepping. The pick stays pending, so a
    // later update tries again.
    if (!world || world->IsLocked())
        return;
    const b2Vec2 p = Box2dUtils::worldToPhysics(m_cursor);
    b2AABB box;
    box.lowerBound = p - b2Vec2(m_radius, m_radius);
    box.upperBound = p + b2Vec2(m_radius, m_radius);
    m_pickPoint = p;
    m_candidates.clear();
    m_pickedBody = PoolHandle();
    // The query calls ReportFixture before it returns, so m_pickPoint and the emptied list must be
    // ready by now. Afterwards either m_pickedBody is set or the candidates await ranking.
    world->QueryAABB(this, box);

    const Prioritizer* prioritizer = resolveComponent<Prioritizer>(m_prioritizer);
    if (prioritizer && !m_candidates.empty()) {
        std::vector<Node*> ranked;
        prioritizer->prioritize(m_candidates, &ranked);
        if (!ranked.empty())
            m_pickedBody = Controllers::bodyOf(ranked.front());
    }
    m_candidates.clear();
    Box2dBody* picked = pickedBody();
    b2Body* bodyB = picked ? picked->body() : nullptr;
    b2Body* ground = Box2dManager::worldBody();
    // Nothing usable was found; m_pickPending stays set so the search goes on while the button is
    // held.
    if (!bodyB || !ground) {
        m_pickedBody = PoolHandle();
        return;
    }
    m_pickPending = false;
    b2MouseJointDef def;
    def.bodyA = ground;
    // Box2D takes the initial target as the grip point on bodyB, so the body is held where it was
    // clicked and not by its centre.
    def.bodyB = bodyB;
    def.target = m_pickPoint;
    def.maxForce = m_maxForce;
    // Converts frequency and damping ratio into the stiffness and damping the joint expects, using
    // the masses of the bodies.
    b2LinearStiffness(def.stiffness, def.damping, m_frequency, DampingRatio, def.bodyA, def.bodyB);
    m_mouseJoint = static_cast<b2MouseJoint*>(world->CreateJoint(&def));
    // A sleeping body would not respond to the joint until something woke it.
    bodyB->SetAwake(true);
}

// Returning true continues the query, false ends it.
bool MousePicker::ReportFixture(b2Fixture* fixture)
{
    b2Body* body = fixture->GetBody();
    if (fixture->IsSensor() || body->GetType() == b2_staticBody)
        return true;
    // The query only compares bounding boxes, so the exact shape is tested against the cursor
    // point here.
    if (!fixture->TestPoint(m_pickPoint))
        return true;
    Box2dBody* component = bodyComponent(body);
    Node* node = component ? component->owner() : nullptr;
    if (!node)
        return true;
    const NodeFilter* filter = resolveComponent<NodeFilter>(m_nodeFilter);
    if (filter && !filter->filter(node))
        return true;
    // Without a prioritizer the first acceptable fixture wins; with one, all must be collected
    // before they can be ranked.
    if (!resolveComponent<Prioritizer>(m_prioritizer)) {
        m_pickedBody = component->handle;
        return false;
    }
    m_candidates.push_back(node);
    return true;
}

} // namespace KRN
