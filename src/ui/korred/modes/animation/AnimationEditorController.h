#pragma once

#include "base/Singleton.h"
#include "base/Symbol.h"
#include "components/animation/AnimationController.h"
#include "graphics/Animation.h"
#include "memory/ObjectPool.h"
#include "widgets/Events.h"

#include <memory>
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

class PropertyNodeBaseController;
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

    // ---- Deleting, copying and pasting keyframes
    // A copied keyframe. The node is kept by handle: it may go and its pool
    // slot be reused before the paste, and then it matches no track.
    struct ClipboardKeyframe {
        KRN::Animation::Keyframe keyframe;
        KRN::Animation::Type type = KRN::Animation::Any;
        KRN::PoolHandle node;
        KRN::FixedSymbol animatorName;
    };
    // Nothing while the value window is open.
    void deleteSelection();
    void copySelection();
    // The earliest copied keyframe lands on the time bar, the others keep
    // their spacing; an occupied frame is skipped, never overwritten.
    void pasteSelection();
    // A track reloaded its markers: the value window's record may be gone.
    void onKeyframesReloaded(TrackController* track);

    // ---- Keyframe value window
    void onKeyframeRightMouseUp(Controls::Base* marker);
    void configureInputBox(KRN::Animation::Type type, ControlsInternal::Keyframe* marker);
    void addInputBoxEntry(Controls::Base* window, const char* name, KRN::Animation::Keyframe* record);
    void onInputBoxClosed(Controls::Base* window);
    void clearInputBox();

    // ---- Track configuration window
    void onTrackRightMouseUp(Controls::Base* track);
    void onStateRowRightMouseUp(Controls::Base* row);
    void openTrackConfigurationWindow(Controls::Base* target, bool allTracks);
    void addTrackConfigurationEntry(Controls::Base* window, const char* name);
    void onTrackConfigurationWindowClosed(Controls::Base* window);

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
    std::vector<ClipboardKeyframe> clipboard;
    bool clipboardFromSeveralTracks = false;

private:
    Controls::Layout::TableRow* stateRow(KRN::Symbol state) const;
    void selectStateRow(Controls::Layout::TableRow* row);
    // Every animator the controller lists, each once.
    std::vector<KRN::NodeAnimator*> allAnimators() const;
    void forgetTarget();
    void closeKeyframeWindow();
    void closeTrackConfigWindow();
    // The value window's record moved or went: its rows would write freed memory.
    bool keyframeWindowStale() const;
    void OnKeyframeEntryBlurred(Controls::Base* control);
    void OnKeyframeEntryTyped(Controls::Base* control);
    // A row docked top holding the entry's label; the window grows by it.
    Controls::Base* entryRow(Controls::Base* window, const char* name, int labelWidth);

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
    // What the value window edits, to see its record move or go.
    TrackController* m_keyframeWindowTrack = nullptr;
    const KRN::Animation::Keyframe* m_keyframeWindowList = nullptr;
    size_t m_keyframeWindowCount = 0;
    std::vector<std::unique_ptr<PropertyNodeBaseController>> m_keyframeEntries;
    std::vector<std::unique_ptr<PropertyNodeBaseController>> m_configEntries;
};

} // namespace Widgets::Controllers
