/*
 * Lays a grid of one-byte costs over the active camera's frame and fills it from the Box2D world.
 * buildGrid() sizes the grid and centres the owner node on the frame, then checkArea() tests each
 * cell with a physics query and smooths the results against their neighbours; checkAreas() repeats
 * this just around given world boxes. A cost of 200 or more means blocked. All conversions between
 * world and cells rest on the owner's position, m_halfSize and m_cellSize, so these must be right
 * before any cell is tested.
 */
#include "components/spatial/CollisionGrid.h"

#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/Box2dUserData.h"
#include "components/spatial/CollisionGridUpdate.h"
#include "components/spatial/Terrain.h"
#include "core/EditMode.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/Notices.h"
#include "graphics/Camera2D.h"
#include "graphics/Primitives.h"
#include "graphics/RenderManager.h"
#include "platform/os/Logger.h"

#include <box2d/b2_collision.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>
#include <box2d/b2_world_callbacks.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace KRN {

KRN_REGISTER_COMPONENT(CollisionGrid)

namespace {

// Stands for a column or row off the grid. No u32 width or height exceeds it, so value() answers
// it with the default.
constexpr u32 Outside = 0xffffffffu;

void report(CollisionGrid* grid, const std::string& text)
{
    KRN_LOG("CollisionGrid: %s", text.c_str());
    Notices::notify(WarnLevel::Warning, text.c_str(), grid);
}

// A cell coordinate clipped to 0 .. limit (NaN gives 0).
u32 clip(double cells, u32 limit)
{
    if (!(cells > 0.0))
        return 0;
    // Compared before the cast, because converting a double too large for u32 is undefined.
    return cells >= double(limit) ? limit : u32(cells);
}

template <class T>
T* exactComponent(const Node* node)
{
    return node ? static_cast<T*>(node->getComponentByType(T::_info.type, false, EmptySymbol, false, false)) : nullptr;
}

} // namespace

// The test of one cell: the highest cost of the fixtures that count and
// overlap the cell's square.
class CollisionGridCallback : public b2QueryCallback {
public:
    CollisionGridCallback(const CollisionGrid& grid, const b2PolygonShape& square, Symbol gridName)
        : m_grid(grid), m_square(square), m_gridName(gridName)
    {
        // The square's corners are already in world coordinates of the physics, so it needs no
        // transform of its own.
        m_identity.SetIdentity();
    }

    // Called by the query for each candidate fixture. Returning true goes on to the next one,
    // false ends the query.
    bool ReportFixture(b2Fixture* fixture) override
    {
        const u16 category = fixture->GetFilterData().categoryBits;
        // Exclusion wins over inclusion: a fixture whose category has a bit in both masks is
        // passed over.
        if (fixture->IsSensor() || !(category & m_grid.collisionCategoryBits()) ||
            (category & m_grid.excludeMaskBits()))
            return true;
        const Box2dFixture* component = fixtureComponent(fixture);
        const Node* node = component ? component->owner() : nullptr;
        const Terrain* terrain = exactComponent<Terrain>(node);
        // A terrain that names no grid counts for every grid; one that names a grid counts only
        // for the one whose owner has that full name.
        if (terrain && (!terrain->active() || (!terrain->collisionGrid.empty() && terrain->collisionGrid != m_gridName)))
            return true;
        const CollisionGridUpdate* update = exactComponent<CollisionGridUpdate>(node);
        if (update && !update->active())
            return true;
        // Moving bodies would leave stale costs behind, so they count only when their node carries
        // a terrain or an active CollisionGridUpdate.
        if (fixture->GetBody()->GetType() != b2_staticBody && !terrain && !update)
            return true;

        const b2Shape* shape = fixture->GetShape();
        const b2Transform& pose = fixture->GetBody()->GetTransform();
        bool overlaps = false;
        // A shape can have several children, such as the edges of a chain; one overlap is enough.
        for (int32 child = 0; !overlaps && child < shape->GetChildCount(); ++child)
            overlaps = b2TestOverlap(&m_square, 0, shape, child, m_identity, pose);
        // A terrain gives its own cost and anything else 255. The maximum makes the result
        // independent of the order of the fixtures: a terrain of 40 and a wall in one cell give
        // 255.
        if (overlaps)
            m_value = std::max<u8>(m_value, terrain ? terrain->cost : 255);
        // Nothing can exceed 255, so the query can stop there.
        return m_value != 255;
    }

