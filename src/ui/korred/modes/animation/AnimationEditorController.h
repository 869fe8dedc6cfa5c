#pragma once

#include "base/Singleton.h"
#include "base/Symbol.h"
#include "components/animation/AnimationController.h"
#include "graphics/Animation.h"
#include "memory/ObjectPool.h"
#include "ui/korred/modes/animation/AnimationPopUps.h"
#include "ui/korred/modes/animation/KeyframeSelection.h"
#include "ui/korred/modes/animation/PoseRecorder.h"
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
// The keyframe selection with its clipboard, the two pop-up windows and the
// pose recording are classes of their own beside the panel; its operations
// for them keep the panel's names and hand on to theirs (selectKeyframe to
// select, copySelection to copy, writeToKeyframe to write).
//
// The target and the selected node are held by handle and the target's
// components looked up when used: the running game, a removal or a level
// load may take them at any frame, and a gone target empties the panel.
class AnimationEditorController : public Event::Handler {
public:
    static constexpr int MAX_FRAMES = 250;
    static constexpr int FRAME_WIDTH = 13;
    static constexpr int PANEL_WIDTH = MAX_FRAMES * FRAME_WIDTH;

    AnimationEditorController();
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
    void writeToKeyframe(TrackController* track) { PoseRecorder::write(track, getKeyframeAtTimebar(track)); }
    void writeToKeyframe(const KRN::AnimationController::NodeAnimationPair& pair, KRN::Animation::Keyframe* keyframe)
    {
        PoseRecorder::write(pair, keyframe);
    }
    void clearTracks();

    // ---- Keyframe selection
    void clearKeyframeSelection() { m_selection.clear(); }
    void selectKeyframe(ControlsInternal::Keyframe* marker, bool toggle, bool exclusive)
    {
        m_selection.select(marker, toggle, exclusive);
    }
    void addToKeyframeSelection(ControlsInternal::Keyframe* marker) { m_selection.add(marker); }
    void removeFromKeyframeSelection(ControlsInternal::Keyframe* marker) { m_selection.remove(marker); }
    void selectAllKeyframes() { m_selection.selectAll(); }
    void selectKeyframesAtTimebar(bool toggle, bool downwards) { m_selection.selectAtTimebar(toggle, downwards); }
    void selectKeyframesAfterTimebar(bool toggle, bool allTracks) { m_selection.selectAfterTimebar(toggle, allTracks); }
    void selectKeyframesAfterTimebar(bool toggle, TrackController* track)
    {
        m_selection.selectAfterTimebar(toggle, track);
    }
    void selectKeyframesBeforeTimebar(bool toggle, bool allTracks)
    {
        m_selection.selectBeforeTimebar(toggle, allTracks);
    }
    void selectKeyframesBeforeTimebar(bool toggle, TrackController* track)
    {
        m_selection.selectBeforeTimebar(toggle, track);
    }
    void onSelectionMoved(int delta) { m_selection.move(delta); }
    // Neither pop-up window is open.
    bool trackPanelIsFocused() const { return !keyframeWindow() && !trackConfigWindow(); }

    // ---- Deleting, copying and pasting keyframes
    using ClipboardKeyframe = KeyframeSelection::ClipboardKeyframe;
    // Nothing while the value window is open.
    void deleteSelection();
    void copySelection() { m_selection.copy(); }
    void pasteSelection() { m_selection.paste(); }
    void onKeyframesReloaded(TrackController* track) { m_popUps.onKeyframesReloaded(track); }

    // ---- Keyframe value window
    // A marker not selected becomes the only one selected; an open value
    // window gives way to the marker's.
    void onKeyframeRightMouseUp(Controls::Base* marker);
    void configureInputBox(KRN::Animation::Type type, ControlsInternal::Keyframe* marker)
    {
        m_popUps.configureInputBox(type, marker);
    }
    void addInputBoxEntry(Controls::Base* window, const char* name, KRN::Animation::Keyframe* record)
    {
        m_popUps.addInputBoxEntry(window, name, record);
    }
    void onInputBoxClosed(Controls::Base* window) { m_popUps.onInputBoxClosed(window); }
    void clearInputBox() { m_popUps.clearInputBox(); }

