#pragma once

#include "componentsystem/ComponentClass.h"
#include "componentsystem/ComponentRef.h"
#include "components/spatial/CollisionGrid.h"
#include "core/EventManager.h"
#include "math/Types.h"

#include <deque>
#include <map>
#include <vector>

namespace KRN {

class Pathfinder;

// The path search of the collision grid on its own node: A* over the grid's
// cells with eight neighbours, no diagonal step past a blocked corner, for
// the Pathfinders that ask. One search runs at a time; other requests wait
// in a first-in, first-out queue of Pathfinder handles. A search may spread
// over several ticks ("iterationsPerTick", 0: no limit) and is bounded by
// "AStarMaxIterations" (configuration root, default 10000) in total.
//
// The grid announces itself with its node's "onAddToScene"; only a
// CollisionGrid of this node is taken (the force grid sends the same event).
// The node table holds one entry per cell and is kept between searches:
// each search moves the list marks on by 2 instead of clearing it, and a
// grid found with other dimensions rebuilds it before the next search.
//
// The heuristic is the Manhattan distance times 10, which can exceed the
// true cost of diagonal steps: the path found is not always the cheapest.
class AStar : public Component {
    KRN_COMPONENT(AStar, Component, UpdateStage::TickPostPhysics | UpdateStage::DebugDraw)
public:
    struct PathNode {
        u32 x = 0;
        u32 y = 0;
        i32 f = 0;
        i32 g = 0;
        i32 h = 0;
        u32 listState = 0;
        PathNode* parent = nullptr;
    };

    struct Def : Component::Def {
        bool visible = false;
        u32 iterationsPerTick = 0; // 0: no limit
    };

    static constexpr u32 DefaultMaxIterations = 10000;
    static constexpr u32 Unlimited = 0xffffffffu;

    static void declareProperties(ComponentProperties<AStar>& p);

    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;
    // TickPostPhysics: the running search goes on. DebugDraw: drawState while visible.
    void update(UpdateStage::Enum stage);

    // Queues the requester's search; it starts at once when nothing else
    // waits. Without a grid the requester is answered "not found" at once.
    void findPath(Pathfinder* requester);
    // Drops the requester's waiting requests; a running one is answered to
    // nobody when it ends.
    void dropRequests(const Pathfinder* requester);
    // Whether the point's cell (or any cell of the 3 x 3 block around it that
    // lies in the grid) is below the threshold. False without a grid.
    bool isReachable(V2f point, bool checkSurrounding, u8 threshold) const;
    // The closed, open and path cells and the start and goal of the last search.
    void drawState();

    bool visible() const { return m_visible; }
    void setVisible(bool on) { m_visible = on; }
    // Iterations of the running or the last search.
    u32 iterations() const { return m_iterations == Unlimited ? 0 : m_iterations; }
    // Unlimited reads and saves as 4294967295.
    u32 iterationsPerTick() const { return m_iterationsPerTick; }
    void setIterationsPerTick(u32 budget) { m_iterationsPerTick = budget == 0 ? Unlimited : budget; }
    u32 maxIterations() const { return m_maxIterations; }

    // ---- State, for the debug view and tests

    CollisionGrid* grid() const { return m_grid.get(); }
    bool searching() const { return m_searching; }
    bool found() const { return m_found; }
    std::size_t queueLength() const { return m_queue.size(); }
    const std::vector<const PathNode*>& closedList() const { return m_closed; }
    const std::vector<const PathNode*>& pathList() const { return m_path; }
    const PathNode* startNode() const { return m_start; }
    const PathNode* goalNode() const { return m_goal; }
    u32 openMark() const { return m_openMark; }
    // Moves the list marks, as many searches would (tests of the wrap).
    void setOpenMark(u32 mark)
    {
        m_openMark = mark;
        m_closedMark = mark + 1;
    }
    // The cost of a step by `step` into `cell` with the parameters of the
    // last search; 0 without a grid.
    i32 wayCost(V2i step, V2u cell);

private:
    // Hands the open list's tree nodes out again: a search inserts and
    // erases thousands of them, all of one size. Kept until the AStar goes.
    class NodeRecycler {
    public:
        NodeRecycler() = default;
        NodeRecycler(const NodeRecycler&) = delete;
        NodeRecycler& operator=(const NodeRecycler&) = delete;
        ~NodeRecycler();
        void* take(std::size_t bytes);
        void give(void* block, std::size_t bytes);

