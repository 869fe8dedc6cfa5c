#pragma once

#include "components/spatial/Spatial2d.h"
#include "math/Types.h"

#include <vector>

namespace KRN {

// One-byte traversal values over the world frame of the first active
// camera, for the grid path search: 255 blocked, 100 free, other values
// below 200 the cost of the Terrain overlapping the cell, then smoothed near
// obstacles (a free cell beside one costs 150, in a corridor 50; an
// obstacle's top outline 227, its other outline 236). 200 and more is an
// obstacle.
//
// A cell is tested by asking the physics world which fixtures overlap it:
// sensors, fixtures outside "collisionCategory" or inside "excludeMask",
// fixtures of an inactive Terrain or CollisionGridUpdate and of a Terrain
// meant for another grid never count; those of a body that is not static
// count only on a node with a Terrain or a CollisionGridUpdate.
//
// The grid is built at SceneLoaded (then "onAddToScene", payload: this grid,
// on its node); later only areas are tested again (checkAreas, "refresh",
// a new cell size). Cells are row-major from the lowest row: cell (x, y) is
// cells()[x + y * gridWidth()]. Readers outside the grid, or while the grid has
// no cells (between DefApplied and the build), get DEFAULT_GRID_VALUES.
//
// Registered without a parent class: the size is never a property.
class CollisionGrid : public Spatial2d {
    KRN_COMPONENT(CollisionGrid, Component, UpdateStage::DebugDraw)
public:
    using GridPoint = u8;
    // What a reader gets outside the grid.
    static inline const GridPoint DEFAULT_GRID_VALUES = 255;
    // The build refuses more cells than this (logged): 4096 x 4096.
    static constexpr u64 MaxCells = u64(1) << 24;

    struct Def : Component::Def {
        float cellSize = 10.0f;
        bool visible = false;
        std::vector<FixedSymbol> collisionCategory;
        std::vector<FixedSymbol> excludeMask;
    };

    static void declareProperties(ComponentProperties<CollisionGrid>& p);

    // DefApplied: the cells are emptied (width and height stay). SceneLoaded:
    // build, full check, "onAddToScene".
    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;
    // DebugDraw, while visible: the cells in view as grey squares.
    void update(UpdateStage::Enum stage);
    void setSize(V2f size) override;

    // ---- Building and testing

    // Lays the cells (all 255) over the first active camera's frame.
    void buildGrid();
    // buildGrid and a full check; nothing while the grid has no cells.
    void rebuildGrid();
    // A full check of every cell.
    void initGrid();
    // Tests and smooths the cells min.x <= x < max.x, min.y <= y < max.y
    // that lie in the grid.
    void checkArea(const AxisAlignedBox2<u32>& area);
    // Each world box, in cells, widened by 2 cells on every side and clipped
    // to the grid, is checked.
    void checkAreas(const std::vector<AxisAlignedBox2<float>>& boxes);

    // ---- Conversions

    // The cell holding a world position; a position a cell or more left of
    // or below the grid gives an outside value (0xffffffff).
    V2u gridPoint(V2f position) const;
    // The centre of a cell in world units.
    V2f worldPoint(V2u cell) const;
    // The value of a cell; DEFAULT_GRID_VALUES outside the grid or while it
    // has no cells.
    GridPoint value(V2u cell) const;
    // The cell under the editor's mouse; DEFAULT_GRID_VALUES outside the grid
    // and while the editor keeps no mouse position.
    GridPoint debugCellAtCursor() const;

    const std::vector<GridPoint>& cells() const { return m_cells; }
    // Columns and rows (width() and height() are the size in world units).
    u32 gridWidth() const { return m_width; }
    u32 gridHeight() const { return m_height; }

    float cellSize() const { return m_cellSize; }
    // Rebuilds a built grid. A size that is not a positive finite number is
    // refused (logged).
    void setCellSize(float size);
    bool visible() const { return m_visible; }
    void setVisible(bool on) { m_visible = on; }
    std::vector<FixedSymbol> collisionCategory() const;
    void setCollisionCategory(const std::vector<FixedSymbol>& names);
    std::vector<FixedSymbol> excludeMask() const;
    void setExcludeMask(const std::vector<FixedSymbol>& names);
    u16 collisionCategoryBits() const { return m_category; }
    u16 excludeMaskBits() const { return m_excludeMask; }
    // The "refresh" callback: every cell tested again, the geometry kept.
    void refresh() { initGrid(); }

    // Lays the given values, row by row from the lowest, as the cells (tools
    // and tests); the cell size stays and the node's position stays the
    // grid's centre. A count other than width x height, or more than
    // MaxCells, is refused (logged).
    void setCells(u32 width, u32 height, std::vector<GridPoint> values);

    // The test pass's value of one cell, before smoothing: the highest cost
    // of what counts and overlaps it, 0 when nothing does.
    u8 testCell(u32 x, u32 y) const;

private:
    // The smoothed value of a cell from the values as they stand.
    u8 smoothed(u32 x, u32 y) const;
    bool blocked(long x, long y) const;
    // A coordinate in cells (truncated towards zero), before clipping.
    double toCells(float world, float origin, float half) const;

    std::vector<GridPoint> m_cells;
    u32 m_width = 0;
    u32 m_height = 0;
    V2f m_halfSize{0.0f, 0.0f};
    float m_cellSize = 10.0f;
    float m_halfCellSize = 5.0f;
    bool m_visible = false;
    u16 m_category = 0;
    u16 m_excludeMask = 0;
};

} // namespace KRN
