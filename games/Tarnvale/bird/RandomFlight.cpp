/*
 * Keeps a flyer roaming by handing FlyToPosition one random point after another, each chosen
 * relative to the current flight direction. A new point is due when the hold time runs out or the
 * old point is reached. Leaving the area node turns the flyer towards that node's pivot, and
 * m_goingBack then holds off the pick on arrival until it is inside again. Events on the flyer's
 * own node switch roaming off and on or react to a route that can't be flown.
 */
#include "Tarnvale/bird/RandomFlight.h"

#include "Tarnvale/creatures/bird/FlyToPosition.h"
#include "components/ai/Brain.h"
#include "components/box2d/Box2dBody.h"
#include "componentsystem/ComponentRef.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/tasks/TaskManager.h"

#include <cmath>
#include <cstdlib>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(RandomFlight)

namespace {

float randomFlightDraw(KRN::V2f range)
{
    // Interpolates between the two ends: with r = 0.5 the range (2, 6) gives 4.
    const double r = double(std::rand()) / 2147483647.0;
    return float(double(range.x) + double(range.y - range.x) * r);
}

} // namespace

void RandomFlight::declareProperties(KRN::ComponentProperties<RandomFlight>& p)
{
    p.field("keepTargetRange", &RandomFlight::keepTargetRange, &Def::keepTargetRange);
    p.field("curveAngleRange", &RandomFlight::curveAngleRange, &Def::curveAngleRange);
    p.field("targetDistanceRange", &RandomFlight::targetDistanceRange, &Def::targetDistanceRange);
    p.field<KRN::PropertyType::Name>("keepInsideTrigger", &RandomFlight::keepInsideTrigger, &Def::keepInsideTrigger);
}

template <void (RandomFlight::*Method)(void*)>
void RandomFlight::listen(KRN::Node* node, const char* event)
{
    KRN::EventManager* events = the<KRN::EventManager>();
    if (KRN::Event* e = events->getEvent(node, event)) {
        e->connectMethod<RandomFlight, Method>(this);
        events->addSubscriber(this, e);
    }
}

void RandomFlight::init(void* data, KRN::InitStage::Enum stage)
{
    // The reset has to come before Component::init, or it would overwrite whatever that call sets.
    if (stage == KRN::InitStage::Allocated) {
        const Def defaults;
        keepTargetRange = defaults.keepTargetRange;
        curveAngleRange = defaults.curveAngleRange;
        targetDistanceRange = defaults.targetDistanceRange;
        keepInsideTrigger = defaults.keepInsideTrigger;
        m_enabled = true;
        m_goingBack = m_routing = m_reportedNoFlight = false;
        m_area = m_navigation = m_newTargetTask = m_goBackTask = KRN::PoolHandle();
    }
    KRN::Component::init(data, stage);
    if (stage == KRN::InitStage::SceneLoaded && owner()) {
        m_navigation = KRN::handleOf(owner()->getComponentByType(FlyToPosition::_info.type, false));
        // Both tasks are created once and then reused through their handles: each scheduling
        // cancels the task and adds it again.
        m_newTargetTask = KRN::Task0<void>::createTask<RandomFlight, &RandomFlight::newTarget>(this);
        m_goBackTask = KRN::Task0<void>::createTask<RandomFlight, &RandomFlight::goBack>(this);
        if (KRN::Node* area = keepInsideTrigger.empty() ? nullptr : KRN::NodeManager::getNode(keepInsideTrigger)) {
            m_area = area->handle;
            listen<&RandomFlight::onLeave>(area, "onExit");
            listen<&RandomFlight::onEnter>(area, "onEnter");
        }
        // m_enabled is a single flag, not a count: either enabling event turns roaming on again,
        // whichever event turned it off.
        listen<&RandomFlight::disable>(owner(), "enterGrabbed");
        listen<&RandomFlight::enable>(owner(), "exitStunned");
        listen<&RandomFlight::disable>(owner(), "enterFollow");
        listen<&RandomFlight::enable>(owner(), "exitFollow");
        listen<&RandomFlight::onRouted>(owner(), "routed");
    } else if (stage == KRN::InitStage::LevelStarted) {
        // The first pick waits for this stage because it needs the flight handle and the task made
        // at SceneLoaded.
        newTarget();
    }
}

