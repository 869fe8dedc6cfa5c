// The grid path search: 100 fixed pairs of free cells on a 256 x 256
// collision grid with seeded obstacles (about 30 % blocked: walls with gaps
// and scattered blocks, built through the physics world as a level builds
// it, so the cells near obstacles carry their smoothed costs), asked through
// a Pathfinder of an unbudgeted AStar, against a plain textbook A* written
// here: a binary heap keyed by f and the order of insertion, arrays of g,
// parent and state cleared for each search, the same step costs, heuristic
// and corner rule. Before timing, both must agree on found and path cost for
// every pair. The goal is the AStar within 1.2 times the textbook search.
#include "base/Initializer.h"
#include "components/box2d/Box2dManager.h"
#include "components/logic/AStar.h"
#include "components/logic/Pathfinder.h"
#include "components/spatial/CollisionGrid.h"
#include "core/ConfigurationManager.h"
#include "core/Enum.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/SceneManager.h"
#include "platform/os/Logger.h"

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>
#include <tinyxml.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <queue>
#include <vector>

using namespace KRN;

namespace {

constexpr u32 Size = 256;
constexpr float Cell = 10.0f;
constexpr int Pairs = 100;
constexpr u32 Threshold = 200;
const i32 StepCost[9] = {14, 10, 14, 10, 0, 10, 14, 10, 14};

// ---- The level: obstacles in a mask of cells, each a static box

struct Level {
    std::vector<u8> blockedMask = std::vector<u8>(size_t(Size) * Size, 0);
    std::vector<std::pair<V2u, V2u>> boxes; // inclusive cell ranges

    void block(u32 x0, u32 y0, u32 x1, u32 y1)
    {
        x1 = std::min(x1, Size - 1);
        y1 = std::min(y1, Size - 1);
        boxes.push_back({V2u(x0, y0), V2u(x1, y1)});
        for (u32 y = y0; y <= y1; ++y)
            for (u32 x = x0; x <= x1; ++x)
                blockedMask[x + size_t(y) * Size] = 1;
    }
    double blockedShare() const
    {
        return double(std::count(blockedMask.begin(), blockedMask.end(), u8(1))) / double(blockedMask.size());
    }
};

// Walls every 32 cells across and every 40 cells up, two cells thick, with
// a gap of 4 cells in each stretch between two crossing walls, then blocks
// of 2 to 9 cells a side until 30 % is blocked.
Level makeLevel()
{
    Level level;
    std::srand(47);
    const auto wallWithGaps = [&](bool across, u32 at, u32 spacing) {
        for (u32 from = 0; from < Size; from += spacing) {
            const u32 to = std::min(from + spacing, Size) - 1;
            const u32 gap = from + 2 + u32(std::rand()) % std::max(1u, to - from - 6);
            const auto wall = [&](u32 a, u32 b) {
                if (a <= b)
                    across ? level.block(a, at, b, at + 1) : level.block(at, a, at + 1, b);
            };
            wall(from, gap - 1);
            wall(gap + 4, to);
        }
    };
    for (u32 y = 32; y < Size; y += 32)
        wallWithGaps(true, y, 40);
    for (u32 x = 40; x < Size; x += 40)
        wallWithGaps(false, x, 32);
    while (level.blockedShare() < 0.30) {
        const u32 w = 2 + u32(std::rand()) % 8, h = 2 + u32(std::rand()) % 8;
        const u32 x = u32(std::rand()) % (Size - w), y = u32(std::rand()) % (Size - h);
        level.block(x, y, x + w - 1, y + h - 1);
    }
    return level;
}

// ---- The textbook search on the same cells

class TextbookAStar {
public:
    explicit TextbookAStar(const std::vector<u8>& cells)
        : m_cells(cells), m_g(cells.size()), m_f(cells.size()), m_parent(cells.size()), m_state(cells.size())
    {
    }

