/*
 * Ties a playable character to its node: it registers the color with the session, moves the body
 * to a start position and answers a "call" event with an indicator towards the nearest sliver,
 * shard or incal. onCall picks the target and creates the indicator; update then keeps it halfway
 * between bird and target and scales it by distance while both nodes exist. Indicator and target
 * are held as pool handles and looked up at each use, since either may be destroyed between
 * frames. A timed task removes the indicator, independent of this component.
 */
#include "Tarnvale/player/PlayableCharacter.h"

#include "Tarnvale/DirectionAngle.h"
#include "Tarnvale/GameEvents.h"
#include "Tarnvale/GameStructs.h"
#include "Tarnvale/SingleplayerSession.h"
#include "Tarnvale/gameplay/Incal.h"
#include "Tarnvale/gameplay/Respawn.h"
#include "Tarnvale/gameplay/Shard.h"
#include "Tarnvale/gameplay/orbs/Sliver.h"
#include "Tarnvale/levels/DuskraceLevel.h"
#include "Tarnvale/player/ConfigurablePlayerInput.h"
#include "Tarnvale/player/PlayerInput.h"
#include "components/box2d/Box2dBody.h"
#include "components/particlesystems/ParticleSystem.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/NodeTemplate.h"
#include "core/Notices.h"
#include "core/PropertyTypes.h"
#include "core/TemplateManager.h"
#include "core/tasks/TaskManager.h"
#include "graphics/Primitives.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <limits>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(PlayableCharacter)

namespace {

// Compared with a length in placeIndicator but with a squared length in onCall, where it amounts
// to about 0.00035 units.
constexpr float IndicatorMinDistance = 1.1920929e-07f;

// Destroys an indicator node by handle when its time is up: the node may be
// gone by then, and so may the character that made it.
struct CallIndicatorReaper {
    void destroy(KRN::PoolHandle node) { KRN::NodeManager::destroy(KRN::Node::get(node), false); }
};
CallIndicatorReaper callIndicatorReaper;

} // namespace

void PlayableCharacter::declareProperties(KRN::ComponentProperties<PlayableCharacter>& p)
{
    p.field("outsideSurvivalTime", &PlayableCharacter::m_outsideSurvivalTime, &Def::outsideSurvivalTime,
            "step=0.2 min=-1 max=10 ");
    p.field<KRN::PropertyType::Color4f>("color", &PlayableCharacter::m_color, &Def::color);
    p.field("sliverIndicatorScale", &PlayableCharacter::m_sliverIndicatorScale, &Def::sliverIndicatorScale);
    p.field("characterName", &PlayableCharacter::m_characterName, &Def::characterName);
    p.field("characterRace", &PlayableCharacter::m_characterRace, &Def::characterRace);
    p.field("characterID", &PlayableCharacter::m_characterID, &Def::characterID, "min=0 max=4");
    // The method is overloaded, so the cast picks the version without arguments.
    p.callback("acquireStartPosition", static_cast<void (PlayableCharacter::*)()>(
                                           &PlayableCharacter::acquireStartPosition));
}

void PlayableCharacter::init(void* data, KRN::InitStage::Enum stage)
{
    KRN::Component::init(data, stage);
    if (!owner())
        return;
    if (stage == KRN::InitStage::Created) {
        owner()->addTags(GameTags::player, false);
        // The session refuses (and logs) an id outside its five slots.
        SingleplayerSession::setCharacterColor(m_characterID, m_color, owner());
        KRN::Component* machine =
            KRN::ComponentManager::getComponent(KRN::FindFixedSymbol("BirdStateMachine"), owner()->components());
        m_stateMachine = machine ? machine->handle : KRN::PoolHandle();
        if (!machine)
            warnOnce(m_reportedStateMachine, "has no BirdStateMachine on its node");
        m_indicator = m_indicatorTarget = KRN::PoolHandle();
    } else if (stage == KRN::InitStage::SceneLoaded) {
        listenOnOwnNode<PlayableCharacter, &PlayableCharacter::cameInsideCamera>(this, "onScreen");
        listenOnOwnNode<PlayableCharacter, &PlayableCharacter::fellOutOfCamera>(this, "offScreen");
        listenOnOwnNode<PlayableCharacter, &PlayableCharacter::onCall>(this, "call");
    }
}

// The flag comes in by reference so that each kind of notice has its own and one does not silence
// another.
void PlayableCharacter::warnOnce(bool& reported, const char* text)
{
    if (reported)
        return;
    reported = true;
    KRN::Notices::notify(KRN::WarnLevel::Warning, text, this);
}

// The cast gives null when the current level is of another kind, and the overload then returns
// without moving anything.
void PlayableCharacter::acquireStartPosition() { acquireStartPosition(dynamic_cast<DuskraceLevel*>(GameLevel::current())); }

void PlayableCharacter::acquireStartPosition(DuskraceLevel* level)
{
    if (!owner() || SingleplayerSession::playerID(m_characterID) == -1 || !level)
        return;
    KRN::Node* start = level->startPositionNode(this);
    if (!start)
        return;
    KRN::Box2dBody* body = owner()->getComponent<KRN::Box2dBody>();
    if (!body) {
        warnOnce(m_reportedBody, "has no Box2dBody on its node; it stays where it is");
        return;
    }
    body->setModelPosition(start->pivotWorldPosition());
}