    // ---- Track configuration window
    // The single-track settings act on the selected track, not the one clicked.
    void onTrackRightMouseUp(Controls::Base* track) { openTrackConfigurationWindow(track, false); }
    void onStateRowRightMouseUp(Controls::Base* row) { openTrackConfigurationWindow(row, true); }
    void openTrackConfigurationWindow(Controls::Base* target, bool allTracks)
    {
        m_popUps.openTrackConfigurationWindow(target, allTracks);
    }
    void addTrackConfigurationEntry(Controls::Base* window, const char* name)
    {
        m_popUps.addTrackConfigurationEntry(window, name);
    }
    void onTrackConfigurationWindowClosed(Controls::Base* window) { m_popUps.onTrackConfigurationWindowClosed(window); }

    // ---- Properties of "AnimationEditorController"
    static void registerProperties();
    // -1 when the tracks differ or there is none.
    float allFramerates() const;
    // A rate of 0 or below is refused.
    void setAllFramerates(float rate);
    float framerate() const;
    void setFramerate(float rate);
    // -2 when the tracks differ or there is none.
    int allLoopAts() const;
    // A loop point outside -1 ... keyframes - 1 of any track is refused.
    void setAllLoopAts(int loopAt);
    int loopAt() const;
    void setLoopAt(int loopAt);
    // -1 when the selected keyframes differ or none is selected.
    float maxTorqueFactor() const;
    void setMaxTorqueFactor(float factor);
    float maxVelocityFactor() const;
    void setMaxVelocityFactor(float factor);

    // ---- Readings
    KRN::Symbol selectedState() const { return m_selectedState; }
    KRN::Node* selectedNode() const;
    TrackController* selectedTrack() const { return m_selectedTrack; }
    const std::vector<TrackController*>& tracks() const { return m_tracks; }
    const std::vector<ControlsInternal::Keyframe*>& selectedKeyframes() const { return m_selection.keyframes(); }
    const std::vector<ClipboardKeyframe>& clipboard() const { return m_selection.clipboard(); }
    bool clipboardFromSeveralTracks() const { return m_selection.clipboardFromSeveralTracks(); }
    Controls::PopUpWindow* keyframeWindow() const { return m_popUps.keyframeWindow(); }
    Controls::PopUpWindow* trackConfigWindow() const { return m_popUps.trackConfigWindow(); }
    Controls::Base* panel() const { return m_panel; }
    Controls::ListBox* stateList() const { return m_stateList; }
    Controls::ListBox* trackList() const { return m_trackList; }
    Controls::HorizontalSliderLabeled* timeBar() const { return m_timeBar; }
    // Grows whenever the tracks are rebuilt: a handler that set off a
    // rebuild knows its track went.
    unsigned trackGeneration() const { return m_trackGeneration; }

private:
    Controls::Layout::TableRow* stateRow(KRN::Symbol state) const;
    void selectStateRow(Controls::Layout::TableRow* row);
    // Every animator the controller lists, each once.
    std::vector<KRN::NodeAnimator*> allAnimators() const;
    void forgetTarget();

    KRN::Symbol m_selectedState;
    Controls::Base* m_panel = nullptr;
    Controls::ListBox* m_stateList = nullptr;
    Controls::HorizontalSliderLabeled* m_timeBar = nullptr;
    Controls::ListBox* m_trackList = nullptr;
    KRN::PoolHandle m_target;
    KRN::PoolHandle m_selectedNode;
    std::vector<TrackController*> m_tracks;
    TrackController* m_selectedTrack = nullptr;
    unsigned m_trackGeneration = 0;
    bool m_resettingTimeBar = false;
    KeyframeSelection m_selection{*this};
    AnimationPopUps m_popUps{*this};
};

} // namespace Widgets::Controllers
