/*
 * Extends the shared brain graph with the transitions of three bird species. At DefApplied init()
 * tags the node, and wire() first lets GameBrain build its states, then appends rows that react to
 * node events, to properties of sibling components or to small queries on them. The buzzard also
 * adds a state of its own, whose entry and exit thresholds come from the dash's reach. The numbers
 * behind the rows count them per species.
 */
#include "Tarnvale/creatures/bird/BirdBrains.h"

#include "Tarnvale/bird/BirdDashMovement.h"
#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/creatures/CreaturesObserver.h"
#include "components/ai/WorldView.h"
#include "componentsystem/ComponentRef.h"
#include "core/Node.h"
#include "core/Property.h"
#include "core/stateMachine/Condition.h"
#include "core/stateMachine/Transition.h"

#include <string>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(BuzzardBrain)
KRN_REGISTER_COMPONENT(DawBrain)
KRN_REGISTER_COMPONENT(RobinBrain)

namespace {

// Bits of the game's "Tags".
constexpr u64 birdBrainTagRobin = u64(1) << 1;
constexpr u64 birdBrainTagBuzzard = u64(1) << 2;
constexpr u64 birdBrainTagDaw = u64(1) << 3;
constexpr u64 birdBrainTagCreature = u64(1) << 13;
constexpr u64 birdBrainTagMammal = u64(1) << 14;
constexpr u64 birdBrainTagBird = u64(1) << 18;

// Called from init() for each stage but acts at DefApplied alone. The robin's mask, for example,
// is 262144 + 8192 + 2 = 270338: bird, creature and species in one call.
void birdBrainTag(KRN::Component* brain, KRN::InitStage::Enum stage, u64 species)
{
    if (stage == KRN::InitStage::DefApplied && brain->owner())
        brain->owner()->addTags(birdBrainTagBird | birdBrainTagCreature | species, false);
}

// A const query of a companion held by handle, compared with the expected
// answer; once the companion is gone the condition no longer holds.
template <class C>
class BirdBrainQuery : public KRN::Condition {
public:
    using Query = bool (*)(const C& companion, float argument);

    BirdBrainQuery(const C* companion, Query query, float argument, bool expected)
        : m_companion(KRN::handleOf(companion)), m_query(query), m_argument(argument), m_expected(expected)
    {
    }
    // A missing companion yields false even when the expected answer is false. A dash that was
    // removed therefore does not count as "not ready" in the buzzard's row 6.
    bool evaluate() override
    {
        const C* c = KRN::resolveComponent<C>(m_companion);
        return c && m_query(*c, m_argument) == m_expected;
    }

private:
    // Held as a handle because the transition keeps this condition after wire() returns, and the
    // component may be gone by a later evaluation.
    KRN::PoolHandle m_companion;
    Query m_query;
    float m_argument;
    bool m_expected;
};

// These three fit the Query pointer type, so those that need no number still take an unused float.
bool birdBrainIntruderIsMammal(const CreaturesObserver& o, float) { return o.intruderHasTag(birdBrainTagMammal); }
bool birdBrainAboveIntruder(const CreaturesObserver& o, float height) { return o.isAboveIntruder(height); }
bool birdBrainDashReady(const BirdDashMovement& d, float) { return d.canDash(); }

// The node's component of that class or a derived one, or null.
template <class T>
T* birdBrainCompanion(const KRN::Node* node)
{
    return node ? node->getComponent<T>() : nullptr;
}

// The node's component of exactly that class, or null.
template <class T>
T* birdBrainExact(const KRN::Node* node)
{
    return node ? static_cast<T*>(node->getComponentByType(T::_info.type, false)) : nullptr;
}

// resting -> routine on "flyAway", the first row of every bird.
void birdBrainFlyAway(KRN::Node* node, KRN::State* resting, KRN::State* routine)
{
    // Uses resting without a check, so callers first make sure that the machine exists.
    resting->addTransition(new KRN::EventTransition(routine, node, "flyAway"));
}

} // namespace

// ---- Buzzard

void BuzzardBrain::init(void* data, KRN::InitStage::Enum stage)
{
    // Cleared before the base init runs, so that nothing the base does at this stage sees old
    // values.
    if (stage == KRN::InitStage::Allocated) {
        m_attackFromAbove = nullptr;
        m_dashDistance = 0.0f;
        m_reported = false;
    }
    GameBrain::init(data, stage);
    birdBrainTag(this, stage, birdBrainTagBuzzard);
}

void BuzzardBrain::deInit()
{
    GameBrain::deInit(); // the machine takes attackFromAbove with it
    // Without this, attackFromAbove() would go on returning a state that was deleted with the
    // machine.
    m_attackFromAbove = nullptr;
}

