/*
 * Runs a cycle of wind bursts with two timed tasks and a ramp in update. startBlowing draws the
 * hold time and fixes the force, update raises that force in the listed grid cells and queues the
 * stop task at full strength, and stopBlowing zeroes the cells and queues the next start.
 * Direction and strength are read once per gust, so a change made during a gust acts from the next
 * one. SceneLoaded must come before the first gust, because it finds the grid, the cells and the
 * event handles.
 */
#include "Tarnvale/wind/LocalWindGust.h"

#include "components/box2d/Box2dFixture.h"
#include "core/GameClock.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/Notices.h"
#include "core/tasks/TaskManager.h"

#include <algorithm>
#include <cstdlib>
#include <glm/geometric.hpp>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(LocalWindGust)

namespace {

// min + (max - min) * r over the range's x (min) and y (max).
float drawFrom(KRN::V2f range)
{
    // Worked in double, then narrowed to float: a range of (1, 3) with r = 0.5 gives 2, and a
    // range with equal ends gives that value whatever r is.
    const double r = double(std::rand()) / 2147483647.0;
    return float(double(range.x) + (double(range.y) - double(range.x)) * r);
}

float gameTime() { return the<KRN::GameClock>()->currentTime(); }

constexpr float MaxTestsPerCellSide = 8.0f;

} // namespace

void LocalWindGust::declareProperties(KRN::ComponentProperties<LocalWindGust>& p)
{
    p.field("blowDirection", &LocalWindGust::blowDirection, &Def::blowDirection);
    p.field("blowStrength", &LocalWindGust::blowStrength, &Def::blowStrength, "step=0.25 min=0 max=50");
    p.field("blowDuration", &LocalWindGust::blowDuration, &Def::blowDuration);
    p.field("blowPause", &LocalWindGust::blowPause, &Def::blowPause);
    p.field("startUpDuration", &LocalWindGust::startUpDuration, &Def::startUpDuration, "step=0.1 min=0");
    p.field("blowOnActivate", &LocalWindGust::blowOnActivate, &Def::blowOnActivate);
    p.field("blowOnLevelStart", &LocalWindGust::blowOnLevelStart, &Def::blowOnLevelStart);
}

void LocalWindGust::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    switch (stage) {
    case KRN::InitStage::Allocated:
        // Both tasks are created once here and queued again for each gust, so their handles must
        // stay valid until deInit.
        m_startTask = KRN::Task0<void>::createTask<LocalWindGust, &LocalWindGust::startBlowing>(this);
        m_stopTask = KRN::Task0<void>::createTask<LocalWindGust, &LocalWindGust::stopBlowing>(this);
        m_blowStart = 0.0f;
        m_buildUp = 0.0f;
        m_blowForce = KRN::V2f(0.0f, 0.0f);
        m_blowing = false;
        m_blowTime = 0.0f;
        m_grid = {};
        m_gustPoints.clear();
        m_followerManager = KRN::PoolHandle();
        m_blowStarted = m_blowStopped = KRN::EventHandle();
        m_reportedNoFixture = false;
        break;
    case KRN::InitStage::SceneLoaded: {
        KRN::EventManager* events = the<KRN::EventManager>();
        m_blowStarted = events->getEventHandle(owner(), "blowStarted");
        m_blowStopped = events->getEventHandle(owner(), "blowStopped");
        KRN::Node* gridNode = KRN::Node::find(KRN::Symbolize("forceGrid"));
        m_grid = gridNode ? static_cast<KRN::ForceGrid*>(gridNode->getComponentByType(KRN::ForceGrid::_info.type, false))
                          : nullptr;
        // Needs m_grid, so it has to follow the lookup above.
        determineAffectedGridPoints();
        break;
    }
    case KRN::InitStage::LevelStarted:
        if (!blowOnActivate)
            scheduleNextStart();
        if (blowOnLevelStart)
            startBlowing();
        break;
    default:
        break;
    }
}

void LocalWindGust::deInit()
{
    // The task manager may already be gone at teardown, so its existence is tested before it is
    // used.
    if (Singleton<KRN::TaskManager>::exists()) {
        KRN::TaskManager* tasks = the<KRN::TaskManager>();
        tasks->cancel(m_startTask, true);
        tasks->cancel(m_stopTask, true);
    }
    m_startTask = m_stopTask = KRN::PoolHandle();
    Super::deInit();
}

void LocalWindGust::setActive(bool on)
{
    Super::setActive(on);
    // Before SceneLoaded there is neither a grid nor an event handle to work with, so an early
    // activation starts nothing.
    if (initStage() < KRN::InitStage::SceneLoaded || !blowOnActivate)
        return;
    if (on) {
        startBlowing();
        return;
    }
    KRN::TaskManager* tasks = the<KRN::TaskManager>();
    // The order matters: stopBlowing may itself queue the next start, so the start task is
    // cancelled after it. The other way round, a switched-off gust would start again after its
    // pause. The stop task can still be pending if the gust was in its hold.
    if (m_blowing) {
        stopBlowing();
        tasks->cancel(m_stopTask, false);
    }
    tasks->cancel(m_startTask, false);
}

