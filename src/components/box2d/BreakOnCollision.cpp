/*
 * Replaces a node by one dynamic piece per fixture when its collision event fires. Each update
 * records the body's velocities, and the event handler hands those to the pieces, because the step
 * that reports the impact has already changed the body's own. The names of the event source and of
 * the components to copy are resolved once the component reaches the Created stage, and again when
 * a setter is called later. The handler builds and initialises the pieces first, then deactivates
 * the node, and finally announces the break.
 */
#include "components/box2d/BreakOnCollision.h"

#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/CollisionEvent.h"
#include "components/box2d/CollisionSupport.h"
#include "components/box2d/ControllerSupport.h"
#include "components/geometry/Path.h"
#include "core/EditMode.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/NodeUtils.h"
#include "core/PropertyTypes.h"
#include "components/box2d/Box2dUtils.h"
#include "utils/StringUtils.h"

#include <cstdio>

namespace KRN {

KRN_REGISTER_COMPONENT(BreakOnCollision)

void BreakOnCollision::declareProperties(ComponentProperties<BreakOnCollision>& p)
{
    // These two names go through setters because a change has to be looked up on the node again;
    // keepActive is a plain field, since it is read only at the break.
    p.accessor<PropertyType::FixedSymbolArray>("copyComponents", &BreakOnCollision::copyComponents,
                                               &BreakOnCollision::setCopyComponents, &Def::copyComponents);
    p.field<PropertyType::FixedSymbolArray>("keepActive", &BreakOnCollision::m_keepActive, &Def::keepActive);
    p.accessor<PropertyType::Name>("collisionEventComponent", &BreakOnCollision::collisionEventComponent,
                                   &BreakOnCollision::setCollisionEventComponent, &Def::collisionEventComponent);
}

void BreakOnCollision::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_lastVelocity = V2f(0.0f, 0.0f);
        m_lastAngularVelocity = 0.0f;
        m_componentsToCopy.clear();
        m_pieces.clear();
        m_body = PoolHandle();
    } else if (stage == InitStage::Created) {
        m_body = Controllers::bodyOf(owner());
        // Before Created the setters only store their value, so both are run again here on the
        // stored values to do the lookups.
        setCollisionEventComponent(m_collisionEventComponent);
        setCopyComponents(m_copyComponents);
    }
}

void BreakOnCollision::setCollisionEventComponent(Symbol name)
{
    m_collisionEventComponent = name;
    Node* node = owner();
    if (initStage() < InitStage::Created || !node)
        return;
    // Unnamed: the first collision event of any kind; named: the plain class only.
    const CollisionEvent* source =
        name.empty() ? node->getComponent<CollisionEvent>()
                     : static_cast<const CollisionEvent*>(
                           node->getComponentByType(CollisionEvent::_info.type, false, name, false, false));
    if (!source || source->event().empty())
        return;
    // The event's name is read from the source at this moment; a later change of that name is not
    // followed.
    Collisions::listen<BreakOnCollision, &BreakOnCollision::onCollision>(this, node, source->event().c_str(), true);
}

void BreakOnCollision::setCopyComponents(const std::vector<FixedSymbol>& names)
{
    m_copyComponents = names;
    Node* node = owner();
    if (initStage() < InitStage::Created || !node)
        return;
    // Emptied first so that a repeated call does not copy components twice. Every component of a
    // listed class is taken, and handles are kept because one may be gone by the time of the
    // break.
    m_componentsToCopy.clear();
    for (FixedSymbol className : names)
        for (Component* c : node->components())
            if (c->className() == className)
                m_componentsToCopy.push_back(c->handle);
}

void BreakOnCollision::update(UpdateStage::Enum)
{
    const Box2dBody* body = Controllers::body(m_body);
    // A body that is not dynamic leaves the last recorded velocities as they were, zero if none
    // was ever recorded.
    if (!body || !body->body() || body->bodyType() != b2_dynamicBody)
        return;
    m_lastVelocity = body->velocity();
    m_lastAngularVelocity = body->body()->GetAngularVelocity();
}

