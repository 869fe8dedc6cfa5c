/*
 * Grows a wave front tick by tick and turns physics contacts with it into a push and, for some
 * nodes, damage. The growth and the end of the wave belong to update; onPreSolveCollision runs
 * inside the physics step and does the pushing. Damage goes from there through a task to
 * dealDamageLater and then dealDamage, because the Box2D world is locked while its callbacks run.
 * Fixture and limit are held as handles and resolved at each use.
 */
#include "Tarnvale/environment/Shockwave.h"

#include "Tarnvale/GameStructs.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dContact.h"
#include "components/box2d/Box2dFixture.h"
#include "components/logic/NodeFilter.h"
#include "components/logic/TagBits.h"
#include "componentsystem/ComponentRef.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "core/Node.h"
#include "core/Notices.h"
#include "core/tasks/TaskManager.h"

#include <box2d/box2d.h>
#include <glm/geometric.hpp>

namespace KorrinGames {

namespace {
// Distances from the centre below this count as zero, which keeps the divisions by that distance
// finite.
constexpr float shockwaveCentreEpsilon = 1.1920929e-7f;
}

void Shockwave::declareProperties(KRN::ComponentProperties<Shockwave>& p)
{
    p.field("expansionVelocity", &Shockwave::m_expansionVelocity, &Def::expansionVelocity);
    p.field("fallOffFactor", &Shockwave::m_fallOffFactor, &Def::fallOffFactor);
    p.field("force", &Shockwave::m_force, &Def::force);
    p.field("damage", &Shockwave::m_damage, &Def::damage);
    p.accessor("damageTags", &Shockwave::damageTags, &Shockwave::setDamageTags, &Def::damageTags);
}

void Shockwave::setDamageTags(const std::vector<KRN::FixedSymbol>& tags)
{
    // Names and bit mask must change together: the contact handler tests only the mask.
    m_damageTags = tags;
    m_damageTagBits = KRN::TagBits::of(tags);
}

KRN::Node* Shockwave::limitNode() const { return KRN::Node::get(m_limit); }

void Shockwave::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        m_body = m_fixture = m_limit = KRN::PoolHandle();
        m_tasks.clear();
        return;
    }
    if (stage != KRN::InitStage::Created)
        return;
    KRN::Node* node = owner();
    auto* body = static_cast<KRN::Box2dBody*>(node->getComponentByType(KRN::Box2dBody::_info.type, false));
    m_body = body ? body->handle : KRN::PoolHandle();
    if (body)
        body->setUsePreSolveEvent(true);
    const KRN::Component* fixture = node->getComponentByType(KRN::Box2dFixture::_info.type, false);
    m_fixture = fixture ? fixture->handle : KRN::PoolHandle();

    KRN::EventManager* events = the<KRN::EventManager>();
    KRN::Event* preSolve = events->getEvent(node, "onPreSolveCollision");
    preSolve->connectMethod<Shockwave, &Shockwave::onPreSolveCollision>(this);
    events->addSubscriber(this, preSolve);

    if (node->children().empty()) {
        m_limit = KRN::PoolHandle();
        KRN::Notices::notify(KRN::WarnLevel::Warning,
                             "no first child marks the wave's largest extent: it never ends by its size", this);
        return;
    }
    // The limit keeps its size and place while the wave's node grows.
    KRN::Node* limit = node->children().front();
    m_limit = limit->handle;
    // Without this the limit would scale with its parent, and the size test in update could not
    // end the wave.
    limit->setUseParentTransform(false);
    limit->setPosition(node->position());
    limit->setDirty();
    limit->setBoundingBoxDirty(true, true);
}

void Shockwave::deInit()
{
    // The tasks call back into this object, so pending ones are cancelled before it goes. The
    // manager may already be gone, hence the test.
    if (Singleton<KRN::TaskManager>::exists())
        for (const KRN::PoolHandle task : m_tasks)
            if (the<KRN::TaskManager>()->isValid(task))
                the<KRN::TaskManager>()->cancel(task, true);
    m_tasks.clear();
    Super::deInit();
}

