/*
 * Keeps a grid of force cells over the frame of the default camera and answers which force acts at
 * a world position. buildGrid lays the cells and fills their static forces from the named
 * resource; saveToXml carries them back into it. Between the two, setForceAt and filterMainLayer
 * change cells, and update fades dynamic forces in view. All conversions between world and cell
 * rest on m_worldOffset and m_cellSize, and cells are stored row by row as x + y * width. An empty
 * m_cells is the state of a grid that could not be built, and the look-ups then give zero force.
 */
#include "components/spatial/ForceGrid.h"

#include "components/box2d/Box2dManager.h"
#include "core/Enum.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "core/Node.h"
#include "core/Notices.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "platform/os/Logger.h"
#include "resources/ForceGridResourceManager.h"

#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>
#include <box2d/b2_world_callbacks.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace KRN {

KRN_REGISTER_COMPONENT(ForceGrid)

namespace {

void report(ForceGrid* grid, const std::string& text)
{
    KRN_LOG("ForceGrid: %s", text.c_str());
    Notices::notify(WarnLevel::Warning, text.c_str(), grid);
}

// A cell index from a coordinate already divided by the cell size, clipped
// to 0 .. limit (NaN gives 0).
u32 clippedIndex(double value, u32 limit)
{
    if (!(value > 0.0))
        return 0;
    // Compared before the cast, because converting a double too large for u32 is undefined.
    return value >= double(limit) ? limit : u32(value);
}

// The lattice points rest + m * step (rest: the anchor's remainder, so m
// stays small near the grid however far the anchor is) that lie in
// [from, to] and in [lo, hi], widened by a step for the rounding to float.
// At most the steps of the span (hi - lo, given apart: far from zero their
// difference is lost in their precision) plus three.
struct LatticeRun {
    // A point is rest + (first + i) * step for i below count; a count of 0 means that there is
    // nothing to visit.
    double rest = 0.0;
    double first = 0.0;
    uint64_t count = 0;
};

// Intersects two ranges of multiples m, one from the box and one from the grid widened by a step.
// With from 3, to 100, step 10, lo 20 and span 30, rest is 3, first is 1 and last is 5, so the
// points are 13, 23, 33, 43 and 53.
LatticeRun latticeRun(double from, double to, double step, double lo, double span)
{
    LatticeRun run;
    const double hi = lo + span;
    // The anchor must be finite, as fmod of infinity is NaN. An infinite upper end is fine: the
    // grid's own end then limits the run.
    if (!std::isfinite(from) || std::isnan(to))
        return run;
    run.rest = std::fmod(from, step);
    const double first = std::max(std::ceil((from - run.rest) / step), std::ceil((lo - run.rest) / step) - 1.0);
    const double last = std::min(std::floor((to - run.rest) / step), std::floor((hi - run.rest) / step) + 1.0);
    if (!(first <= last))
        return run;
    run.first = first;
    // Far from zero, first and last may be rounded apart by more than the grid holds, so the count
    // is also capped by the span: 30 / 10 + 3 gives at most 6 points.
    const double count = std::min(last - first + 1.0, std::ceil(span / step) + 3.0);
    run.count = uint64_t(count);
    return run;
}

} // namespace

// Finds, for one cell, whether its four corners lie inside static fixtures
// of the grid's categories; stops once all four are found.
class ForceGridCallback : public b2QueryCallback {
public:
    ForceGridCallback(const b2Vec2 (&corners)[4], u16 category) : m_corners(corners), m_category(category) {}

    bool ReportFixture(b2Fixture* fixture) override
    {
        const b2Filter& filter = fixture->GetFilterData();
        // Returning true asks Box2D for the next fixture. A mask of 0 means that the fixture's
        // mask admits no category, so it does not bury a cell.
        if (fixture->IsSensor() || fixture->GetBody()->GetType() != b2_staticBody ||
            !(filter.categoryBits & m_category) || filter.maskBits == 0)
            return true;
        // The flags add up over fixtures, so a cell whose corners lie in two adjoining bodies
        // counts as buried as well. Corners already found are not tested again.
        for (int i = 0; i < 4; ++i)
            if (!m_inside[i] && fixture->TestPoint(m_corners[i]))
                m_inside[i] = true;
        return !buried();
    }