    u8 value() const { return m_value; }

private:
    const CollisionGrid& m_grid;
    const b2PolygonShape& m_square;
    Symbol m_gridName;
    b2Transform m_identity;
    u8 m_value = 0;
};

void CollisionGrid::declareProperties(ComponentProperties<CollisionGrid>& p)
{
    using Names = const std::vector<FixedSymbol>&;
    // In the order fromDef applies them: the cell size rebuilds with the
    // masks held before.
    p.accessor("cellSize", &CollisionGrid::cellSize, &CollisionGrid::setCellSize, &Def::cellSize, "min=0.1 ");
    p.accessor("visible", &CollisionGrid::visible, &CollisionGrid::setVisible, &Def::visible);
    p.accessor("collisionCategory", &CollisionGrid::collisionCategory,
               static_cast<void (CollisionGrid::*)(Names)>(&CollisionGrid::setCollisionCategory),
               &Def::collisionCategory);
    p.accessor("excludeMask", &CollisionGrid::excludeMask,
               static_cast<void (CollisionGrid::*)(Names)>(&CollisionGrid::setExcludeMask), &Def::excludeMask);
    p.callback("refresh", &CollisionGrid::refresh).unsaved();
    p.ro("debugCellAtCursor", &CollisionGrid::debugCellAtCursor, "readonly");
}

void CollisionGrid::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    switch (stage) {
    case InitStage::DefApplied:
        // Without cells rebuildGrid() does nothing, so a cell size set from here to SceneLoaded is
        // just stored.
        m_cells.clear();
        break;
    case InitStage::SceneLoaded:
        // The event comes last so that its listeners find the grid already filled.
        buildGrid();
        initGrid();
        if (Node* node = owner())
            Singleton<EventManager>::instance()->emitNodeEvent(node, "onAddToScene", this);
        break;
    default:
        break;
    }
}

void CollisionGrid::deInit()
{
    m_cells.clear();
    m_cells.shrink_to_fit();
    Super::deInit();
}

void CollisionGrid::setSize(V2f size)
{
    // Every conversion uses the half size, so it has to change together with the size.
    Spatial2d::setSize(size);
    m_halfSize = size * 0.5f;
}

void CollisionGrid::setCellSize(float size)
{
    // The negated comparison also rejects NaN, which would pass a plain size <= 0 test.
    if (!(size > 0.0f) || !std::isfinite(size)) {
        report(this, "cell size " + std::to_string(size) + " is not a positive number; it stays " +
                         std::to_string(m_cellSize));
        return;
    }
    m_cellSize = size;
    m_halfCellSize = size * 0.5f;
    rebuildGrid();
}

std::vector<FixedSymbol> CollisionGrid::collisionCategory() const
{
    std::vector<FixedSymbol> names;
    Box2dManager::collisionCategories(&names, m_category);
    return names;
}

void CollisionGrid::setCollisionCategory(const std::vector<FixedSymbol>& names)
{
    // Changes the mask alone; the cells keep their costs until they are tested again. The same
    // holds for the exclude mask.
    m_category = Box2dManager::collisionCategory(names);
}

std::vector<FixedSymbol> CollisionGrid::excludeMask() const
{
    std::vector<FixedSymbol> names;
    Box2dManager::collisionCategories(&names, m_excludeMask);
    return names;
}

void CollisionGrid::setExcludeMask(const std::vector<FixedSymbol>& names)
{
    m_excludeMask = Box2dManager::collisionCategory(names);
}

