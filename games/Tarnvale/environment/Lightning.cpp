/*
 * Runs a lightning bolt one strike at a time. initPosition picks a random start and slant, casts a
 * ray for the point it hits, fits the sprites to the length and starts a timed action sequence.
 * That sequence steers the component through events on its own node: "fireLightning" makes it
 * active if it is destructive, "finishedLightning" makes it idle again. update sends damage to
 * what is inside the trigger, using the hit point and fall direction stored by initPosition.
 */
#include "Tarnvale/environment/Lightning.h"

#include "Tarnvale/GameEvents.h"
#include "Tarnvale/GameStructs.h"
#include "Tarnvale/environment/Water.h"
#include "actions/ActionManager.h"
#include "actions/CoreActions.h"
#include "actions/NodeActions.h"
#include "actions/RendererActions.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/Box2dUserData.h"
#include "components/box2d/Box2dUtils.h"
#include "components/logic/Trigger.h"
#include "components/rendering/SpriteRenderer.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/Notices.h"

#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace KorrinGames {

namespace {

// The categories of the enum "CollisionCategory" a bolt's ray looks at.
constexpr uint16_t boltCategoryPlayer = 1;
constexpr uint16_t boltCategoryEnvironment = 2;
constexpr uint16_t boltCategoryCreature = 8;
constexpr uint16_t boltCategoryDynamic = 32;

// How far above its end the bolt's node sits.
constexpr float boltNodeDistance = 125.0f;

float boltRandom() { return float(std::rand()) / 2147483647.0f; }

void markMoved(KRN::Node* node)
{
    node->setDirty();
    node->setBoundingBoxDirty(true, true);
}

} // namespace

void Lightning::declareProperties(KRN::ComponentProperties<Lightning>& p)
{
    p.field("idleDuration", &Lightning::m_idleDuration, &Def::idleDuration);
    p.field("loadDuration", &Lightning::m_loadDuration, &Def::loadDuration);
    p.field("fireDuration", &Lightning::m_fireDuration, &Def::fireDuration);
    p.field("damage", &Lightning::m_damage, &Def::damage);
    p.field("destructive", &Lightning::m_destructive, &Def::destructive);
    p.field("previewOverlap", &Lightning::m_previewOverlap, &Def::previewOverlap);
    p.field("stunImpulseFactor", &Lightning::m_stunImpulseFactor, &Def::stunImpulseFactor);
}

void Lightning::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        m_complete = false;
        m_reportedIncomplete = false;
        m_busy = false;
        m_strikeAction = KRN::PoolHandle();
        m_hit = KRN::V2f(0.0f, 0.0f);
        // Straight down and not zero, because update() divides by m_fall.y.
        m_fall = KRN::V2f(0.0f, -1.0f);
    } else if (stage == KRN::InitStage::Created) {
        listenOnOwnNode<Lightning, &Lightning::fireLightning>(this, "fireLightning");
        listenOnOwnNode<Lightning, &Lightning::setIdle>(this, "finishedLightning");
        findParts();
        m_strikeAction = KRN::PoolHandle();
        m_busy = false;
        setActive(false);
    }
}

void Lightning::findParts()
{
    KRN::Node* node = owner();
    // Accepts a null parent, so without "graphics" the lookups beneath it come back null too and
    // need no checks of their own.
    auto child = [](KRN::Node* parent, const char* name) -> KRN::Node* {
        const KRN::Symbol symbol = KRN::FindSymbol(name);
        return parent && !symbol.empty() ? parent->getChild(symbol, false) : nullptr;
    };
    auto spriteOf = [](KRN::Node* n) -> KRN::PoolHandle {
        KRN::SpriteRenderer* s = n ? n->getComponent<KRN::SpriteRenderer>() : nullptr;
        return s ? s->handle : KRN::PoolHandle();
    };
    auto handleOf = [](const KRN::PooledObject* o) { return o ? o->handle : KRN::PoolHandle(); };
    KRN::Node* graphics = child(node, "graphics");
    KRN::Node* impact = child(graphics, "impact");
    KRN::Node* particles = child(graphics, "impactParticles");
    m_graphics = handleOf(graphics);
    m_impact = handleOf(impact);
    m_impactParticles = handleOf(particles);
    m_impactSprite = spriteOf(impact);
    m_preview = spriteOf(child(graphics, "preview"));
    m_lightning = spriteOf(child(graphics, "lightning"));
    for (KRN::PoolHandle h : {m_preview, m_lightning, m_impactSprite})
        if (KRN::SpriteRenderer* s = sprite(h))
            s->setAlpha(0.0f);
    m_body = handleOf(node->getComponent<KRN::Box2dBody>());
    m_fixture = handleOf(node->getComponent<KRN::Box2dFixture>());
    m_trigger = handleOf(node->getComponent<KRN::Trigger>());
    // Worked out only here: a part destroyed later leaves it true, so initPosition still tests the
    // parts it positions.
    m_complete = graphics && impact && particles && m_impactSprite && m_preview && m_lightning && m_body &&
                 m_fixture && m_trigger;
}

