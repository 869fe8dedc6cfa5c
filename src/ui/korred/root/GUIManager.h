#pragma once

#include "core/EditMode.h"
#include "core/Notices.h"
#include "base/Singleton.h"
#include "base/Symbol.h"
#include "platform/window/InputCodes.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"
#include "ui/korred/root/CameraController.h"
#include "ui/korred/modes/wind/ForceGridEditor.h"
#include "ui/korred/modes/select/GraphicalEditor.h"
#include "ui/korred/modes/joint/JointEditor.h"
#include "ui/korred/modes/path/PathEditor.h"
#include "ui/korred/modes/ObjectSelection.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace KRN {

class Box2dBody;
class Box2dRevoluteJoint;
class Component;
class KorredEditorBase;
class Node;

// The level editor's manager. It exists from start-up whether or not the
// editor is shown, switches the editor on and off over the running game,
// keeps one editing mode current and routes the window's mouse and keys to
// the editor's GUI, then to the current mode, then to the free editor
// camera. It is also the sink for content problems (the notifications).
// The switch, the mode and the editor's mouse live in the kernel's EditMode
// and the notices come through the kernel's Notices, so the layers below
// ask there; this manager subscribes to the notices from start-up.
class GUIManager {
public:
    // One per text: a notice given again counts up and takes the level and
    // the node of its latest report.
    struct Notification {
        WarnLevel::Levels level;
        std::string text;
        PoolHandle nodeHandle; // the node the message is about, or none
        size_t count = 1;      // how often it was given
        size_t sequence = 0;   // noticeMark() just after its latest report
        // Null once the node is gone.
        Node* node() const;
    };
    // The record keeps this many texts; the one given longest ago goes first.
    static constexpr size_t MaxNotifications = 256;

    GUIManager() = default;
    // Hands its configuration bindings back and drops its input connections;
    // the editor's state in EditMode goes with it.
    ~GUIManager();
    GUIManager(const GUIManager&) = delete;
    GUIManager& operator=(const GUIManager&) = delete;

    // Registers the manager's properties (at start-up).
    static void preMain();

    // Binds the editor's configuration keys and builds the editor's parts.
    void init();
    // When the editor is shown: updates and draws it; then moves the camera.
    void update();
    // Switches the editor off and deletes its parts.
    void shutdown();

    // Notifications go to the editor, never to the log; the notices of the
    // layers below reach these too.
    void notify(WarnLevel::Levels level, const char* text);
    void notify(WarnLevel::Levels level, const char* text, Node* node);
    // A message about a component: "%s: %s" with its class name and the text,
    // at most 127 characters, about the component's node.
    void notify(WarnLevel::Levels level, const char* text, Component* component);
    // The same from a class name and a node.
    void notifyComponent(WarnLevel::Levels level, const char* text, const char* className, Node* owner);
    // The record, in the order of the latest reports: back() is the last
    // notice given.
    const std::vector<Notification>& notifications() const { return m_notifications; }
    // How many notices were given to this manager, repeats included; a mark
    // for noticesSince.
    size_t noticeMark() const { return m_noticeSequence; }
    // The notices given after the mark, a repeat included, in the record's order.
    std::vector<Notification> noticesSince(size_t mark) const;
    std::vector<Symbol> stackedObjects() const;
    void setStackedObjects(const std::vector<Symbol>& names);

    // The editor is switched on over the running game.
    bool active() const;
    // Switches the editor on or off: the game pauses (with
    // "pauseWhileEditing"), the free camera takes the view, input is routed
    // to the editor; off gives everything back and clears the undo history.
    // Emits "onEditorToggled", then "editorOn" and "hideMenu" or "editorOff",
    // and "onBox2dEditModeToggled" when the game is paused. Nothing when the
    // state does not change.
    void setActive(bool on);
    // The editor's physics edit mode: editor on and game paused.
    bool box2dEditModeActive() const;

    // The current mode; None before the first switch. Components ask whether
    // it is Animation.
    Mode::Tag mode() const;
    // Nothing for None or the current mode.
    void setEditorMode(Mode::Tag mode);
    // A temporary switch; popEditorMode returns to the mode before it,
    // except to Select.
    void pushEditorMode(Mode::Tag mode);
    void popEditorMode();
    Mode::Tag pushedMode() const { return m_pushedMode; }
    // Puts `editor` (not owned; null for none) in charge of a mode number's
    // editor slot: 1 and 7 (and every number without a slot of its own) share
    // the select slot; 2, 4, 5 and 6 have their own.
    void setModeEditor(Mode::Tag mode, KorredEditorBase* editor);
    KorredEditorBase* currentEditor() const { return m_currentEditor; }
    // The select-and-transform editor (mode 1); null before init.
    GraphicalEditor* graphicalEditor() const { return m_graphicalEditor.get(); }
    // The path editor (mode 2); null before init.
    PathEditor* pathEditor() const { return m_pathEditor.get(); }
    // The force-grid editor (mode 4); null before init.
    ForceGridEditor* forceGridEditor() const { return m_forceGridEditor.get(); }
    // The joint editor (mode 6); null before init.
    JointEditor* jointEditor() const { return m_jointEditor.get(); }

