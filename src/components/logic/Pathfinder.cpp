/*
 * Sends path requests to the AStar on the grid's node and keeps the answer. setCollisionGrid looks
 * that AStar up from SceneLoaded on; findPath clears the old points and hands this object over,
 * and setFoundPath closes the search, rewinds the target index and emits the event. Without an
 * AStar a search fails at once through the same setFoundPath.
 */
#include "components/logic/Pathfinder.h"

#include "components/logic/AStar.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/SaveEvents.h"
#include "graphics/Primitives.h"

#include <cmath>

namespace KRN {

KRN_REGISTER_COMPONENT(Pathfinder)

const std::vector<i32>& Pathfinder::defaultWayCost()
{
    // Straight steps cost 10 and diagonals 14, close to 10 times the square root of 2; index 4, no
    // step at all, costs 0.
    static const std::vector<i32> table{14, 10, 14, 10, 0, 10, 14, 10, 14};
    return table;
}

void Pathfinder::declareProperties(ComponentProperties<Pathfinder>& p)
{
    p.field("visible", &Pathfinder::visible, &Def::visible);
    p.field("wayCost", &Pathfinder::wayCost, &Def::wayCost);
    p.field("groundCost", &Pathfinder::groundCost, &Def::groundCost);
    p.accessor("unpassableCost", &Pathfinder::unpassableCost, &Pathfinder::setSavedUnpassableCost,
               &Def::unpassableCost);
    p.field("fromPosition", &Pathfinder::fromPosition, &Def::fromPosition).unsaved();
    p.field("toPosition", &Pathfinder::toPosition, &Def::toPosition).unsaved();
    p.wo("findPath", &Pathfinder::setFindPath);
    p.accessor<PropertyType::Name>("collisionGrid", &Pathfinder::collisionGrid, &Pathfinder::setCollisionGrid,
                                   &Def::collisionGrid);
    p.field("checkTargetSurrounding", &Pathfinder::checkTargetSurrounding, &Def::checkTargetSurrounding);
    p.field("treatWallsAsGround", &Pathfinder::treatWallsAsGround, &Def::treatWallsAsGround);
    p.wo("overrideUnpassableCost", &Pathfinder::setUnpassableCost, "visible=false");
    p.callback("resetUnpassableCost", &Pathfinder::resetUnpassableCost, "visible=false").unsaved();
    // The cast picks the overload that takes a point, since findPath is also the name of the one
    // without arguments.
    p.wo("findPathTo", static_cast<void (Pathfinder::*)(V2f)>(&Pathfinder::findPath));
}

void Pathfinder::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_found = m_searching = false;
        m_aStar = ComponentRef<AStar>();
    } else if (stage == InitStage::DefApplied) {
        // Filled in at this stage only: a table emptied later stays empty.
        if (wayCost.empty())
            wayCost = defaultWayCost();
    } else if (stage == InitStage::SceneLoaded) {
        // Applies the name stored so far, because before this stage the setter looks nothing up.
        setCollisionGrid(m_collisionGrid);
        // A save ends a threshold override.
        SaveEvents::listen<Pathfinder, &Pathfinder::onSync>(this);
    }
}

void Pathfinder::deInit()
{
    // Nothing of a destroyed pathfinder stays behind: its waiting requests,
    // its subscriptions and their records.
    if (AStar* aStar = m_aStar.get())
        aStar->dropRequests(this);
    // Cleared only after dropRequests, which is reached through this reference.
    m_aStar = ComponentRef<AStar>();
    SaveEvents::stopListening(this);
    Super::deInit();
    m_points.clear();
    m_target = 0;
    m_found = m_searching = false;
}

void Pathfinder::update(UpdateStage::Enum stage)
{
    if (stage == UpdateStage::DebugDraw && visible && m_found)
        draw(false);
}

void Pathfinder::findPath()
{
    m_points.clear();
    AStar* aStar = m_aStar.get();
    if (!aStar) {
        setFoundPath(false);
        return;
    }
    // The flags are set before the call because the answer may arrive inside it; set afterwards,
    // they would overwrite what setFoundPath has just stored.
    m_searching = true;
    m_found = false;
    m_target = 0;
    aStar->findPath(this);
}

void Pathfinder::findPath(V2f to)
{
    // Without an owner the previous fromPosition remains the start.
    if (const Node* node = owner())
        fromPosition = node->position();
    toPosition = to;
    findPath();
}

void Pathfinder::setFindPath(bool find)
{
    if (find)
        findPath();
    else
        cancelPathfinding();
}

void Pathfinder::cancelPathfinding()
{
    m_found = m_searching = false;
    Singleton<EventManager>::instance()->emitNodeEvent(owner(), "pathNotFound", this);
}

void Pathfinder::setFoundPath(bool found)
{
    m_searching = false;
    // An answer without points counts as not found, so a listener of "pathFound" has at least one
    // target to read.
    m_found = found && !m_points.empty();
    m_target = 0;
    // Emitted last, so listeners already see the final flags and the index at the first point.
    Singleton<EventManager>::instance()->emitNodeEvent(owner(), m_found ? "pathFound" : "pathNotFound", this);
}

bool Pathfinder::isReachable(V2f point, bool checkSurrounding) const
{
    const AStar* aStar = m_aStar.get();
    return aStar && aStar->isReachable(point, checkSurrounding, m_unpassableCost);
}

bool Pathfinder::isReachable(V2f point, bool checkSurrounding, float threshold) const
{
    const AStar* aStar = m_aStar.get();
    if (!aStar)
        return false;
    // Truncated toward zero; a value no 64-bit integer holds counts as 0.
    const double t = std::trunc(double(threshold));
    // The bound lies just under 2^63, as converting a larger floating-point value to i64 is
    // undefined. -1.5 truncates to -1, whose low byte is 255; NaN fails the comparison and gives
    // 0.
    const u8 low = std::fabs(t) < 9.2e18 ? u8(u64(i64(t))) : u8(0);
    return aStar->isReachable(point, checkSurrounding, low);
}

void Pathfinder::draw(bool state) const
{
    if (m_found)
        Primitives::drawPath(m_points, V4f(0.0f, 1.0f, 0.0f, 1.0f), false, false);
    if (state)
        if (AStar* aStar = m_aStar.get())
            aStar->drawState();
}

void Pathfinder::setCollisionGrid(Symbol name)
{
    m_collisionGrid = name;
    if (initStage() < InitStage::SceneLoaded)
        return;
    const Node* node = NodeManager::getNode(name.empty() ? FindSymbol("collisionGrid") : name);
    // When no node bears the name, the AStar found earlier stays in use.
    if (!node)
        return;
    m_aStar = static_cast<AStar*>(node->getComponentByType(AStar::_info.type, false));
}

} // namespace KRN