    // The goal's cost from the start, or -1 when there is no way.
    i32 search(V2u from, V2u to)
    {
        std::fill(m_g.begin(), m_g.end(), 0);
        std::fill(m_f.begin(), m_f.end(), 0);
        std::fill(m_parent.begin(), m_parent.end(), u32(-1));
        std::fill(m_state.begin(), m_state.end(), u8(0));
        m_heap = Heap();
        m_sequence = 0;
        m_goal = to;
        const u32 start = index(from.x, from.y), goal = index(to.x, to.y);
        m_state[start] = Open;
        m_f[start] = 0;
        m_heap.push({0, m_sequence++, start});
        while (!m_heap.empty()) {
            const Entry top = m_heap.top();
            m_heap.pop();
            // A node improved after it was pushed has a later, cheaper entry.
            if (m_state[top.cell] == Closed || top.f != m_f[top.cell])
                continue;
            m_state[top.cell] = Closed;
            if (top.cell == goal)
                return m_g[goal];
            const i64 x = top.cell % Size, y = top.cell / Size;
            for (i32 dx = -1; dx <= 1; ++dx) {
                for (i32 dy = -1; dy <= 1; ++dy) {
                    if ((dx == 0 && dy == 0) || value(x + dx, y + dy) >= Threshold)
                        continue;
                    if (dx != 0 && dy != 0 && (value(x + dx, y) >= Threshold || value(x, y + dy) >= Threshold))
                        continue;
                    const u32 n = index(u32(x + dx), u32(y + dy));
                    if (m_state[n] == Closed)
                        continue;
                    const i32 t = m_g[top.cell] + cost(dx, dy, x + dx, y + dy);
                    if (m_state[n] == Open && t >= m_g[n])
                        continue;
                    m_g[n] = t;
                    m_parent[n] = top.cell;
                    m_state[n] = Open;
                    m_f[n] = t + h(n);
                    m_heap.push({m_f[n], m_sequence++, n});
                }
            }
        }
        return -1;
    }

private:
    enum : u8 { New = 0, Open = 1, Closed = 2 };
    struct Entry {
        i32 f;
        u32 sequence;
        u32 cell;
        // The heap's top is the smallest f, the first pushed among equals.
        bool operator<(const Entry& o) const { return f != o.f ? f > o.f : sequence > o.sequence; }
    };
    using Heap = std::priority_queue<Entry>;

    static u32 index(u32 x, u32 y) { return x + y * Size; }
    u32 value(i64 x, i64 y) const
    {
        return x < 0 || y < 0 || x >= i64(Size) || y >= i64(Size) ? 255u : m_cells[size_t(x + y * Size)];
    }
    i32 h(u32 cell) const
    {
        const i32 x = i32(cell % Size), y = i32(cell / Size);
        return 10 * (std::abs(i32(m_goal.x) - x) + std::abs(i32(m_goal.y) - y));
    }
    // The table value and the cell's penalty; both multipliers are 0 here.
    i32 cost(i32 dx, i32 dy, i64 x, i64 y) const
    {
        const u32 v = value(x, y);
        return StepCost[3 * (dy + 1) + (dx + 1)] + i32(u8(i32((float(v) - 100.0f) / float(Threshold - 100) * 20.0f)));
    }

