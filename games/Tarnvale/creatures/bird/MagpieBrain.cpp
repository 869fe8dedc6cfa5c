/*
 * Adds six states around carrying a shard to the base brain and lets the bird throw its shard to a
 * group member when the player comes near. init creates and registers the states; wire then needs
 * them to look up the sibling components and add the numbered transition rows, which read
 * component properties, node events or this class's own predicates. Each update runs the base and
 * then pass, which picks a receiver and starts the throw. The thrower's armed state links the two
 * halves: row 10 reads it to enter throw, and pass reads it so as not to start a second one.
 */
#include "Tarnvale/creatures/bird/MagpieBrain.h"

#include "Tarnvale/GameStructs.h"
#include "Tarnvale/behaviours/ThrowBehaviour.h"
#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/creatures/bird/MagpieObserver.h"
#include "Tarnvale/environment/Water.h"
#include "Tarnvale/gameplay/Health.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/Box2dUserData.h"
#include "components/box2d/Raycast.h"
#include "componentsystem/ComponentRef.h"
#include "core/GeometryUtils.h"
#include "core/Node.h"
#include "core/stateMachine/Condition.h"
#include "core/stateMachine/Transition.h"

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(MagpieBrain)

namespace {

// Lengths under this count as zero, so that no vector is divided by them.
constexpr float magpieEpsilon = 1.1920929e-7f;

// The node's component of exactly that class, or null.
template <class T>
T* magpieBrainExact(const KRN::Node* node)
{
    return node ? static_cast<T*>(node->getComponentByType(T::_info.type, false)) : nullptr;
}

float magpieLength(KRN::V2f v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// Builds the rows, leaving out those whose reader the node lacks and
// collecting the missing class names for one report.
class MagpieWiring {
public:
    explicit MagpieWiring(KRN::Node* node) : m_node(node) {}

    // A row on one bool property of the node's component of that class (or a
    // derived one), added to every origin; null when the node has none.
    KRN::PropertyTransition* row(KRN::State* target, std::initializer_list<KRN::State*> from, const char* className,
                                 const char* property, bool expected)
    {
        auto* t = new KRN::PropertyTransition(target);
        // The transition is deleted before any state has seen it, so a missing component leaves no
        // half-built row behind.
        if (!t->addProperty(className, property, expected, m_node)) {
            delete t;
            missing(className);
            return nullptr;
        }
        // All origins share this one transition object, so a condition added to the returned
        // pointer holds for each of them.
        for (KRN::State* s : from)
            s->addTransition(t);
        return t;
    }
    // A row on a call condition; none when `present` is false.
    void call(KRN::State* target, std::initializer_list<KRN::State*> from, KRN::Condition* condition, bool present,
              const char* className)
    {
        // The caller has already created the condition, so this method takes it over and must free
        // it when no row is built.
        if (!present) {
            delete condition;
            missing(className);
            return;
        }
        auto* t = new KRN::PropertyTransition(target);
        t->addCondition(condition);
        for (KRN::State* s : from)
            s->addTransition(t);
    }
    void missing(const char* className)
    {
        // Compares text, not pointers, so a class that several rows need is reported once.
        if (std::find(m_missing.begin(), m_missing.end(), className) == m_missing.end())
            m_missing.push_back(className);
    }
    std::string report() const
    {
        std::string text;
        for (const std::string& m : m_missing)
            text += (text.empty() ? "" : ", ") + m;
        return text;
    }

private:
    KRN::Node* m_node;
    std::vector<std::string> m_missing;
};

} // namespace

void MagpieBrain::declareProperties(KRN::ComponentProperties<MagpieBrain>& p)
{
    p.field("passRadius", &MagpieBrain::passRadius, &Def::passRadius);
    p.ro("shouldRetrieve", &MagpieBrain::shouldRetrieve).unsaved();
}

void MagpieBrain::init(void* data, KRN::InitStage::Enum stage)
{
    GameBrain::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        passRadius = Def().passRadius;
        m_retrieve = m_flee = m_tease = m_pause = m_throw = m_guard = nullptr;
        m_grabber = m_thrower = m_observer = KRN::PoolHandle();
    } else if (stage == KRN::InitStage::DefApplied) {
        // Without a machine the six pointers stay null, and wire stops on the null m_retrieve.
        if (!m_machine)
            return;
        // The two arrays run in parallel and must keep the same order. The names matter beyond
        // display: pass compares a member's state name with "pause".
        KRN::State** states[] = {&m_retrieve, &m_flee, &m_tease, &m_pause, &m_throw, &m_guard};
        const char* names[] = {"retrieve", "flee", "tease", "pause", "throw", "guard"};
        for (size_t i = 0; i < 6; ++i) {
            *states[i] = new KRN::State(names[i], true, owner());
            (*states[i])->setParent(m_conscious);
            registerState(*states[i]);
        }
        if (owner())
            owner()->addTags(GameTags::bird | GameTags::creature | GameTags::magpie, false);
    }
}

