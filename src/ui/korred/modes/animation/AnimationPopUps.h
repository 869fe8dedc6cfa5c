#pragma once

#include "graphics/Animation.h"
#include "widgets/Events.h"

#include <memory>
#include <vector>

namespace Widgets::Controls {
class Base;
class PopUpWindow;
} // namespace Widgets::Controls
namespace Widgets::ControlsInternal {
class Keyframe;
}

namespace Widgets::Controllers {

class AnimationEditorController;
class PropertyNodeBaseController;
class TrackController;

// The animation panel's two pop-up windows, at most one of each: the value
// window, whose rows edit one keyframe record in place, and the settings of
// one or all tracks, whose rows edit the panel's properties. Each is
// forgotten when it is hidden or deleted.
class AnimationPopUps : public Event::Handler {
public:
    // The panel gives the windows' canvas, the tracks, the selected track,
    // re-poses the rig, and is the object its properties' rows edit.
    explicit AnimationPopUps(AnimationEditorController& panel);
    ~AnimationPopUps() override;

    Controls::PopUpWindow* keyframeWindow() const { return m_keyframe.window; }
    Controls::PopUpWindow* trackConfigWindow() const { return m_trackConfig.window; }

    // ---- Keyframe value window
    void configureInputBox(KRN::Animation::Type type, ControlsInternal::Keyframe* marker);
    void addInputBoxEntry(Controls::Base* window, const char* name, KRN::Animation::Keyframe* record);
    void onInputBoxClosed(Controls::Base* window);
    void clearInputBox();
    // The window's record moved or went: its rows would write freed memory.
    bool keyframeWindowStale() const;
    // A track reloaded its markers: the window's record may be gone.
    void onKeyframesReloaded(TrackController* track);

    // ---- Track configuration window
    void openTrackConfigurationWindow(Controls::Base* target, bool allTracks);
    void addTrackConfigurationEntry(Controls::Base* window, const char* name);
    void onTrackConfigurationWindowClosed(Controls::Base* window);
    void closeTrackConfigWindow();

private:
    // One of the two windows with the rows that edit through it.
    struct PopUp {
        Controls::PopUpWindow* window = nullptr;
        std::vector<std::unique_ptr<PropertyNodeBaseController>> entries;

        // True when `closed` is this window (or both are null): it and its
        // rows are dropped. A window deleted late must not forget the one
        // opened since.
        bool forget(Controls::Base* closed);
        void close();
    };

    // A new window on the panel's canvas that pops out of `target`, held
    // in `popUp` until hidden or deleted, which calls `onClosed`.
    Controls::PopUpWindow* open(PopUp& popUp, Controls::Base* target, int direction, int width, int height,
                                void (AnimationPopUps::*onClosed)(Controls::Base*));
    // Re-poses the rig at the time bar so a value typed into the window shows.
    void OnKeyframeEntryEdited(Controls::Base* control);
    // A row docked top holding the entry's label; the window grows by it.
    Controls::Base* entryRow(Controls::Base* window, const char* name, int labelWidth);

    AnimationEditorController& m_panel;
    PopUp m_keyframe;
    PopUp m_trackConfig;
    // What the value window edits, to see its record move or go.
    TrackController* m_keyframeWindowTrack = nullptr;
    const KRN::Animation::Keyframe* m_keyframeWindowList = nullptr;
    size_t m_keyframeWindowCount = 0;
};

} // namespace Widgets::Controllers
