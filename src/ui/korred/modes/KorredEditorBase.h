#pragma once

#include "componentsystem/ComponentRef.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"
#include "platform/window/InputCodes.h"

#include <box2d/b2_math.h>

#include <cmath>
#include <functional>
#include <initializer_list>

class b2MouseJoint;

namespace KRN {

class Box2dBody;
class Box2dRevoluteJoint;
class Camera2D;
class GUIManager;
class ObjectSelection;

// An editing mode of the editor. The manager keeps one per mode number and
// routes the window's mouse and keys to the current one; a handler returns
// true when it consumed the event, which then goes no further (the editor
// camera gets what no mode consumed). A mode calls the base handler first
// and returns at once when that consumed the event.
//
// What all modes share lives here: the pointer in screen and world units
// with its previous and press positions, the modifiers, the grid scaled with
// the zoom, the zoom keys, Space as a temporary Select that pauses a running
// game, pausing while the left button is held, and grabbing bodies of the
// running game with a mouse joint or holding one still with the pin.
//
// The pause and the pin are class-wide: a pause begun in one mode ends in
// whichever mode gets the release, and every mode holds the same pin.
// Bodies and joint components are held by handle, so one that went with its
// level (or was destroyed in the game meanwhile) is simply gone here.
class KorredEditorBase {
public:
    // A pointer jump at least this far (pixels) between two events is a glitch.
    static constexpr float MaxMouseJump = 1280.0f;
    // The game resumes this long (real seconds) after the last reason to pause.
    static constexpr float UnpauseDelay = 0.2f;
    // The mouse joint: a stiff spring, strong in proportion to the model's inertia.
    static constexpr float MouseJointFrequency = 20.0f;
    static constexpr float MouseJointDampingRatio = 1.0f;
    static constexpr float MouseJointForceFactor = 10000.0f;
    static constexpr float PinForceFactor = 100.0f;

    KorredEditorBase() = default;
    virtual ~KorredEditorBase() = default;
    KorredEditorBase(const KorredEditorBase&) = delete;
    KorredEditorBase& operator=(const KorredEditorBase&) = delete;

    // On: modifiers cleared, the task that resumes the game made. Off: that
    // task killed. Then stored, and the mode refreshed.
    virtual void setActive(bool on);
    // Once, when the manager builds the modes: nothing held, no pause of
    // the editor's pending.
    virtual void init();
    virtual void shutdown() {}
    // A level was left: the pin went with it and is forgotten untouched.
    virtual void reset();
    virtual void refresh() = 0;
    virtual void draw() = 0;
    // Every frame while the editor is on: a body lagging behind the pointer
    // pulls its mouse joint stronger.
    virtual void update();
    virtual void highlightObject(PoolHandle) {}
    virtual bool onLostFocus();
    // A release for each held button (left first), so a mode always sees one.
    virtual bool onMouseLeft();
    virtual bool onMouseEntered();
    virtual bool onMouseDown(unsigned x, unsigned y, Mouse::Button button);
    virtual bool onMouseDoubleDown(unsigned x, unsigned y, Mouse::Button button);
    // Consumed while a body is dragged.
    virtual bool onMouseMoved(unsigned x, unsigned y);
    // A release without a recorded press is consumed.
    virtual bool onMouseUp(unsigned x, unsigned y, Mouse::Button button);
    virtual bool onMouseWheel(int) { return false; }
    virtual bool onKeyPressed(Key::Code key, bool alt, bool ctrl, bool shift);
    virtual bool onKeyReleased(Key::Code key, bool alt, bool ctrl, bool shift);

    // pin true: holds a dynamic body still, lifted by the configured
    // "liftAnimationTarget", with the pin node made on first use; any body
    // held before is let go. pin false: lets go; the pin node stays.
    virtual void pinBody(Box2dBody* body, bool pin);
    virtual void removePin();
    // Grabs body at the pointer with a mouse joint.
    virtual void pickBody(Box2dBody* body);
    virtual void createMouseJoint();
    virtual void releasePickedBody();

    // The body the pin holds; null without a pin or a live pin joint.
    static Box2dBody* pinnedBody();
    // The pin's joint component; null before the first pin or once it went.
    static Box2dRevoluteJoint* pinJoint();
    // The camera that takes points between world and parallax on a layer.
    static const Camera2D* parallaxCam();

    // The manager's grid cell scaled by the zoom band.
    V2f grid() const;
    // A cell with a side that is not a positive finite number snaps and draws nothing.
    static bool gridUsable(V2f g) { return std::isfinite(g.x) && std::isfinite(g.y) && g.x > 0.0f && g.y > 0.0f; }
    // The most grid lines drawn across a view on one axis.
    static constexpr double MaxGridLines = 1000.0;
    // The grid lines across the view from min to max, horizontal ones first:
    // every cell's line, or with cells too small to tell apart every tenth,
    // hundredth... so that no more than MaxGridLines go across either axis.
    // A line is strong every ten cells. Nothing for an unusable cell.
    static void gridLines(V2f min, V2f max, V2f cell,
                          const std::function<void(bool vertical, float at, bool strong)>& line);
    // Draws them over the view in the grid colour.
    void drawGrid(V2f min, V2f max, V2f cell) const;
    // The grid over the director's camera's view, while the manager shows it.
    void drawViewGrid() const;
    // The camera goes to the root of the first selected node.
    void zoomToSelection();
    // Resumes the game UnpauseDelay real seconds from now unless a reason to
    // stay paused is left; a resumption pending before is dropped first.
    void unpause();
    void updateMousePos(float x, float y, bool down);