// The pointers are nulled once the base has released the states, so none is left pointing at a
// freed one.
void MagpieBrain::deInit()
{
    GameBrain::deInit(); // the machine takes the six states with it
    m_retrieve = m_flee = m_tease = m_pause = m_throw = m_guard = nullptr;
    m_grabber = m_thrower = m_observer = KRN::PoolHandle();
}

Grabber* MagpieBrain::grabber() const { return KRN::resolveComponent<Grabber>(m_grabber); }
ThrowBehaviour* MagpieBrain::thrower() const { return KRN::resolveComponent<ThrowBehaviour>(m_thrower); }
MagpieObserver* MagpieBrain::observer() const { return KRN::resolveComponent<MagpieObserver>(m_observer); }

// False only for a bird that holds its shard and sees no player. A missing grabber counts as
// holding none, a missing observer as seeing nobody.
bool MagpieBrain::shouldRetrieve() const
{
    const Grabber* g = grabber();
    const MagpieObserver* o = observer();
    return !(g && g->hasShard()) || (o && o->seenPlayer());
}

bool MagpieBrain::throwing() const
{
    const ThrowBehaviour* t = thrower();
    return t && t->armed();
}

bool MagpieBrain::hasMaster() const
{
    const MagpieObserver* o = observer();
    return o && o->hasMaster();
}

// The base goes first because row 3 extends the routine-to-alert transitions it has made. The
// handles are resolved before the rows, since rows 10, 13 and 15 are built only if their component
// was found.
void MagpieBrain::wire()
{
    GameBrain::wire();
    KRN::Node* node = owner();
    if (!m_machine || !m_retrieve || !node)
        return;
    m_grabber = KRN::handleOf(magpieBrainExact<Grabber>(node));
    m_thrower = KRN::handleOf(magpieBrainExact<ThrowBehaviour>(node));
    m_observer = KRN::handleOf(magpieBrainExact<MagpieObserver>(node));

    MagpieWiring w(node);
    w.row(m_alert, {m_retrieve}, "MagpieObserver", "seesShard", false);                 // 1
    w.row(m_routine, {m_tease, m_flee, m_pause}, "MagpieObserver", "seesPlayer", false); // 2
    // 3: a magpie that holds its shard unseen stays calm.
    KRN::PropertyBase* retrieve =
        KRN::ComponentManager::getComponentProperty(KRN::FindFixedSymbol("MagpieBrain"), "shouldRetrieve");
    // Narrows the existing transitions with a further condition instead of adding a row. Those
    // that are not property transitions are passed over.
    for (KRN::Transition* t : m_routine->transitions())
        if (t->target() == m_alert)
            if (auto* p = dynamic_cast<KRN::PropertyTransition*>(t))
                p->addComponentProperty(retrieve, true, this);
    w.row(m_retrieve, {m_alert, m_alarm}, "MagpieObserver", "seesShard", true); // 4
    // Covers throw as well, so a bird whose shard has left it ends up in pause. Rows 2 and 6 lead
    // out again.
    w.row(m_pause, {m_tease, m_flee, m_throw}, "Grabber", "hasShard", false);   // 5
    m_pause->addTransition(new KRN::EventTransition(m_retrieve, node, "retrieve")); // 6
    w.row(m_flee, {m_retrieve}, "Grabber", "hasShard", true);                   // 7
    w.row(m_flee, {m_tease}, "WorldView", "intruderVisible", true);              // 8
    w.row(m_tease, {m_flee}, "WorldView", "intruderVisible", false);             // 9
    w.call(m_throw, {m_flee, m_tease}, KRN::Condition0::create<MagpieBrain, &MagpieBrain::throwing>(this, true),
           !m_thrower.isNull(), "ThrowBehaviour"); // 10
    w.row(m_panic, {m_alert}, "Health", "critical", true);                       // 11
    m_resting->addTransition(new KRN::EventTransition(m_routine, node, "flyAway")); // 12
    const bool observed = !m_observer.isNull();
    // Rows 13 and 15 test the same predicate with opposite values: having a master leads from
    // retrieve into guard, losing it leads from guard to alert.
    w.call(m_guard, {m_retrieve}, KRN::Condition0::create<MagpieBrain, &MagpieBrain::hasMaster>(this, true), observed,
           "MagpieObserver"); // 13
    w.row(m_retrieve, {m_guard}, "MagpieObserver", "isClosestToShard", true); // 14
    w.call(m_alert, {m_guard}, KRN::Condition0::create<MagpieBrain, &MagpieBrain::hasMaster>(this, false), observed,
           "MagpieObserver"); // 15

    // Reported once for the whole wiring, with the class names joined by commas, such as "Grabber,
    // Health".
    const std::string missing = w.report();
    if (!missing.empty())
        report(this, "no " + missing + " on the node: the magpie's rows on them are left out");
}

void MagpieBrain::update(KRN::UpdateStage::Enum stage)
{
    GameBrain::update(stage);
    pass();
}