    bool buried() const { return m_inside[0] && m_inside[1] && m_inside[2] && m_inside[3]; }

private:
    // A reference, not a copy: the corner array must outlive the callback.
    const b2Vec2 (&m_corners)[4];
    u16 m_category;
    bool m_inside[4] = {false, false, false, false};
};

void ForceGrid::declareProperties(ComponentProperties<ForceGrid>& p)
{
    Enum::getOrCreate("ForceType", ForceType::EnumId)
        ->add("combinedForce", ForceType::combinedForce)
        .add("staticForce", ForceType::staticForce)
        .add("dynamicForce", ForceType::dynamicForce);

    using Names = const std::vector<FixedSymbol>&;
    p.accessor("cellSize", &ForceGrid::cellSize, &ForceGrid::setCellSize, &Def::cellSize, "min=0.1 ");
    p.accessor<PropertyType::Symbol>("resourceName", &ForceGrid::resourceName, &ForceGrid::setResourceName,
                                     &Def::resourceName);
    p.accessor("filterCategory", &ForceGrid::filterCategory,
               static_cast<void (ForceGrid::*)(Names)>(&ForceGrid::setFilterCategory), &Def::filterCategory);
}

void ForceGrid::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    switch (stage) {
    case InitStage::Allocated:
        // Limitless bounds, so that the first resize takes over its box unchanged.
        m_bounds = {{-FLT_MAX, -FLT_MAX}, {FLT_MAX, FLT_MAX}};
        m_worldOffset = V2f(0.0f, 0.0f);
        m_gridSize = V2u(0, 0);
        m_cells.clear();
        break;
    case InitStage::DefApplied:
        // Runs after the base class has handled this stage, since the build reads the cell size
        // and the resource name.
        buildGrid();
        break;
    case InitStage::SceneLoaded:
        // Tells listeners on the node that the grid is there, with the grid itself as payload.
        if (Node* node = owner())
            Singleton<EventManager>::instance()->emitNodeEvent(node, "onAddToScene", this);
        break;
    default:
        break;
    }
}

void ForceGrid::deInit()
{
    m_cells.clear();
    // clear alone keeps the capacity; this asks for the memory to be given back.
    m_cells.shrink_to_fit();
    m_gridSize = V2u(0, 0);
    Super::deInit();
}

void ForceGrid::setCellSize(float size)
{
    // The negated comparison also refuses NaN, which would fail a plain test for size <= 0. Zero
    // must not get through, as the look-ups divide by the size.
    if (!(size > 0.0f) || !std::isfinite(size)) {
        report(this, "cell size " + std::to_string(size) + " is not a positive number; it stays " +
                         std::to_string(m_cellSize));
        return;
    }
    // Just stores the size; the numbers of columns and rows are worked out in buildGrid.
    m_cellSize = size;
}

std::vector<FixedSymbol> ForceGrid::filterCategory() const
{
    std::vector<FixedSymbol> names;
    Box2dManager::collisionCategories(&names, m_category);
    return names;
}

void ForceGrid::setFilterCategory(const std::vector<FixedSymbol>& names)
{
    // The names are folded into one bit mask, which filterCategory expands again, so the order and
    // repeats of the given list are not kept.
    m_category = Box2dManager::collisionCategory(names);
}

// ---- Building

