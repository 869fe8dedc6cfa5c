/*
 * Builds the animation panel's two pop-up windows and keeps the row controllers that edit through
 * them. Both are made by one helper and filled row by row from properties looked up by name; a
 * name without a property simply gives no row. Rows of the value window write straight into a
 * keyframe record held by the animation, so the window remembers which track and list it was
 * opened on and is closed once these no longer match. Closing goes either through the window's own
 * events or through an explicit close, and both paths drop the rows with the window.
 */
#include "ui/korred/modes/animation/AnimationPopUps.h"

#include "ui/korred/modes/animation/AnimationEditorController.h"

#include "core/PropertyManager.h"
#include "ui/korred/inspector/editors/PropertyEditors.h"
#include "ui/korred/inspector/rows/PropertyNodeController.h"
#include "ui/korred/modes/animation/TrackController.h"
#include "ui/korred/widget-extensions/Controls/Track.h"
#include "widgets/Controls/Canvas.h"
#include "widgets/Controls/Label.h"
#include "widgets/Controls/PopUpWindow.h"
#include "widgets/Controls/Slider.h"

#include <algorithm>
#include <cstring>

namespace Widgets::Controllers {

using KRN::Animation;
using ControlsInternal::Keyframe;

AnimationPopUps::AnimationPopUps(AnimationEditorController& panel)
    : m_panel(panel)
{
}

// Defined here because the header only forward-declares PropertyNodeBaseController, and unique_ptr
// needs the complete type to delete it.
AnimationPopUps::~AnimationPopUps() = default;

bool AnimationPopUps::PopUp::forget(Controls::Base* closed)
{
    if (closed != window)
        return false;
    window = nullptr;
    entries.clear();
    return true;
}

// The window is deleted later and may still send its closing events. By then the pointer here is
// null or belongs to a newer window, so forget() turns them away.
void AnimationPopUps::PopUp::close()
{
    if (window) {
        window->DelayedDelete();
        window = nullptr;
    }
    entries.clear();
}

// Overwrites popUp.window and leaves popUp.entries as they are, so an earlier window has to be
// closed first. Hiding and deleting both call onClosed, which therefore must cope with being
// called twice for one window.
Controls::PopUpWindow* AnimationPopUps::open(PopUp& popUp, Controls::Base* target, int direction, int width,
                                             int height, void (AnimationPopUps::*onClosed)(Controls::Base*))
{
    auto* window = new Controls::PopUpWindow(m_panel.panel()->GetCanvas());
    window->SetTarget(target, direction);
    window->SetDeleteOnClose(true);
    window->SetClosable(true);
    window->SetSize(width, height);
    window->onHidden.Add(this, onClosed);
    window->onDeleted.Add(this, onClosed);
    popUp.window = window;
    return window;
}

void AnimationPopUps::onKeyframesReloaded(TrackController* track)
{
    // A reload of another track matters too when it shows that the window's own track has left the
    // panel or its keyframe list has changed.
    if (m_keyframe.window && (track == m_keyframeWindowTrack || keyframeWindowStale()))
        clearInputBox();
}

bool AnimationPopUps::keyframeWindowStale() const
{
    const std::vector<TrackController*>& tracks = m_panel.tracks();
    // The remembered track may have been destroyed, so its address is only compared with the
    // panel's list until it is found there; only then is it dereferenced.
    if (!m_keyframeWindowTrack || std::find(tracks.begin(), tracks.end(), m_keyframeWindowTrack) == tracks.end())
        return true;
    Animation* animation = m_keyframeWindowTrack->animation();
    // A list that grew into new storage shows in its address, and one changed in place shows in
    // its count: removing one of five keyframes can leave the address alone but gives 4 against 5.
    return !animation || animation->keyframes().data() != m_keyframeWindowList ||
           animation->keyframes().size() != m_keyframeWindowCount;
}

// ---- Keyframe value window

void AnimationPopUps::configureInputBox(Animation::Type type, Keyframe* marker)
{
    TrackController* track = marker ? marker->trackController : nullptr;
    Animation* animation = track ? track->animation() : nullptr;
    // marker->index is a position in the animation's keyframe list, not a frame number, and must
    // be in range before the record is taken.
    if (!animation || marker->index >= animation->keyframeCount() || !m_panel.panel())
        return;
    // Points into the animation's own list, so it holds only until that list is changed. The
    // address and count stored below are what keyframeWindowStale() compares.
    Animation::Keyframe* record = &animation->keyframe(marker->index);
    Controls::PopUpWindow* window = open(m_keyframe, marker, 2, 230, 80, &AnimationPopUps::onInputBoxClosed);
    m_keyframeWindowTrack = track;
    m_keyframeWindowList = animation->keyframes().data();
    m_keyframeWindowCount = animation->keyframes().size();

    static constexpr const char* TransformationEntries[] = {"position", "rotation", "scale", "shear"};
    static constexpr const char* SpriteEntries[] = {"texture", "frame", "useBlendColor", "blendColor"};
    static constexpr const char* PropertyEntries[] = {"propertyPath", "propertyValue", "event"};
    switch (type) {
    case Animation::Transformation:
        for (const char* name : TransformationEntries)
            addInputBoxEntry(window, name, record);
        break;
    case Animation::Physics:
        // These rows edit the panel's properties, not the record. They still land in
        // m_keyframe.entries, because open() has already stored this window there and the row is
        // filed by that comparison.
        addTrackConfigurationEntry(window, "maxTorqueFactor");
        addTrackConfigurationEntry(window, "maxVelocityFactor");
        break;
    case Animation::Sprite:
        for (const char* name : SpriteEntries)
            addInputBoxEntry(window, name, record);
        break;
    case Animation::Property:
        for (const char* name : PropertyEntries)
            addInputBoxEntry(window, name, record);
        break;
    default:
        break;
    }
}

Controls::Base* AnimationPopUps::entryRow(Controls::Base* window, const char* name, int labelWidth)
{
    auto* row = new Controls::Base(window);
    row->SetMouseInputEnabled(true);
    row->SetWidth(window->Width());
    row->Dock(Pos::Top);
    auto* label = new Controls::Label(row);
    label->SetText(name);
    // Sizing to the text gives the label its height, which the row takes over. The width is then
    // fixed so that the fields of all rows start in one column.
    label->SizeToContents();
    label->SetWidth(labelWidth);
    label->Dock(Pos::Left | Pos::KeepWidth);
    label->SetMouseInputEnabled(true);
    row->SetMargin(Margin(0, 5, 0, 0));
    row->SetHeight(label->Height());
    // With labels 15 high, four rows take a window from 80 to 140.
    window->SetHeight(window->Height() + row->Height());
    return row;
}

// The row keeps editing the record it was given, so the record must stay in place as long as the
// entry is held.
void AnimationPopUps::addInputBoxEntry(Controls::Base* window, const char* name, Animation::Keyframe* record)
{
    KRN::PropertyBase* property = the<KRN::PropertyManager>()->get("Animation::Keyframe", name);
    if (!window || !property || !record)
        return;
    Controls::Base* row = entryRow(window, name, 70);
    auto entry = std::make_unique<PropertyReferenceNodeController>(row, property, record);
    Controls::Property::Base* field = entry->propertyField();
    if (field) {
        field->SetWidth(130);
        field->Dock(Pos::Left | Pos::KeepWidth);
        // Typed fields re-pose the rig when they lose focus; blendColor does so on entered text as
        // well.
        if (auto* typed = dynamic_cast<Controls::Property::Typed*>(field))
            typed->onBlurred.Add(this, &AnimationPopUps::OnKeyframeEntryEdited);
        if (std::strcmp(name, "blendColor") == 0)
            field->onTextEntered.Add(this, &AnimationPopUps::OnKeyframeEntryEdited);
    }
    m_keyframe.entries.push_back(std::move(entry));
}

void AnimationPopUps::OnKeyframeEntryEdited(Controls::Base*) { m_panel.OnTimeBarMoved(m_panel.timeBar()); }

void AnimationPopUps::onInputBoxClosed(Controls::Base* window)
{
    if (m_keyframe.forget(window))
        m_keyframeWindowTrack = nullptr;
}

void AnimationPopUps::clearInputBox()
{
    m_keyframe.close();
    // With no track remembered, keyframeWindowStale() answers true before it looks at the old
    // address and count, so those need no reset.
    m_keyframeWindowTrack = nullptr;
}

// ---- Track configuration window

void AnimationPopUps::openTrackConfigurationWindow(Controls::Base* target, bool allTracks)
{
    // Closing first keeps to one window, and it happens even when the guard below then refuses to
    // open another.
    closeTrackConfigWindow();
    TrackController* selected = m_panel.selectedTrack();
    if ((!allTracks && !selected) || !m_panel.panel() || !target)
        return;
    Controls::PopUpWindow* window =
        open(m_trackConfig, target, 4, 180, 70, &AnimationPopUps::onTrackConfigurationWindowClosed);
    if (allTracks) {
        addTrackConfigurationEntry(window, "allLoopAts");
        addTrackConfigurationEntry(window, "allFramerates");
        return;
    }
    addTrackConfigurationEntry(window, "loopAt");
    addTrackConfigurationEntry(window, "framerate");
    // The guard has ruled out a null selection here, since the path for all tracks has already
    // returned.
    if (selected->animationType() == Animation::Physics) {
        addTrackConfigurationEntry(window, "maxTorqueFactor");
        addTrackConfigurationEntry(window, "maxVelocityFactor");
    }
}

void AnimationPopUps::addTrackConfigurationEntry(Controls::Base* window, const char* name)
{
    KRN::PropertyBase* property = the<KRN::PropertyManager>()->get("AnimationEditorController", name);
    if (!window || !property)
        return;
    Controls::Base* row = entryRow(window, name, 100);
    // The panel's own properties: they read and write its tracks and selection.
    auto entry = std::make_unique<PropertyReferenceNodeController>(row, property, &m_panel);
    if (Controls::Property::Base* field = entry->propertyField()) {
        field->SetWidth(50);
        field->Dock(Pos::Left | Pos::KeepWidth);
    }
    // The physics value window's rows are the panel's too, and go with it.
    PopUp& owner = window == m_keyframe.window ? m_keyframe : m_trackConfig;
    owner.entries.push_back(std::move(entry));
}

void AnimationPopUps::onTrackConfigurationWindowClosed(Controls::Base* window) { m_trackConfig.forget(window); }

void AnimationPopUps::closeTrackConfigWindow() { m_trackConfig.close(); }

} // namespace Widgets::Controllers