void Shockwave::update(KRN::UpdateStage::Enum)
{
    auto* fixture = KRN::resolveComponent<KRN::Box2dFixture>(m_fixture);
    if (!fixture)
        return;
    KRN::Node* node = owner();
    // At expansionVelocity 10 and a time scale of 0.5, one second of ticks adds 5 to each axis of
    // the scale.
    const float growth = m_expansionVelocity * float(KRN::GameClock::TICK_DURATION) *
                         float(the<KRN::GameClock>()->effectiveTimeScale());
    node->setScale(node->scale() + KRN::V2f(growth, growth));
    node->setDirty();
    node->setBoundingBoxDirty(true, true);
    // The fixtures are rebuilt after the scale has changed, or the shape would lag behind the
    // node.
    fixture->resetFixtures(true);

    KRN::Node* limit = limitNode();
    if (!limit)
        return;
    const KRN::AxisAlignedBox2f own = node->boundingBox();
    const KRN::AxisAlignedBox2f bounds = limit->boundingBox();
    if (own.max.x - own.min.x > bounds.max.x - bounds.min.x || own.max.y - own.min.y > bounds.max.y - bounds.min.y)
        node->setActive(false);
}

KRN::V2f Shockwave::push(KRN::V2f centre, KRN::V2f contactPoint, KRN::V2f bodyPosition) const
{
    // With force 10, fallOffFactor 10, centre (0, 0), contact (5, 0) and body (3, 0), dCP 5
    // exceeds l 3, dBP is 2, the divisor 20 and the push (0.5, 0). A body at (6, 0) keeps divisor
    // 1 and gets (10, 0).
    const float dCP = glm::length(centre - contactPoint);
    const float dBP = glm::length(bodyPosition - contactPoint);
    const float l = glm::length(bodyPosition - centre);
    if (l < shockwaveCentreEpsilon)
        return KRN::V2f(0.0f, 0.0f);
    // The front has passed the body: weaker the farther behind it.
    float divisor = dCP > l ? dBP * m_fallOffFactor : 1.0f;
    if (divisor == 0.0f)
        divisor = 1.0f;
    return (bodyPosition - centre) / l * (m_force / divisor);
}

void Shockwave::onPreSolveCollision(void* payload)
{
    auto* contact = static_cast<KRN::Box2dContact*>(payload);
    if (!contact || !contact->contact || !contact->otherBody)
        return;
    KRN::Node* other = contact->otherBody->owner();
    const auto* fixture = KRN::resolveComponent<KRN::Box2dFixture>(m_fixture);
    // Nodes the filter refuses return before the contact is disabled, so this handler leaves their
    // collision as it was.
    const KRN::NodeFilter* filter = fixture ? fixture->nodeFilter() : nullptr;
    if (filter && other && !filter->filter(other))
        return;
    // Box2D enables a contact again in each step, so this has to be repeated every time.
    contact->contact->SetEnabled(false);

    const KRN::V2f centre = owner()->position();
    const KRN::V2f body = contact->otherBody->position();
    const float l = glm::length(body - centre);
    if (l < shockwaveCentreEpsilon)
        return;
    const KRN::V2f force = push(centre, contact->getWorldContactPoint(0), body);
    contact->otherBody->applyForceAtLocalPosition(force, contact->getLocalContactPoint(contact->otherBody), false);

    // Two separate tests, since both a damage tag and the alive tag are needed; one test against
    // the joined bits would accept either.
    if (!other || !other->hasAnyTags(m_damageTagBits) || !other->hasAnyTags(GameTags::alive))
        return;
    KRN::TaskManager* tasks = the<KRN::TaskManager>();
    std::erase_if(m_tasks, [tasks](KRN::PoolHandle task) { return !tasks->isValid(task); });
    // Damage 1000 at distance 4 gives 250; l is at least the epsilon here.
    const KRN::PoolHandle task = KRN::createTask<&Shockwave::dealDamageLater>(this, other->handle, m_damage / l);
    m_tasks.push_back(task);
    tasks->addTask(0.0f, task, true, false);
}

void Shockwave::dealDamageLater(KRN::PoolHandle node, float amount)
{
    if (KRN::Node* victim = KRN::Node::get(node))
        dealDamage(victim, amount);
}

void Shockwave::dealDamage(KRN::Node* node, float amount)
{
    if (!node)
        return;
    // The record lives in this stack frame and goes out by address, so a handler has to copy what
    // it wants to keep.
    Damage record = Damage::defaultDescriptor();
    record.amount = amount;
    record.kind = Damage::Ballistic;
    record.angularImpulse = 1.0f;
    record.recoverDuration = 1.0f;
    the<KRN::EventManager>()->emitNodeEvent(node, "damage", &record);
}

KRN_REGISTER_COMPONENT(Shockwave)

} // namespace KorrinGames