// Builds in order: the base graph, the rows that need no dash, then the attack state. An early
// return leaves the earlier rows working, with attackFromAbove() null and dashDistance() 0 if they
// were not set before.
void BuzzardBrain::wire()
{
    GameBrain::wire();
    if (!m_machine)
        return;
    KRN::Node* node = owner();
    birdBrainFlyAway(node, m_resting, m_routine); // 1
    if (birdBrainCompanion<KRN::WorldView>(node)) {
        auto* calm = new KRN::PropertyTransition(m_routine); // 2
        calm->addProperty("WorldView", "suspicious", false, node);
        m_accomplished->addTransition(calm);
    } else if (!m_reported) {
        // Remembered so that wiring again does not repeat the warning.
        m_reported = true;
        report(this, "no WorldView: an accomplished buzzard only goes back to alarm on \"readyToAttack\"");
    }
    m_alarm->addTransition(new KRN::EventTransition(m_accomplished, node, "dashHit"));       // 3
    m_accomplished->addTransition(new KRN::EventTransition(m_alarm, node, "readyToAttack")); // 4

    // The attack from above is only for a buzzard that can see and dash.
    const CreaturesObserver* observer = birdBrainExact<CreaturesObserver>(node);
    BirdDashMovement* dash = birdBrainExact<BirdDashMovement>(node);
    if (!observer || !dash)
        return;
    m_attackFromAbove = new KRN::State("attackFromAbove", true, node);
    m_attackFromAbove->setParent(m_conscious);
    registerState(m_attackFromAbove);
    // Read once: later changes of the reach keep these thresholds.
    float reach = 0.0f;
    const KRN::PropertyBase* maxDistance = dash->getProperty("maxDistance");
    // getValue writes through a plain pointer into a float, so the type is checked first. A
    // missing property or one of another type leaves the reach at 0.
    if (maxDistance && maxDistance->typeId() == KRN::PropertyType::F32)
        maxDistance->getValue(dash, &reach);
    m_dashDistance = reach;

    // Entry needs the three conditions together, while row 6 leaves on one of them. The height
    // limits differ on purpose: with a reach of 10, entry asks for a buzzard not above the
    // intruder by 5, and leaving for one above it by 10. Between 5 and 10 height alone causes no
    // change, which keeps the bird from flickering between the two states.
    auto* attack = new KRN::PropertyTransition(m_attackFromAbove, true); // 5
    attack->addCondition(new BirdBrainQuery<CreaturesObserver>(observer, birdBrainIntruderIsMammal, 0.0f, true));
    attack->addCondition(
        new BirdBrainQuery<CreaturesObserver>(observer, birdBrainAboveIntruder, 0.5f * m_dashDistance, false));
    attack->addCondition(new BirdBrainQuery<BirdDashMovement>(dash, birdBrainDashReady, 0.0f, true));
    m_alarm->addTransition(attack);

    auto* giveUp = new KRN::PropertyTransition(m_alarm, false); // 6
    giveUp->addCondition(new BirdBrainQuery<CreaturesObserver>(observer, birdBrainIntruderIsMammal, 0.0f, false));
    giveUp->addCondition(new BirdBrainQuery<CreaturesObserver>(observer, birdBrainAboveIntruder, m_dashDistance, true));
    giveUp->addCondition(new BirdBrainQuery<BirdDashMovement>(dash, birdBrainDashReady, 0.0f, false));
    m_attackFromAbove->addTransition(giveUp);
}

// ---- Daw

void DawBrain::init(void* data, KRN::InitStage::Enum stage)
{
    if (stage == KRN::InitStage::Allocated)
        m_reported = false;
    GameBrain::init(data, stage);
    birdBrainTag(this, stage, birdBrainTagDaw);
}

// The flyAway row is added before the Grabber is looked for, so a daw without one still leaves its
// rest.
void DawBrain::wire()
{
    GameBrain::wire();
    if (!m_machine)
        return;
    KRN::Node* node = owner();
    birdBrainFlyAway(node, m_resting, m_routine); // 1
    if (!birdBrainCompanion<Grabber>(node)) {
        // Both other rows read the grabber: without it they are left out.
        if (!m_reported) {
            m_reported = true;
            report(this, "no Grabber: the daw never turns accomplished by grabbing");
        }
        return;
    }
    // Rows 2 and 3 test the same property with opposite values. Letting go leads to routine, not
    // back to alarm, so a daw that drops its catch calms down.
    auto* grabbed = new KRN::PropertyTransition(m_accomplished); // 2
    grabbed->addProperty("Grabber", "hasTarget", true, node);
    m_alarm->addTransition(grabbed);
    auto* released = new KRN::PropertyTransition(m_routine); // 3
    released->addProperty("Grabber", "hasTarget", false, node);
    m_accomplished->addTransition(released);
}

// ---- Robin

void RobinBrain::init(void* data, KRN::InitStage::Enum stage)
{
    GameBrain::init(data, stage);
    birdBrainTag(this, stage, birdBrainTagRobin);
}

// The machine is checked first because the helper uses the resting state directly.
void RobinBrain::wire()
{
    GameBrain::wire();
    if (m_machine)
        birdBrainFlyAway(owner(), m_resting, m_routine); // 1
}

} // namespace KorrinGames
