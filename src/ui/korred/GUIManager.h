#pragma once

#include "core/EditMode.h"
#include "core/Notices.h"
#include "core/Singleton.h"
#include "math/Types.h"
#include "ui/korred/ObjectSelection.h"

#include <optional>
#include <string>
#include <vector>

namespace KRN {

class Box2dBody;
class Box2dRevoluteJoint;
class Component;
class Node;

// The level editor's manager. It exists from start-up whether or not the
// editor is shown. So far it keeps the editor-on switch and the current mode
// number, and collects the notifications (the sink for content problems)
// that the editor's notification window will show; the editor itself
// (toolkit, selection, the modes' editors, camera) comes with the editor.
// The switch, the mode and the editor's mouse live in the kernel's EditMode
// and the notices come through the kernel's Notices, so the layers below
// ask there; this manager subscribes to the notices from start-up.
class GUIManager {
public:
    struct Notification {
        WarnLevel::Levels level;
        std::string text;
        Node* node; // the node the message is about, or null
    };

    GUIManager() = default;
    // The editor's state in EditMode goes with it.
    ~GUIManager();
    GUIManager(const GUIManager&) = delete;
    GUIManager& operator=(const GUIManager&) = delete;

    // Builds the editor's parts.
    void init();
    // When the editor is shown: updates and draws it.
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
    const std::vector<Notification>& notifications() const { return m_notifications; }

    // The editor is switched on over the running game.
    bool active() const;
    // Stores the switch and emits the global event "onEditorToggled" with a
    // pointer to the new value.
    void setActive(bool on);
    // The editor's physics edit mode: editor on and game paused.
    bool box2dEditModeActive() const;

    // The current mode; None before the first switch. Components ask whether
    // it is Animation.
    Mode::Tag mode() const;
    // Nothing for None or the current mode. The editor of each mode joins
    // the switch when the editor's modes are built.
    void setEditorMode(Mode::Tag mode);

    // The current editor's mouse position in world units, which the editors
    // keep up to date; none while no editor keeps one.
    std::optional<V2f> editorMouseWorldPosition() const;
    void setEditorMouseWorldPosition(std::optional<V2f> position);

    // The current editor's pin joint (the editors' shared hinge that holds a
    // body while it is edited) and the body it holds; none until the editors
    // exist.
    Box2dRevoluteJoint* pinJoint() const { return nullptr; }
    Box2dBody* pinnedBody() const { return nullptr; }
    // The animation editor's "rootTorque": the torque strength for a body
    // animated without a joint while it is edited.
    float animationRootTorque() const { return 30.0f; }

    // The nodes selected in the editor; the layers below ask through EditorSelection.
    ObjectSelection& objectSelection() { return m_selection; }

    // A new level: resets the editor toolkit and the current editor. There
    // is neither before the editor itself; nothing to reset until then.
    void reset() {}
    // Remembers the director's camera position and zoom, and puts the camera
    // back there (position, target position and zoom), so a reload of the
    // level under edit keeps the view.
    void storeCameraPosition();
    void restoreCameraPosition();

private:
    V2f m_storedCameraPosition{0.0f, 0.0f};
    float m_storedCameraZoom = 1.0f;
    std::vector<Notification> m_notifications;
    ObjectSelection m_selection;
};

} // namespace KRN
