/*
 * Keeps the set of selected keyframe markers and carries out the panel's edits on them. The
 * selection holds plain pointers to markers owned by their tracks, so it has to be emptied
 * whenever a track replaces its markers, while the clipboard holds copies of the records and
 * outlives them. The time bar selections ask each track for the marker at, before or after the bar
 * and pass the results through one select routine, which ignores null. Deleting and pasting change
 * the animations themselves, addressing keyframes by their position in the list.
 */
#include "ui/korred/modes/animation/KeyframeSelection.h"

#include "ui/korred/modes/animation/AnimationEditorController.h"

#include "core/Node.h"
#include "ui/korred/modes/animation/TrackController.h"
#include "ui/korred/widget-extensions/Controls/Track.h"

#include <algorithm>

namespace Widgets::Controllers {

using KRN::Animation;
using KRN::Node;
using ControlsInternal::Keyframe;

KeyframeSelection::KeyframeSelection(AnimationEditorController& panel)
    : m_panel(panel)
{
}

void KeyframeSelection::clear()
{
    for (Keyframe* marker : m_keyframes)
        marker->selected = false;
    m_keyframes.clear();
}

void KeyframeSelection::add(Keyframe* marker)
{
    if (!marker)
        return;
    marker->selected = true;
    // The search keeps a marker from being held twice, which would make move() shift it twice and
    // removeKeyframes() delete two keyframes for it.
    if (std::find(m_keyframes.begin(), m_keyframes.end(), marker) == m_keyframes.end())
        m_keyframes.push_back(marker);
}

void KeyframeSelection::remove(Keyframe* marker)
{
    if (!marker)
        return;
    marker->selected = false;
    m_keyframes.erase(std::remove(m_keyframes.begin(), m_keyframes.end(), marker), m_keyframes.end());
}

void KeyframeSelection::select(Keyframe* marker, bool toggle, bool exclusive)
{
    if (!marker)
        return;
    // The exclusive flag is not consulted for a marker that is already selected, so pressing one
    // of several keeps the whole group.
    if (marker->selected) {
        if (toggle)
            remove(marker);
        return;
    }
    if (exclusive)
        clear();
    add(marker);
}

void KeyframeSelection::selectAll()
{
    clear();
    for (TrackController* track : m_panel.tracks())
        for (Keyframe* marker : track->keyframes())
            add(marker);
}

// Works on a run of tracks that starts or ends at the selected one. With tracks A, B, C and B
// selected, downwards covers B and C, and otherwise A and B. With none selected, downwards covers
// all tracks and otherwise only the first.
void KeyframeSelection::selectAtTimebar(bool toggle, bool downwards)
{
    const std::vector<TrackController*>& tracks = m_panel.tracks();
    if (tracks.empty())
        return;
    auto selected = std::find(tracks.begin(), tracks.end(), m_panel.selectedTrack());
    auto first = tracks.begin();
    auto last = tracks.end();
    if (selected == tracks.end()) {
        if (!downwards)
            last = first + 1;
    } else if (downwards) {
        first = selected;
    } else {
        last = selected + 1;
    }
    // Clamped before the cast, since a frame of -1 would otherwise become a huge unsigned number.
    const unsigned frame = unsigned(std::max(0, m_panel.frameAtTimeBar()));
    for (auto it = first; it != last; ++it)
        select((*it)->keyframeAt(frame), toggle, false);
}

void KeyframeSelection::selectAfterTimebar(bool toggle, bool allTracks)
{
    if (allTracks) {
        for (TrackController* track : m_panel.tracks())
            selectAfterTimebar(toggle, track);
    } else if (TrackController* selected = m_panel.selectedTrack()) {
        selectAfterTimebar(toggle, selected);
    }
}

// Starts with the marker on the bar or, failing that, the next one. With keyframes at 0, 10 and
// 20, a bar at 10 takes 10 and 20, a bar at 12 takes 20, and a bar at 25 finds no start and
// selects nothing.
void KeyframeSelection::selectAfterTimebar(bool toggle, TrackController* track)
{
    const unsigned frame = unsigned(std::max(0, m_panel.frameAtTimeBar()));
    Keyframe* start = track->keyframeAt(frame);
    if (!start)
        start = track->keyframeAfter(frame);
    bool on = false;
    for (Keyframe* marker : track->keyframes()) {
        on = on || marker == start;
        if (on)
            select(marker, toggle, false);
    }
}

void KeyframeSelection::selectBeforeTimebar(bool toggle, bool allTracks)
{
    if (allTracks) {
        for (TrackController* track : m_panel.tracks())
            selectBeforeTimebar(toggle, track);
    } else if (TrackController* selected = m_panel.selectedTrack()) {
        selectBeforeTimebar(toggle, selected);
    }
}

void KeyframeSelection::selectBeforeTimebar(bool toggle, TrackController* track)
{
    // keyframeBefore() also accepts a keyframe on the frame itself, so with keyframes at 0, 10 and
    // 20 and the bar at 10 this takes 0 and 10.
    Keyframe* end = track->keyframeBefore(unsigned(std::max(0, m_panel.frameAtTimeBar())));
    if (!end)
        return;
    for (Keyframe* marker : track->keyframes()) {
        select(marker, toggle, false);
        if (marker == end)
            break;
    }
}

void KeyframeSelection::move(int delta)
{
    // Every marker is checked before the first one moves, so a refusal leaves nothing half done.
    // The sum is signed: frame 2 moved by -5 is tested as -3 rather than as a huge unsigned frame.
    for (Keyframe* marker : m_keyframes)
        if (!marker->canMoveTo(int(marker->FrameIndex()) + delta))
            return;
    for (Keyframe* marker : m_keyframes)
        marker->SetFrameIndex(unsigned(int(marker->FrameIndex()) + delta));
}

// ---- Deleting, copying and pasting

void KeyframeSelection::removeKeyframes()
{
    for (size_t i = 0; i < m_keyframes.size(); ++i) {
        Keyframe* marker = m_keyframes[i];
        TrackController* track = marker->trackController;
        Animation* animation = track ? track->animation() : nullptr;
        if (!animation)
            continue;
        // Without the renumbering below, a second selected marker of the same track would delete
        // the wrong keyframe. With positions 1 and 3 selected, removing 1 turns 3 into 2, which is
        // where that keyframe now lies.
        const unsigned removed = marker->index;
        animation->removeKeyframeAt(removed);
        // The later markers of that track now address one keyframe lower.
        for (Keyframe* other : track->keyframes())
            if (other != marker && other->index > removed)
                --other->index;
    }
    // Left until the loop is done, because reloading asks the panel to clear the selection being
    // walked above and retires its markers.
    for (TrackController* track : m_panel.tracks())
        track->loadKeyframes();
    clear();
}

void KeyframeSelection::copy()
{
    m_clipboard.clear();
    m_clipboardFromSeveralTracks = false;
    TrackController* previous = nullptr;
    for (Keyframe* marker : m_keyframes) {
        TrackController* track = marker->trackController;
        Animation* animation = track ? track->animation() : nullptr;
        if (!animation || marker->index >= animation->keyframeCount())
            continue;
        // Comparing neighbours is enough: once a second track appears anywhere in the selection,
        // at least one neighbouring pair differs.
        if (previous && track != previous)
            m_clipboardFromSeveralTracks = true;
        previous = track;
        Node* node = track->node();
        m_clipboard.push_back(ClipboardKeyframe{animation->keyframe(marker->index), animation->type(),
                                                node ? node->handle : KRN::PoolHandle(), animation->animatorName()});
    }
}

void KeyframeSelection::paste()
{
    // Finds the earliest copied frame, which is then shifted onto the bar. Frames 10 and 14 pasted
    // with the bar at 30 give 30 and 34.
    int base = 65535;
    for (const ClipboardKeyframe& entry : m_clipboard)
        base = std::min(base, int(entry.keyframe.index));
    const int bar = m_panel.frameAtTimeBar();
    // A copy: inserting reloads markers, and nothing here may alter the clipboard.
    const std::vector<ClipboardKeyframe> entries = m_clipboard;
    for (const ClipboardKeyframe& entry : entries) {
        TrackController* target = nullptr;
        TrackController* selected = m_panel.selectedTrack();
        // Keyframes copied from one track go to the selected track if its type matches, even on
        // another node. Otherwise each entry looks for the track with its own node, type and
        // animator name, and is skipped when there is none.
        if (!m_clipboardFromSeveralTracks && selected && selected->animationType() == entry.type) {
            target = selected;
        } else {
            Node* node = Node::get(entry.node);
            for (TrackController* track : m_panel.tracks()) {
                Animation* animation = track->animation();
                if (node && animation && track->node() == node && animation->type() == entry.type &&
                    animation->animatorName() == entry.animatorName) {
                    target = track;
                    break;
                }
            }
        }
        const int frame = entry.keyframe.index + (bar - base);
        // No entry falls before the bar, so the negative case arises only when the bar's own frame
        // is negative.
        if (!target || frame < 0 || target->keyframeAt(unsigned(frame)))
            continue;
        Keyframe* marker = m_panel.createKeyframe(target, unsigned(frame), false);
        Animation* animation = target->animation();
        if (!marker || !animation || marker->index >= animation->keyframeCount())
            continue;
        // Taken after the insertion, which can move the list. The assignment also brings in the
        // copied frame number, so the new frame has to be set after it.
        Animation::Keyframe& record = animation->keyframe(marker->index);
        record = entry.keyframe;
        record.index = frame;
    }
    clear();
}

} // namespace Widgets::Controllers
