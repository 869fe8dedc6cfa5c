#pragma once

#include "componentsystem/ComponentRef.h"
#include "math/Types.h"
#include "ui/korred/modes/KorredEditorBase.h"

#include <vector>

namespace KRN {

class ForceGrid;

// The editor's wind mode ("Forced", mode 4): a round brush under the mouse
// paints the static forces of the level's ForceGrid. A press with Alt+Ctrl
// weakens, with Alt strengthens, with X held erases, with A held smooths;
// a drag also adds the mouse's velocity (U held), sets the brush force in the
// drag's direction (F held), or by default turns the forces it passes over
// into the drag's direction. The forces are drawn as lines over a darkened
// backdrop. After each application only the brush's square of the GPU copy
// ("forceGridTexture") is rewritten; whole-grid keys rewrite all of it.
//
// Painting is not undoable; the level's save writes the painted forces.
// The grid is held by handle: one removed meanwhile counts as none.
class ForceGridEditor : public KorredEditorBase {
public:
    // What the last draw() laid out, for the frame's immediate drawing.
    struct Drawing {
        bool backdrop = false;
        V2f backdropMin{0.0f, 0.0f}, backdropMax{0.0f, 0.0f};
        // Line lists, two points (and two colours of 4 floats) per cell.
        std::vector<float> staticLines, staticColours;
        std::vector<float> dynamicLines, dynamicColours;
        // The cells with a force: centre and half side.
        std::vector<V2f> outlines;
        float brushRadius = 0.0f;
        V2f brushCentre{0.0f, 0.0f};
        bool gridBox = false;
    };

    static constexpr float DefaultBrushForce = 2.5f;
    static constexpr float DefaultBrushWidth = 3.0f;
    static constexpr float DefaultBrushStrength = 0.1f;
    static constexpr float DefaultMaxForce = 15.0f;
    // The Ctrl+wheel stops here, below the panel's maximum.
    static constexpr float WheelMaxForce = 10.0f;

    ForceGridEditor() = default;
    ~ForceGridEditor() override = default;

    void init() override;
    // Drag state and held modes cleared (the normalised view stays); the
    // scene's first ForceGrid becomes the edited one.
    void refresh() override;
    void draw() override;
    bool onMouseDown(unsigned x, unsigned y, Mouse::Button button) override;
    bool onMouseMoved(unsigned x, unsigned y) override;
    bool onMouseUp(unsigned x, unsigned y, Mouse::Button button) override;
    bool onMouseWheel(int delta) override;
    bool onKeyPressed(Key::Code key, bool alt, bool ctrl, bool shift) override;
    bool onKeyReleased(Key::Code key, bool alt, bool ctrl, bool shift) override;

    // Null without a grid, or once it went.
    ForceGrid* forceGrid() const;
    // The fractional cell coordinates of a world point, in the grid's own
    // mapping (a whole number is a cell's centre).
    V2f globalToCell(V2f world) const;

    // ---- The brush: the cells round(c) +- trunc(w) in each direction,
    // column by column, in place; dist is a cell's distance in cells from c.
    void eraseForceAt(V2f c, float w, float s);
    void increaseForceAt(V2f c, float w, float s);
    void decreaseForceAt(V2f c, float w, float s);
    void setForceAt(V2f force, V2f c, float w);
    void setDirectionAt(V2f direction, V2f c, float w, float s);
    void addForceAt(V2f force, V2f c, float w, float s);
    void avgForceAt(V2f c, float w, float s);
    // Smooths the whole grid's interior in overlapping blocks.
    void avgForce(float w, float s);
    // Every cell's static force zero.
    void clearForces();

    // The brush's square of cells rewritten in the GPU copy; nothing while
    // the copy is not loaded.
    void updateForceGridTexture(V2f c, float w);
    // The whole grid rewritten in the GPU copy.
    void updateWholeForceGridTexture();

    const Drawing& drawing() const { return m_drawing; }
    bool addMode() const { return m_addMode; }
    bool eraseMode() const { return m_eraseMode; }
    bool averageMode() const { return m_averageMode; }
    bool setForceMode() const { return m_setForceMode; }
    bool normalisedView() const { return m_normalisedView; }
    bool painting() const { return m_pressedOnSelection || m_dragging; }

    float brushForce = DefaultBrushForce;
    float brushWidth = DefaultBrushWidth;
    float brushStrength = DefaultBrushStrength;
    float maxForce = DefaultMaxForce;
    // Real seconds of the application at the last brush application.
    float lastPaintTime = 0.0f;
    // The static force length of the cell under the mouse.
    float hoverForce = 0.0f;

private:
    // Calls op(cell, dist) for each covered cell inside the grid.
    template <class Op>
    void forBrush(V2f c, float w, Op op);
    // The first press/drag operation that applies; false when none does.
    bool applyHeldOperation(V2f at);
    float now() const;

    ComponentRef<ForceGrid> m_forceGrid;
    bool m_addMode = false;
    bool m_eraseMode = false;
    bool m_averageMode = false;
    bool m_setForceMode = false;
    bool m_normalisedView = false;
    Drawing m_drawing;
};

} // namespace KRN