// ---- Building

void CollisionGrid::buildGrid()
{
    m_cells.clear();
    RenderManager* render = Singleton<RenderManager>::instance();
    Camera2D* camera = render->activeCameras().empty() ? nullptr : render->firstActiveCam();
    if (!camera) {
        report(this, "there is no active camera to lay the grid over; the grid has no cells");
        m_width = m_height = 0;
        return;
    }
    const V4f frame = camera->worldFrame();
    setSize(V2f(frame.z, frame.w));
    if (Node* node = owner()) {
        // frame.x and frame.y are the frame's lower corner, so adding the half size puts the node
        // in its centre. This must precede the cell tests, since worldPoint() starts from the
        // node's position.
        node->setPosition(V2f(frame.x + m_halfSize.x, frame.y + m_halfSize.y));
        node->setDirty();
        node->setBoundingBoxDirty(true, true);
    }
    // Rounded up: the grid covers the whole frame.
    const double columns = std::ceil(double(frame.z) / double(m_cellSize));
    const double rows = std::ceil(double(frame.w) / double(m_cellSize));
    // Checked in double, before the casts, so neither a NaN nor a huge count gets into the u32
    // sizes.
    if (!(columns >= 0.0 && rows >= 0.0) || columns * rows > double(MaxCells)) {
        report(this, "a frame of " + std::to_string(frame.z) + " x " + std::to_string(frame.w) + " in cells of " +
                         std::to_string(m_cellSize) + " gives no grid of at most " + std::to_string(MaxCells) +
                         " cells; the grid has no cells");
        m_width = m_height = 0;
        return;
    }
    m_width = u32(columns);
    m_height = u32(rows);
    m_cells.assign(size_t(m_width) * m_height, 255);
}

void CollisionGrid::rebuildGrid()
{
    // A grid not built yet stays that way; SceneLoaded builds it with the values then held.
    if (m_cells.empty())
        return;
    buildGrid();
    initGrid();
}

void CollisionGrid::setCells(u32 width, u32 height, std::vector<GridPoint> values)
{
    // Multiplied in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and match an empty vector.
    if (u64(width) * height > MaxCells || values.size() != u64(width) * height) {
        report(this, std::to_string(values.size()) + " values do not lay a grid of " + std::to_string(width) + " x " +
                         std::to_string(height) + " cells; the cells stay");
        return;
    }
    m_width = width;
    m_height = height;
    // Taken as they are, neither tested nor smoothed. The node isn't moved, so the grid lies
    // centred on its current position.
    m_cells = std::move(values);
    setSize(V2f(float(width) * m_cellSize, float(height) * m_cellSize));
}

void CollisionGrid::initGrid() { checkArea({{0, 0}, {m_width, m_height}}); }

u8 CollisionGrid::testCell(u32 x, u32 y) const
{
    b2World* world = Box2dManager::world();
    // No world counts as nothing found, which checkArea() turns into the cost of a free cell.
    if (!world)
        return 0;
    const float scale = Box2dManager::PHYSICS_SCALE;
    const V2f centre = worldPoint(V2u(x, y)) * scale;
    const float half = m_halfCellSize * scale;
    b2PolygonShape square;
    square.SetAsBox(half, half, b2Vec2(centre.x, centre.y), 0.0f);
    // The overlap test includes the radii of both shapes, so a fixture just outside the cell's
    // edge, within this margin, counts as touching.
    square.m_radius = 0.01f;
    b2AABB box;
    box.lowerBound.Set(centre.x - half, centre.y - half);
    box.upperBound.Set(centre.x + half, centre.y + half);
    CollisionGridCallback callback(*this, square, owner() ? owner()->fullName() : Symbol());
    world->QueryAABB(&callback, box);
    return callback.value();
}

