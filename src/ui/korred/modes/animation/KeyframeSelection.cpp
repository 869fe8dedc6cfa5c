#include "ui/korred/modes/animation/AnimationEditorController.h"

#include "core/Node.h"
#include "ui/korred/modes/animation/TrackController.h"
#include "ui/korred/widget-extensions/Controls/Track.h"

#include <algorithm>

namespace Widgets::Controllers {

using KRN::Animation;
using KRN::Node;
using ControlsInternal::Keyframe;

// ---- Keyframe selection

void AnimationEditorController::clearKeyframeSelection()
{
    for (Keyframe* marker : m_selectedKeyframes)
        marker->selected = false;
    m_selectedKeyframes.clear();
}

void AnimationEditorController::addToKeyframeSelection(Keyframe* marker)
{
    if (!marker)
        return;
    marker->selected = true;
    if (std::find(m_selectedKeyframes.begin(), m_selectedKeyframes.end(), marker) == m_selectedKeyframes.end())
        m_selectedKeyframes.push_back(marker);
}

void AnimationEditorController::removeFromKeyframeSelection(Keyframe* marker)
{
    if (!marker)
        return;
    marker->selected = false;
    m_selectedKeyframes.erase(std::remove(m_selectedKeyframes.begin(), m_selectedKeyframes.end(), marker),
                              m_selectedKeyframes.end());
}

void AnimationEditorController::selectKeyframe(Keyframe* marker, bool toggle, bool exclusive)
{
    if (!marker)
        return;
    if (marker->selected) {
        if (toggle)
            removeFromKeyframeSelection(marker);
        return;
    }
    if (exclusive)
        clearKeyframeSelection();
    addToKeyframeSelection(marker);
}

void AnimationEditorController::selectAllKeyframes()
{
    clearKeyframeSelection();
    for (TrackController* track : m_tracks)
        for (Keyframe* marker : track->keyframes())
            addToKeyframeSelection(marker);
}

void AnimationEditorController::selectKeyframesAtTimebar(bool toggle, bool downwards)
{
    if (m_tracks.empty())
        return;
    auto selected = std::find(m_tracks.begin(), m_tracks.end(), m_selectedTrack);
    auto first = m_tracks.begin();
    auto last = m_tracks.end();
    if (selected == m_tracks.end()) {
        if (!downwards)
            last = first + 1;
    } else if (downwards) {
        first = selected;
    } else {
        last = selected + 1;
    }
    const unsigned frame = unsigned(std::max(0, frameAtTimeBar()));
    for (auto it = first; it != last; ++it)
        selectKeyframe((*it)->keyframeAt(frame), toggle, false);
}

void AnimationEditorController::selectKeyframesAfterTimebar(bool toggle, bool allTracks)
{
    if (allTracks) {
        for (TrackController* track : m_tracks)
            selectKeyframesAfterTimebar(toggle, track);
    } else if (m_selectedTrack) {
        selectKeyframesAfterTimebar(toggle, m_selectedTrack);
    }
}

void AnimationEditorController::selectKeyframesAfterTimebar(bool toggle, TrackController* track)
{
    const unsigned frame = unsigned(std::max(0, frameAtTimeBar()));
    Keyframe* start = track->keyframeAt(frame);
    if (!start)
        start = track->keyframeAfter(frame);
    bool on = false;
    for (Keyframe* marker : track->keyframes()) {
        on = on || marker == start;
        if (on)
            selectKeyframe(marker, toggle, false);
    }
}

void AnimationEditorController::selectKeyframesBeforeTimebar(bool toggle, bool allTracks)
{
    if (allTracks) {
        for (TrackController* track : m_tracks)
            selectKeyframesBeforeTimebar(toggle, track);
    } else if (m_selectedTrack) {
        selectKeyframesBeforeTimebar(toggle, m_selectedTrack);
    }
}

void AnimationEditorController::selectKeyframesBeforeTimebar(bool toggle, TrackController* track)
{
    Keyframe* end = track->keyframeBefore(unsigned(std::max(0, frameAtTimeBar())));
    if (!end)
        return;
    for (Keyframe* marker : track->keyframes()) {
        selectKeyframe(marker, toggle, false);
        if (marker == end)
            break;
    }
}

void AnimationEditorController::onSelectionMoved(int delta)
{
    for (Keyframe* marker : m_selectedKeyframes)
        if (!marker->canMoveTo(int(marker->FrameIndex()) + delta))
            return;
    for (Keyframe* marker : m_selectedKeyframes)
        marker->SetFrameIndex(unsigned(int(marker->FrameIndex()) + delta));
}

// ---- Deleting, copying and pasting

void AnimationEditorController::deleteSelection()
{
    if (keyframeWindow)
        return;
    for (size_t i = 0; i < m_selectedKeyframes.size(); ++i) {
        Keyframe* marker = m_selectedKeyframes[i];
        TrackController* track = marker->trackController;
        Animation* animation = track ? track->animation() : nullptr;
        if (!animation)
            continue;
        const unsigned removed = marker->index;
        animation->removeKeyframeAt(removed);
        // The later markers of that track now address one keyframe lower.
        for (Keyframe* other : track->keyframes())
            if (other != marker && other->index > removed)
                --other->index;
    }
    for (TrackController* track : m_tracks)
        track->loadKeyframes();
    clearKeyframeSelection();
}

void AnimationEditorController::copySelection()
{
    clipboard.clear();
    clipboardFromSeveralTracks = false;
    TrackController* previous = nullptr;
    for (Keyframe* marker : m_selectedKeyframes) {
        TrackController* track = marker->trackController;
        Animation* animation = track ? track->animation() : nullptr;
        if (!animation || marker->index >= animation->keyframeCount())
            continue;
        if (previous && track != previous)
            clipboardFromSeveralTracks = true;
        previous = track;
        Node* node = track->node();
        clipboard.push_back(ClipboardKeyframe{animation->keyframe(marker->index), animation->type(),
                                              node ? node->handle : KRN::PoolHandle(), animation->animatorName()});
    }
}

void AnimationEditorController::pasteSelection()
{
    int base = 65535;
    for (const ClipboardKeyframe& entry : clipboard)
        base = std::min(base, int(entry.keyframe.index));
    const int bar = frameAtTimeBar();
    // A copy: inserting reloads markers, and nothing here may alter the clipboard.
    const std::vector<ClipboardKeyframe> entries = clipboard;
    for (const ClipboardKeyframe& entry : entries) {
        TrackController* target = nullptr;
        if (!clipboardFromSeveralTracks && m_selectedTrack && m_selectedTrack->animationType() == entry.type) {
            target = m_selectedTrack;
        } else {
            Node* node = Node::get(entry.node);
            for (TrackController* track : m_tracks) {
                Animation* animation = track->animation();
                if (node && animation && track->node() == node && animation->type() == entry.type &&
                    animation->animatorName() == entry.animatorName) {
                    target = track;
                    break;
                }
            }
        }
        const int frame = entry.keyframe.index + (bar - base);
        if (!target || frame < 0 || target->keyframeAt(unsigned(frame)))
            continue;
        Keyframe* marker = createKeyframe(target, unsigned(frame), false);
        Animation* animation = target->animation();
        if (!marker || !animation || marker->index >= animation->keyframeCount())
            continue;
        Animation::Keyframe& record = animation->keyframe(marker->index);
        record = entry.keyframe;
        record.index = frame;
    }
    clearKeyframeSelection();
}

} // namespace Widgets::Controllers
