#pragma once

#include "components/animation/AnimationController.h"
#include "core/Singleton.h"
#include "core/Symbol.h"
#include "graphics/Animation.h"
#include "memory/ObjectPool.h"
#include "widgets/Events.h"

#include <vector>

namespace Widgets::Controls {
class Base;
class HorizontalSliderLabeled;
class ListBox;
class PopUpWindow;
namespace Layout {
class TableRow;
}
} // namespace Widgets::Controls
namespace Widgets::ControlsInternal {
class Keyframe;
}

namespace KRN {
class AnimationStateMachine;
class Node;
} // namespace KRN

namespace Widgets::Controllers {

class TrackController;

// The animation mode's panel in the "Animations" window: the target's
// animation states on the left, a time bar over one track per animator of
// the selected state on the right. It puts the rig into the mode's play
// state, turns the time bar into animation time, makes keyframes under the
// time bar and records the pose into them.
//
// The target and the selected node are held by handle and the target's
// components looked up when used: the running game, a removal or a level
// load may take them at any frame, and a gone target empties the panel.
class AnimationEditorController : public Event::Handler {
public:
    static constexpr int MAX_FRAMES = 250;
    static constexpr int FRAME_WIDTH = 13;
    static constexpr int PANEL_WIDTH = MAX_FRAMES * FRAME_WIDTH;

    AnimationEditorController() = default;
    ~AnimationEditorController() override;

    // Builds the state list, the time bar and the track list in `window`
    // (the editor's "Animations" window when null); nothing without one.
    void init(Controls::Base* window = nullptr);

    // Takes a node with an AnimationStateMachine and an AnimationController
    // as target and lists its states; anything else empties the panel.
    bool setAnimationTarget(KRN::PoolHandle node);
    KRN::Node* animationTarget() const;
    KRN::AnimationController* animationController() const;
    KRN::AnimationStateMachine* stateMachine() const;
    void onAnimationEditorToggled(bool on);

    void OnStateSelected(Controls::Base* row);
    void OnFromStateSelected(Controls::Base* row);
    void configureNodeAnimators();
    // Per frame: a gone target or track is let go, Live follows the running
    // state machine, the tracks mark their frame.
    void update();

    void OnTimeBarMoved(Controls::Base* control);
    int frameAtTimeBar() const;
    void setTimeBarValue(float frame);

    void onTrackSelected(TrackController* track);
    void onSubnodeSelected(KRN::Node* node);
    void selectNeighbourTrack(bool down);
    void onMouseOverTrack(TrackController* track);
    KRN::Animation::Type selectedAnimationType() const;
    TrackController* trackController(const KRN::Node* node, KRN::Animation::Type type) const;

    // The keyframe at `frame` inserted after the track's last one before it,
    // a copy of that one; with write the pose is recorded into it.
    ControlsInternal::Keyframe* createKeyframe(TrackController* track, unsigned frame, bool write);
    ControlsInternal::Keyframe* getKeyframeAtTimebar(TrackController* track);
    ControlsInternal::Keyframe* getKeyframeAtSelectedTrackAtTimebar();
    void fillupKeyframesAtTimebar();
    ControlsInternal::Keyframe* keyframeAtSelectedTrack();
    void writeToKeyframe(TrackController* track);
    void writeToKeyframe(const KRN::AnimationController::NodeAnimationPair& pair, KRN::Animation::Keyframe* keyframe);
    // What a physics track records for its animator now; `previous` where
    // no value can be had (a prismatic joint on a node of scale x 0).
    static float physicsTarget(KRN::NodeAnimator* animator, float previous);
    void clearTracks();

    // ---- Keyframe selection
    void clearKeyframeSelection();
    void selectKeyframe(ControlsInternal::Keyframe* marker, bool toggle, bool exclusive);
    void addToKeyframeSelection(ControlsInternal::Keyframe* marker);
    void removeFromKeyframeSelection(ControlsInternal::Keyframe* marker);
    void selectAllKeyframes();
    void selectKeyframesAtTimebar(bool toggle, bool downwards);
    void selectKeyframesAfterTimebar(bool toggle, bool allTracks);
    void selectKeyframesAfterTimebar(bool toggle, TrackController* track);
    void selectKeyframesBeforeTimebar(bool toggle, bool allTracks);
    void selectKeyframesBeforeTimebar(bool toggle, TrackController* track);
    // Moves every selected marker by delta frames, or none when one cannot.
    void onSelectionMoved(int delta);
    // Neither pop-up window is open.
    bool trackPanelIsFocused() const { return !keyframeWindow && !trackConfigWindow; }

    // ---- Readings
    KRN::Symbol selectedState() const { return m_selectedState; }
    KRN::Node* selectedNode() const;
    TrackController* selectedTrack() const { return m_selectedTrack; }
    const std::vector<TrackController*>& tracks() const { return m_tracks; }
    const std::vector<ControlsInternal::Keyframe*>& selectedKeyframes() const { return m_selectedKeyframes; }
    Controls::Base* panel() const { return m_panel; }
    Controls::ListBox* stateList() const { return m_stateList; }
    Controls::ListBox* trackList() const { return m_trackList; }
    Controls::HorizontalSliderLabeled* timeBar() const { return m_timeBar; }
    // Grows whenever the tracks are rebuilt: a handler that set off a
    // rebuild knows its track went.
    unsigned trackGeneration() const { return m_trackGeneration; }

    Controls::PopUpWindow* keyframeWindow = nullptr;
    Controls::PopUpWindow* trackConfigWindow = nullptr;

private:
    Controls::Layout::TableRow* stateRow(KRN::Symbol state) const;
    void selectStateRow(Controls::Layout::TableRow* row);
    // Every animator the controller lists, each once.
    std::vector<KRN::NodeAnimator*> allAnimators() const;
    void forgetTarget();
    void closeKeyframeWindow();

    KRN::Symbol m_selectedState;
    Controls::Base* m_panel = nullptr;
    Controls::ListBox* m_stateList = nullptr;
    Controls::HorizontalSliderLabeled* m_timeBar = nullptr;
    Controls::ListBox* m_trackList = nullptr;
    KRN::PoolHandle m_target;
    KRN::PoolHandle m_selectedNode;
    std::vector<TrackController*> m_tracks;
    std::vector<ControlsInternal::Keyframe*> m_selectedKeyframes;
    TrackController* m_selectedTrack = nullptr;
    unsigned m_trackGeneration = 0;
    bool m_resettingTimeBar = false;
};

} // namespace Widgets::Controllers