// Returns the member thrown to, or null when no throw was started. It needs a held shard, a bird
// out of the water, a player its observer has seen within passRadius, and a thrower that is not
// yet armed.
MagpieObserver* MagpieBrain::pass()
{
    KRN::Node* node = owner();
    const Grabber* g = grabber();
    if (!node || node->hasAnyTags(Water::UnderwaterTag) || !g || !g->hasShard())
        return nullptr;
    MagpieObserver* own = observer();
    ThrowBehaviour* throwBehaviour = thrower();
    const KRN::Node* player = own ? own->seenPlayer() : nullptr;
    if (!player || !throwBehaviour)
        return nullptr;
    const KRN::V2f here = node->position();
    const KRN::V2f p = player->position() - here;
    const float r = magpieLength(p);
    if (!(passRadius > r) || throwBehaviour->armed())
        return nullptr;
    const std::vector<MagpieObserver*> members = own->members();
    if (members.empty())
        return nullptr;
    // The player on the magpie itself: no direction to avoid.
    const KRN::V2f u = r > magpieEpsilon ? p / r : KRN::V2f(0.0f, 0.0f);

    // Taken from the body's first fixture for the ray below; it stays 0 when there is no body or
    // no fixture component.
    u16 ownGroup = 0;
    if (const KRN::Box2dBody* body = node->getComponent<KRN::Box2dBody>(); body && body->body())
        if (b2Fixture* first = body->body()->GetFixtureList())
            if (const KRN::Box2dFixture* fixture = KRN::fixtureComponent(first))
                ownGroup = u16(fixture->collisionGroup());
    // Both categories are in the mask so that the ray can be stopped by an obstacle as well as
    // reach a member.
    const u16 mask = KRN::Box2dManager::collisionCategory(KRN::FixedSymbolize("environment")) |
                     KRN::Box2dManager::collisionCategory(KRN::FixedSymbolize("dynamic"));

    MagpieObserver* best = nullptr;
    float bestScore = 0.0f;
    KRN::V2f bestDirection(0.0f, 0.0f);
    for (MagpieObserver* m : members) {
        KRN::Node* other = m->owner();
        if (m == own || !other)
            continue;
        // Without a Health a member is not critical.
        const Health* health = magpieBrainExact<Health>(other);
        // A member without a brain is not ruled out by the pause test.
        const MagpieBrain* brain = m->brain();
        if ((health && health->critical()) || other->hasAnyTags(Water::UnderwaterTag) ||
            (brain && brain->currentStateName() == KRN::Symbolize("pause")))
            continue;
        const KRN::V2f q = other->position() - here;
        const float d = magpieLength(q);
        // A member at the same spot gives no direction to throw in.
        if (d < magpieEpsilon)
            continue;
        const KRN::V2f dir = q / d;
        // The clamp keeps rounding from pushing the value outside what acos accepts. When the
        // player is on top of the magpie, u is zero, the dot product is 0 and every member is at
        // 90 degrees, so none is dropped for its angle.
        const float dot = std::clamp(dir.x * u.x + dir.y * u.y, -1.0f, 1.0f);
        const float a = std::fabs(std::acos(dot) * 57.295776f);
        if (a < 10.0f)
            continue; // in line with the player
        // The member qualifies only if the fixture hit belongs to its own node tree. An obstacle
        // in the way, or no hit at all, rules it out.
        const KRN::RaycastCallback hit = KRN::Raycast::cast(here, other->position(), false, mask, ownGroup);
        if (!hit.fixture || !hit.fixture->owner() || hit.fixture->owner()->root() != other)
            continue;
        // Lowest wins: distance plus the degrees missing from directly opposite the player. A
        // member 100 away at 180 degrees scores 100 and beats one 40 away at 90 degrees, which
        // scores 130. On a tie the earlier member stays.
        const float score = d + (180.0f - a);
        if (!best || score < bestScore) {
            best = m;
            bestScore = score;
            bestDirection = dir;
        }
    }
    if (!best)
        return nullptr;

    // Turns the vertical part of the direction into 0 for y = -1, 0.5 for level and 1 for y = 1.
    // The speed therefore runs from passImpulse up to passImpulse plus upwardImpulseFactor.
    const float t = std::clamp((bestDirection.y + 1.0f) * 0.5f, 0.0f, 1.0f);
    const float speed = t * throwBehaviour->upwardImpulseFactor + throwBehaviour->passImpulse;
    const KRN::Box2dBody* receiverBody = best->body();
    // A receiver without a body is treated as standing still.
    const KRN::V2f receiverVelocity = receiverBody ? receiverBody->velocity() : KRN::V2f(0.0f, 0.0f);
    const KRN::V2f aim = KRN::GeometryUtils::predictIntersection(here, KRN::V2f(speed, speed), best->owner()->position(),
                                                                 receiverVelocity, 3.0f);
    // The throw goes towards the predicted meeting point, not the receiver's present position. The
    // speed was still chosen from the present direction.
    const KRN::V2f toAim = aim - here;
    const float length = magpieLength(toAim);
    if (length < magpieEpsilon)
        return nullptr;
    throwBehaviour->startThrowing(toAim / length * speed);
    // Comes after the last early return, so a pass that is given up leaves the receiver untouched.
    best->forceClosestToShard(best);
    return best;
}

} // namespace KorrinGames
