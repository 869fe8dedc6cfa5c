#pragma once

#include "componentsystem/ComponentRef.h"
#include "math/Types.h"
#include "ui/korred/modes/KorredEditorBase.h"

#include <box2d/b2_world_callbacks.h>

#include <string>
#include <vector>

namespace KRN {

class Box2dBody;
class Box2dJoint;
class Node;

// The editor's Joint mode: the physics joints of the first selected node and
// its descendants, drawn with handles that drag their anchors, the reference
// angle, the angle marker and the limits of hinges, the axis and limits of
// sliders and the anchors of distance joints. Shift over another body marks
// it as the new body A of the selected joint, Shift+press re-attaches the
// joint to it. A press off the handles grabs the body under the pointer, so
// a rig can be tried out while the game runs.
//
// Every edit goes through the joint's reflective properties with undo, live
// and saved. The joints and bodies are held by handle: the game may break a
// joint or destroy a body while this mode is current, and a gone one is
// simply skipped (a gone selected joint is deselected).
class JointEditor : public KorredEditorBase, public b2QueryCallback {
public:
    enum Handle {
        ReferenceAngleHandle = 0,
        AngleOffsetHandle = 1,
        AnchorAHandle = 2,
        AnchorBHandle = 3,
        LowerLimitHandle = 4,
        UpperLimitHandle = 5,
        NoHandle = 6,
    };

    // Pixels: a handle answers within HandleTolerance, its arm is HandleLength long.
    static constexpr float HandleTolerance = 8.0f;
    static constexpr float HandleLength = 60.0f;
    // The reference line is this part of an arm.
    static constexpr float ReferenceArm = 0.7f;
    static constexpr float CaretSize = 4.0f;
    static constexpr float SmallCaret = 0.8f;
    // The current blend colour of a body marked as the new body A.
    static constexpr V4f HighlightColour{0.7f, 0.0f, 0.0f, 1.0f};

    JointEditor() = default;
    // Hands its configuration bindings back.
    ~JointEditor() override;

    // Registers "JointEditor.jointColor", "upperLimitColor",
    // "lowerLimitColor" and "inactiveAlpha".
    static void preMain();

    void init() override;
    // On: the joints of the first selected node with a body and of its
    // descendants; the rig's root pinned unless a live joint holds it. Off:
    // the list emptied, the pin let go, a marked body unmarked.
    void setActive(bool on) override;
    void refresh() override;
    void draw() override;
    // A pending grab is tried again while no joint is selected.
    void update() override;
    bool onMouseDown(unsigned x, unsigned y, Mouse::Button button) override;
    bool onMouseMoved(unsigned x, unsigned y) override;
    bool onMouseUp(unsigned x, unsigned y, Mouse::Button button) override;
    bool onKeyReleased(Key::Code key, bool alt, bool ctrl, bool shift) override;
    void releasePickedBody() override;

    // The point query's callback: the first dynamic body whose node holds a
    // live joint is picked and ends the query; any other dynamic body under
    // the point is remembered as the candidate.
    bool ReportFixture(b2Fixture* fixture) override;

    using KorredEditorBase::pickBody;
    // Grabs the body under the pointer, if any.
    void pickBody();
    // The first joint with a handle within HandleTolerance pixels of the
    // point (world units); hoverHandle takes that handle. Null without a
    // hit, and hoverHandle keeps its value.
    Box2dJoint* pickJoint(V2f mouse);
    // The current blend colour of the body's renderers: HighlightColour, or
    // their own colour again.
    static void highlightBody(Box2dBody* body, bool on);

    // ---- State, resolved now (a gone joint or body reads null)
    std::vector<Box2dJoint*> joints() const;
    Box2dJoint* selectedJoint();
    Box2dJoint* hoverJoint() const;
    int grabbedHandle() const { return m_grabbedHandle; }
    int hoverHandle() const { return m_hoverHandle; }
    Box2dBody* attachBody() const;
    bool pickPending() const { return m_pickPending; }
    bool dragging() const { return m_dragging; }
    bool pressedOnSelection() const { return m_pressedOnSelection; }

    V4f jointColor{0.3f, 0.3f, 0.3f, 0.3f};
    V4f upperLimitColor{0.3f, 0.3f, 0.3f, 0.3f};
    V4f lowerLimitColor{0.3f, 0.3f, 0.3f, 0.3f};
    float inactiveAlpha = 0.3f;

private:
    // The body under the pointer: the query's pick, else its candidate.
    Box2dBody* queryBody();
    void dragHandle();
    // A write of the running drag: the whole drag is one undo step.
    void writeDragged(Box2dJoint* joint, const char* name, const std::string& text);
    void reattach(Box2dJoint* joint, Box2dBody* body);
    void unmarkAttachBody();

    std::vector<ComponentRef<Box2dJoint>> m_joints;
    ComponentRef<Box2dJoint> m_selectedJoint;
    ComponentRef<Box2dJoint> m_hoverJoint;
    int m_grabbedHandle = NoHandle;
    int m_hoverHandle = NoHandle;
    ComponentRef<Box2dBody> m_attachBody;
    // The marked body's node: its renderers are unmarked even when the body
    // component went before its node.
    PoolHandle m_attachNode;
    // The last dynamic body the point query met; cleared before each query.
    ComponentRef<Box2dBody> m_pickedBodyCandidate;
    bool m_pickPending = false;
    // The drag has written: its next write joins the same undo step, as
    // long as that step is still the latest (an undo meanwhile took it).
    bool m_dragStepOpen = false;
    const void* m_dragStepTop = nullptr;
    size_t m_dragStepDepth = 0;
    bool m_configBound = false;
};

} // namespace KRN
