/*
 * Steers the creature away from an intruder by giving the navigator new targets. Each TickLogic
 * update runs flee(), which heads straight away from the intruder, or calls evacuate() to search
 * for a reachable point when the navigator's target cannot be reached. A task calls deviate()
 * after random pauses, which turns the flight sideways for a while. m_step ties these together:
 * non-zero means an evacuation is under way, and it also remembers how far the search got.
 */
#include "components/ai/FleeIntruderBehaviour.h"

#include "components/ai/Navigate.h"
#include "components/ai/WorldView.h"
#include "components/logic/AStar.h"
#include "components/logic/Pathfinder.h"
#include "componentsystem/ComponentRef.h"
#include "core/GameClock.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "graphics/Primitives.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace KRN {

KRN_REGISTER_COMPONENT(FleeIntruderBehaviour)

namespace {

constexpr float kFleeDegToRad = 3.14159265358979f / 180.0f;

// Counter-clockwise for positive angles.
V2f fleeRotated(V2f v, float degrees)
{
    // For example, (1, 0) turned by 90 degrees gives (0, 1), and by -90 gives (0, -1).
    const float c = std::cos(degrees * kFleeDegToRad), s = std::sin(degrees * kFleeDegToRad);
    return V2f(v.x * c - v.y * s, v.x * s + v.y * c);
}

// Uniform in [0, 1]; never seeded here.
float fleeRandom() { return float(std::rand()) / 2147483647.0f; }

} // namespace

void FleeIntruderBehaviour::declareProperties(ComponentProperties<FleeIntruderBehaviour>& p)
{
    p.field("deviationPauseRange", &FleeIntruderBehaviour::deviationPauseRange, &Def::deviationPauseRange);
    p.field("deviate", &FleeIntruderBehaviour::deviateOn, &Def::deviate);
    p.field("fleeDistance", &FleeIntruderBehaviour::fleeDistance, &Def::fleeDistance);
    p.field("minimumWeightEvacuate", &FleeIntruderBehaviour::minimumWeightEvacuate, &Def::minimumWeightEvacuate,
            "step=2 min=0 max=300");
    p.field("minimumEvacuateTime", &FleeIntruderBehaviour::minimumEvacuateTime, &Def::minimumEvacuateTime,
            "step=0.1 min=0 max=10");
}

void FleeIntruderBehaviour::init(void* data, InitStage::Enum stage)
{
    IntruderBehaviour::init(data, stage);
    if (stage == InitStage::Allocated) {
        const Def defaults;
        deviationPauseRange = defaults.deviationPauseRange;
        deviateOn = defaults.deviate;
        fleeDistance = defaults.fleeDistance;
        minimumWeightEvacuate = defaults.minimumWeightEvacuate;
        minimumEvacuateTime = defaults.minimumEvacuateTime;
        m_angle = 0.0f;
        m_sign = 1;
        m_fleeVector = m_evacuationPoint = V2f(0.0f, 0.0f);
        m_step = 0;
        m_evacuationTime = 0.0;
        m_firstUpdate = false;
        m_navigate = m_pathfinder = PoolHandle();
        deviationTask();
    } else if (stage == InitStage::SceneLoaded && owner()) {
        m_pathfinder = handleOf(ComponentManager::getComponent(Pathfinder::_info.type, owner()->components()));
        m_navigate = handleOf(owner()->getComponent<Navigate>());
    }
}

void FleeIntruderBehaviour::deInit()
{
    // The task calls deviate() on this object, so it has to go before the component does.
    if (Singleton<TaskManager>::exists() && !m_task.isNull())
        the<TaskManager>()->kill(m_task);
    m_task = PoolHandle();
    IntruderBehaviour::deInit();
}

// Made once and reused; made late when the task pool was not ready at the
// component's allocation.
PoolHandle FleeIntruderBehaviour::deviationTask()
{
    TaskManager* tasks = Singleton<TaskManager>::exists() ? the<TaskManager>() : nullptr;
    if (!tasks || tasks->numSlots() == 0)
        return PoolHandle();
    // A handle that no longer names a live task is replaced by a new one.
    if (!tasks->isValid(m_task))
        m_task = createTask<&FleeIntruderBehaviour::deviate>(this);
    return m_task;
}

Navigate* FleeIntruderBehaviour::navigate() const { return resolveComponent<Navigate>(m_navigate); }

Pathfinder* FleeIntruderBehaviour::pathfinder() const { return resolveComponent<Pathfinder>(m_pathfinder); }

void FleeIntruderBehaviour::scheduleDeviation()
{
    const PoolHandle task = deviationTask();
    if (task.isNull())
        return;
    // Uniform between the two ends of the range: with (2, 4) and a random value of 0.25 the pause
    // is 2.5.
    const float pause = deviationPauseRange.x + (deviationPauseRange.y - deviationPauseRange.x) * fleeRandom();
    the<TaskManager>()->addTask(pause, task, false, false);
}

void FleeIntruderBehaviour::onEnterState(void*)
{
    setActive(true);
    m_step = 0;
    m_angle = 0.0f;
    // Lets the first flee() set a target at once, without judging the navigator by a target left
    // from before this state.
    m_firstUpdate = true;
    if (deviateOn)
        scheduleDeviation();
}

