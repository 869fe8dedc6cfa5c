#pragma once

#include "graphics/Animation.h"
#include "ui/korred/modes/animation/AnimationEditorController.h"
#include "ui/korred/modes/select/GraphicalEditor.h"

#include <memory>

namespace KRN {

// The editor's mode for keyframe animations (mode 5). It edits one rig at a
// time, the edited root: a node with an AnimationStateMachine and an
// AnimationController. Sub-nodes picked by a double click are moved,
// turned, scaled and sheared as in the select mode, or their bodies dragged,
// and every such change is recorded into the keyframe under the panel's
// time bar. The rig plays (Play), holds the frame under the time bar
// (Edit) or runs as in the game (Live); while not Live its body is pinned.
//
// Node changes here touch only the live pose, never the saved definitions.
class AnimationEditor : public GraphicalEditor {
public:
    enum State : u32 { Play = 0, Edit = 1, Live = 2 };

    AnimationEditor();
    // Its configuration bindings go back first.
    ~AnimationEditor() override;

    // Registers the "AnimationEditor" properties.
    static void preMain();

    void setActive(bool on) override;
    void init() override;
    void shutdown() override;
    void draw() override;
    bool onMouseDown(unsigned x, unsigned y, Mouse::Button button) override;
    bool onMouseDoubleDown(unsigned x, unsigned y, Mouse::Button button) override;
    bool onMouseMoved(unsigned x, unsigned y) override;
    bool onMouseUp(unsigned x, unsigned y, Mouse::Button button) override;
    bool onMouseWheel(int delta) override;
    bool onKeyPressed(Key::Code key, bool alt, bool ctrl, bool shift) override;
    bool onKeyReleased(Key::Code key, bool alt, bool ctrl, bool shift) override;
    void pinBody(Box2dBody* body, bool pin) override;
    void createMouseJoint() override;
    void releasePickedBody() override;
    void initConfigurationProperties() override {}
    void highlightNodeAtCursor(V2f p) override;

    void setState(State state);
    State state() const { return m_state; }
    // Null when none, or once it went.
    Node* editedRoot() const;
    // The panel decides whether the node qualifies.
    void setEditedRoot(Node* node);
    void setHighlightedNode(Node* node);
    void onSubnodeSelected(Node* node);
    void zoomToSelection();

    bool showEmptyTracks() const { return m_showEmptyTracks; }
    void setShowEmptyTracks(bool show);
    V4f trackColor(Animation::Type type) const;
    float rootTorque() const { return m_rootTorque; }
    void setRootTorque(float torque) { m_rootTorque = torque; }

    Widgets::Controllers::AnimationEditorController* controller() const { return m_controller.get(); }
    // The panel found its target gone.
    void forgetEditedRoot() { m_editedRoot = PoolHandle(); }

private:
    // The keys of the panel, while the GUI has the focus.
    bool panelKey(Key::Code key, bool alt, bool ctrl, bool shift);

    State m_state = Play;
    PoolHandle m_editedRoot;
    std::unique_ptr<Widgets::Controllers::AnimationEditorController> m_controller;
    V4f m_transformationColor{0.0f, 0.0f, 0.0f, 0.0f};
    V4f m_physicsColor{0.0f, 0.0f, 0.0f, 0.0f};
    V4f m_spriteColor{0.0f, 0.0f, 0.0f, 0.0f};
    V4f m_propertyColor{0.0f, 0.0f, 0.0f, 0.0f};
    float m_rootTorque = 0.0f;
    bool m_showEmptyTracks = false;
    bool m_animationConfigBound = false;
};

} // namespace KRN