bool CollisionGrid::blocked(long x, long y) const
{
    // Everything beyond the border is blocked. The signed parameters let smoothed() ask for column
    // or row -1.
    if (x < 0 || y < 0 || x >= long(m_width) || y >= long(m_height))
        return true;
    return m_cells[size_t(x) + size_t(y) * m_width] >= 200;
}

// Softens the step between free and blocked cells without moving any cell across 200: the averages
// with 200 stay below it for free cells and at or above it for blocked ones. Blocked neighbours
// can therefore be counted correctly even where they were smoothed in an earlier pass.
u8 CollisionGrid::smoothed(u32 x, u32 y) const
{
    const unsigned v = m_cells[size_t(x) + size_t(y) * m_width];
    int n = 0;
    // The count includes the cell itself, so 9 means a blocked cell with blocked cells all around.
    for (long dy = -1; dy <= 1; ++dy)
        for (long dx = -1; dx <= 1; ++dx)
            n += blocked(long(x) + dx, long(y) + dy);
    if (v < 200) {
        if (n == 0)
            return u8(v);
        // A free cell of 100 becomes 150 with one to five blocked neighbours and 50 with six or
        // more.
        return u8(n <= 5 ? (v + 200) / 2 : (v + 1) / 2);
    }
    if (n == 9)
        return u8(v);
    // At the edge of a blocked region 255 becomes 236 if the cell at y + 1 is blocked too,
    // otherwise 227.
    return u8(blocked(long(x), long(y) + 1) ? (2 * v + 200) / 3 : (v + 200) / 2);
}

void CollisionGrid::checkArea(const AxisAlignedBox2<u32>& area)
{
    // Nothing to address while the grid has no cells.
    if (m_cells.empty())
        return;
    // The max corner is exclusive. Both corners are clipped to the grid, and an empty or inverted
    // area ends below.
    const u32 x0 = std::min(area.min.x, m_width), x1 = std::min(area.max.x, m_width);
    const u32 y0 = std::min(area.min.y, m_height), y1 = std::min(area.max.y, m_height);
    if (x0 >= x1 || y0 >= y1)
        return;
    for (u32 y = y0; y < y1; ++y) {
        for (u32 x = x0; x < x1; ++x) {
            const u8 value = testCell(x, y);
            // 0 means that nothing added a cost; such a cell gets the base cost 100, as does one
            // with only a terrain of cost 0.
            m_cells[x + size_t(y) * m_width] = value == 0 ? 100 : value;
        }
    }
    // Every smoothed value comes from the tested ones; they are written together.
    std::vector<u8> values;
    values.reserve(size_t(x1 - x0) * (y1 - y0));
    for (u32 y = y0; y < y1; ++y)
        for (u32 x = x0; x < x1; ++x)
            values.push_back(smoothed(x, y));
    size_t i = 0;
    for (u32 y = y0; y < y1; ++y)
        for (u32 x = x0; x < x1; ++x)
            m_cells[x + size_t(y) * m_width] = values[i++];
}

double CollisionGrid::toCells(float world, float origin, float half) const
{
    // Cuts towards zero, so up to one cell before the grid's edge still gives 0. With the edge at
    // 0 and cells of 50, a position of 130 gives 2 (from 2.6) and -30 gives 0.
    return std::trunc((double(world) - double(origin) + double(half)) / double(m_cellSize));
}

void CollisionGrid::checkAreas(const std::vector<AxisAlignedBox2<float>>& boxes)
{
    if (m_cells.empty())
        return;
    const V2f origin = owner() ? owner()->position() : V2f(0.0f, 0.0f);
    for (const AxisAlignedBox2<float>& box : boxes) {
        AxisAlignedBox2<u32> area;
        // The margin takes in neighbours whose smoothing depends on the changed cells. A box over
        // columns 5 to 7 gives 3 to 9, the end exclusive, so columns 3 to 8 are redone. The margin
        // is applied before clipping, so a box far off the grid yields an empty area.
        area.min.x = clip(toCells(box.min.x, origin.x, m_halfSize.x) - 2.0, m_width);
        area.min.y = clip(toCells(box.min.y, origin.y, m_halfSize.y) - 2.0, m_height);
        area.max.x = clip(toCells(box.max.x, origin.x, m_halfSize.x) + 2.0, m_width);
        area.max.y = clip(toCells(box.max.y, origin.y, m_halfSize.y) + 2.0, m_height);
        checkArea(area);
    }
}

