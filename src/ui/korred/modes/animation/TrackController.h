#pragma once

#include "components/animation/AnimationController.h"
#include "graphics/Animation.h"
#include "widgets/Events.h"

#include <string>

namespace Widgets::Controls {
class ListBox;
class Track;
namespace Layout {
class TableRow;
}
} // namespace Widgets::Controls
namespace Widgets::ControlsInternal {
class Keyframe;
}

namespace KRN {
class Node;
}

namespace Widgets::Controllers {

class AnimationEditorController;

// One row of the animation panel's track list: an animator's animation in
// the selected state, its keyframes as markers on a bar. The pair is a copy
// (handle and name inside): the controller's table may be rebuilt and the
// animator or the animation may go while the row is shown.
class TrackController : public Event::Handler {
public:
    // A row label keeps at most this many characters.
    static constexpr size_t MaxLabel = 255;

    TrackController(Controls::ListBox* trackList, const KRN::AnimationController::NodeAnimationPair& pair,
                    AnimationEditorController* panel = nullptr);
    ~TrackController() override;

    // The row's text: eight blanks, eight more per ancestor of the animated
    // node, its name and "(animatorName)" when the animation has one.
    static std::string labelFor(const KRN::Node* node, const char* animatorName);

    // Rebuilds the markers from the animation's keyframe list.
    void loadKeyframes();
    ControlsInternal::Keyframe* AddKeyframeAt(unsigned frame, unsigned index, bool link);
    ControlsInternal::Keyframe* keyframeAt(unsigned frame);
    // The last marker at or before the frame.
    ControlsInternal::Keyframe* keyframeBefore(unsigned frame);
    // The first marker after the frame.
    ControlsInternal::Keyframe* keyframeAfter(unsigned frame);
    // The markers in keyframe order.
    std::vector<ControlsInternal::Keyframe*> keyframes();
    // Any (4) once the animation went.
    KRN::Animation::Type animationType() const;
    void setHighlighted(bool on);
    void update();
    // A dragged marker asks the panel to move the keyframe selection.
    void moveSelection(int delta);

    const KRN::AnimationController::NodeAnimationPair& pair() const { return m_pair; }
    // Null once gone.
    KRN::NodeAnimator* animator() const { return m_pair.animator(); }
    KRN::Animation* animation() const { return m_pair.animation(); }
    KRN::Node* node() const;
    Controls::Track* track() const { return m_track; }
    Controls::Layout::TableRow* row() const { return m_row; }

    void OnTrackClicked(Controls::Base* control);
    void OnMouseEnter(Controls::Base* control);
    void OnKeyframeMoved(Controls::Base* control);
    void OnKeyframeLeftMouseDown(Controls::Base* control);
    void OnKeyframeDoubleClicked(Controls::Base* control);
    void OnKeyframeRightMouseUp(Controls::Base* control);

    Event::Caller onKeyframeDoubleClicked;
    Event::Caller onKeyframeRightMouseUp;

private:
    Controls::ListBox* m_trackList = nullptr;
    Controls::Layout::TableRow* m_row = nullptr;
    Controls::Track* m_track = nullptr;
    KRN::AnimationController::NodeAnimationPair m_pair;
    AnimationEditorController* m_panel = nullptr;
};

} // namespace Widgets::Controllers