    // The current editor's mouse position in world units, which the editors
    // keep up to date; none while no editor keeps one.
    std::optional<V2f> editorMouseWorldPosition() const;
    void setEditorMouseWorldPosition(std::optional<V2f> position);

    // The editors' shared pin (the hinge that holds a body while it is
    // edited) and the body it holds; null without a pin or a live pin joint.
    Box2dRevoluteJoint* pinJoint() const;
    Box2dBody* pinnedBody() const;
    // The animation editor's "rootTorque": the torque strength for a body
    // animated without a joint while it is edited.
    // The configured "rootTorque" ("animation"), 30 before the mode exists.
    float animationRootTorque() const;

    // The nodes selected in the editor; the layers below ask through EditorSelection.
    ObjectSelection& objectSelection() { return m_selection; }
    CameraController& cameraController() { return m_camera; }
    bool camControl() const { return m_camControl; }
    bool pressedInView() const { return m_pressedInView; }

    // A new level: resets the editor toolkit and the current editor.
    void reset();
    // Remembers the director's camera position and zoom, and puts the camera
    // back there, so a reload of the level under edit keeps the view.
    void storeCameraPosition();
    void restoreCameraPosition();

    void clearSelection() { m_selection.reset(); }
    // Destroys the selected nodes and refreshes the mode and the GUI.
    void eraseSelectedObjects();
    void clearObjectBrowser();
    void browseSelection();
    void refresh();
    // Places a node where the user looks (at its parent's origin when it has
    // one) and selects it.
    void centerAndSelectNode(Node* node);
    void centerCameraAndSelectNode(Node* node);

    // The editor's settings (configuration "editor" and "colors").
    bool pauseWhileEditing() const { return m_pauseWhileEditing; }
    void setPauseWhileEditing(bool on) { m_pauseWhileEditing = on; }
    bool selectPartiallyVisibleNodes() const { return m_selectPartiallyVisibleNodes; }
    V2f grid() const { return m_grid; }
    bool showGrid() const { return m_showGrid; }
    void setShowGrid(bool on) { m_showGrid = on; }
    void setGrid(V2f cell) { m_grid = cell; }
    Color4f gridColor() const { return m_gridcolor; }

    // Input, connected while the editor is on (the window size always after init).
    void onKeyPressed(Key::Code key, bool alt, bool ctrl, bool shift);
    void onKeyReleased(Key::Code key, bool alt, bool ctrl, bool shift);
    void onMouseEntered();
    void onMouseLeft();
    void onMouseWheel(int delta);
    void onMouseDown(unsigned x, unsigned y, Mouse::Button button);
    void onMouseDoubleDown(unsigned x, unsigned y, Mouse::Button button);
    void onMouseUp(unsigned x, unsigned y, Mouse::Button button);
    void onMouseMoved(unsigned x, unsigned y);
    void onTouchBegan(unsigned x, unsigned y, unsigned char id);
    void onTouchEnded(unsigned x, unsigned y, unsigned char id);
    void onTouchMoved(unsigned x, unsigned y, unsigned char id);
    void onLostFocus();
    void onResize(unsigned width, unsigned height);
    // The GUI takes the window's size.
    void setWindowSize(V2i size);
    void onSelectionChanged(void* selection);
    void onPauseToggled(void* korrin);

private:
    enum Slot { SelectSlot, PathSlot, ForcedSlot, AnimationSlot, JointSlot, SlotCount };
    static Slot slotOf(Mode::Tag mode);

    // The view's input and the selection's, while the editor is on.
    void connectInput(bool on);
    // All of it and the window size's too: the manager shuts down.
    void disconnectInput();
    void releaseAnimationEditor();
    void setCamControl(bool on);
    void emit(const char* name, void* payload);

    CameraController m_camera;
    ObjectSelection m_selection;
    std::array<KorredEditorBase*, SlotCount> m_editors{};
    std::unique_ptr<GraphicalEditor> m_graphicalEditor;
    std::unique_ptr<PathEditor> m_pathEditor;
    std::unique_ptr<ForceGridEditor> m_forceGridEditor;
    std::unique_ptr<JointEditor> m_jointEditor;
    KorredEditorBase* m_currentEditor = nullptr;
    Mode::Tag m_pushedMode = Mode::None;
    bool m_camControl = false;
    bool m_pressedInView = false;
    bool m_pauseWhileEditing = true;
    bool m_selectPartiallyVisibleNodes = false;
    bool m_showGrid = false;
    V2f m_grid{1.0f, 1.0f};
    Color4f m_gridcolor{0.0f, 0.8f, 0.3f, 0.3f};
    // Fixed: read by every options save, also after a level unload frees
    // the level's names.
    std::vector<FixedSymbol> m_stackedObjects;
    V2f m_storedCameraPosition{0.0f, 0.0f};
    float m_storedCameraZoom = 1.0f;
    bool m_configBound = false;
    std::vector<Notification> m_notifications;
    size_t m_noticeSequence = 0;
};

} // namespace KRN