void ForceGrid::buildGrid()
{
    // Emptied first, so that each early return below leaves a grid without cells instead of an
    // outdated one.
    m_cells.clear();
    m_gridSize = V2u(0, 0);
    RenderManager* render = Singleton<RenderManager>::instance();
    Camera2D* camera = render->defaultCam();
    if (!camera) {
        report(this, "there is no camera 'camera1' to lay the grid over; the grid has no cells");
        return;
    }
    // x and y are the lower left corner, z and w the size. A frame of (-400, -300, 800, 600) puts
    // the node at (0, 0), makes the offset (400, 300) and, with cells of 10, gives 80 x 60 cells.
    const V4f frame = camera->worldFrame();
    setSize(V2f(frame.z, frame.w));
    if (Node* node = owner()) {
        node->setPosition(V2f(frame.x + frame.z * 0.5f, frame.y + frame.w * 0.5f));
        node->setDirty();
        node->setBoundingBoxDirty(true, true);
    }
    // Adding this to a world position makes it count from the frame's lower left corner.
    m_worldOffset = V2f(-frame.x, -frame.y);

    // A shipped level without its resource stops here; a user's level runs
    // with zero static forces.
    const ForceGridResource* resource = Singleton<ForceGridResourceManager>::instance()->get(m_resourceName);

    // A part of a cell left at the right or upper edge is dropped: 805 units in cells of 10 give
    // 80 columns.
    const double columns = std::trunc(double(frame.z) / double(m_cellSize));
    const double rows = std::trunc(double(frame.w) / double(m_cellSize));
    // Written as a negation so that a NaN from the frame ends here too.
    if (!(columns >= 1.0 && rows >= 1.0)) {
        report(this, "camera1's frame is smaller than one cell; the grid has no cells");
        return;
    }
    // Multiplied and compared as doubles, before the narrowing to u32 could lose an oversized
    // count.
    if (columns * rows > double(ForceGridResourceManager::MaxCells)) {
        report(this, "a frame of " + std::to_string(frame.z) + " x " + std::to_string(frame.w) + " in cells of " +
                         std::to_string(m_cellSize) + " is more than " +
                         std::to_string(ForceGridResourceManager::MaxCells) + " cells; the grid has no cells");
        return;
    }
    m_gridSize = V2u(u32(columns), u32(rows));
    m_cells.assign(size_t(m_gridSize.x) * m_gridSize.y, GridPoint());
    // The resource may hold fewer forces than there are cells, in which case the rest start at
    // zero; surplus forces are not read.
    const size_t pairs = resource ? resource->forces.size() : 0;
    for (size_t j = 0; j < m_cells.size(); ++j) {
        GridPoint& cell = m_cells[j];
        cell.staticForce = j < pairs ? resource->forces[j] : V2f(0.0f, 0.0f);
        cell.staticStrength = glm::length(cell.staticForce);
        cell.strengthNorm = FLT_MAX;
    }
}

// Intersects the bounds with the box, so repeated calls can only narrow them. The cells stay as
// they are, but the offset follows the new lower corner, which changes the cell a world position
// maps to.
void ForceGrid::resize(const AxisAlignedBox2<float>& box)
{
    m_bounds.max = glm::min(m_bounds.max, box.max);
    m_bounds.min = glm::max(m_bounds.min, box.min);
    m_worldOffset = -m_bounds.min;
}

void ForceGrid::setGridSize(V2u size)
{
    bool refused = false;
    const uint64_t count = ForceGridResourceManager::cellCount(size, &refused);
    if (refused) {
        report(this, std::to_string(size.x) + " x " + std::to_string(size.y) + " cells are more than " +
                         std::to_string(ForceGridResourceManager::MaxCells) + "; the grid keeps its size");
        return;
    }
    if (count == m_cells.size())
        return;
    m_gridSize = size;
    // Every cell starts afresh; forces are not carried over to the new layout.
    m_cells.assign(count, GridPoint());
}

V2f ForceGrid::cellCenter(u32 x, u32 y) const
{
    // Centres lie on whole multiples of the cell size from the lower left corner, so cell (0, 0)
    // is centred on the corner itself. With offset (400, 300) and size 10, cell (3, 2) is centred
    // at (-370, -280). nearestCell rounds to match this.
    return V2f(float(x) * m_cellSize - m_worldOffset.x, float(y) * m_cellSize - m_worldOffset.y);
}