// ---- Conversions

V2u CollisionGrid::gridPoint(V2f position) const
{
    // A grid without an owner lies around the world's origin.
    const V2f origin = owner() ? owner()->position() : V2f(0.0f, 0.0f);
    // Less than a cell to the left truncates to column 0; a cell or more is outside.
    const auto cell = [](double c) { return c > -1.0 && c < 4294967295.0 ? u32(std::max(c, 0.0)) : Outside; };
    return V2u(cell(toCells(position.x, origin.x, m_halfSize.x)), cell(toCells(position.y, origin.y, m_halfSize.y)));
}

V2f CollisionGrid::worldPoint(V2u cell) const
{
    const V2f origin = owner() ? owner()->position() : V2f(0.0f, 0.0f);
    // The half added gives the cell's centre: column 2 with cells of 50 and the edge at 0 lies at
    // 125.
    return V2f((float(cell.x) + 0.5f) * m_cellSize + origin.x - m_halfSize.x,
               (float(cell.y) + 0.5f) * m_cellSize + origin.y - m_halfSize.y);
}

CollisionGrid::GridPoint CollisionGrid::value(V2u cell) const
{
    // gridPoint() does not check the far edges, so its results may lie past the last column or row
    // and are caught here.
    if (m_cells.empty() || cell.x >= m_width || cell.y >= m_height)
        return DEFAULT_GRID_VALUES;
    return m_cells[size_t(cell.x) + size_t(cell.y) * m_width];
}

CollisionGrid::GridPoint CollisionGrid::debugCellAtCursor() const
{
    const std::optional<V2f> mouse = the<EditMode>()->mouseWorldPosition();
    return mouse ? value(gridPoint(*mouse)) : DEFAULT_GRID_VALUES;
}

// ---- Debug view

void CollisionGrid::update(UpdateStage::Enum stage)
{
    if (stage != UpdateStage::DebugDraw || !m_visible || m_cells.empty())
        return;
    // Only the cells near the camera's view are drawn, which bounds the work on a large grid.
    const AxisAlignedBox2<float> view = Singleton<RenderManager>::instance()->getActiveCameraAABB();
    const V2f origin = owner() ? owner()->position() : V2f(0.0f, 0.0f);
    // One cell more on every side; a start beyond the end draws nothing.
    const auto range = [](double lo, double hi, u32 limit, u32* first, u32* end) {
        *end = clip(hi + 1.0, limit);
        *first = clip(lo - 1.0, limit);
        if (*first > *end)
            *first = 0;
    };
    u32 x0, x1, y0, y1;
    range(toCells(view.min.x, origin.x, m_halfSize.x), toCells(view.max.x, origin.x, m_halfSize.x), m_width, &x0, &x1);
    range(toCells(view.min.y, origin.y, m_halfSize.y), toCells(view.max.y, origin.y, m_halfSize.y), m_height, &y0, &y1);
    const V2f half(m_halfCellSize);
    for (u32 y = y0; y < y1; ++y) {
        for (u32 x = x0; x < x1; ++x) {
            // The higher the cost the darker the cell: 255 is black and a free 100 a grey of about
            // 0.61.
            const float grey = 1.0f - float(m_cells[x + size_t(y) * m_width]) / 255.0f;
            const V2f centre = worldPoint(V2u(x, y));
            Primitives::drawSolidAABB(centre - half, centre + half, M23f(1.0f), V4f(grey, grey, grey, 0.5f), false);
        }
    }
}

} // namespace KRN
