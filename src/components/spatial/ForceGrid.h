#pragma once

#include "components/spatial/Spatial2d.h"
#include "math/Types.h"

#include <cfloat>
#include <cstdint>
#include <functional>
#include <vector>

class TiXmlElement;

namespace KRN {

class Camera2D;
class ForceGridResource;

// Which force of a cell a look-up or write means: the enum "ForceType".
// Any other value selects nothing and reads as (0, 0).
namespace ForceType {
enum Enum : u32 { combinedForce = 0, staticForce = 1, dynamicForce = 2 };
constexpr int32_t EnumId = 80;
} // namespace ForceType

// The wind of a level: a grid of cells over the world frame of the default
// camera ("camera1"). Each cell has a static force, loaded from the level's
// force-grid resource and painted in the editor, and a dynamic force that
// gameplay writes (wind brushes, gusts, boosters) and that fades in view.
//
// Geometry: the centre of cell (x, y) is at world
// (x * cellSize - worldOffset.x, y * cellSize - worldOffset.y); after the
// build worldOffset is minus the frame's lower-left corner, so cell (0, 0)
// is centred on that corner. gridSize is the frame size over the cell size,
// truncated: a partial last column or row has no cells. Row 0 is the lowest.
//
// Readers and writers of other components take a cell's address through
// getGridPoint and read or write it directly; a dynamic force fades when its
// writer sets decayStart (game time, seconds, > 0) and decayDuration.
//
// A grid holds at most ForceGridResourceManager::MaxCells cells; a larger
// one, a cell size that is not a positive number or a missing "camera1"
// leaves it without cells (logged). Without its resource (a fault of the
// level) a user package's level runs with zero static forces, which saving
// then skips; shipped data stops.
//
// Node event "onAddToScene" (payload: this grid) at SceneLoaded.
class ForceGrid : public Spatial2d {
    KRN_COMPONENT(ForceGrid, Spatial2d, UpdateStage::FrameAnimate)
public:
    // One cell, nine floats in this order.
    struct GridPoint {
        V2f staticForce{0.0f, 0.0f};
        // The length of staticForce as the build, filterMainLayer and the
        // editor's painting last set it (setForceAt leaves it).
        float staticStrength = 0.0f;
        // What the wind particle mover divides a force's length by.
        float strengthNorm = 0.0f;
        float spare = FLT_MAX; // not used by the grid
        float decayStart = 0.0f;    // game time the fade starts; 0: not fading
        float decayDuration = 0.0f; // seconds; read only while decayStart > 0
        V2f dynamicForce{0.0f, 0.0f};
    };
    static_assert(sizeof(GridPoint) == 9 * sizeof(float), "nine packed floats");

    struct Def : Spatial2d::Def {
        float cellSize = 6.0f;
        Symbol resourceName = FixedSymbolize("staticgrid0");
        std::vector<FixedSymbol> filterCategory{FixedSymbolize("environment")};
    };

    static void declareProperties(ComponentProperties<ForceGrid>& p);

    // Allocated: unbounded bounds, worldOffset (0, 0), no cells. DefApplied:
    // buildGrid. SceneLoaded: "onAddToScene".
    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;
    // FrameAnimate: the fade of the dynamic forces in view.
    void update(UpdateStage::Enum stage);
    // The static forces go into the resource first, then the element is
    // written as every component's is.
    bool saveToXml(TiXmlElement* parent, bool ignoreTemplate) override;

    // Lays the grid over "camera1"'s frame and takes the static forces from
    // the resource (pair j for the cell of row-major index j).
    void buildGrid();

    // ---- Look-ups

    // The nearest cell (each coordinate rounded half away from zero); false
    // outside the grid.
    bool getGridPoint(V2f position, GridPoint** out);
    V2f getForceAt(V2f position, ForceType::Enum type) const;
    // Bilinear between the four cells around the position; (0, 0) left of or
    // below the grid and from column gridSize.x - 2 and row gridSize.y - 2
    // on (the last column and row are never used).
    V2f getInterpolatedForceAt(V2f position, ForceType::Enum type) const;
    // The half-open cell range a world box touches, clipped to the grid.
    AxisAlignedBox2<u32> getIndices(const AxisAlignedBox2<float>& box) const;
    // The range of the camera's view widened by one cell on every side.
    AxisAlignedBox2<u32> getVisibleIndices(const Camera2D* camera) const;
    // The points of the lattice of spacing `step` anchored at the box's
    // minimum corner that lie in the box and near the grid (within a cell and
    // a step of it: the caller's getGridPoint decides), x outer, y inner. A
    // point the float precision merges with the one before it is skipped, so
    // a box however large or far costs no more than the grid's own extent in
    // steps. Nothing for a step that is not a positive number or a box whose
    // corner is not finite.
    void forEachLatticePoint(const AxisAlignedBox2<float>& box, float step,
                             const std::function<void(V2f)>& visit) const;

    // ---- Writes

    // On the nearest cell: the force of the given type becomes force, the
    // other one (0, 0); staticStrength stays. Nothing outside the grid.
    void setForceAt(V2f position, V2f force, ForceType::Enum type);
    // Clears the static force of every cell whose four corners lie inside
    // static fixtures of the filter categories (one or several together).
    void filterMainLayer();

    void setWorldOffset(const V2f& offset) { m_worldOffset = offset; }
    V2f worldOffset() const { return m_worldOffset; }
    // Bounds become their intersection with the box; worldOffset the
    // negated minimum corner.
    void resize(const AxisAlignedBox2<float>& box);
    // New empty cells when the count changes; nothing otherwise.
    void setGridSize(V2u size);

    V2u gridSize() const { return m_gridSize; }
    std::vector<GridPoint>& cells() { return m_cells; }
    const std::vector<GridPoint>& cells() const { return m_cells; }
    const AxisAlignedBox2<float>& bounds() const { return m_bounds; }
    // The cell's centre in world units.
    V2f cellCenter(u32 x, u32 y) const;

    float cellSize() const { return m_cellSize; }
    // A size that is not a positive finite number is refused (logged).
    void setCellSize(float size);
    // Kept as a fixed name: the resource outlives the level.
    Symbol resourceName() const { return m_resourceName; }
    void setResourceName(Symbol name) { m_resourceName = FixedSymbolize(name.c_str()); }
    std::vector<FixedSymbol> filterCategory() const;
    void setFilterCategory(const std::vector<FixedSymbol>& names);
    u16 filterCategoryBits() const { return m_category; }

private:
    // The index of the nearest cell, -1 outside.
    long nearestCell(V2f position) const;
    // The force of the type at a cell; (0, 0) for an unknown type.
    static V2f select(const GridPoint& cell, ForceType::Enum type);
    const GridPoint* cellAt(u32 x, u32 y) const { return &m_cells[x + y * m_gridSize.x]; }

    std::vector<GridPoint> m_cells;
    AxisAlignedBox2<float> m_bounds{{-FLT_MAX, -FLT_MAX}, {FLT_MAX, FLT_MAX}};
    V2f m_worldOffset{0.0f, 0.0f};
    V2u m_gridSize{0, 0};
    float m_cellSize = 6.0f;
    u16 m_category = 0;
    FixedSymbol m_resourceName;
};

} // namespace KRN