void Lightning::deInit()
{
    // The manager may already be gone at shutdown. Otherwise the sequence must be removed, as its
    // steps were given this component and would still send events for it.
    if (Singleton<KRN::ActionManager>::exists())
        the<KRN::ActionManager>()->removeAction(m_strikeAction);
    m_strikeAction = KRN::PoolHandle();
    m_busy = false;
    Super::deInit();
}

KRN::SpriteRenderer* Lightning::sprite(KRN::PoolHandle handle) const
{
    return static_cast<KRN::SpriteRenderer*>(
        KRN::ComponentManager::getComponent(KRN::SpriteRenderer::_info.type, handle));
}

KRN::Node* Lightning::part(KRN::PoolHandle handle) const { return handle ? KRN::Node::get(handle) : nullptr; }

KRN::Box2dBody* Lightning::body() const
{
    return static_cast<KRN::Box2dBody*>(KRN::ComponentManager::getComponent(KRN::Box2dBody::_info.type, m_body));
}

KRN::Trigger* Lightning::trigger() const
{
    return static_cast<KRN::Trigger*>(KRN::ComponentManager::getComponent(KRN::Trigger::_info.type, m_trigger));
}

// Box2D reports the fixtures along the ray in no particular order. Returning 1 continues with the
// ray uncut, which lets this fixture through; returning the fraction cuts the ray at this hit, so
// that farther ones drop out.
float Lightning::RayCastCallback::ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2&,
                                                float fraction)
{
    const KRN::V2f p = KRN::Box2dUtils::physicsToWorld(point);
    const uint16_t category = fixture->GetFilterData().categoryBits;
    // Tested first, so a player or creature bit lets the bolt through even beside a blocking one:
    // category 2 | 8 = 10 does not stop it.
    if (category & (boltCategoryPlayer | boltCategoryCreature))
        return 1.0f;
    if (!(category & (boltCategoryEnvironment | boltCategoryDynamic)))
        return 1.0f;
    KRN::Box2dFixture* component = KRN::fixtureComponent(fixture);
    KRN::Node* node = component ? component->owner() : nullptr;
    if (node && node->getComponentByType(Lightning::_info.type, false))
        return 1.0f;
    if (fixture->IsSensor()) {
        // Of all sensors only a water surface stops a bolt.
        if (!node || !node->getComponentByType(Water::_info.type, false))
            return 1.0f;
    }
    // nearestDistance begins as the ray's full length in world units, so both points are converted
    // back before they are compared.
    const KRN::V2f from = KRN::Box2dUtils::physicsToWorld(start);
    const float distance = glm::length(p - from);
    if (!(nearestDistance > distance))
        return 1.0f;
    nearestDistance = distance;
    hit = p;
    hasHit = true;
    return fraction;
}