void RandomFlight::deInit()
{
    // The task manager may already be gone at teardown.
    if (Singleton<KRN::TaskManager>::exists()) {
        KRN::TaskManager* tasks = the<KRN::TaskManager>();
        tasks->cancel(m_newTargetTask, true);
        tasks->cancel(m_goBackTask, true);
    }
    m_newTargetTask = m_goBackTask = KRN::PoolHandle();
    KRN::Component::deInit();
}

KRN::Node* RandomFlight::areaNode() const { return KRN::NodeManager::getNode(m_area); }

FlyToPosition* RandomFlight::navigation() const { return KRN::resolveComponent<FlyToPosition>(m_navigation); }

bool RandomFlight::ready()
{
    if (navigation())
        return true;
    if (!m_reportedNoFlight && owner()) {
        m_reportedNoFlight = true;
        KRN::Brain::report(this, "no FlyToPosition on the node: the flyer does not roam");
    }
    return false;
}

// Turns the unit flight direction by a random angle and goes a random distance along it. Flying at
// (0, 2) with a turn of 90 degrees and a distance of 5, d is (0, 1), u is (-1, 0), and the target
// lies 5 units to the left of the flyer.
void RandomFlight::newTarget()
{
    if (!m_enabled || !ready())
        return;
    FlyToPosition* nav = navigation();
    const float turn = randomFlightDraw(curveAngleRange) * float(M_PI) / 180.0f;
    KRN::V2f d(1.0f, 0.0f);
    if (const auto* body = owner()->getComponent<KRN::Box2dBody>()) {
        const KRN::V2f v = body->velocity();
        const float speed = std::sqrt(v.x * v.x + v.y * v.y);
        // Nearly at rest there is no usable heading, so d stays (1, 0) and the division by zero is
        // avoided.
        if (speed > 1e-6f)
            d = v / speed;
    }
    const float c = std::cos(turn), s = std::sin(turn);
    const KRN::V2f u(c * d.x - s * d.y, s * d.x + c * d.y);
    const float distance = randomFlightDraw(targetDistanceRange);
    nav->setTarget(owner()->position() + distance * u);

    KRN::TaskManager* tasks = the<KRN::TaskManager>();
    // Picks also come from update and from events, so a pending timer is taken off first to keep
    // one running.
    tasks->cancel(m_newTargetTask, false);
    const float held = randomFlightDraw(keepTargetRange); // drawn also when it is not used
    // An unreachable target is kept for the lower bound only: with a range of (2, 6) the next pick
    // comes after 2.
    const float hold = nav->targetReachable() ? held : keepTargetRange.x;
    tasks->addTask(hold, m_newTargetTask, false, false);
}

void RandomFlight::goBack()
{
    // Without this the pending timer would replace the way back with a random point.
    the<KRN::TaskManager>()->cancel(m_newTargetTask, false);
    KRN::Node* area = areaNode();
    FlyToPosition* nav = navigation();
    if (area && nav)
        nav->setTarget(area->pivotWorldPosition());
}

void RandomFlight::onLeave(void* node)
{
    if (!node || node != owner())
        return;
    if (m_enabled)
        goBack();
    // Set even while disabled, so that enable() sends the flyer back instead of picking a new
    // point.
    m_goingBack = true;
}

void RandomFlight::onEnter(void* node)
{
    if (node && node == owner())
        m_goingBack = false;
}

void RandomFlight::disable(void*)
{
    m_enabled = false;
    the<KRN::TaskManager>()->cancel(m_newTargetTask, false);
}

void RandomFlight::enable(void*)
{
    m_enabled = true;
    if (m_goingBack)
        goBack();
    else
        newTarget();
}

void RandomFlight::onRouted(void*)
{
    bool reachable = true;
    // A missing component or property counts as nothing to do, like a reachable target. m_routing
    // stops the recursion if setting the new target below sends "routed" again.
    if (m_routing || !owner() || !owner()->getPropertyValue("Navigate", "targetReachable", &reachable) || reachable)
        return;
    m_routing = true;
    KRN::TaskManager* tasks = the<KRN::TaskManager>();
    tasks->cancel(m_goBackTask, false);
    newTarget();
    // The new random point gets goBackDelay to work out before the flyer heads for the area.
    // Another unreachable route in that time restarts the delay.
    tasks->addTask(goBackDelay, m_goBackTask, false, false);
    m_routing = false;
}

void RandomFlight::update(KRN::UpdateStage::Enum)
{
    const FlyToPosition* nav = navigation();
    // Arriving early picks the next point without waiting for the timer.
    if (m_enabled && !m_goingBack && nav && nav->targetReached())
        newTarget();
}

} // namespace KorrinGames
