/*
 * Edits the static forces of a ForceGrid with a mouse brush and draws the grid with its vectors.
 * refresh() picks the grid to work on; until then the input and painting code finds none and
 * changes nothing. Keys raise mode flags, and a press or drag turns these and the modifiers into
 * one brush operation. The operations share forBrush, which walks the cells under the brush and
 * hands over each cell's distance for the falloff. After painting, the touched rectangle is sent
 * to ForceGridTexture, so the GPU copy follows the cells.
 */
#include "ui/korred/modes/wind/ForceGridEditor.h"

#include "Korrin/Korrin.h"
#include "components/particlesystems/ForceGridTexture.h"
#include "components/spatial/ForceGrid.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "graphics/Primitives.h"
#include "platform/os/System.h"
#include "ui/korred/root/WidgetManager.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

namespace KRN {

namespace {

using Cell = ForceGrid::GridPoint;

// Written after every change, so a cell's length never disagrees with it.
void fgeSetForce(Cell& cell, V2f force)
{
    cell.staticForce = force;
    cell.staticStrength = glm::length(force);
}

// Shortens a vector without turning it: (6, 8) is 10 long, so a limit of 5 halves it to (3, 4). A
// zero vector is not longer than a limit of zero or more, so it is not divided by its length.
V2f fgeLimited(V2f force, float limit)
{
    const float length = glm::length(force);
    return length > limit ? force * (limit / length) : force;
}

// A zero vector stays as it is.
V2f fgeNormalised(V2f v)
{
    const float length = glm::length(v);
    return length > 0.0f ? v / length : v;
}

// The mean static force of the 3 x 3 block about an interior cell.
V2f fgeBlockMean(const ForceGrid& grid, long x, long y)
{
    // There is no bounds check here: the caller must have passed the cell through fgeInterior.
    // Cells are stored row by row, so (i, j) sits at i + j * width. A lone (9, 0) among zeros
    // gives a mean of (1, 0).
    const std::vector<Cell>& cells = grid.cells();
    const long width = long(grid.gridSize().x);
    V2f sum(0.0f, 0.0f);
    for (long j = y - 1; j <= y + 1; ++j)
        for (long i = x - 1; i <= x + 1; ++i)
            sum += cells[size_t(i + j * width)].staticForce;
    return sum / 9.0f;
}

// True where all eight neighbours exist: in a grid 10 wide, for x from 1 to 8. The size is made
// signed before the subtraction, so an empty grid gives -1 and lets no cell through.
bool fgeInterior(const ForceGrid& grid, long x, long y)
{
    return x > 0 && y > 0 && x < long(grid.gridSize().x) - 1 && y < long(grid.gridSize().y) - 1;
}

// A brush coordinate far outside any grid stays a usable number.
long fgeRounded(float v)
{
    if (!std::isfinite(v))
        return -1L << 40;
    // Clamped before the conversion, because turning a floating value outside the range of long
    // into a long is undefined.
    return long(std::round(std::clamp(double(v), -1.0e12, 1.0e12)));
}

constexpr V4f BackdropColour(0.0f, 0.0f, 0.0f, 0.5f);
constexpr V4f DynamicColour(1.0f, 0.0f, 0.0f, 1.0f);
constexpr V4f BrushColour(1.0f, 0.0f, 0.8f, 1.0f);
constexpr V4f GridBoxColour(0.8f, 0.8f, 0.2f, 0.6f);
// The alpha at the far end of a force line, which starts opaque at the cell, and of the whole cell
// outline.
constexpr float TipAlpha = 0.1f;

} // namespace

void ForceGridEditor::init()
{
    KorredEditorBase::init();
    brushForce = DefaultBrushForce;
    brushWidth = DefaultBrushWidth;
    brushStrength = DefaultBrushStrength;
    maxForce = DefaultMaxForce;
    lastPaintTime = 0.0f;
    hoverForce = 0.0f;
    m_addMode = m_eraseMode = m_averageMode = m_setForceMode = m_normalisedView = false;
    m_forceGrid = ComponentRef<ForceGrid>();
    m_drawing = Drawing();
}

// Takes the first ForceGrid among the components, or none. The drag and the held modes end here,
// so a stroke begun on the old grid does not go on in the new one; the normalised view stays, as
// it affects only the drawing.
void ForceGridEditor::refresh()
{
    m_dragging = false;
    m_pressedOnSelection = false;
    std::vector<Component*> grids;
    ComponentManager::getComponents(grids, ForceGrid::_info.type);
    m_forceGrid = grids.empty() ? ComponentRef<ForceGrid>() : ComponentRef<ForceGrid>(static_cast<ForceGrid*>(grids[0]));
    m_addMode = m_eraseMode = m_averageMode = m_setForceMode = false;
}

ForceGrid* ForceGridEditor::forceGrid() const { return m_forceGrid.get(); }

float ForceGridEditor::now() const { return float(the<Korrin>()->realTime()); }

// Gives fractional cell coordinates. With an offset of (10, 10) and cells of size 2, the world
// point (-4, 0) becomes (3, 5). The (0, 0) returned without a grid is also a real cell, so callers
// check for the grid first.
V2f ForceGridEditor::globalToCell(V2f world) const
{
    const ForceGrid* grid = forceGrid();
    if (!grid)
        return V2f(0.0f, 0.0f);
    return (world + grid->worldOffset()) / grid->cellSize();
}

// Visits a square of cells, not a disc: the half-side is the width with its fraction dropped, so a
// width of 2.5 covers 5 x 5 cells and 0.5 covers one. The operation gets the cell, its indices and
// its distance from the brush centre in cells. Most operations weigh by 1 - dist / (2w), so w must
// not be zero for them.
template <class Op>
void ForceGridEditor::forBrush(V2f c, float w, Op op)
{
    ForceGrid* grid = forceGrid();
    if (!grid || !std::isfinite(w) || grid->cells().empty())
        return;
    const V2f at = globalToCell(c);
    const long ci = fgeRounded(at.x);
    const long cj = fgeRounded(at.y);
    // Clamped while still a double: a negative width becomes 0 and a huge one stays convertible.
    const long r = long(std::clamp(std::trunc(double(w)), 0.0, 1.0e6));
    const long width = long(grid->gridSize().x);
    const long height = long(grid->gridSize().y);
    // Only the part of the square inside the grid is walked.
    const long i0 = std::max(ci - r, 0L), i1 = std::min(ci + r, width - 1);
    const long j0 = std::max(cj - r, 0L), j1 = std::min(cj + r, height - 1);
    // A brush wholly outside leaves the start past the end, and nothing is visited: centre 12 with
    // half-side 2 on a grid 10 wide runs from 10 to 9.
    for (long i = i0; i <= i1; ++i)
        for (long j = j0; j <= j1; ++j) {
            // Measured from the unrounded centre, so the falloff shifts smoothly as the pointer
            // moves inside one cell.
            const float dist = glm::length(at - V2f(float(i), float(j)));
            op(grid->cells()[size_t(i + j * width)], i, j, dist);
        }
}

// A cell is zeroed completely or left alone; the strength only decides how far out this reaches.
// With w = 4 and s = 0.1 the weight must exceed 0.5, so cells nearer than 4 are erased and the
// corners survive. A strength of 0.05 or less erases nothing.
void ForceGridEditor::eraseForceAt(V2f c, float w, float s)
{
    forBrush(c, w, [&](Cell& cell, long, long, float dist) {
        if ((1.0f - dist / (2.0f * w)) * s > 0.05f)
            fgeSetForce(cell, V2f(0.0f, 0.0f));
    });
}

// Scales what is there, so an empty cell stays empty. At full strength one call lengthens the
// centre cell by a tenth, 10 to 11, and a cell at distance w by a twentieth, up to maxForce.
void ForceGridEditor::increaseForceAt(V2f c, float w, float s)
{
    forBrush(c, w, [&](Cell& cell, long, long, float dist) {
        const float k = 1.0f + (1.0f - dist / (2.0f * w)) * s / 10.0f;
        fgeSetForce(cell, fgeLimited(cell.staticForce * k, maxForce));
    });
}

// Divides by the factor increaseForceAt multiplies by, so it takes back an equal stroke, 11 to 10,
// unless maxForce had cut that one short.
void ForceGridEditor::decreaseForceAt(V2f c, float w, float s)
{
    forBrush(c, w, [&](Cell& cell, long, long, float dist) {
        const float k = 1.0f + (1.0f - dist / (2.0f * w)) * s / 10.0f;
        fgeSetForce(cell, cell.staticForce / k);
    });
}

// The one brush operation without falloff or strength: the whole square gets the same vector.
void ForceGridEditor::setForceAt(V2f force, V2f c, float w)
{
    const V2f limited = fgeLimited(force, maxForce);
    forBrush(c, w, [&](Cell& cell, long, long, float) { fgeSetForce(cell, limited); });
}

void ForceGridEditor::setDirectionAt(V2f direction, V2f c, float w, float s)
{
    forBrush(c, w, [&](Cell& cell, long, long, float dist) {
        // The vector's own length: a cell written elsewhere may carry a stale one.
        const float length = glm::length(cell.staticForce);
        // An empty cell has no direction to turn and stays empty. Written as a negation so that
        // NaN is caught too.
        if (!(length > 0.0f) || !std::isfinite(length))
            return;
        const float v = (1.0f - dist / (2.0f * w)) * s;
        // Blends unit vectors, then restores the old length, so only the direction changes. With v
        // = 0.5, a cell of (0, 4) and a direction of (1, 0) give about (2.83, 2.83), still 4 long.
        const V2f turned = fgeNormalised((1.0f - v) * cell.staticForce / length + v * direction);
        fgeSetForce(cell, turned * length);
    });
}

// A blend towards the given force, not a sum: with r = 0.25 a cell of (4, 0) and a force of (0, 8)
// give (3, 2).
void ForceGridEditor::addForceAt(V2f force, V2f c, float w, float s)
{
    forBrush(c, w, [&](Cell& cell, long, long, float dist) {
        const float r = (1.0f - dist / (2.0f * w)) * s;
        fgeSetForce(cell, fgeLimited((1.0f - r) * cell.staticForce + r * force, maxForce));
    });
}

void ForceGridEditor::avgForceAt(V2f c, float w, float s)
{
    // May be null: the lambda below uses it only when forBrush has found the grid itself.
    ForceGrid* grid = forceGrid();
    forBrush(c, w, [&](Cell& cell, long i, long j, float dist) {
        if (!fgeInterior(*grid, i, j))
            return;
        // dist / w here, a steeper falloff than the other operations'.
        const float o = std::clamp(1.0f - dist / w, 0.0f, 1.0f) * s;
        // Written in place, so cells visited later already average over smoothed neighbours. At a
        // distance of w or more the weight is 0, which leaves the corners of the square as they
        // were.
        fgeSetForce(cell, o * fgeBlockMean(*grid, i, j) + (1.0f - o) * cell.staticForce);
    });
}

// Slides a window of 2r x 2r cells over the grid and smooths every interior cell in it at each
// stop. A cell well inside is therefore smoothed many times in one call, 16 times for a width of
// 2, so each pass moves it only s / 9 of the way to the mean.
void ForceGridEditor::avgForce(float w, float s)
{
    ForceGrid* grid = forceGrid();
    if (!grid || grid->cells().empty() || !std::isfinite(w))
        return;
    const double a = std::ceil(double(w));
    const long r = long(std::round(a));
    const float k = s / 9.0f;
    const double width = double(grid->gridSize().x);
    const double height = double(grid->gridSize().y);
    const long columns = long(grid->gridSize().x);
    // The bounds are doubles so that they can go negative on a small grid, where the loops then do
    // not run: with w = 2 and a grid 6 wide, X would start at 3 and must stay below 3.
    for (double X = std::trunc(a + 1.0); X < width - a - 1.0; X += 1.0)
        for (double Y = std::trunc(a + 1.0); Y < height - a - 1.0; Y += 1.0)
            for (long p = 0; p < 2 * r; ++p)
                for (long q = 0; q < 2 * r; ++q) {
                    const long t = long(std::trunc(Y - a + double(p)));
                    const long u = long(std::trunc(X - a + double(q)));
                    if (!fgeInterior(*grid, u, t))
                        continue;
                    Cell& cell = grid->cells()[size_t(u + t * columns)];
                    fgeSetForce(cell, k * fgeBlockMean(*grid, u, t) + (1.0f - k) * cell.staticForce);
                }
}

// Zeroes the static forces only; the dynamic ones stay. The caller has to refresh the GPU copy.
void ForceGridEditor::clearForces()
{
    ForceGrid* grid = forceGrid();
    if (!grid)
        return;
    for (Cell& cell : grid->cells())
        fgeSetForce(cell, V2f(0.0f, 0.0f));
}

// Works out the same square as forBrush. The two must stay in step, or painted cells would be
// missing from the texture.
void ForceGridEditor::updateForceGridTexture(V2f c, float w)
{
    const ForceGrid* grid = forceGrid();
    if (!grid || grid->cells().empty() || !std::isfinite(w))
        return;
    const V2f at = globalToCell(c);
    const long ci = fgeRounded(at.x);
    const long cj = fgeRounded(at.y);
    const long r = long(std::clamp(std::trunc(double(w)), 0.0, 1.0e6));
    const long x0 = std::max(0L, ci - r), x1 = std::min(ci + r, long(grid->gridSize().x) - 1);
    const long y0 = std::max(0L, cj - r), y1 = std::min(cj + r, long(grid->gridSize().y) - 1);
    // A brush outside the grid ends here, before a negative index could wrap round in the
    // conversion to u32.
    if (x0 > x1 || y0 > y1)
        return;
    // The upper bounds are exclusive, hence the + 1: centre 5 with half-side 2 updates from 3 up
    // to, but not including, 8.
    ForceGridTexture::update(*grid, u32(x0), u32(y0), u32(x1 + 1), u32(y1 + 1));
}

void ForceGridEditor::updateWholeForceGridTexture()
{
    if (const ForceGrid* grid = forceGrid())
        ForceGridTexture::update(*grid, 0, 0, grid->gridSize().x, grid->gridSize().y);
}

// ---- Input

bool ForceGridEditor::applyHeldOperation(V2f at)
{
    // The pair of modifiers is tested before Alt alone, which would otherwise catch it. False
    // tells the caller that no operation was held, and the drag then paints by mode or direction.
    if (m_alt && m_ctrl)
        decreaseForceAt(at, brushWidth, brushStrength);
    else if (m_alt)
        increaseForceAt(at, brushWidth, brushStrength);
    else if (m_eraseMode)
        eraseForceAt(at, brushWidth, brushStrength);
    else if (m_averageMode)
        avgForceAt(at, brushWidth, brushStrength);
    else
        return false;
    return true;
}

bool ForceGridEditor::onMouseDown(unsigned x, unsigned y, Mouse::Button button)
{
    if (KorredEditorBase::onMouseDown(x, y, button))
        return true;
    // Other buttons are swallowed only while a left-button stroke is under way.
    if (button != Mouse::Left)
        return m_pressedOnSelection;
    if (!forceGrid())
        return true;
    m_pressedOnSelection = true;
    // The first move of the stroke measures its time from here; measured from the last stroke, the
    // interval would be long and the added force nearly nothing.
    lastPaintTime = now();
    // A press that changes cells shows in the GPU copy at once, as a drag does.
    if (applyHeldOperation(m_mouseWorld))
        updateForceGridTexture(m_mouseWorld, brushWidth);
    return true;
}

bool ForceGridEditor::onMouseMoved(unsigned x, unsigned y)
{
    if (KorredEditorBase::onMouseMoved(x, y))
        return true;
    ForceGrid* grid = forceGrid();
    if (!grid)
        return true;
    Cell* hovered = nullptr;
    // Follows the pointer without any button pressed, and keeps its last value outside the grid.
    if (grid->getGridPoint(m_mouseWorld, &hovered))
        hoverForce = glm::length(hovered->staticForce);
    if (!m_pressedOnSelection && !m_dragging)
        return false;

    const float t = now();
    const float dt = t - lastPaintTime;
    // Turns the distance moved into the distance per sixtieth, so the force added does not depend
    // on how often the mouse reports: 2 units in 1/30 give h = 0.5 and a force 1 long. With no
    // time passed the fixed 0.1 avoids a division by zero.
    const float h = dt > 0.0f ? (1.0f / 60.0f) / dt : 0.1f;
    const V2f moved = m_mouseWorld - m_previousWorld;
    if (!applyHeldOperation(m_mouseWorld)) {
        // Adding takes its force from the pointer's speed, and setting takes only the direction
        // from it and the length from brushForce. The default turns existing forces, so it leaves
        // empty cells empty.
        if (m_addMode)
            addForceAt(moved * h, m_mouseWorld, brushWidth, brushStrength);
        else if (m_setForceMode)
            setForceAt(fgeNormalised(moved) * brushForce, m_mouseWorld, brushWidth);
        else
            setDirectionAt(fgeNormalised(moved), m_mouseWorld, brushWidth, brushStrength);
    }
    updateForceGridTexture(m_mouseWorld, brushWidth);
    lastPaintTime = t;
    return true;
}

bool ForceGridEditor::onMouseUp(unsigned x, unsigned y, Mouse::Button button)
{
    if (KorredEditorBase::onMouseUp(x, y, button))
        return true;
    if (!forceGrid())
        return true;
    // Any release ends erasing, even while X is still held.
    m_dragging = false;
    m_pressedOnSelection = false;
    m_eraseMode = false;
    return false;
}

bool ForceGridEditor::onMouseWheel(int delta)
{
    // Exactly one modifier selects a brush parameter; none or several leave the wheel to the base
    // editor.
    const int modifiers = int(m_shift) + int(m_alt) + int(m_ctrl);
    if (modifiers != 1)
        return KorredEditorBase::onMouseWheel(delta);
    // A notch is 0.08 of width; the sign follows the editor camera's wheel.
    float v = float(delta) / 100000000.0f;
    if (System::systemVersion() > 10.6f)
        v = -v;
    // The falloffs divide by the width, so it is held at 0.5 or more, which still covers one cell.
    // One notch of 0.08 changes the strength by 0.008 and the force by 0.04.
    if (m_shift)
        brushWidth = std::max(0.5f, brushWidth + v);
    else if (m_alt)
        brushStrength = std::clamp(brushStrength + v / 10.0f, 0.0f, 1.0f);
    else
        brushForce = std::clamp(brushForce + v * 0.5f, 0.0f, WheelMaxForce);
    if (Event* changed = the<EventManager>()->getEvent(Symbolize("Korred_ForceParametersChanged")))
        changed->emit(nullptr);
    return true;
}

bool ForceGridEditor::onKeyPressed(Key::Code key, bool alt, bool ctrl, bool shift)
{
    if (KorredEditorBase::onKeyPressed(key, alt, ctrl, shift))
        return true;
    // Keys typed into a focussed widget must not paint, and Ctrl combinations are left to others.
    // The grid check here is also what lets the cases below use forceGrid() directly.
    if (the<WidgetManager>()->keyboardFocussed() || !forceGrid() || ctrl)
        return false;
    switch (key) {
    case Key::X:
        // With Shift the key acts at once on the whole grid; alone it only raises a flag, which
        // the mouse handlers read until the key is released.
        if (shift) {
            // Every cell, however large the grid; the GPU copy follows.
            clearForces();
            updateWholeForceGridTexture();
        } else {
            m_eraseMode = true;
        }
        return true;
    case Key::A:
        if (shift) {
            avgForce(brushWidth, brushStrength);
            updateWholeForceGridTexture();
        } else {
            m_averageMode = true;
        }
        return true;
    case Key::F:
        m_setForceMode = true;
        return true;
    case Key::U:
        m_addMode = true;
        return true;
    case Key::N:
        m_normalisedView = true;
        return true;
    case Key::M:
        forceGrid()->filterMainLayer();
        updateWholeForceGridTexture();
        return true;
    default:
        return false;
    }
}

bool ForceGridEditor::onKeyReleased(Key::Code key, bool alt, bool ctrl, bool shift)
{
    if (KorredEditorBase::onKeyReleased(key, alt, ctrl, shift))
        return true;
    bool* mode = nullptr;
    switch (key) {
    case Key::X:
        mode = &m_eraseMode;
        break;
    case Key::A:
        mode = &m_averageMode;
        break;
    case Key::F:
        mode = &m_setForceMode;
        break;
    case Key::U:
        mode = &m_addMode;
        break;
    case Key::N:
        mode = &m_normalisedView;
        break;
    default:
        return false;
    }
    // A held mode ends with its key whatever else is held.
    *mode = false;
    // Mirrors onKeyPressed, which does not claim a key while Ctrl is down.
    return !ctrl;
}

// ---- Drawing

void ForceGridEditor::draw()
{
    // Emptied first, so without a grid nothing from an earlier frame remains in it.
    m_drawing = Drawing();
    ForceGrid* grid = forceGrid();
    if (!grid || grid->cells().empty())
        return;
    const AxisAlignedBox2<u32> range = grid->getVisibleIndices(camera());
    const float cs = grid->cellSize();
    const V2f origin = -grid->worldOffset();
    const M23f identity(1.0f);
    Drawing& d = m_drawing;

    d.backdrop = true;
    // The reverse of globalToCell: index 3 with cells of size 2 and an offset of 10 lies at 6 - 10
    // = -4.
    d.backdropMin = V2f(float(range.min.x) * cs, float(range.min.y) * cs) + origin;
    d.backdropMax = V2f(float(range.max.x) * cs, float(range.max.y) * cs) + origin;
    Primitives::drawSolidAABB(d.backdropMin, d.backdropMax, identity, BackdropColour, false, Primitives::DefaultLayer,
                              -1.0f);

    const u32 columns = grid->gridSize().x;
    std::vector<float> outlinePoints, outlineColours;
    for (u32 k = range.min.y; k < range.max.y; ++k)
        for (u32 i = range.min.x; i < range.max.x; ++i) {
            const Cell& cell = grid->cells()[size_t(i) + size_t(k) * columns];
            const V2f p = grid->cellCenter(i, k);
            const float length = glm::length(cell.staticForce);
            // A zero force has no direction: its normalised line stays a point.
            V2f e = cell.staticForce * 0.5f;
            // In this view every force is drawn 3 long, so weak ones show their direction too;
            // otherwise the line is half the force.
            if (m_normalisedView)
                e = length > 0.0f ? cell.staticForce * (3.0f / length) : V2f(0.0f, 0.0f);
            // The colour follows the drawn line: red rises with y and blue with x. A force of (4,
            // 0) draws as (2, 0) and gives (0.5, 0.5, 1), and an empty cell is grey.
            const V4f colour(0.5f + e.y / 4.0f, 0.5f, 0.5f + e.x / 4.0f, 1.0f);
            const V2f tip = p + e;
            d.staticLines.insert(d.staticLines.end(), {p.x, p.y, tip.x, tip.y});
            d.staticColours.insert(d.staticColours.end(),
                                   {colour.r, colour.g, colour.b, 1.0f, colour.r, colour.g, colour.b, TipAlpha});
            const V2f dynamicTip = p + cell.dynamicForce * 0.5f;
            d.dynamicLines.insert(d.dynamicLines.end(), {p.x, p.y, dynamicTip.x, dynamicTip.y});
            d.dynamicColours.insert(d.dynamicColours.end(), {DynamicColour.r, DynamicColour.g, DynamicColour.b, 1.0f,
                                                             DynamicColour.r, DynamicColour.g, DynamicColour.b,
                                                             TipAlpha});
            // Cells with practically no force get no outline, so the painted area stands out.
            if (length > 1e-6f) {
                d.outlines.push_back(p);
                // The square's four sides as line pairs, all in one list.
                const float h = cs * 0.5f;
                const V2f c[4] = {p + V2f(-h, -h), p + V2f(h, -h), p + V2f(h, h), p + V2f(-h, h)};
                for (int side = 0; side < 4; ++side) {
                    // The corners run round the square, and the remainder joins the last one back
                    // to the first.
                    const V2f a = c[side], b = c[(side + 1) % 4];
                    outlinePoints.insert(outlinePoints.end(), {a.x, a.y, b.x, b.y});
                    for (int v = 0; v < 2; ++v)
                        outlineColours.insert(outlineColours.end(), {colour.r, colour.g, colour.b, TipAlpha});
                }
            }
        }
    // Each cell adds a static and a dynamic line together, so one check covers both lists. Two
    // floats make a point, hence the halved size as the count.
    if (!d.staticLines.empty()) {
        Primitives::drawColoredPath(d.staticLines.data(), d.staticColours.data(), unsigned(d.staticLines.size() / 2),
                                    identity, GL_LINES, V2f(0.0f));
        Primitives::drawColoredPath(d.dynamicLines.data(), d.dynamicColours.data(),
                                    unsigned(d.dynamicLines.size() / 2), identity, GL_LINES, V2f(0.0f));
    }
    if (!outlinePoints.empty())
        Primitives::drawColoredPath(outlinePoints.data(), outlineColours.data(), unsigned(outlinePoints.size() / 2),
                                    identity, GL_LINES, V2f(0.0f));

    d.brushCentre = m_previousWorld;
    // The width counts cells and is scaled to world units: 3 cells of size 2 make a radius of 6.
    // The operations work on a square, so they can also reach cells outside this circle.
    d.brushRadius = std::fabs(cs) * brushWidth;
    Primitives::drawCircle(d.brushCentre, d.brushRadius, BrushColour, false);

    if (Node* node = grid->owner()) {
        d.gridBox = true;
        Primitives::drawAABB(node->boundingBox(), identity, GridBoxColour);
    }
}

} // namespace KRN