KRN::PoolHandle Lightning::initPosition(KRN::AxisAlignedBox2<float> box, float minAngle, float maxAngle)
{
    KRN::Node* node = owner();
    KRN::Box2dBody* bolt = body();
    if (!m_complete || !node || !bolt) {
        if (!m_reportedIncomplete) {
            m_reportedIncomplete = true;
            KRN::Notices::notify(KRN::WarnLevel::Error,
                                 "the bolt's template lacks a part it needs (body, fixture, trigger, \"graphics\" with "
                                 "\"impact\", \"impactParticles\", \"preview\" and \"lightning\"): it never strikes",
                                 this);
        }
        return KRN::PoolHandle();
    }
    // A strike begun while a missed one still waits would otherwise be ended
    // early by that miss's "finishedLightning".
    KRN::ActionManager* actions = the<KRN::ActionManager>();
    actions->removeAction(m_strikeAction);
    m_strikeAction = KRN::PoolHandle();

    m_busy = true;
    const float r1 = boltRandom();
    const float top = box.max.y;
    const float height = box.max.y - box.min.y;
    const KRN::V2f start(box.min.x + (box.max.x - box.min.x) * boltRandom(), top);
    const float degrees = minAngle + (maxAngle - minAngle) * boltRandom();
    const float a = degrees * 0.017453292f;
    // A unit vector, with 0 degrees giving (0, -1). The ray has to drop the box's full height, so
    // its length is the height over the vertical part: at 60 degrees and a height of 100, 100 /
    // 0.5 = 200.
    const KRN::V2f d(std::sin(a), -std::cos(a));
    const float wait = m_idleDuration * r1;

    RayCastCallback ray;
    // At 90 degrees or more from the vertical the ray would never reach the
    // box's bottom: such a strike misses.
    const float length = d.y < 0.0f ? height / -d.y : 0.0f;
    // Turns away a box without height and a nearly level ray whose length overflows. No ray is
    // cast then, and the strike counts as a miss.
    if (std::isfinite(length) && length > 0.0f) {
        const KRN::V2f end = start + d * length;
        ray.nearestDistance = length;
        ray.start = KRN::Box2dUtils::worldToPhysics(start);
        ray.end = KRN::Box2dUtils::worldToPhysics(end);
        if (b2World* world = KRN::Box2dManager::world())
            world->RayCast(&ray, ray.start, ray.end);
    }

    if (!ray.hasHit) {
        // A miss is not busy, yet it still waits and sends "finishedLightning", so a listener
        // hears the end of a strike either way.
        m_busy = false;
        m_strikeAction = actions->runSequence(
            {new KRN::Actions::Delay(wait),
             new KRN::Actions::SendComponentEvent(node, KRN::Symbolize("finishedLightning"), this)});
        return m_strikeAction;
    }

    const KRN::V2f hit = ray.hit;
    // Kept for update(), which derives the bolt's slant from them. They change only on a hit,
    // where d.y is negative, so m_fall.y stays nonzero.
    m_hit = hit;
    m_fall = d;
    bolt->setModelPosition(hit - d * boltNodeDistance);
    bolt->setAngle(0.0f);
    const KRN::V2f hitLocal = node->globalToLocal(hit);
    const float boltLength = std::fabs(hit.y - top);

    KRN::Node* graphics = part(m_graphics);
    KRN::Node* impact = part(m_impact);
    KRN::Node* particles = part(m_impactParticles);
    if (graphics) {
        // For an upright, unscaled bolt 300 long, the hit lies at local y -125, so graphics goes
        // to -125 + 150 = 25; the impact, placed 150 below that, is back at -125.
        graphics->setPosition(KRN::V2f(0.0f, hitLocal.y + 0.5f * boltLength));
        markMoved(graphics);
    }
    KRN::SpriteRenderer* lightning = sprite(m_lightning);
    const float width = lightning ? lightning->size().x : 0.0f;
    if (KRN::SpriteRenderer* preview = sprite(m_preview))
        preview->setSize(KRN::V2f(width, m_previewOverlap * boltLength));
    if (lightning)
        lightning->setSize(KRN::V2f(width, boltLength));
    if (impact) {
        // Position and scale are set anew because runStrike moves and scales this node; otherwise
        // its shifts of 3 would add up over the strikes.
        impact->setPosition(KRN::V2f(0.0f, -0.5f * boltLength));
        impact->setScale(KRN::V2f(0.5f, 0.5f));
        markMoved(impact);
    }
    if (particles) {
        particles->setPosition(KRN::V2f(0.0f, -0.5f * boltLength));
        markMoved(particles);
    }
    // The same angle as d: turning (0, -1) counter-clockwise by it gives (sin, -cos).
    bolt->setAngle(degrees * (3.14159265f / 180.0f));
    m_strikeAction = runStrike(wait);
    return m_strikeAction;
}

