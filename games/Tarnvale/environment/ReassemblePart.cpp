/*
 * Lets a loose body snap onto a stored place relative to the neighbour below it. init() and
 * setNeighbour() look up the bodies and keep them as handles, and update() waits for the
 * neighbour, then for a slow body, then for a matching pose. Since a neighbouring part must itself
 * be assembled first, a statue grows upwards from its base. storeRelativePosition() records the
 * pose that update() later compares with.
 */
#include "Tarnvale/environment/ReassemblePart.h"

#include "Tarnvale/GameStructs.h"
#include "Tarnvale/environment/ReassembleBase.h"
#include "Tarnvale/environment/Reassembly.h"
#include "components/box2d/Box2dBody.h"
#include "componentsystem/ComponentRef.h"
#include "core/EditMode.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/Notices.h"
#include "core/PropertyManager.h"
#include "core/TemplateManager.h"
#include "gameflow/GameStateManager.h"
#include "gameflow/UniqueObjectManager.h"

#include <box2d/box2d.h>

using namespace KRN;

namespace KorrinGames {

void ReassemblePart::declareProperties(ComponentProperties<ReassemblePart>& p)
{
    p.accessor("positionTolerance", &ReassemblePart::positionTolerance, &ReassemblePart::setPositionTolerance,
               &Def::positionTolerance);
    p.field("rotationTolerance", &ReassemblePart::rotationTolerance, &Def::rotationTolerance,
            "step=0.1 min=0 max=6.283");
    p.field("disassembleFactor", &ReassemblePart::disassembleFactor, &Def::disassembleFactor,
            "step=0.33 min=0 max=100");
    p.accessor("lowerNeighbour", &ReassemblePart::neighbourName, &ReassemblePart::setNeighbour, &Def::lowerNeighbour);
    p.accessor("storedRotation", &ReassemblePart::storedRotation, &ReassemblePart::setStoredRotation,
               &Def::storedRotation);
    p.accessor("toNeighbour", &ReassemblePart::toNeighbour, &ReassemblePart::setToNeighbour, &Def::toNeighbour);
    p.field("assembled", &ReassemblePart::assembled, &Def::assembled);
    p.field("stillThreshold", &ReassemblePart::stillThreshold, &Def::stillThreshold, "step=0.5 min=0 max=100");
}

void ReassemblePart::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_body = m_neighbour = m_neighbourBody = PoolHandle();
        if (Node* node = owner())
            node->addTags(GameTags::statue, false);
    } else if (stage == InitStage::SceneLoaded) {
        Node* node = owner();
        Box2dBody* body = node ? node->getComponent<Box2dBody>() : nullptr;
        m_body = handleOf(body);
        if (node && !body)
            Notices::notify(WarnLevel::Warning, "has no Box2dBody; the part never snaps", this);
        // The path may have been set before the scene was loaded, when setNeighbour() only stores
        // it, so the search is run here.
        setNeighbour(m_lowerNeighbour);
    }
}

void ReassemblePart::setNeighbour(Symbol path)
{
    m_lowerNeighbour = path;
    if (initStage() < InitStage::SceneLoaded)
        return;
    // Cleared before the search, so a path that is empty or not found leaves no link to the former
    // neighbour.
    m_neighbour = m_neighbourBody = PoolHandle();
    if (path.empty())
        return;
    const Symbol level(the<GameStateManager>()->currentStateName());
    Node* found = the<UniqueObjectManager>()->find(level, path);
    if (!found)
        return; // stays loose
    m_neighbour = found->handle;
    Box2dBody* body = found->getComponent<Box2dBody>();
    m_neighbourBody = handleOf(body);
    if (!body)
        Notices::notify(WarnLevel::Warning, "its neighbour has no Box2dBody; the part never snaps", this);
}

Node* ReassemblePart::neighbour() const { return NodeManager::getNode(m_neighbour); }
Box2dBody* ReassemblePart::ownBody() const { return resolveComponent<Box2dBody>(m_body); }
Box2dBody* ReassemblePart::neighbourBody() const { return resolveComponent<Box2dBody>(m_neighbourBody); }

bool ReassemblePart::neighbourReady() const
{
    Node* below = neighbour();
    if (!below)
        return false;
    // A neighbour that is a part counts once it is assembled; otherwise it must carry the base,
    // which is ready from the start.
    if (const ReassemblePart* part = below->getComponent<ReassemblePart>())
        return part->assembled;
    return below->getComponent<ReassembleBase>() != nullptr;
}

void ReassemblePart::update(UpdateStage::Enum)
{
    if (assembled || !neighbourReady())
        return;
    Box2dBody* body = ownBody();
    Box2dBody* below = neighbourBody();
    if (!body || !below || !body->body() || !below->body())
        return;
    // A sleeping body is not tested, so a part at rest has to be moved or woken to snap. The
    // negated comparison also turns away a NaN speed.
    if (!body->awake() || !(body->velocityLength() < stillThreshold))
        return;
    // With the neighbour at (10, 0), this body at (8, 5) and a stored offset of (1, -4), the
    // deviation is (2, -5) - (1, -4) = (1, -1), within the default tolerance of 3 on both axes.
    const V2f deviation = below->position() - body->position() - m_toNeighbour;
    assembled = Reassembly::offsetWithin(deviation, m_positionTolerance) &&
                Reassembly::rotationWithin(owner()->rotation(), m_storedRotation, rotationTolerance);
    if (!assembled)
        return;
    // The exact pose replaces the tolerated one; in the example above the body moves to (9, 4). A
    // part resting on this one measures from this body's position, so leftover errors would
    // otherwise add up from part to part.
    body->setAngle(m_storedRotation);
    body->setPosition(below->position() - m_toNeighbour);
    body->setModelBodyType(b2_staticBody);
    body->updateNodeTransformation();
    // Sent last, when the pose, the static body type and the flag are all in place for listeners.
    the<EventManager>()->emitNodeEvent(owner(), "partAssembled", this);
}

void ReassemblePart::storeRelativePosition()
{
    Node* node = owner();
    if (!node)
        return;
    // The rotation is taken over even when the neighbour or a body is missing; the offset, the Def
    // and the assembled flag then stay as they were.
    m_storedRotation = node->rotation();
    Box2dBody* body = ownBody();
    Box2dBody* below = neighbourBody();
    if (!neighbour() || !body || !below)
        return;
    m_toNeighbour = below->position() - body->position();
    if (EditMode::on()) {
        if (auto* saved = static_cast<Def*>(def())) {
            saved->toNeighbour = m_toNeighbour;
            saved->storedRotation = m_storedRotation;
        }
        // Marks just the two values written to the Def above as overridden.
        if (Singleton<TemplateManager>::exists())
            for (const char* name : {"toNeighbour", "storedRotation"})
                if (PropertyBase* property = the<PropertyManager>()->get("ReassemblePart::Def", name))
                    the<TemplateManager>()->setOverridden(this, property, true);
    }
    // The stored arrangement is the solved one, so the part counts for its base at once and
    // update() no longer tests it. No "partAssembled" is sent on this way.
    assembled = true;
}

KRN_REGISTER_COMPONENT(ReassemblePart)

} // namespace KorrinGames
