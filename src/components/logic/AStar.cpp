/*
 * Answers path requests one after another with an A* search over the grid's cells. findPath() puts
 * a requester's handle in the queue, and runQueue() starts the front one through searchPath(),
 * which sets up marks, start and goal and calls searchStep(). That runs until the goal, a dead end
 * or a limit; a search that has only used up its tick budget is taken up again by update(). An
 * ended search goes through doneSearching(), which pops the front and hands over the points. Cell
 * values are read through a pointer that currentGrid() refreshes, so that call has to come first.
 */
#include "components/logic/AStar.h"

#include "components/logic/Pathfinder.h"
#include "components/spatial/CollisionGrid.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "core/Node.h"
#include "graphics/Primitives.h"

#include <algorithm>
#include <cstdlib>

namespace KRN {

KRN_REGISTER_COMPONENT(AStar)

namespace {

// Sums of costs wrap as the 32-bit integers they are, without overflowing.
i32 astarWrappingAdd(i32 a, i32 b) { return i32(u32(a) + u32(b)); }

} // namespace

void AStar::declareProperties(ComponentProperties<AStar>& p)
{
    p.accessor("visible", &AStar::visible, &AStar::setVisible, &Def::visible);
    p.ro("iterations", &AStar::iterations);
    p.accessor("iterationsPerTick", &AStar::iterationsPerTick, &AStar::setIterationsPerTick, &Def::iterationsPerTick);
}

void AStar::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_iterations = m_tickIterations = m_tick = 0;
        m_openMark = m_closedMark = 0;
        m_searching = m_found = false;
        m_grid = ComponentRef<CollisionGrid>();
        m_start = m_goal = m_current = nullptr;
        m_maxIterations = DefaultMaxIterations;
        if (Singleton<ConfigurationManager>::exists()) {
            ConfigurationManager* config = Singleton<ConfigurationManager>::instance();
            if (const ConfigurationManager::Entry* entry = config->getEntry("AStarMaxIterations"))
                m_maxIterations = config->getValue<u32>(entry);
        }
        const std::vector<i32>& table = Pathfinder::defaultWayCost();
        std::copy(table.begin(), table.end(), m_wayCost);
    } else if (stage == InitStage::Created) {
        // The grid sends "onAddToScene" only to an event someone made: made here, before its SceneLoaded.
        Singleton<EventManager>::instance()->rebind<AStar, &AStar::collisionGridInitialized>(
            this, owner(), &m_gridEvent, Symbolize("onAddToScene"));
    }
}

void AStar::deInit()
{
    if (Singleton<EventManager>::exists())
        Singleton<EventManager>::instance()->unbind(this, &m_gridEvent);
    Super::deInit();
}

void AStar::update(UpdateStage::Enum stage)
{
    if (stage == UpdateStage::TickPostPhysics) {
        if (m_searching) {
            searchStep();
            runQueue();
        }
    } else if (stage == UpdateStage::DebugDraw && m_visible) {
        drawState();
    }
}

void AStar::collisionGridInitialized(void* payload)
{
    // Only a collision grid of this node: the force grid sends the same event.
    std::vector<Component*> grids;
    if (Node* node = owner())
        node->getComponents(&grids, CollisionGrid::_info.type, false, false, true);
    for (Component* c : grids) {
        if (static_cast<void*>(static_cast<CollisionGrid*>(c)) == payload) {
            // The lists point into the node table, which resetListState() may reallocate, so they
            // go first. This also clears m_goal, and a search under way then ends as not found at
            // its next step.
            clearLists();
            m_grid = static_cast<CollisionGrid*>(c);
            resetListState();
            return;
        }
    }
}

// m_open is declared after the recycler and so destroyed before it; by now its tree nodes are back
// in m_free.
AStar::NodeRecycler::~NodeRecycler()
{
    for (void* block : m_free)
        ::operator delete(block);
}

void* AStar::NodeRecycler::take(std::size_t bytes)
{
    if (m_bytes == 0)
        m_bytes = bytes;
    if (bytes == m_bytes && !m_free.empty()) {
        void* block = m_free.back();
        m_free.pop_back();
        return block;
    }
    return ::operator new(bytes);
}

void AStar::NodeRecycler::give(void* block, std::size_t bytes)
{
    if (bytes == m_bytes)
        m_free.push_back(block);
    else
        ::operator delete(block);
}