KRN::PoolHandle Lightning::runStrike(float wait)
{
    namespace A = KRN::Actions;
    KRN::Node* node = owner();
    KRN::Node* impact = part(m_impact);
    auto event = [&](const char* name) { return new A::SendComponentEvent(node, KRN::Symbolize(name), this); };
    // Fades write also to inactive renderers.
    auto fade = [](KRN::PoolHandle renderer, float duration, float alpha) {
        return new A::FadeAlpha(renderer, duration, alpha, false);
    };
    // The load steps take 5/8, 2/8 and 1/8 of m_loadDuration: with 0.8 they last 0.5, 0.2 and 0.1.
    // While firing, the impact grows and shifts during the first third of m_fireDuration, and the
    // fades take all of it. "finishedLightning" must come last, since setIdle hides the sprites
    // and makes the component inactive.
    return the<KRN::ActionManager>()->runSequence(
        {new A::Delay(wait), event("startedLightning"), event("loadLightning"),
         fade(m_preview, m_loadDuration * 5.0f * 0.125f, 0.2f), fade(m_preview, m_loadDuration * 2.0f * 0.125f, 0.0f),
         new A::Delay(m_loadDuration * 0.125f), event("fireLightning"),
         new A::SetNodeActive(part(m_impactParticles), true),
         new A::Parallel({fade(m_lightning, m_fireDuration, 1.0f), fade(m_impactSprite, m_fireDuration, 0.8f),
                          new A::ScaleNodeTo(impact, m_fireDuration / 3.0f, KRN::V2f(0.8f, 0.8f)),
                          new A::MoveNodeBy(impact, m_fireDuration / 3.0f, KRN::V2f(0.0f, 3.0f)),
                          fade(m_preview, m_fireDuration, 0.0f)}),
         event("finishedLightning")});
}

void Lightning::fireLightning(void*)
{
    if (m_destructive)
        setActive(true);
}

void Lightning::setIdle(void*)
{
    setActive(false);
    // The firing step ends with the bolt at alpha 1 and the impact at 0.8; without this reset they
    // would stay visible.
    for (KRN::PoolHandle h : {m_lightning, m_impactSprite, m_preview})
        if (KRN::SpriteRenderer* s = sprite(h))
            s->setAlpha(0.0f);
    m_busy = false;
}

void Lightning::update(KRN::UpdateStage::Enum)
{
    KRN::Trigger* zone = trigger();
    KRN::Node* node = owner();
    if (!zone || !node)
        return;
    // Receivers may change what is inside while they are told.
    const std::vector<KRN::PoolHandle> inside(zone->insideHandles().begin(), zone->insideHandles().end());
    KRN::EventManager* events = the<KRN::EventManager>();
    for (KRN::PoolHandle handle : inside) {
        // Looked up per entry, since telling one victim may have destroyed a later one.
        KRN::Node* victim = KRN::Node::get(handle);
        if (!victim)
            continue;
        // Aside from the bolt itself: its node hangs far up the slanted bolt,
        // where a few degrees put it many units to one side.
        const KRN::V2f at = victim->worldPosition();
        // The bolt's x at the victim's height. With the hit at (100, 0) and a slant of 45 degrees,
        // m_fall.x / m_fall.y is -1, so at height 50 the bolt is at x 50. A victim at x 60 is 10
        // to its right and, with a positive factor, is pushed further right.
        const float boltX = m_hit.x + m_fall.x / m_fall.y * (at.y - m_hit.y);
        // Built afresh for each victim, so a receiver's changes to it do not reach the next.
        Damage damage = Damage::defaultDescriptor();
        damage.amount = m_damage;
        damage.kind = Damage::Electric;
        damage.impulse = KRN::V2f((at.x - boltX) * m_stunImpulseFactor.x, -m_stunImpulseFactor.y);
        damage.angularImpulse = 0.8f;
        damage.recoverDuration = 0.5f;
        damage.invincibleDuration = 0.75f;
        events->emitNodeEvent(victim, "damage", &damage);
    }
}

KRN_REGISTER_COMPONENT(Lightning)

} // namespace KorrinGames