void LocalWindGust::determineAffectedGridPoints()
{
    KRN::ForceGrid* grid = m_grid.get();
    if (!grid)
        return;
    m_gustPoints.clear();
    KRN::Node* node = owner();
    const KRN::Box2dFixture* shape = node ? node->getComponent<KRN::Box2dFixture>() : nullptr;
    if (!shape) {
        if (m_reportedNoFixture)
            return;
        m_reportedNoFixture = true;
        KRN::Notices::notify(KRN::WarnLevel::Warning, "no Box2dFixture on its node; the gust covers no cells", this);
        return;
    }
    // One world unit apart, but no more than MaxTestsPerCellSide along a
    // cell: a grid of huge cells would otherwise cost its area in units.
    const float step = std::max(1.0f, grid->cellSize() / MaxTestsPerCellSide);
    const KRN::ForceGrid::GridPoint* first = grid->cells().data();
    // With cells 32 units wide the step is 4, with cells 4 units wide it is 1. Several points can
    // fall into one cell; the set keeps its index once.
    grid->forEachLatticePoint(node->boundingBox(), step, [&](KRN::V2f p) {
        KRN::ForceGrid::GridPoint* cell = nullptr;
        if (shape->isInside(p) && grid->getGridPoint(p, &cell))
            m_gustPoints.insert(u32(cell - first));
    });
}

void LocalWindGust::setFollowerManager(KRN::Node* node) { m_followerManager = node ? node->handle : KRN::PoolHandle(); }

KRN::Node* LocalWindGust::followerManager() const
{
    return m_followerManager ? KRN::NodeManager::getNode(m_followerManager) : nullptr;
}

// Only sets up the gust; the cells change from the next update on. Resetting m_buildUp to 0 is
// what lets update run its ramp again.
void LocalWindGust::startBlowing()
{
    m_blowing = true;
    m_buildUp = 0.0f;
    m_blowStart = gameTime();
    m_blowTime = drawFrom(blowDuration);
    // Normalises first, so blowStrength alone sets the size: direction (3, 4) with strength 10
    // gives (6, 8). A direction of almost no length gives no force instead of a division by zero.
    const float length = glm::length(blowDirection);
    m_blowForce = length < 1e-6f ? KRN::V2f(0.0f, 0.0f) : blowDirection / length * blowStrength;
    if (KRN::Node* manager = followerManager()) {
        const float jump = m_blowTime + startUpDuration;
        manager->setPropertyValue("WindFollowerManager", "jumpTimeInterpolationDuration", &jump);
    }
    emit(m_blowStarted);
}

void LocalWindGust::update(KRN::UpdateStage::Enum)
{
    // After the ramp has reached 1 nothing more is written here until stopBlowing, and the stop
    // task is queued only once per gust.
    if (!m_blowing || !(m_buildUp < 1.0f))
        return;
    float k = 1.0f;
    // Compared as floats so that a start-up of 0 never becomes a divisor; k then stays 1 and the
    // first update brings full strength.
    if (m_blowStart + startUpDuration != m_blowStart)
        k = std::clamp((gameTime() - m_blowStart) / startUpDuration, 0.0f, 1.0f);
    // Halfway through the start-up k is 0.5 and the cells get a quarter of the force.
    m_buildUp = k * k;
    if (m_buildUp >= 1.0f) {
        writeCells(m_blowForce);
        m_blowStart = 0.0f;
        // The hold is counted from full strength, so a gust lasts the start-up plus m_blowTime.
        the<KRN::TaskManager>()->addTask(m_blowTime, m_stopTask, false, false);
    } else {
        writeCells(m_blowForce * m_buildUp);
    }
}

void LocalWindGust::stopBlowing()
{
    m_blowing = false;
    writeCells(KRN::V2f(0.0f, 0.0f));
    if (blowPause.x >= 0.0f)
        scheduleNextStart();
    emit(m_blowStopped);
}

void LocalWindGust::scheduleNextStart()
{
    // The pause runs until full strength, so the start-up is taken off: a drawn pause of 2 with a
    // start-up of 0.2 gives a delay of 1.8.
    the<KRN::TaskManager>()->addTask(drawFrom(blowPause) - startUpDuration, m_startTask, false, false);
}

// Replaces dynamicForce rather than adding to it, so in a cell shared with another writer the last
// write stands.
void LocalWindGust::writeCells(KRN::V2f force)
{
    KRN::ForceGrid* grid = m_grid.get();
    if (!grid)
        return;
    std::vector<KRN::ForceGrid::GridPoint>& cells = grid->cells();
    for (auto it = m_gustPoints.begin(); it != m_gustPoints.end();) {
        // Guards against a grid that has shrunk since the cells were listed. Dropped indices come
        // back only when determineAffectedGridPoints runs again.
        if (*it >= cells.size()) {
            it = m_gustPoints.erase(it);
            continue;
        }
        cells[*it].dynamicForce = force;
        ++it;
    }
}

void LocalWindGust::emit(const KRN::EventHandle& event)
{
    if (KRN::Event* e = the<KRN::EventManager>()->resolve(event))
        e->emit(this);
}

} // namespace KorrinGames