// ---- Requests

void AStar::findPath(Pathfinder* requester)
{
    if (!requester)
        return;
    if (!currentGrid()) {
        m_searching = m_found = false;
        // Answered at once: a requester must not wait for a grid that may never come.
        requester->pointList().clear();
        requester->setFoundPath(false);
        return;
    }
    // The queue holds no positions: searchPath() reads them from the requester when its turn
    // comes, so asking again while waiting needs no second entry and still gets the latest ones.
    const PoolHandle handle = handleOf(requester);
    if (m_queue.empty()) {
        m_queue.push_back(handle);
        runQueue();
        return;
    }
    // The front is the running search: its requester may queue again behind it.
    if (std::find(m_queue.begin() + 1, m_queue.end(), handle) != m_queue.end())
        return;
    m_queue.push_back(handle);
}

void AStar::dropRequests(const Pathfinder* requester)
{
    if (m_queue.empty())
        return;
    const PoolHandle handle = handleOf(requester);
    // The front stays, whoever owns it: doneSearching() pops one entry per search, so removing it
    // here would cost the next requester its turn. The begin() + 1 is why an empty queue returns
    // above.
    m_queue.erase(std::remove(m_queue.begin() + 1, m_queue.end(), handle), m_queue.end());
}

void AStar::runQueue()
{
    // An answer's listeners may ask again: the loop that is running picks their requests up.
    if (m_runningQueue)
        return;
    m_runningQueue = true;
    while (!m_searching && !m_queue.empty()) {
        Pathfinder* requester = ComponentRef<Pathfinder>(m_queue.front()).get();
        if (!requester) {
            // Destroyed while it waited: nobody to answer.
            m_queue.pop_front();
            continue;
        }
        searchPath(requester);
    }
    m_runningQueue = false;
}

// ---- The search

const CollisionGrid* AStar::currentGrid()
{
    const CollisionGrid* grid = m_grid.get();
    if (!grid) {
        m_cells = nullptr;
        return nullptr;
    }
    // A grid rebuilt with other dimensions never says so: the table follows it here.
    if (grid->gridWidth() != m_width || grid->gridHeight() != m_height) {
        clearLists();
        resetListState();
    }
    m_cells = grid->cells().data();
    return grid;
}

void AStar::clearLists()
{
    m_open.clear();
    m_closed.clear();
    m_path.clear();
    m_start = m_goal = m_current = nullptr;
}

// The values are copied for the whole search, so changes to the requester during a search of
// several ticks count only from its next one.
void AStar::configure(const Pathfinder* requester)
{
    // A short table takes its missing steps from the default one.
    const std::vector<i32>& table = Pathfinder::defaultWayCost();
    for (size_t k = 0; k < 9; ++k)
        m_wayCost[k] = k < requester->wayCost.size() ? requester->wayCost[k] : table[k];
    m_groundMultiplier = requester->groundCost.x;
    m_airMultiplier = requester->groundCost.y;
    m_threshold = requester->unpassableCost();
    m_checkTargetSurrounding = requester->checkTargetSurrounding;
    m_treatWallsAsGround = requester->treatWallsAsGround;
}