void PlayableCharacter::onLoose()
{
    KRN::Node* node = owner();
    if (!node)
        return;
    if (auto* input = node->getComponent<ConfigurablePlayerInput>())
        input->setActive(false);
    if (auto* input = node->getComponent<PlayerInput>())
        input->setActive(false);
    if (auto* respawn = node->getComponent<Respawn>())
        respawn->cancelRespawn();
}

// The vector packs two pairs: distances in x and y, their scales in z and w. With (2, 10, 1, 3) a
// distance of 6 gives t = 4 / 8 = 0.5 and a scale of 2; outside 2 to 10 it stays at 1 or 3. Equal
// distances would divide by zero, so they take the far scale.
float PlayableCharacter::indicatorScale(float distance) const
{
    const float nearDistance = m_sliverIndicatorScale.x, farDistance = m_sliverIndicatorScale.y;
    const float nearScale = m_sliverIndicatorScale.z, farScale = m_sliverIndicatorScale.w;
    const float t =
        nearDistance == farDistance ? 1.0f : std::clamp((distance - nearDistance) / (farDistance - nearDistance), 0.0f, 1.0f);
    return nearScale + (farScale - nearScale) * t;
}

// Returns 0 and leaves the indicator untouched when bird and target coincide, as there is no
// direction to turn it to; update relies on that 0 to skip the scaling.
float PlayableCharacter::placeIndicator(KRN::Node* indicator, KRN::Node* target)
{
    const KRN::V2f bird = owner()->worldPosition();
    const KRN::V2f goal = target->worldPosition();
    const KRN::V2f d = bird - goal;
    const float distance = glm::length(d);
    // Negated so that a NaN distance is turned away too.
    if (!(distance >= IndicatorMinDistance))
        return 0.0f;
    indicator->setPosition((bird + goal) * 0.5f);
    indicator->setRotation(signedDirectionAngle(d / distance));
    indicator->setDirty();
    indicator->setBoundingBoxDirty(true, true);
    return distance;
}

void PlayableCharacter::onCall(void*)
{
    if (!owner())
        return;
    const KRN::V2f bird = owner()->worldPosition();
    KRN::Node* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    auto consider = [&](KRN::Node* node) {
        if (!node)
            return;
        const KRN::V2f d = node->worldPosition() - bird;
        // Squared distances order the nodes just as well without a square root; of two equally
        // near nodes the first one considered wins.
        const float distance = glm::dot(d, d);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = node;
        }
    };
    std::vector<KRN::Component*> found;
    KRN::ComponentManager::getComponents(found, Sliver::_info.type);
    // Slivers are judged by their node's active state and must not have been dispensed; shards and
    // incals below are judged by the component's own active().
    for (KRN::Component* c : found)
        if (c->owner() && c->owner()->active() && !static_cast<Sliver*>(c)->wasDispensed())
            consider(c->owner());
    for (uint32_t type : {Shard::_info.type, Incal::_info.type}) {
        found.clear();
        KRN::ComponentManager::getComponents(found, type);
        for (KRN::Component* c : found)
            if (c->active())
                consider(c->owner());
    }
    if (!best || !(bestDistance > IndicatorMinDistance))
        return;
    KRN::NodeTemplate* particles = the<KRN::TemplateManager>()->getNodeTemplate("sliverIndicatorParticles");
    KRN::Node* indicator = particles ? particles->createObject(nullptr, KRN::FixedSymbol()) : nullptr;
    if (!indicator)
        return;
    // A second call overwrites both handles: update no longer moves the earlier indicator, but
    // that one still has its own task to destroy it.
    m_indicator = indicator->handle;
    m_indicatorTarget = best->handle;
    // Has to precede drawCircle, which reads the position set here.
    placeIndicator(indicator, best);
    KRN::Primitives::drawCircle(indicator->position(), 0.2f, KRN::V4f(1.0f), false, KRN::V2f(0.0f),
                                KRN::Layer::UIEditorWorld, 7.0f);
    // The node should outlast its last particle: one emitted at the end of the duration can live
    // for lifetime plus range, so 1 s, 0.5 s and a duration of 2 s add up to 3.5 s.
    float lifetime = 0.0f;
    if (const auto* system = indicator->getComponent<KRN::ParticleSystem>())
        lifetime = system->lifetime() + system->lifetimeRange() + system->duration();
    else
        warnOnce(m_reportedParticles, "the template \"sliverIndicatorParticles\" has no ParticleSystem; the "
                                      "indicator goes at the end of the frame");
    the<KRN::TaskManager>()->addTask(
        lifetime, KRN::createTask<&CallIndicatorReaper::destroy>(&callIndicatorReaper, indicator->handle), true, false);
}

void PlayableCharacter::update(KRN::UpdateStage::Enum)
{
    KRN::Node* indicator = KRN::Node::get(m_indicator);
    KRN::Node* target = KRN::Node::get(m_indicatorTarget);
    if (!indicator || !target || !owner())
        return;
    const float distance = placeIndicator(indicator, target);
    if (distance == 0.0f)
        return;
    if (auto* system = indicator->getComponent<KRN::ParticleSystem>())
        system->scale.y = indicatorScale(distance);
}

} // namespace KorrinGames
