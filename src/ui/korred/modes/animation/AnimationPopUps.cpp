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

AnimationPopUps::~AnimationPopUps() = default;

void AnimationPopUps::onKeyframesReloaded(TrackController* track)
{
    if (m_keyframeWindow && (track == m_keyframeWindowTrack || keyframeWindowStale()))
        clearInputBox();
}

bool AnimationPopUps::keyframeWindowStale() const
{
    const std::vector<TrackController*>& tracks = m_panel.tracks();
    if (!m_keyframeWindowTrack || std::find(tracks.begin(), tracks.end(), m_keyframeWindowTrack) == tracks.end())
        return true;
    Animation* animation = m_keyframeWindowTrack->animation();
    return !animation || animation->keyframes().data() != m_keyframeWindowList ||
           animation->keyframes().size() != m_keyframeWindowCount;
}

// ---- Keyframe value window

void AnimationPopUps::configureInputBox(Animation::Type type, Keyframe* marker)
{
    TrackController* track = marker ? marker->trackController : nullptr;
    Animation* animation = track ? track->animation() : nullptr;
    if (!animation || marker->index >= animation->keyframeCount() || !m_panel.panel())
        return;
    Animation::Keyframe* record = &animation->keyframe(marker->index);
    auto* window = new Controls::PopUpWindow(m_panel.panel()->GetCanvas());
    window->SetTarget(marker, 2);
    window->SetDeleteOnClose(true);
    window->SetClosable(true);
    window->SetSize(230, 80);
    window->onHidden.Add(this, &AnimationPopUps::onInputBoxClosed);
    window->onDeleted.Add(this, &AnimationPopUps::onInputBoxClosed);
    m_keyframeWindow = window;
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

Controls::Base* AnimationPopUps::entryRow(Controls::Base* window, const char* name, int labelWidth)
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
        if (auto* typed = dynamic_cast<Controls::Property::Typed*>(field))
            typed->onBlurred.Add(this, &AnimationPopUps::OnKeyframeEntryBlurred);
        if (std::strcmp(name, "blendColor") == 0)
            field->onTextEntered.Add(this, &AnimationPopUps::OnKeyframeEntryTyped);
    }
    m_keyframeEntries.push_back(std::move(entry));
}

void AnimationPopUps::OnKeyframeEntryBlurred(Controls::Base*) { m_panel.OnTimeBarMoved(m_panel.timeBar()); }

void AnimationPopUps::OnKeyframeEntryTyped(Controls::Base*) { m_panel.OnTimeBarMoved(m_panel.timeBar()); }

void AnimationPopUps::onInputBoxClosed(Controls::Base* window)
{
    // A window deleted late must not forget the one opened since.
    if (window != m_keyframeWindow)
        return;
    m_keyframeWindow = nullptr;
    m_keyframeWindowTrack = nullptr;
    m_keyframeEntries.clear();
}

void AnimationPopUps::clearInputBox()
{
    if (m_keyframeWindow) {
        m_keyframeWindow->DelayedDelete();
        m_keyframeWindow = nullptr;
    }
    m_keyframeWindowTrack = nullptr;
    m_keyframeEntries.clear();
}

// ---- Track configuration window

void AnimationPopUps::openTrackConfigurationWindow(Controls::Base* target, bool allTracks)
{
    closeTrackConfigWindow();
    TrackController* selected = m_panel.selectedTrack();
    if ((!allTracks && !selected) || !m_panel.panel() || !target)
        return;
    auto* window = new Controls::PopUpWindow(m_panel.panel()->GetCanvas());
    window->SetTarget(target, 4);
    window->SetDeleteOnClose(true);
    window->SetClosable(true);
    window->SetSize(180, 70);
    window->onHidden.Add(this, &AnimationPopUps::onTrackConfigurationWindowClosed);
    window->onDeleted.Add(this, &AnimationPopUps::onTrackConfigurationWindowClosed);
    m_trackConfigWindow = window;
    if (allTracks) {
        addTrackConfigurationEntry(window, "allLoopAts");
        addTrackConfigurationEntry(window, "allFramerates");
        return;
    }
    addTrackConfigurationEntry(window, "loopAt");
    addTrackConfigurationEntry(window, "framerate");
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
    if (window == m_keyframeWindow)
        m_keyframeEntries.push_back(std::move(entry));
    else
        m_configEntries.push_back(std::move(entry));
}

void AnimationPopUps::onTrackConfigurationWindowClosed(Controls::Base* window)
{
    if (window != m_trackConfigWindow)
        return;
    m_trackConfigWindow = nullptr;
    m_configEntries.clear();
}

void AnimationPopUps::closeTrackConfigWindow()
{
    if (m_trackConfigWindow) {
        m_trackConfigWindow->DelayedDelete();
        m_trackConfigWindow = nullptr;
    }
    m_configEntries.clear();
}

} // namespace Widgets::Controllers