// ---- Look-ups

V2f ForceGrid::select(const GridPoint& cell, ForceType::Enum type)
{
    switch (type) {
    case ForceType::combinedForce:
        return cell.staticForce + cell.dynamicForce;
    case ForceType::staticForce:
        return cell.staticForce;
    case ForceType::dynamicForce:
        return cell.dynamicForce;
    }
    // Reached for a value outside the enum.
    return V2f(0.0f, 0.0f);
}

long ForceGrid::nearestCell(V2f position) const
{
    // Rounded half away from zero: u = -0.4 is column 0, u = -0.6 none.
    const double u = std::round(double(position.x + m_worldOffset.x) / double(m_cellSize));
    const double v = std::round(double(position.y + m_worldOffset.y) / double(m_cellSize));
    // Checked as doubles before the casts. NaN fails the test, and so does any position while the
    // grid size is 0. With offset 400 and size 10, x = -366 gives 3.4 and thus column 3.
    if (!(u >= 0.0 && u < double(m_gridSize.x) && v >= 0.0 && v < double(m_gridSize.y)))
        return -1;
    return long(u) + long(v) * long(m_gridSize.x);
}

bool ForceGrid::getGridPoint(V2f position, GridPoint** out)
{
    const long index = nearestCell(position);
    if (index < 0)
        return false;
    // The pointer leads into m_cells and goes stale when the cells are laid anew or released. With
    // a null out the call merely tells whether a cell is there.
    if (out)
        *out = &m_cells[size_t(index)];
    return true;
}

V2f ForceGrid::getForceAt(V2f position, ForceType::Enum type) const
{
    const long index = nearestCell(position);
    return index < 0 ? V2f(0.0f, 0.0f) : select(m_cells[size_t(index)], type);
}

V2f ForceGrid::getInterpolatedForceAt(V2f position, ForceType::Enum type) const
{
    // Bilinear blend of the four cells around the position, without the rounding nearestCell does.
    // At u = 3.25 and v = 2.5 the weights are 0.375 for f00 and f01 and 0.125 for f10 and f11.
    const float u = (position.x + m_worldOffset.x) / m_cellSize;
    const float v = (position.y + m_worldOffset.y) / m_cellSize;
    // Not 1 but 2 from the end: the last column and row are never used.
    if (!(u >= 0.0f && v >= 0.0f && u < float(m_gridSize.x) - 2.0f && v < float(m_gridSize.y) - 2.0f))
        return V2f(0.0f, 0.0f);
    // The range test above keeps x0 + 1 and y0 + 1 inside the grid. It subtracts in float, so a
    // grid of width 0 or 1 cannot wrap round to a huge limit.
    const u32 x0 = u32(std::floor(u));
    const u32 y0 = u32(std::floor(v));
    const V2f f00 = select(*cellAt(x0, y0), type);
    const V2f f10 = select(*cellAt(x0 + 1, y0), type);
    const V2f f01 = select(*cellAt(x0, y0 + 1), type);
    const V2f f11 = select(*cellAt(x0 + 1, y0 + 1), type);
    const float fx = u - float(x0);
    const float fy = v - float(y0);
    return (f11 * fx + f01 * (1.0f - fx)) * fy + (f10 * fx + f00 * (1.0f - fx)) * (1.0f - fy);
}

