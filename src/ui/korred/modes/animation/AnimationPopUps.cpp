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
using KRN::Node;
using ControlsInternal::Keyframe;

void AnimationEditorController::onKeyframesReloaded(TrackController* track)
{
    if (keyframeWindow && (track == m_keyframeWindowTrack || keyframeWindowStale()))
        clearInputBox();
}

bool AnimationEditorController::keyframeWindowStale() const
{
    if (!m_keyframeWindowTrack ||
        std::find(m_tracks.begin(), m_tracks.end(), m_keyframeWindowTrack) == m_tracks.end())
        return true;
    Animation* animation = m_keyframeWindowTrack->animation();
    return !animation || animation->keyframes().data() != m_keyframeWindowList ||
           animation->keyframes().size() != m_keyframeWindowCount;
}

// ---- Keyframe value window

void AnimationEditorController::onKeyframeRightMouseUp(Controls::Base* control)
{
    auto* marker = dynamic_cast<Keyframe*>(control);
    if (!marker || !marker->trackController)
        return;
    if (!marker->selected)
        selectKeyframe(marker, false, true);
    clearInputBox();
    configureInputBox(marker->trackController->animationType(), marker);
}

void AnimationEditorController::configureInputBox(Animation::Type type, Keyframe* marker)
{
    TrackController* track = marker ? marker->trackController : nullptr;
    Animation* animation = track ? track->animation() : nullptr;
    if (!animation || marker->index >= animation->keyframeCount() || !m_panel)
        return;
    Animation::Keyframe* record = &animation->keyframe(marker->index);
    auto* window = new Controls::PopUpWindow(m_panel->GetCanvas());
    window->SetTarget(marker, 2);
    window->SetDeleteOnClose(true);
    window->SetClosable(true);
    window->SetSize(230, 80);
    window->onHidden.Add(this, &AnimationEditorController::onInputBoxClosed);
    window->onDeleted.Add(this, &AnimationEditorController::onInputBoxClosed);
    keyframeWindow = window;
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

Controls::Base* AnimationEditorController::entryRow(Controls::Base* window, const char* name, int labelWidth)
{
    auto* row = new Controls::Base(window);
    row->SetMouseInputEnabled(true);
    row->SetWidth(window->Width());
    row->Dock(Pos::Top);
    auto* label = new Controls::Label(row);
    label->SetText(name);
    label->SizeToContents();
    label->SetWidth(labelWidth);
    label->Dock(Pos::Left | Pos::KeepWidth);
    label->SetMouseInputEnabled(true);
    row->SetMargin(Margin(0, 5, 0, 0));
    row->SetHeight(label->Height());
    window->SetHeight(window->Height() + row->Height());
    return row;
}

void AnimationEditorController::addInputBoxEntry(Controls::Base* window, const char* name,
                                                 Animation::Keyframe* record)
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
        if (auto* typed = dynamic_cast<Controls::Property::Typed*>(field))
            typed->onBlurred.Add(this, &AnimationEditorController::OnKeyframeEntryBlurred);
        if (std::strcmp(name, "blendColor") == 0)
            field->onTextEntered.Add(this, &AnimationEditorController::OnKeyframeEntryTyped);
    }
    m_keyframeEntries.push_back(std::move(entry));
}

void AnimationEditorController::OnKeyframeEntryBlurred(Controls::Base*) { OnTimeBarMoved(m_timeBar); }

void AnimationEditorController::OnKeyframeEntryTyped(Controls::Base*) { OnTimeBarMoved(m_timeBar); }

void AnimationEditorController::onInputBoxClosed(Controls::Base* window)
{
    // A window deleted late must not forget the one opened since.
    if (window != keyframeWindow)
        return;
    keyframeWindow = nullptr;
    m_keyframeWindowTrack = nullptr;
    m_keyframeEntries.clear();
}

void AnimationEditorController::clearInputBox()
{
    if (keyframeWindow) {
        keyframeWindow->DelayedDelete();
        keyframeWindow = nullptr;
    }
    m_keyframeWindowTrack = nullptr;
    m_keyframeEntries.clear();
}

} // namespace Widgets::Controllers