void FleeIntruderBehaviour::onExitState(void*)
{
    setActive(false);
    if (deviateOn && !m_task.isNull() && Singleton<TaskManager>::exists())
        the<TaskManager>()->cancel(m_task, false);
}

void FleeIntruderBehaviour::deviate()
{
    // m_sign keeps the side of the turn, so m_angle * m_sign starts at 90 on both sides and falls
    // towards 0 as flee() reduces the turn.
    m_angle = fleeRandom() > 0.5f ? 90.0f : -90.0f;
    m_sign = m_angle < 0.0f ? -1 : 1;
    // The task queues itself again with a new pause, so the turns go on until onExitState()
    // cancels it.
    scheduleDeviation();
}

void FleeIntruderBehaviour::update(UpdateStage::Enum stage)
{
    if (stage == UpdateStage::TickLogic)
        flee();
    else if (stage == UpdateStage::DebugDraw)
        draw();
}

void FleeIntruderBehaviour::flee()
{
    Navigate* nav = navigate();
    if (!hasNeeds({{"WorldView", worldView() != nullptr}, {"Navigate", nav != nullptr},
                   {"Pathfinder", pathfinder() != nullptr}}))
        return;
    const Node* in = intruder();
    if (!in || !owner())
        return;
    const V2f own = owner()->position();
    const V2f away = own - in->position();
    const float distance = glm::length(away);
    // Tested before the waiting time below, so an evacuation point that turns out to be
    // unreachable is given up at once and the search moves on.
    if (!m_firstUpdate && !nav->targetReachable()) {
        evacuate(own);
        return;
    }
    // Keeps the evacuation point until it is reached or minimumEvacuateTime has passed. With a
    // time of 2 and a point chosen at 10, fleeing resumes at 12 at the latest.
    if (m_step != 0 && the<GameClock>()->gameTime() - m_evacuationTime < double(minimumEvacuateTime) &&
        !nav->targetReached())
        return;
    m_step = 0;
    // When both stand on the same spot there is no direction to normalise, so the x axis is used
    // to avoid dividing by zero.
    m_fleeVector = distance < 1e-6f ? V2f(fleeDistance, 0.0f) : away / distance * fleeDistance;
    V2f direction = m_fleeVector;
    if (m_angle * float(m_sign) > 1e-6f) {
        // A full turn of 90 degrees fades out over 1.5 / TICK_DURATION calls. Multiplying by
        // m_sign moves either side towards 0: -90 rises and 90 falls. The last step may pass 0
        // slightly, which makes the product negative and ends the turn.
        m_angle -= float(m_sign) * 90.0f * float(GameClock::TICK_DURATION) / 1.5f;
        direction = fleeRotated(m_fleeVector, m_angle);
    }
    const V2f target = own + direction;
    // A new target is set only when it differs enough from the current one, and the tolerance
    // grows with the distance: at 50 from the intruder, shifts of up to 5 are ignored.
    if (m_firstUpdate || glm::length(target - nav->target()) > distance / 10.0f)
        nav->setTarget(target);
    m_firstUpdate = false;
}

// Searches a circle around the creature for a reachable point, starting near the last flee
// direction and fanning out to both sides. m_step is not reset on entry, so a call after a failed
// point continues with the next angle.
void FleeIntruderBehaviour::evacuate(V2f own)
{
    m_angle = 0.0f;
    // Half the flee distance but at least 10: a fleeDistance of 100 gives 50, and 12 gives 10.
    const float radius = std::max(fleeDistance * 0.5f, 10.0f);
    const float length = glm::length(m_fleeVector);
    const V2f base = length > 0.0f ? m_fleeVector / length : V2f(0.0f, 0.0f);
    const Pathfinder* pf = pathfinder();
    for (;;) {
        ++m_step;
        // Odd steps turn one way and even steps the other: 5, -10, 15, -20 and so on to -180 at
        // step 36. Step 37 would be 185, so the search ends without a new target and the next one
        // starts from 5 again.
        const float angle = 5.0f * float(m_step);
        if (angle > 180.0f) {
            m_step = 0;
            return;
        }
        const V2f candidate = own + fleeRotated(base, m_step % 2 ? angle : -angle) * radius;
        if (pf->isReachable(candidate, false, minimumWeightEvacuate)) {
            m_evacuationPoint = candidate;
            navigate()->setTarget(candidate);
            // Starts the minimum time that flee() waits before it leaves this point.
            m_evacuationTime = the<GameClock>()->gameTime();
            return;
        }
    }
}

void FleeIntruderBehaviour::draw() const
{
    if (!intruder() || !owner())
        return;
    const V2f own = owner()->position();
    // Drawn only during a sideways turn: red is the straight flight, green the turned one.
    if (m_angle * float(m_sign) > 1e-6f) {
        Primitives::drawLine(own, own + m_fleeVector, V4f(1.0f, 0.0f, 0.0f, 1.0f));
        Primitives::drawLine(own, own + fleeRotated(m_fleeVector, m_angle), V4f(0.0f, 1.0f, 0.0f, 1.0f));
    }
    if (m_step != 0) {
        const V4f magenta(1.0f, 0.0f, 1.0f, 1.0f);
        Primitives::drawLine(own, m_evacuationPoint, magenta);
        Primitives::drawCircle(m_evacuationPoint, 2.0f, magenta, false, V2f(0.0f), Layer::UIEditorWorld, 7.0f);
    }
}

} // namespace KRN