    private:
        std::vector<void*> m_free;
        std::size_t m_bytes = 0;
    };
    template <class T>
    struct RecyclingAllocator {
        using value_type = T;
        explicit RecyclingAllocator(NodeRecycler* r) : recycler(r) {}
        template <class U>
        RecyclingAllocator(const RecyclingAllocator<U>& other) : recycler(other.recycler)
        {
        }
        T* allocate(std::size_t n) { return static_cast<T*>(recycler->take(n * sizeof(T))); }
        void deallocate(T* p, std::size_t n) { recycler->give(p, n * sizeof(T)); }
        template <class U>
        bool operator==(const RecyclingAllocator<U>& other) const
        {
            return recycler == other.recycler;
        }
        NodeRecycler* recycler;
    };
    using OpenList =
        std::multimap<i32, PathNode*, std::less<i32>, RecyclingAllocator<std::pair<const i32, PathNode*>>>;

    void collisionGridInitialized(void* payload);
    // Starts searches at the front of the queue until one is left running
    // or the queue is empty.
    void runQueue();
    void searchPath(Pathfinder* requester);
    void searchStep();
    void doneSearching();
    void configure(const Pathfinder* requester);
    // wayCost on the cells of the current grid.
    i32 stepCost(V2i step, V2u cell) const;
    i32 heuristic(V2u cell) const;
    void addToOpenList(PathNode* node);
    PathNode* popCheapestOpenListNode();
    void addToClosedList(PathNode* node);
    void adaptInOpenList(PathNode* node, i32 g);
    PathNode* getPathNodeAt(V2u cell);
    const PathNode* getPathNodeAt(V2u cell) const;
    void resetListState();
    // The grid, with a node table of its dimensions; null without a grid.
    const CollisionGrid* currentGrid();
    // Forgets the search's lists (their nodes go when the table changes).
    void clearLists();
    // A cell's value; 255 outside the grid.
    u32 cell(i64 x, i64 y) const
    {
        return x < 0 || y < 0 || x >= i64(m_width) || y >= i64(m_height) ? 255u
                                                                           : m_cells[size_t(x) + size_t(y) * m_width];
    }

    bool m_visible = false;
    u32 m_iterationsPerTick = Unlimited;
    u32 m_maxIterations = DefaultMaxIterations;

    ComponentRef<CollisionGrid> m_grid;
    EventHandle m_gridEvent; // the bound "onAddToScene"
    std::vector<PathNode> m_nodes;
    // The dimensions the table was laid out for, and the cells of the
    // grid while a search reads them.
    u32 m_width = 0;
    u32 m_height = 0;
    const u8* m_cells = nullptr;

    NodeRecycler m_recycler;
    OpenList m_open{std::less<i32>(), OpenList::allocator_type(&m_recycler)};
    // Each open node's entry, by the node's place in the table, so that a
    // better cost finds it without walking the entries of its key.
    std::vector<OpenList::iterator> m_openEntries;
    std::vector<const PathNode*> m_closed;
    std::vector<const PathNode*> m_path;
    u32 m_openMark = 0;
    u32 m_closedMark = 0;
    PathNode* m_start = nullptr;
    PathNode* m_goal = nullptr;
    PathNode* m_current = nullptr;

    std::deque<PoolHandle> m_queue;
    bool m_searching = false;
    bool m_found = false;
    bool m_runningQueue = false;

    u32 m_iterations = 0;
    u32 m_tickIterations = 0;
    u32 m_tick = 0;
    float m_maxH = 0.0f;

    i32 m_wayCost[9] = {14, 10, 14, 10, 0, 10, 14, 10, 14};
    i32 m_groundMultiplier = 0;
    i32 m_airMultiplier = 0;
    u32 m_threshold = 200;
    bool m_checkTargetSurrounding = true;
    bool m_treatWallsAsGround = false;
};

} // namespace KRN