    const std::vector<u8>& m_cells;
    std::vector<i32> m_g;
    std::vector<i32> m_f; // the key of the node's latest entry
    std::vector<u32> m_parent;
    std::vector<u8> m_state;
    Heap m_heap;
    u32 m_sequence = 0;
    V2u m_goal{0, 0};
};

// ---- The engine's side

struct Scene {
    CollisionGrid* grid = nullptr;
    AStar* astar = nullptr;
    Pathfinder* pathfinder = nullptr;
    std::vector<std::pair<V2u, V2u>> pairs;
    double blocked = 0.0;
};

Node* nodeFromXml(const char* xml)
{
    TiXmlDocument document;
    document.Parse(xml);
    Node* node = NodeManager::createFromXml(document.FirstChildElement(), FixedSymbolize("level"));
    if (node)
        node->callInit(nullptr);
    return node;
}

V2f centreOf(V2u cell) { return V2f((float(cell.x) + 0.5f) * Cell, (float(cell.y) + 0.5f) * Cell); }

// The path's cost through the AStar's own step costs.
i32 pathCost(AStar* astar, const CollisionGrid* grid, const std::vector<V2f>& points)
{
    i32 total = 0;
    for (size_t i = 1; i < points.size(); ++i) {
        const V2u a = grid->gridPoint(points[i - 1]), b = grid->gridPoint(points[i]);
        total += astar->wayCost(V2i(i32(b.x) - i32(a.x), i32(b.y) - i32(a.y)), b);
    }
    return total;
}

Scene& scene()
{
    static Scene s = [] {
        Scene made;
        if (!logger.started())
            logger.start(true);
        Initializer::Initialize();
        ComponentManager::init();
        ComponentManager::recreatePools();
        NodeManager::initScene(64);
        Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneObjectsLoaded);
        Enum::getOrCreate("CollisionCategory", 71)->add("environment", 2);
        Box2dManager::init();
        // No search of these pairs is cut short.
        Singleton<ConfigurationManager>::instance()->setValue<u32>("AStarMaxIterations", 1u << 20);

        const Level level = makeLevel();
        b2World* world = Box2dManager::world();
        const float scale = Box2dManager::PHYSICS_SCALE;
        b2BodyDef bodyDef;
        b2Body* ground = world->CreateBody(&bodyDef);
        for (const auto& [a, b] : level.boxes) {
            // Kept off the cell borders, as a level's geometry is off the cells it does not cover.
            const V2f lo(float(a.x) * Cell + 0.5f, float(a.y) * Cell + 0.5f);
            const V2f hi(float(b.x + 1) * Cell - 0.5f, float(b.y + 1) * Cell - 0.5f);
            b2PolygonShape shape;
            shape.SetAsBox(0.5f * (hi.x - lo.x) * scale, 0.5f * (hi.y - lo.y) * scale,
                           b2Vec2(0.5f * (lo.x + hi.x) * scale, 0.5f * (lo.y + hi.y) * scale), 0.0f);
            b2FixtureDef fixture;
            fixture.shape = &shape;
            fixture.filter.categoryBits = 2;
            ground->CreateFixture(&fixture);
        }

        Node* gridNode = nodeFromXml("<node name=\"navGrid\" position=\"1280 1280\">"
                                     "<CollisionGrid cellSize=\"10\" collisionCategory=\"environment\"/>"
                                     "<AStar/></node>");
        made.grid = gridNode->getComponent<CollisionGrid>();
        made.astar = gridNode->getComponent<AStar>();
        made.grid->setCells(Size, Size, std::vector<u8>(size_t(Size) * Size, 255));
        made.grid->initGrid();
        Node* walker = nodeFromXml("<node name=\"walker\"><Pathfinder collisionGrid=\"navGrid\"/></node>");
        made.pathfinder = walker->getComponent<Pathfinder>();

        const std::vector<u8>& cells = made.grid->cells();
        made.blocked = double(std::count_if(cells.begin(), cells.end(), [](u8 v) { return v >= Threshold; })) /
                       double(cells.size());
        std::srand(4711);
        const auto freeCell = [&] {
            for (;;) {
                const V2u c(u32(std::rand()) % Size, u32(std::rand()) % Size);
                if (cells[c.x + size_t(c.y) * Size] < Threshold)
                    return c;
            }
        };
        while (made.pairs.size() < size_t(Pairs))
            made.pairs.push_back({freeCell(), freeCell()});

        // Both searches agree on every pair before anything is timed.
        TextbookAStar textbook(cells);
        int found = 0;
        for (const auto& [from, to] : made.pairs) {
            made.pathfinder->fromPosition = centreOf(from);
            made.pathfinder->toPosition = centreOf(to);
            made.pathfinder->findPath();
            const i32 expected = textbook.search(from, to);
            const bool agree = made.pathfinder->found() == (expected >= 0) &&
                               (expected < 0 || pathCost(made.astar, made.grid, made.pathfinder->points()) == expected);
            if (!agree) {
                std::fprintf(stderr, "the searches disagree from %u %u to %u %u\n", from.x, from.y, to.x, to.y);
                std::abort();
            }
            found += made.pathfinder->found();
        }
        std::fprintf(stderr, "%.1f %% blocked, %d of %d pairs joined\n", made.blocked * 100.0, found, Pairs);
        return made;
    }();
    return s;
}

void BM_AStarPairs(benchmark::State& state)
{
    Scene& s = scene();
    u64 iterations = 0;
    for (auto _ : state) {
        for (const auto& [from, to] : s.pairs) {
            s.pathfinder->fromPosition = centreOf(from);
            s.pathfinder->toPosition = centreOf(to);
            s.pathfinder->findPath();
            iterations += s.astar->iterations();
            benchmark::DoNotOptimize(s.pathfinder->points().data());
        }
    }
    state.counters["blocked%"] = s.blocked * 100.0;
    state.counters["expanded/pair"] = double(iterations) / double(state.iterations() * Pairs);
    state.SetItemsProcessed(state.iterations() * Pairs);
}
BENCHMARK(BM_AStarPairs)->Unit(benchmark::kMillisecond);

void BM_TextbookPairs(benchmark::State& state)
{
    Scene& s = scene();
    TextbookAStar textbook(s.grid->cells());
    for (auto _ : state) {
        for (const auto& [from, to] : s.pairs)
            benchmark::DoNotOptimize(textbook.search(from, to));
    }
    state.SetItemsProcessed(state.iterations() * Pairs);
}
BENCHMARK(BM_TextbookPairs)->Unit(benchmark::kMillisecond);

} // namespace
