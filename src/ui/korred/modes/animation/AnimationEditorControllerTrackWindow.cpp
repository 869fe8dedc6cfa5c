/*
 * Opens a small settings window for a right-clicked track or state row and fills it with rows that
 * edit named properties of the controller itself. Both mouse handlers lead into one opener, which
 * differs only in whether it offers the settings of the selected track or those of all tracks.
 * Hiding and deleting the window reach the same handler, which drops the pointer and the rows
 * together.
 */
#include "ui/korred/modes/animation/AnimationEditorController.h"

#include "core/PropertyManager.h"
#include "ui/korred/inspector/editors/PropertyEditors.h"
#include "ui/korred/inspector/rows/PropertyNodeController.h"
#include "ui/korred/modes/animation/TrackController.h"
#include "widgets/Controls/Canvas.h"
#include "widgets/Controls/PopUpWindow.h"

namespace Widgets::Controllers {

using KRN::Animation;
using KRN::Node;
using ControlsInternal::Keyframe;

// ---- Track configuration window

void AnimationEditorController::onTrackRightMouseUp(Controls::Base* track) { openTrackConfigurationWindow(track, false); }

void AnimationEditorController::onStateRowRightMouseUp(Controls::Base* row) { openTrackConfigurationWindow(row, true); }

void AnimationEditorController::openTrackConfigurationWindow(Controls::Base* target, bool allTracks)
{
    // Comes before the guard, so a request that is then refused has still asked for the earlier
    // window to close.
    closeTrackConfigWindow();
    if ((!allTracks && !m_selectedTrack) || !m_panel || !target)
        return;
    auto* window = new Controls::PopUpWindow(m_panel->GetCanvas());
    window->SetTarget(target, 4);
    window->SetDeleteOnClose(true);
    window->SetClosable(true);
    window->SetSize(180, 70);
    window->onHidden.Add(this, &AnimationEditorController::onTrackConfigurationWindowClosed);
    window->onDeleted.Add(this, &AnimationEditorController::onTrackConfigurationWindowClosed);
    trackConfigWindow = window;
    if (allTracks) {
        addTrackConfigurationEntry(window, "allLoopAts");
        addTrackConfigurationEntry(window, "allFramerates");
        return;
    }
    addTrackConfigurationEntry(window, "loopAt");
    addTrackConfigurationEntry(window, "framerate");
    if (m_selectedTrack->animationType() == Animation::Physics) {
        addTrackConfigurationEntry(window, "maxTorqueFactor");
        addTrackConfigurationEntry(window, "maxVelocityFactor");
    }
}

void AnimationEditorController::addTrackConfigurationEntry(Controls::Base* window, const char* name)
{
    KRN::PropertyBase* property = the<KRN::PropertyManager>()->get("AnimationEditorController", name);
    if (!window || !property)
        return;
    Controls::Base* row = entryRow(window, name, 100);
    auto entry = std::make_unique<PropertyReferenceNodeController>(row, property, this);
    if (Controls::Property::Base* field = entry->propertyField()) {
        field->SetWidth(50);
        field->Dock(Pos::Left | Pos::KeepWidth);
    }
    // Rows are filed by the window they sit in, because closing the configuration window clears
    // m_configEntries as a whole.
    if (window == keyframeWindow)
        m_keyframeEntries.push_back(std::move(entry));
    else
        m_configEntries.push_back(std::move(entry));
}

void AnimationEditorController::onTrackConfigurationWindowClosed(Controls::Base* window)
{
    // A window that is hidden and then deleted reports twice. The second report finds a null
    // pointer, or a window opened since, and must leave the current rows alone.
    if (window != trackConfigWindow)
        return;
    trackConfigWindow = nullptr;
    m_configEntries.clear();
}

} // namespace Widgets::Controllers