void AStar::searchPath(Pathfinder* requester)
{
    m_iterations = 0;
    m_maxH = 0.0f;
    // Must come before the marks move on: other dimensions set them back to 0, and with an open
    // mark of 0 the untouched nodes would look open.
    const CollisionGrid* grid = currentGrid();
    if (m_openMark > Unlimited - 10)
        resetListState();
    // The first search uses 2 and 3, the next 4 and 5, so a node left at 3 counts as not yet
    // visited.
    m_openMark += 2;
    m_closedMark = m_openMark + 1;
    m_start = grid ? getPathNodeAt(grid->gridPoint(requester->fromPosition)) : nullptr;
    m_goal = grid ? getPathNodeAt(grid->gridPoint(requester->toPosition)) : nullptr;
    configure(requester);
    if (!m_start || !m_goal) {
        m_searching = m_found = false;
        doneSearching();
        return;
    }
    m_start->parent = nullptr;
    m_current = nullptr;
    m_open.clear();
    m_closed.clear();
    m_path.clear();

    u32 v = cell(m_goal->x, m_goal->y);
    // Takes the first passable neighbour, not the nearest: for a blocked goal at (5, 5) the order
    // is (4, 4), (4, 5), (4, 6), (5, 4) and so on.
    if (m_checkTargetSurrounding && v >= m_threshold) {
        const u32 gx = m_goal->x, gy = m_goal->y;
        bool replaced = false;
        for (i64 dx = -1; dx <= 1 && !replaced; ++dx) {
            for (i64 dy = -1; dy <= 1 && !replaced; ++dy) {
                const u32 value = cell(i64(gx) + dx, i64(gy) + dy);
                if (value < m_threshold) {
                    m_goal = getPathNodeAt(V2u(u32(i64(gx) + dx), u32(i64(gy) + dy)));
                    v = value;
                    replaced = true;
                }
            }
        }
    }
    // Without this a blocked goal would show only after the search had spread as far as it can.
    // The start cell's own value is not tested, so a search can leave a blocked cell.
    if (v >= m_threshold) {
        m_searching = m_found = false;
        doneSearching();
        return;
    }
    m_start->f = m_start->g = m_start->h = 0;
    m_start->parent = nullptr;
    m_start->listState = m_openMark;
    addToOpenList(m_start);
    m_searching = true;
    searchStep();
}

void AStar::searchStep()
{
    const u32 tick = Singleton<GameClock>::instance()->tickCount();
    // The budget belongs to the tick, not to the search: with 100 iterations per tick, a search
    // that ends after 60 leaves 40 to the next one started in that tick.
    if (tick != m_tick) {
        m_tickIterations = 0;
        m_tick = tick;
    }
    // The grid went, or changed its dimensions, between ticks: the nodes of this search are gone.
    const u32 width = m_width, height = m_height;
    // The old dimensions are copied first because currentGrid() itself changes m_width and
    // m_height. m_goal is null when a grid announced itself in between and its handler cleared the
    // lists.
    if (!currentGrid() || m_width != width || m_height != height || !m_goal) {
        clearLists();
        m_searching = m_found = false;
        doneSearching();
        return;
    }
    for (;;) {
        PathNode* current = popCheapestOpenListNode();
        m_current = current;
        addToClosedList(current);
        // Tested when the goal is taken out, not when it is first reached, so a cheaper way found
        // while it waits in the open list still counts. A start equal to the goal gives a path of
        // one cell.
        m_found = current == m_goal;
        if (m_found) {
            m_searching = false;
            doneSearching();
            return;
        }
        const i64 x = current->x, y = current->y;
        for (i32 dx = -1; dx <= 1; ++dx) {
            for (i32 dy = -1; dy <= 1; ++dy) {
                if (dx == 0 && dy == 0)
                    continue;
                // This also keeps the index below inside the table: cells outside read 255, which
                // blocks for thresholds up to 255.
                if (cell(x + dx, y + dy) >= m_threshold)
                    continue;
                // Never past the corner of an obstacle.
                if (dx != 0 && dy != 0 && (cell(x + dx, y) >= m_threshold || cell(x, y + dy) >= m_threshold))
                    continue;
                const V2u at(u32(x + dx), u32(y + dy));
                PathNode* n = &m_nodes[size_t(at.x) + size_t(at.y) * m_width];
                // Closed nodes are not reopened, even for a cheaper way. Each iteration closes one
                // node, so there are at most as many as the grid has cells.
                if (n->listState == m_closedMark)
                    continue;
                const i32 t = astarWrappingAdd(current->g, stepCost(V2i(dx, dy), at));
                if (n->listState == m_openMark) {
                    if (t < n->g) {
                        n->parent = current;
                        adaptInOpenList(n, t);
                    }
                } else {
                    n->g = t;
                    n->h = heuristic(at);
                    n->f = astarWrappingAdd(t, n->h);
                    n->parent = current;
                    n->listState = m_openMark;
                    addToOpenList(n);
                    m_maxH = std::max(m_maxH, float(n->h));
                }
            }
        }
        ++m_tickIterations;
        ++m_iterations;
        // Reaching the limit ends the search as not found even if the goal already waits in the
        // open list.
        if (m_open.empty() || m_iterations >= m_maxIterations) {
            m_searching = m_found = false;
            doneSearching();
            return;
        }
        if (m_tickIterations < m_iterationsPerTick)
            continue;
        if (!m_searching)
            doneSearching();
        return;
    }
}

