#pragma once

#include "base/Symbol.h"
#include "graphics/Animation.h"
#include "memory/ObjectPool.h"

#include <vector>

namespace Widgets::ControlsInternal {
class Keyframe;
}

namespace Widgets::Controllers {

class AnimationEditorController;
class TrackController;

// The animation panel's selected keyframe markers, in the order they were
// picked, with what is done to them: moving, deleting, copying, and the
// keyframes copied from them for pasting. A marker's `selected` flag is set
// exactly while it is held here. The markers go with every reload of their
// track; the copies stay through changes of state and target.
class KeyframeSelection {
public:
    // A copied keyframe. The node is kept by handle: it may go and its pool
    // slot be reused before the paste, and then it matches no track.
    struct ClipboardKeyframe {
        KRN::Animation::Keyframe keyframe;
        KRN::Animation::Type type = KRN::Animation::Any;
        KRN::PoolHandle node;
        KRN::FixedSymbol animatorName;
    };

    // The panel gives the tracks, the selected track, the time bar frame
    // and makes the keyframes a paste inserts.
    explicit KeyframeSelection(AnimationEditorController& panel);

    void clear();
    // A selected marker is dropped with toggle and left alone without; an
    // unselected one is added, alone when exclusive.
    void select(ControlsInternal::Keyframe* marker, bool toggle, bool exclusive);
    void add(ControlsInternal::Keyframe* marker);
    void remove(ControlsInternal::Keyframe* marker);
    void selectAll();
    void selectAtTimebar(bool toggle, bool downwards);
    void selectAfterTimebar(bool toggle, bool allTracks);
    void selectAfterTimebar(bool toggle, TrackController* track);
    void selectBeforeTimebar(bool toggle, bool allTracks);
    void selectBeforeTimebar(bool toggle, TrackController* track);

    // Moves every selected marker by delta frames, or none when one cannot.
    void move(int delta);
    // Removes the selected keyframes from their animations and reloads
    // every track.
    void removeKeyframes();
    void copy();
    // The earliest copied keyframe lands on the time bar, the others keep
    // their spacing; an occupied frame is skipped, never overwritten.
    void paste();

    const std::vector<ControlsInternal::Keyframe*>& keyframes() const { return m_keyframes; }
    const std::vector<ClipboardKeyframe>& clipboard() const { return m_clipboard; }
    bool clipboardFromSeveralTracks() const { return m_clipboardFromSeveralTracks; }

private:
    AnimationEditorController& m_panel;
    std::vector<ControlsInternal::Keyframe*> m_keyframes;
    std::vector<ClipboardKeyframe> m_clipboard;
    bool m_clipboardFromSeveralTracks = false;
};

} // namespace Widgets::Controllers