// The result is half open: min is included, max is not. With offset 400 and size 10, a box from x
// = -375 to -352 gives 2.5 and 4.8, so min is 2 and max is 5 + 1 = 6, covering columns 2 to 5.
AxisAlignedBox2<u32> ForceGrid::getIndices(const AxisAlignedBox2<float>& box) const
{
    const double cs = m_cellSize;
    AxisAlignedBox2<u32> range;
    range.min.x = clippedIndex(std::floor((double(box.min.x) + m_worldOffset.x) / cs), m_gridSize.x);
    range.min.y = clippedIndex(std::floor((double(box.min.y) + m_worldOffset.y) / cs), m_gridSize.y);
    const double maxX = std::ceil((double(box.max.x) + m_worldOffset.x) / cs);
    const double maxY = std::ceil((double(box.max.y) + m_worldOffset.y) / cs);
    // A box wholly left of or below the grid still yields the first column or row, while one
    // beyond the far edge yields an empty range. Without cells the result is 0.
    range.max.x = maxX < 0.0 ? std::min(1u, m_gridSize.x) : clippedIndex(maxX + 1.0, m_gridSize.x);
    range.max.y = maxY < 0.0 ? std::min(1u, m_gridSize.y) : clippedIndex(maxY + 1.0, m_gridSize.y);
    return range;
}

void ForceGrid::forEachLatticePoint(const AxisAlignedBox2<float>& box, float step,
                                    const std::function<void(V2f)>& visit) const
{
    // The step is a divisor in latticeRun, and a NaN or infinite one would give no usable points.
    if (!(step > 0.0f) || !std::isfinite(step) || m_cells.empty())
        return;
    // A cell's centre is at index * cellSize - worldOffset; positions within
    // half a cell of it round to it. A whole cell of margin covers the
    // rounding of the look-up's float sums.
    const double cs = m_cellSize;
    // The box's lower corner is the anchor of the lattice. From one cell before the first centre
    // to one cell after the last is the grid size plus one: 80 columns of 10 span 810.
    const LatticeRun xs = latticeRun(box.min.x, box.max.x, step, -double(m_worldOffset.x) - cs,
                                     (double(m_gridSize.x) + 1.0) * cs);
    const LatticeRun ys = latticeRun(box.min.y, box.max.y, step, -double(m_worldOffset.y) - cs,
                                     (double(m_gridSize.y) + 1.0) * cs);
    // Worked out from the index each time rather than by adding steps, so rounding errors do not
    // build up.
    auto at = [step](const LatticeRun& run, uint64_t i) {
        return float(run.rest + (run.first + double(i)) * double(step));
    };
    for (uint64_t i = 0; i < xs.count; ++i) {
        const float x = at(xs, i);
        // Where the step is finer than float precision, neighbouring points round to the same
        // value. The values never decrease, so comparing with the previous one is enough to visit
        // each position once.
        if (i > 0 && x == at(xs, i - 1))
            continue;
        for (uint64_t j = 0; j < ys.count; ++j) {
            const float y = at(ys, j);
            if (j == 0 || y != at(ys, j - 1))
                visit(V2f(x, y));
        }
    }
}

AxisAlignedBox2<u32> ForceGrid::getVisibleIndices(const Camera2D* camera) const
{
    if (!camera)
        return {};
    AxisAlignedBox2<float> view = camera->bounds();
    // A margin of one cell on each side takes in cells whose centre is out of view while part of
    // them shows.
    view.min -= V2f(m_cellSize);
    view.max += V2f(m_cellSize);
    return getIndices(view);
}

// ---- Writes

void ForceGrid::setForceAt(V2f position, V2f force, ForceType::Enum type)
{
    GridPoint* cell = nullptr;
    if (!getGridPoint(position, &cell))
        return;
    // Writing one kind of force clears the other; combinedForce matches neither test and clears
    // both.
    cell->staticForce = type == ForceType::staticForce ? force : V2f(0.0f, 0.0f);
    cell->dynamicForce = type == ForceType::dynamicForce ? force : V2f(0.0f, 0.0f);
}

