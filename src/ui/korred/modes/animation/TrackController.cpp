/*
 * Shows one animation of one animator as a row in the track list, with a child marker for each
 * keyframe. The animation's list is the source: loading retires all markers and makes new ones
 * from it, and dragging a marker writes its frame back. A marker's index is a position in that
 * list, whereas a keyframe record's index is its frame number. Selection, time bar and pop-ups
 * belong to the panel, so mouse events are passed on to it, and some of those calls may rebuild
 * the tracks.
 */
#include "ui/korred/modes/animation/TrackController.h"

#include "components/animation/NodeAnimator.h"
#include "core/Node.h"
#include "input/InputManager.h"
#include "ui/korred/modes/animation/AnimationEditor.h"
#include "ui/korred/modes/animation/AnimationEditorController.h"
#include "ui/korred/widget-extensions/Controls/Track.h"
#include "widgets/Controls/Label.h"
#include "widgets/Controls/ListBox.h"
#include "widgets/Controls/PopUpWindow.h"
#include "widgets/Controls/Slider.h"

#include <algorithm>

namespace Widgets::Controllers {

using ControlsInternal::Keyframe;

namespace {

constexpr int TrackIndent = 8;

// Clamps first and then cuts off the fraction: 0.5 gives 127 and 1.2 gives 255.
unsigned char trackByte(float channel) { return static_cast<unsigned char>(std::clamp(channel, 0.0f, 1.0f) * 255.0f); }

} // namespace

// Indents by one step plus one for each ancestor, so a node "arm" with one parent and animator
// "idle" reads as 16 spaces and then "arm(idle)". The cut at MaxLabel comes last and takes the end
// of the text.
std::string TrackController::labelFor(const KRN::Node* node, const char* animatorName)
{
    std::string label(TrackIndent, ' ');
    for (const KRN::Node* up = node ? node->parent() : nullptr; up; up = up->parent())
        label.append(TrackIndent, ' ');
    if (node)
        label += node->name().c_str();
    if (animatorName && *animatorName)
        label += std::string("(") + animatorName + ")";
    if (label.size() > MaxLabel)
        label.resize(MaxLabel);
    return label;
}

TrackController::TrackController(Controls::ListBox* trackList, const KRN::AnimationController::NodeAnimationPair& pair,
                                 AnimationEditorController* panel)
    : m_trackList(trackList), m_pair(pair), m_panel(panel)
{
    KRN::Animation* animation = m_pair.animation();
    // node() reads m_pair, which the initialiser list has already set.
    const std::string label = labelFor(node(), animation ? animation->animatorName().c_str() : "");
    m_row = m_trackList->AddItem(label, animation ? animation->name().c_str() : "");

    m_track = new Controls::Track(m_row);
    m_track->SetHeight(Controls::Track::HEIGHT);
    m_track->SetWidth(AnimationEditorController::PANEL_WIDTH);
    m_track->Dock(Pos::Top | Pos::KeepWidth);
    m_track->onClicked.Add(this, &TrackController::OnTrackClicked);
    m_track->onMouseEntered.Add(this, &TrackController::OnMouseEnter);
    if (m_panel)
        m_track->SetTimeBar(m_panel->timeBar());

    if (Singleton<KRN::AnimationEditor>::exists()) {
        const KRN::V4f c = the<KRN::AnimationEditor>()->trackColor(animationType());
        m_track->color = Color(trackByte(c.r), trackByte(c.g), trackByte(c.b), trackByte(c.a));
    }

    m_row->SetCellContents(0, m_track, true);
    if (Controls::Label* cell = m_row->GetCell(0)) {
        cell->SetPadding(Padding(1, 1, 1, 1));
        cell->SetWidth(m_track->Width());
    }
    m_row->SetSize(m_track->Width(), m_track->Height());
    m_row->Dock(Pos::Top | Pos::KeepWidth);
    m_row->SetTabable(false);

    // Has to come last, since markers are made as children of m_track and take their height from
    // it. It also hands this track to the panel before the constructor has returned.
    loadKeyframes();
}

TrackController::~TrackController()
{
    // Markers wait for the canvas to delete them: none may call back here.
    if (m_track)
        for (Keyframe* marker : keyframes())
            marker->trackController = nullptr;
    if (m_row)
        m_row->DelayedDelete();
}

KRN::Node* TrackController::node() const
{
    KRN::NodeAnimator* a = animator();
    return a ? a->owner() : nullptr;
}

KRN::Animation::Type TrackController::animationType() const
{
    KRN::Animation* animation = m_pair.animation();
    return animation ? animation->type() : KRN::Animation::Any;
}

// Retired markers remain children of the track until they are deleted, and the check on
// trackController leaves them out. The result is a fresh list, so callers may detach markers while
// walking it.
std::vector<Keyframe*> TrackController::keyframes()
{
    std::vector<Keyframe*> markers;
    if (!m_track)
        return markers;
    for (Controls::Base* child : m_track->GetChildren())
        if (auto* marker = dynamic_cast<Keyframe*>(child))
            if (marker->trackController == this)
                markers.push_back(marker);
    return markers;
}

void TrackController::loadKeyframes()
{
    if (m_panel) {
        // The panel is told before the markers go, so that the selection and the value window can
        // let go of them and of their records.
        m_panel->clearKeyframeSelection();
        m_panel->onKeyframesReloaded(this);
    }
    for (Keyframe* marker : keyframes()) {
        // Detaching takes effect at once, while the deletion comes later. Without it the old
        // markers would be found alongside the new ones.
        marker->trackController = nullptr;
        marker->DelayedDelete();
    }
    KRN::Animation* animation = m_pair.animation();
    if (!animation)
        return;
    Keyframe* previous = nullptr;
    for (unsigned i = 0; i < animation->keyframeCount(); ++i) {
        // Linking is turned off because this loop chains the markers itself, in list order. A
        // negative frame is shown at 0 and stays unchanged in the record.
        Keyframe* marker = AddKeyframeAt(unsigned(std::max(0, animation->keyframe(i).index)), i, false);
        marker->previous = previous;
        if (previous)
            previous->next = marker;
        previous = marker;
    }
}

Keyframe* TrackController::AddKeyframeAt(unsigned frame, unsigned index, bool link)
{
    // The neighbours are looked up before the new marker exists, as it would otherwise be among
    // the candidates itself.
    Keyframe* before = link ? keyframeBefore(frame) : nullptr;
    Keyframe* after = link ? keyframeAfter(frame) : nullptr;
    auto* marker = new Keyframe(m_track);
    marker->index = index;
    marker->SetSize(AnimationEditorController::FRAME_WIDTH, m_track->Height());
    // Splits what is left around a 13 by 13 area evenly: a height of 25 gives a padding of 6 above
    // and below.
    const int vertical = (m_track->Height() - 13) / 2;
    const int horizontal = (AnimationEditorController::FRAME_WIDTH - 13) / 2;
    marker->SetPadding(Padding(vertical, vertical, horizontal, horizontal));
    marker->onDragged.Add(this, &TrackController::OnKeyframeMoved);
    marker->onDoubleClicked.Add(this, &TrackController::OnKeyframeDoubleClicked);
    marker->onLeftMouseDown.Add(this, &TrackController::OnKeyframeLeftMouseDown);
    marker->onRightMouseUp.Add(this, &TrackController::OnKeyframeRightMouseUp);
    // From here on keyframes() counts the marker as one of this track's.
    marker->trackController = this;
    marker->SetFrameIndex(frame);
    if (link) {
        marker->previous = before;
        marker->next = after;
    }
    return marker;
}

// The frame a marker's keyframe has in the animation.
static int trackKeyframeFrame(KRN::Animation* animation, const Keyframe* marker)
{
    // An index outside the list gives -1, which equals no real frame and is never later than one,
    // so the lookups below pass over it or treat it as early.
    return animation && marker->index < animation->keyframeCount() ? animation->keyframe(marker->index).index : -1;
}

Keyframe* TrackController::keyframeAt(unsigned frame)
{
    KRN::Animation* animation = m_pair.animation();
    for (Keyframe* marker : keyframes()) {
        const int f = trackKeyframeFrame(animation, marker);
        if (f == int(frame))
            return marker;
        // Stopping at the first later frame relies on the markers being in ascending frame order,
        // as do the two lookups below.
        if (f > int(frame))
            return nullptr;
    }
    return nullptr;
}

// Returns the last keyframe at or before the frame, while keyframeAfter() wants a strictly later
// one. With keyframes at 0, 10 and 20, asking for 10 gives 10 here and 20 there.
Keyframe* TrackController::keyframeBefore(unsigned frame)
{
    KRN::Animation* animation = m_pair.animation();
    Keyframe* found = nullptr;
    for (Keyframe* marker : keyframes()) {
        if (trackKeyframeFrame(animation, marker) > int(frame))
            break;
        found = marker;
    }
    return found;
}

Keyframe* TrackController::keyframeAfter(unsigned frame)
{
    KRN::Animation* animation = m_pair.animation();
    for (Keyframe* marker : keyframes())
        if (trackKeyframeFrame(animation, marker) > int(frame))
            return marker;
    return nullptr;
}

void TrackController::setHighlighted(bool on)
{
    if (m_track)
        m_track->highlighted = on;
}

void TrackController::update()
{
    if (!m_track)
        return;
    const bool editing =
        Singleton<KRN::AnimationEditor>::exists() && the<KRN::AnimationEditor>()->state() == KRN::AnimationEditor::Edit;
    // While editing, the time bar decides the frame; in other states, or without a panel, the
    // animator's own progress does. With neither at hand the last frame stays.
    if (editing && m_panel) {
        m_track->currentFrame = m_panel->frameAtTimeBar();
    } else if (KRN::NodeAnimator* a = animator()) {
        m_track->currentFrame = a->elapsedTimeIndex();
    }
}

void TrackController::moveSelection(int delta)
{
    // The selection can span several tracks, so the panel moves it as a whole.
    if (m_panel)
        m_panel->onSelectionMoved(delta);
}

void TrackController::OnTrackClicked(Controls::Base*)
{
    if (!m_panel)
        return;
    const unsigned generation = m_panel->trackGeneration();
    m_panel->onTrackSelected(this);
    if (m_panel->trackGeneration() == generation)
        m_panel->clearInputBox();
}

void TrackController::OnMouseEnter(Controls::Base*)
{
    if (m_panel)
        m_panel->onMouseOverTrack(this);
}

void TrackController::OnKeyframeMoved(Controls::Base* control)
{
    auto* marker = dynamic_cast<Keyframe*>(control);
    KRN::Animation* animation = m_pair.animation();
    // Changes the frame number in place; the record keeps its position in the list, so the
    // marker's index stays valid.
    if (marker && animation && marker->index < animation->keyframeCount())
        animation->keyframe(marker->index).index = int32_t(marker->FrameIndex());
}

void TrackController::OnKeyframeLeftMouseDown(Controls::Base* control)
{
    auto* marker = dynamic_cast<Keyframe*>(control);
    if (!marker || !m_panel)
        return;
    // Kept in a local because this track may be gone by the time the generation is compared.
    AnimationEditorController* panel = m_panel;
    const unsigned generation = panel->trackGeneration();
    panel->onTrackSelected(this);
    KRN::Animation* animation = m_pair.animation();
    panel->setTimeBarValue(float(std::max(0, trackKeyframeFrame(animation, marker))));
    // Going back to Edit may have rebuilt the tracks, this one with them.
    if (panel->trackGeneration() != generation)
        return;
    // A marker already selected is left as it is, so that a group can be dragged by any of its
    // members. Otherwise shift adds the marker to the selection, and without shift it replaces the
    // selection.
    if (!marker->selected) {
        const bool shift = KRN::InputManager::isKeyDown(KRN::Key::LSHFT) || KRN::InputManager::isKeyDown(KRN::Key::RSHFT);
        panel->selectKeyframe(marker, false, !shift);
    }
}

void TrackController::OnKeyframeDoubleClicked(Controls::Base* control) { onKeyframeDoubleClicked.Call(control); }

void TrackController::OnKeyframeRightMouseUp(Controls::Base* control) { onKeyframeRightMouseUp.Call(control); }

} // namespace Widgets::Controllers