void AStar::doneSearching()
{
    if (m_queue.empty())
        return;
    Pathfinder* requester = ComponentRef<Pathfinder>(m_queue.front()).get();
    // Popped before the answer goes out, so that a request made by a listener is not queued behind
    // its own finished search.
    m_queue.pop_front();
    m_path.clear();
    if (m_found) {
        for (const PathNode* node = m_goal; node; node = node->parent)
            m_path.push_back(node);
        std::reverse(m_path.begin(), m_path.end());
    }
    // A requester destroyed meanwhile hears nothing; the queue goes on.
    if (!requester)
        return;
    std::vector<V2f>& points = requester->pointList();
    // Each answer replaces the points of the one before.
    points.clear();
    if (m_found) {
        const CollisionGrid* grid = m_grid.get();
        points.reserve(m_path.size());
        for (const PathNode* node : m_path)
            points.push_back(grid ? grid->worldPoint(V2u(node->x, node->y)) : V2f(0.0f, 0.0f));
    }
    // This comes last because a listener may start a new search from inside the call, which
    // overwrites m_path and m_found.
    requester->setFoundPath(m_found);
}

i32 AStar::wayCost(V2i step, V2u at) { return currentGrid() ? stepCost(step, at) : 0; }

i32 AStar::stepCost(V2i step, V2u at) const
{
    const u32 v = cell(at.x, at.y);
    const i64 x = at.x, y = at.y;
    // Cells outside read 255, so with a threshold up to 255 the row y = 0 counts as grounded.
    bool grounded = cell(x, y - 1) >= m_threshold;
    if (m_treatWallsAsGround && !grounded)
        grounded = cell(x - 1, y) >= m_threshold || cell(x + 1, y) >= m_threshold;
    // 0 to 19 from 100 up to the threshold; below 100 the low 8 bits of a
    // negative number make a large penalty, so paths keep out of narrow
    // places. A threshold of 100 has no range to spread over.
    u32 penalty = 0;
    // With a threshold of 200, a value of 150 gives 10 and 199 gives 19, while 0 gives -20, which
    // becomes 236. The step through i32 is needed: converting a negative float straight to an
    // unsigned type is undefined.
    if (m_threshold != 100)
        penalty = u8(i32((float(v) - 100.0f) / (float(m_threshold) - 100.0f) * 20.0f));
    const i32 multiplier = grounded ? m_groundMultiplier : m_airMultiplier;
    // Row by step.y, column by step.x: step (1, 0) reads entry 5 and (1, 1) entry 8. The
    // multiplier below counts twice on a diagonal.
    const i32 base = m_wayCost[3 * (step.y + 1) + (step.x + 1)];
    return astarWrappingAdd(astarWrappingAdd(base, i32(penalty)),
                            i32(u32(std::abs(step.x) + std::abs(step.y)) * u32(multiplier)));
}

i32 AStar::heuristic(V2u at) const
{
    const i64 dx = std::abs(i64(m_goal->x) - i64(at.x)), dy = std::abs(i64(m_goal->y) - i64(at.y));
    return i32(u32(10 * (dx + dy)));
}

void AStar::addToOpenList(PathNode* node)
{
    // A multimap puts a new entry behind those with an equal key and keeps iterators valid until
    // their entry is erased, so the stored one can later remove the node directly. Setting the
    // open mark is left to the caller.
    m_openEntries[size_t(node - m_nodes.data())] = m_open.emplace(node->f, node);
}

AStar::PathNode* AStar::popCheapestOpenListNode()
{
    // The lowest f, and among equal ones the oldest; the list must not be empty. The iterator kept
    // in m_openEntries is dead after the erase, and the closed mark set next keeps searchStep()
    // from using it.
    const OpenList::iterator first = m_open.begin();
    PathNode* node = first->second;
    m_open.erase(first);
    return node;
}

void AStar::addToClosedList(PathNode* node)
{
    node->listState = m_closedMark;
    m_closed.push_back(node);
}

void AStar::adaptInOpenList(PathNode* node, i32 g)
{
    // A key in a multimap cannot be changed, so the node is taken out and put in again: with h 30,
    // a g lowered from 40 to 34 moves it from 70 to 64.
    m_open.erase(m_openEntries[size_t(node - m_nodes.data())]);
    node->g = g;
    node->f = astarWrappingAdd(g, node->h);
    node->listState = m_openMark;
    // Behind the entries that already have the new key.
    addToOpenList(node);
}

