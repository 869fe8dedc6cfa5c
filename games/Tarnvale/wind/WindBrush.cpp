/*
 * Supplies the shared parts for components that write dynamic wind into the level's grid. cover
 * walks the node's bounding box and passes on the index of each cell found under the fixture,
 * while findAffectedGridPoint stamps that cell with the current time. affectDynamicForce later
 * reads the stamp as the start of its ramp, and at full strength replaces it with the sustain and
 * decay times. The cell's decayStart therefore has two meanings, depending on which of the two
 * wrote it last.
 */
#include "Tarnvale/wind/WindBrush.h"

#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "core/GameClock.h"
#include "core/Node.h"
#include "core/Notices.h"

#include <algorithm>
#include <glm/geometric.hpp>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(WindBrush)

void WindBrush::declareProperties(KRN::ComponentProperties<WindBrush>& p)
{
    p.field("targetForce", &WindBrush::targetForce, &Def::targetForce, "step=0.5 min=0");
    p.field("startUpDuration", &WindBrush::startUpDuration, &Def::startUpDuration, "step=0.1 min=0");
    p.field("sustainDuration", &WindBrush::sustainDuration, &Def::sustainDuration, "step=0.1 min=0");
    p.field("decayDuration", &WindBrush::decayDuration, &Def::decayDuration, "step=0.1 min=0");
}

void WindBrush::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    switch (stage) {
    case KRN::InitStage::Allocated:
        m_grid = {};
        m_body = {};
        m_reported = 0;
        break;
    case KRN::InitStage::SceneLoaded: {
        KRN::Node* gridNode = KRN::Node::find(KRN::Symbolize("forceGrid"));
        m_grid = gridNode ? static_cast<KRN::ForceGrid*>(gridNode->getComponentByType(KRN::ForceGrid::_info.type, false))
                          : nullptr;
        m_body = owner() ? owner()->getComponent<KRN::Box2dBody>() : nullptr;
        // Called for its notices alone, so that a missing grid or fixture is reported at load and
        // not at the first write.
        writableGrid();
        break;
    }
    default:
        break;
    }
}

void WindBrush::reportOnce(unsigned what, const char* text)
{
    // Each kind of problem has its own bit, so one notice does not silence the others, and a check
    // made every frame does not flood the log.
    if (m_reported & what)
        return;
    m_reported |= what;
    KRN::Notices::notify(KRN::WarnLevel::Warning, text, this);
}

KRN::Box2dFixture* WindBrush::fixture() const { return owner() ? owner()->getComponent<KRN::Box2dFixture>() : nullptr; }

KRN::ForceGrid* WindBrush::writableGrid()
{
    KRN::ForceGrid* grid = m_grid.get();
    if (!grid)
        reportOnce(MissingGrid, "no ForceGrid on a node \"forceGrid\"; it writes no wind");
    // Tested even when the grid is missing, so one call can report both problems.
    if (!fixture())
        reportOnce(MissingFixture, "no Box2dFixture on its node; it writes no wind");
    return fixture() ? grid : nullptr;
}

KRN::Box2dBody* WindBrush::checkedBody(const char* withoutBody)
{
    KRN::Box2dBody* body = m_body.get();
    if (!body)
        reportOnce(MissingBody, withoutBody);
    return body;
}

bool WindBrush::findAffectedGridPoint(KRN::V2f position, KRN::ForceGrid::GridPoint** cell, u32* index)
{
    KRN::ForceGrid* grid = m_grid.get();
    const KRN::Box2dFixture* shape = fixture();
    KRN::ForceGrid::GridPoint* found = nullptr;
    if (!grid || !shape || !shape->isInside(position) || !grid->getGridPoint(position, &found))
        return false;
    // Every cover restarts the stamp, so the ramp counts from the last time the shape was found
    // over the cell.
    found->decayStart = the<KRN::GameClock>()->currentTime();
    found->decayDuration = CoveredDecaySpan;
    if (cell)
        *cell = found;
    if (index)
        *index = u32(found - grid->cells().data());
    return true;
}

bool WindBrush::affectDynamicForce(KRN::ForceGrid::GridPoint* cell, KRN::V2f direction)
{
    if (!cell || glm::length(direction) < ZeroTolerance)
        return false;
    const float now = the<KRN::GameClock>()->currentTime();
    const float s = cell->decayStart;
    const float e = s + startUpDuration;
    // Equal as floats, not only with a start-up of 0: a stamp so late that
    // the start-up vanishes in its precision is full strength too.
    const float k = s == e ? 1.0f : std::clamp((now - s) / (e - s), 0.0f, 1.0f);
    const float strength = targetForce * k;
    // Only raises the force: a stronger one already in the cell stays as it is. The comparison
    // takes direction to be about one unit long.
    if (strength > glm::length(cell->dynamicForce))
        cell->dynamicForce = direction * strength;
    // False tells the caller to keep the cell and call again; true means the cell is done.
    if (k < 1.0f)
        return false;
    // Puts the stamp in the future: at time 20 with a sustain of 1.5 it becomes 21.5. A caller
    // that went on pushing would read this as a ramp not yet begun, so it should drop the cell on
    // true.
    cell->decayStart = now + sustainDuration;
    cell->decayDuration = decayDuration;
    return true;
}

void WindBrush::cover(const std::function<void(u32)>& found)
{
    KRN::ForceGrid* grid = writableGrid();
    KRN::Node* node = owner();
    if (!grid || !node)
        return;
    // Steps one cell width at a time, which keeps the cost near one shape test per cell under the
    // bounding box.
    grid->forEachLatticePoint(node->boundingBox(), grid->cellSize(), [&](KRN::V2f p) {
        u32 index = 0;
        if (findAffectedGridPoint(p, nullptr, &index))
            found(index);
    });
}

} // namespace KorrinGames