void ForceGrid::filterMainLayer()
{
    b2World* world = Box2dManager::world();
    if (!world)
        return;
    const float scale = Box2dManager::PHYSICS_SCALE;
    // The corners are taken in physics units, because the query and the point tests work in those.
    const float half = m_cellSize * 0.5f * scale;
    for (u32 y = 0; y < m_gridSize.y; ++y) {
        for (u32 x = 0; x < m_gridSize.x; ++x) {
            const V2f c = cellCenter(x, y) * scale;
            // Lower left, upper right, upper left, lower right.
            const b2Vec2 corners[4] = {
                {c.x - half, c.y - half}, {c.x + half, c.y + half}, {c.x - half, c.y + half}, {c.x + half, c.y - half}};
            b2AABB box;
            // The first two corners double as the box's lower and upper bound, so their order in
            // the array matters.
            box.lowerBound = corners[0];
            box.upperBound = corners[1];
            // A new callback per cell, since its corner flags must start out false.
            ForceGridCallback callback(corners, m_category);
            world->QueryAABB(&callback, box);
            if (callback.buried()) {
                GridPoint& cell = m_cells[x + size_t(y) * m_gridSize.x];
                // The strength goes to zero with the force so that the two agree; the dynamic
                // force is left alone.
                cell.staticForce = V2f(0.0f, 0.0f);
                cell.staticStrength = 0.0f;
            }
        }
    }
}

// ---- Per frame

void ForceGrid::update(UpdateStage::Enum stage)
{
    if (stage != UpdateStage::FrameAnimate || m_cells.empty())
        return;
    const float now = the<GameClock>()->currentTime();
    // Cells out of view are not faded. One that comes back into view after its time has run out is
    // cleared on that frame.
    const AxisAlignedBox2<u32> range = getIndices(Singleton<RenderManager>::instance()->getActiveCameraAABB());
    for (u32 y = range.min.y; y < range.max.y; ++y) {
        for (u32 x = range.min.x; x < range.max.x; ++x) {
            GridPoint& cell = m_cells[x + size_t(y) * m_gridSize.x];
            // A start time of 0 marks a cell that is not fading.
            if (!(cell.decayStart > 0.0f))
                continue;
            const float t = now - cell.decayStart;
            // The fade has yet to begin; the force keeps its full strength until then.
            if (t < 0.0f)
                continue;
            // Tested before the division, so a duration of 0 clears the force and never divides by
            // zero. With a duration of 1 and frames at 0.1 and 0.2, the factors 0.9 and 0.8 leave
            // 0.72 of the force.
            if (t >= cell.decayDuration) {
                cell.dynamicForce = V2f(0.0f, 0.0f);
                cell.decayStart = 0.0f;
            } else {
                // Applied to what is left each frame: the fade compounds.
                cell.dynamicForce *= 1.0f - t / cell.decayDuration;
            }
        }
    }
}

// ---- Saving

bool ForceGrid::saveToXml(TiXmlElement* parent, bool ignoreTemplate)
{
    // A grid without cells read no forces: writing it would wipe the
    // resource's forces.
    if (!m_cells.empty()) {
        ForceGridResource* resource = Singleton<ForceGridResourceManager>::instance()->get(m_resourceName);
        if (!resource) {
            report(this, std::string("the static forces are not saved: there is no force grid '") +
                             m_resourceName.c_str() + "'");
        } else {
            // The resource and its def are kept in step: both receive the cell layout and the same
            // forces.
            ForceGridResource::Def* def = resource->def();
            const size_t count = size_t(m_gridSize.x) * m_gridSize.y;
            if (resource->forces.size() != count) {
                resource->forces.resize(count, V2f(0.0f, 0.0f));
                def->forces.resize(count, V2f(0.0f, 0.0f));
            }
            resource->cells = m_gridSize;
            def->cells = m_gridSize;
            // The def's list is resized only together with the resource's, so its length is
            // checked separately before one index is used for both.
            if (resource->forces.size() == count && def->forces.size() == count) {
                for (size_t j = 0; j < count; ++j)
                    resource->forces[j] = def->forces[j] = m_cells[j].staticForce;
            }
        }
    }
    // The component's own properties are saved even when the forces could not be.
    return Super::saveToXml(parent, ignoreTemplate);
}

} // namespace KRN