AStar::PathNode* AStar::getPathNodeAt(V2u at)
{
    return at.x < m_width && at.y < m_height ? &m_nodes[size_t(at.x) + size_t(at.y) * m_width] : nullptr;
}

const AStar::PathNode* AStar::getPathNodeAt(V2u at) const
{
    return at.x < m_width && at.y < m_height ? &m_nodes[size_t(at.x) + size_t(at.y) * m_width] : nullptr;
}

void AStar::resetListState()
{
    const CollisionGrid* grid = m_grid.get();
    if (!grid)
        return;
    if (m_openMark != 0 || m_closedMark != 0) {
        m_openMark = m_closedMark = 0;
        for (PathNode& node : m_nodes)
            node.listState = 0;
    }
    m_width = grid->gridWidth();
    m_height = grid->gridHeight();
    const size_t count = size_t(m_width) * m_height;
    // The table only grows; a smaller grid uses its front part, renumbered below. Growing moves
    // the nodes, so lists that point to them must be cleared before.
    if (m_nodes.size() < count) {
        m_nodes.resize(count);
        m_openEntries.resize(count);
    }
    for (size_t i = 0; i < count; ++i) {
        m_nodes[i].x = u32(i % m_width);
        m_nodes[i].y = u32(i / m_width);
    }
}

// ---- Questions and drawing

bool AStar::isReachable(V2f point, bool checkSurrounding, u8 threshold) const
{
    // Compares cell values with the caller's threshold and runs no search, so true does not mean
    // that a way leads there. It reads the grid itself, not m_cells, which may be out of date
    // between searches.
    const CollisionGrid* grid = m_grid.get();
    if (!grid)
        return false;
    const V2u c = grid->gridPoint(point);
    if (c.x >= grid->gridWidth() || c.y >= grid->gridHeight())
        return false;
    if (!checkSurrounding)
        return grid->value(c) < threshold;
    for (i64 dx = -1; dx <= 1; ++dx)
        for (i64 dy = -1; dy <= 1; ++dy) {
            const i64 x = i64(c.x) + dx, y = i64(c.y) + dy;
            if (x >= 0 && y >= 0 && x < i64(grid->gridWidth()) && y < i64(grid->gridHeight()) &&
                grid->value(V2u(u32(x), u32(y))) < threshold)
                return true;
        }
    return false;
}

void AStar::drawState()
{
    const CollisionGrid* grid = m_grid.get();
    // A table laid out for other dimensions would put the cells in the wrong places.
    if (!grid || grid->gridWidth() != m_width || grid->gridHeight() != m_height)
        return;
    const float half = grid->cellSize() * 0.5f;
    const auto square = [&](const PathNode* node, const V4f& colour) {
        const V2f centre = grid->worldPoint(V2u(node->x, node->y));
        Primitives::drawRect(centre - V2f(half), centre + V2f(half), colour);
    };
    for (const PathNode* node : m_closed) {
        // Red grows with the estimated distance to the goal: h 30 with a largest h of 120 gives
        // 0.25.
        const float r = m_maxH > 0.0f ? std::clamp(float(node->h) / m_maxH, 0.0f, 1.0f) : 0.0f;
        square(node, V4f(r, 0.0f, 0.0f, 0.9f));
    }
    for (const auto& entry : m_open)
        square(entry.second, V4f(0.7f, 0.7f, 0.0f, 0.9f));
    for (const PathNode* node : m_path)
        square(node, V4f(0.0f, 0.7f, 0.0f, 1.0f));
    if (m_start && m_goal) {
        Primitives::drawCircle(grid->worldPoint(V2u(m_start->x, m_start->y)), half, V4f(1.0f, 0.0f, 1.0f, 1.0f), false,
                               V2f(0.0f), Layer::UIEditorWorld, 7.0f);
        Primitives::drawCircle(grid->worldPoint(V2u(m_goal->x, m_goal->y)), half, V4f(1.0f, 0.0f, 0.0f, 1.0f), false,
                               V2f(0.0f), Layer::UIEditorWorld, 7.0f);
    }
}

} // namespace KRN