void BreakOnCollision::onCollision(void*)
{
    Box2dBody* body = Controllers::body(m_body);
    Node* node = owner();
    if (!active() || !body || !node)
        return;
    std::vector<Component*> fixtures;
    node->getComponents(&fixtures, Box2dFixture::_info.type, false, false, true);
    // Comes before the pieces read the node's position, rotation and scale below.
    body->updateNodeTransformation();
    const bool playMode = !EditMode::on();
    const FixedSymbol scope = playMode ? FixedSymbolize("level") : FixedSymbol();
    // The pieces stand for the object in the level's progress only when the
    // object itself is saved there (it stays, inactive, and replaces the
    // level's whole one at the next start); pieces of any other object would
    // be saved beside a whole new one at every start.
    const bool keptWithProgress = playMode && node->root()->persistent();
    const Layer::Value layer = node->root()->effectiveLayer();
    const bool moving = body->bodyType() != b2_staticBody;
    // The whole object's centre, the pivot for the pieces' velocities below.
    const V2f massCenter = body->massCenter();

    m_pieces.clear();
    int i = 0;
    for (Component* c : fixtures) {
        Box2dFixture* fixture = static_cast<Box2dFixture*>(c);
        char name[128];
        // Numbering starts at 1, as i is raised before it is used.
        std::snprintf(name, sizeof name, "%s_part_%i", node->name().c_str(), ++i);
        Node* piece = NodeUtils::createEmptyNode(name, scope);
        // A failed creation ends the splitting, but the pieces made so far remain and the node is
        // still deactivated and the event sent.
        if (!piece)
            break;
        m_pieces.push_back(piece->handle);
        piece->setDynamic(true);
        piece->setPosition(node->position());
        piece->setRotation(node->rotation());
        piece->setScale(node->scale());

        Box2dBody* pieceBody = static_cast<Box2dBody*>(piece->copyComponent(body));
        // The copied body may be of another type; this is set before callInit below.
        if (pieceBody)
            pieceBody->setBodyType(b2_dynamicBody);
        piece->copyComponent(fixture);
        if (keptWithProgress) {
            piece->addComponent(FixedSymbolize("UniqueObject"));
            NodeManager::orderedRootNodes().push_back(piece);
        }
        if (fixture->pathNode().empty()) {
            piece->copyComponent(node->getComponentByType(Path::_info.type));
        } else {
            for (Node* child : node->children()) {
                // A prefix match, so one fixture can take several children: pathNode "rock" takes
                // both "rock1" and "rock_b".
                if (!StringUtils::startsWith(child->name().c_str(), fixture->pathNode().c_str()))
                    continue;
                if (Node* copy = NodeUtils::copyNode(child)) {
                    copy->setActive(true);
                    piece->addChild(copy->handle);
                }
            }
        }
        // The handle may point to a component removed since the lookup; such a one is skipped.
        for (PoolHandle handle : m_componentsToCopy)
            if (Component* source = ComponentManager::resolveHandle(handle); source && source->state() != Free)
                piece->copyComponent(source);
        piece->setLayer(layer);
        piece->inheritLayer(layer);
        // Runs once all components and children are attached, so they are initialised together.
        // The velocities follow it because they need the piece's live Box2D body.
        piece->callInit(nullptr);

        if (moving && pieceBody && pieceBody->body()) {
            pieceBody->body()->SetAngularVelocity(m_lastAngularVelocity);
            // A piece away from the centre also gets the speed of the rotation there. With
            // velocity (10, 0), 2 radians per second and an offset of (0, 3), the rotation adds
            // (-6, 0) and the piece leaves at (4, 0).
            pieceBody->setVelocity(m_lastVelocity +
                                   Box2dUtils::cross2d(m_lastAngularVelocity, pieceBody->massCenter() - massCenter));
        }
    }

    node->setActive(false);
    // Has to follow the deactivation of the node, which would otherwise undo it.
    for (FixedSymbol className : m_keepActive)
        if (Component* keep = ComponentManager::getComponent(className, node->components()))
            keep->setActive(true);
    the<EventManager>()->emitNodeEvent(node, "break", this);
}

} // namespace KRN
