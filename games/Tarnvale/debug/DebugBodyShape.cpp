/*
 * Puts one Box2D fixture on the body of its node's Box2dBody at the Created stage and takes it off
 * again in deInit. Between the two it holds a pool handle to the body component next to the raw
 * fixture pointer, and fixture() checks both against the live body before it hands the pointer
 * out. The shape and material fields are read in init alone, so changing them later leaves the
 * fixture as it was made.
 */
#include "Tarnvale/debug/DebugBodyShape.h"

#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dListener.h"
#include "components/box2d/Box2dManager.h"
#include "core/Node.h"
#include "ui/korred/GUIManager.h"

#include <box2d/box2d.h>

#include <cmath>

namespace KorrinGames {

using namespace KRN;

KRN_REGISTER_COMPONENT(DebugBodyShape)

void DebugBodyShape::declareProperties(ComponentProperties<DebugBodyShape>& p)
{
    p.field("size", &DebugBodyShape::size, &Def::size, "min=0 ");
    p.field("radius", &DebugBodyShape::radius, &Def::radius, "min=0 ");
    p.field("density", &DebugBodyShape::density, &Def::density, "min=0 ");
    p.field("friction", &DebugBodyShape::friction, &Def::friction, "min=0 ");
    p.field("restitution", &DebugBodyShape::restitution, &Def::restitution, "min=0 max=1 ");
}

void DebugBodyShape::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_body = PoolHandle();
        m_fixture = nullptr;
        return;
    }
    if (stage != InitStage::Created || m_fixture || !owner())
        return;
    Box2dBody* body = owner()->getComponent<Box2dBody>();
    if (!body || !body->body()) {
        Singleton<GUIManager>::instance()->notify(WarnLevel::Warning, "needs a Box2dBody on its node", this);
        return;
    }
    const float s = Box2dManager::PHYSICS_SCALE;
    // Both shapes outlive the branches below because def.shape points at one of them until
    // CreateFixture, which copies it.
    b2PolygonShape box;
    b2CircleShape circle;
    b2FixtureDef def;
    // A usable radius wins over size. SetAsBox takes half extents, so a size of 2 by 1 becomes 1
    // by 0.5, each times PHYSICS_SCALE.
    if (radius > 0.0f && std::isfinite(radius)) {
        circle.m_radius = radius * s;
        def.shape = &circle;
    } else if (size.x > 0.0f && size.y > 0.0f && std::isfinite(size.x) && std::isfinite(size.y)) {
        box.SetAsBox(0.5f * size.x * s, 0.5f * size.y * s);
        def.shape = &box;
    } else {
        Singleton<GUIManager>::instance()->notify(WarnLevel::Warning, "has neither a size nor a radius", this);
        return;
    }
    def.density = density;
    def.friction = friction;
    def.restitution = restitution;
    m_fixture = body->body()->CreateFixture(&def);
    m_body = body->handle;
    body->resetMassData();
}

b2Fixture* DebugBodyShape::fixture() const
{
    const Box2dBody* body = Box2dBody::getComponent(m_body);
    if (!m_fixture || !body || body->state() == Component::Free || !body->body())
        return nullptr;
    // Compares addresses without following m_fixture, so a fixture already destroyed elsewhere
    // yields null.
    for (b2Fixture* f = body->body()->GetFixtureList(); f; f = f->GetNext())
        if (f == m_fixture)
            return f;
    return nullptr;
}

void DebugBodyShape::deInit()
{
    if (b2Fixture* f = fixture()) {
        b2Body* body = f->GetBody();
        // Box2D does not allow a fixture to be destroyed while its world is stepping.
        if (!body->GetWorld()->IsLocked()) {
            Box2dListener::forgetFixture(f);
            body->DestroyFixture(f);
        }
    }
    m_fixture = nullptr;
    m_body = PoolHandle();
    Component::deInit();
}

} // namespace KorrinGames