    bool active() const { return m_active; }

    // ---- Pointer (screen: window pixels, y up; world: world units)
    V2f mouseScreenPosition() const { return m_mouseScreen; }
    V2f mouseWorldPosition() const { return m_mouseWorld; }
    V2f previousMouseScreenPosition() const { return m_previousScreen; }
    V2f previousMouseWorldPosition() const { return m_previousWorld; }
    V2f pressScreenPosition() const { return m_pressScreen; }
    V2f pressWorldPosition() const { return m_pressWorld; }

    // ---- Modifiers
    bool alt() const { return m_alt; }
    bool ctrl() const { return m_ctrl; }
    bool shift() const { return m_shift; }
    bool axisLock() const { return m_axisLock; }
    bool axisLockX() const { return m_axisLockX; }
    bool axisLockY() const { return m_axisLockY; }

    // ---- Pause
    bool pauseOnMouseDown() const { return m_pauseOnMouseDown; }
    void setPauseOnMouseDown(bool on) { m_pauseOnMouseDown = on; }
    static bool pausedByMouse() { return _pausedByMouse; }
    static bool pausedByKeyboard() { return _pausedByKeyboard; }
    static bool wasPaused() { return _wasPaused; }
    static PoolHandle unpauseTask() { return _unpauseTask; }
    static PoolHandle unpauseTaskAction() { return _unpauseTaskAction; }

    // ---- Picking
    // Null once the body went.
    Box2dBody* pickedBody() const;
    // Null once its body went with it.
    b2MouseJoint* mouseJoint();
    bool freezeNeedsAlt() const { return m_freezeNeedsAlt; }
    void setFreezeNeedsAlt(bool on) { m_freezeNeedsAlt = on; }
    bool motorStopNeedsShift() const { return m_motorStopNeedsShift; }
    void setMotorStopNeedsShift(bool on) { m_motorStopNeedsShift = on; }

protected:
    GUIManager* manager() const;
    ObjectSelection* selection() const;
    // The director's camera as it is now (a reload makes a new one).
    Camera2D* camera() const;
    // One entry of a mode's configuration: its name in the "editor" group
    // and the property it is bound to.
    struct ConfigEntry {
        const char* name;
        const char* property;
    };
    // Registers the mode's properties unless probe is registered already,
    // then binds the entries to owner (the mode, as its properties know it)
    // once for the mode's life.
    void bindConfiguration(void* owner, const char* probe, void (*registerProperties)(),
                           std::initializer_list<ConfigEntry> entries);
    // From the mode's destructor, while the bound members can still be read
    // back into the configuration.
    void releaseConfiguration();

    V2f m_mouseScreen{0.0f, 0.0f};
    V2f m_mouseWorld{0.0f, 0.0f};
    V2f m_previousScreen{0.0f, 0.0f};
    V2f m_previousWorld{0.0f, 0.0f};
    V2f m_pressScreen{0.0f, 0.0f};
    V2f m_pressWorld{0.0f, 0.0f};
    // No position taken since init or since the pointer came back into the
    // window: the next one is taken whatever its distance.
    bool m_mouseUnknown = true;

    bool m_alt = false;
    bool m_ctrl = false;
    bool m_shift = false;
    bool m_axisLock = false;
    bool m_axisLockX = false;
    bool m_axisLockY = false;

    // The modes' own drag state; the base never reads it.
    bool m_dragging = false;
    bool m_pressedOnSelection = false;
    bool m_rubberBand = false;
    bool m_pressedOnEmpty = false;

    bool m_active = false;
    bool m_pauseOnMouseDown = false;

    ComponentRef<Box2dBody> m_pickedBody;
    b2Vec2 m_pickAnchor{0.0f, 0.0f}; // physics units
    b2MouseJoint* m_mouseJoint = nullptr;
    u32 m_mouseJointWorld = 0; // the physics world the joint was made in
    // The parent made static for the drag, restored on release even when
    // the picked body went meanwhile.
    ComponentRef<Box2dBody> m_frozenParent;
    int m_savedBodyType = 2; // dynamic
    bool m_bodyTypeChanged = false;
    bool m_freezeNeedsAlt = true;
    bool m_motorStopNeedsShift = true;

private:
    void* m_configOwner = nullptr;
    // A reason to pause begins (the left button or Space): a running game
    // pauses, a resumption still pending is called off.
    static void beginPause(bool* reason);
    bool holdsBody();

    static inline bool _pausedByMouse = false;
    static inline bool _pausedByKeyboard = false;
    static inline bool _wasPaused = false;
    static inline bool _wasDown = false;
    static inline PoolHandle _unpauseTask;
    static inline PoolHandle _unpauseTaskAction;
    static inline PoolHandle _pinJoint;
};

} // namespace KRN
