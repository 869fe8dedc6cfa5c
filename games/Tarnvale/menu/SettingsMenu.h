#pragma once

#include "Tarnvale/menu/MenuState.h"

namespace KorrinGames {

// Screen mode, mouse control, post-processing and the two volumes. Volume
// sliders act at once; "Apply" (index 5) writes the user options, and a
// changed screen mode reloads the level. Leaving any other way applies
// nothing and puts the volumes back as they were on entry.
class SettingsMenu : public MenuState {
public:
    SettingsMenu() : MenuState("settingsMenu") {}
    void onEnter() override;
    void onExit() override;

    void getSettings();
    void applySettings();
    void onSlider(void*);

    bool fullscreenAtEntry = false;
    bool fullscreen = false;
    bool mouseControls = false;
    bool postProcessing = false;
    int32_t musicVolume = 10;
    int32_t sfxVolume = 10;
    // The volumes in force on entry, and whether "Apply" was chosen since.
    float musicVolumeAtEntry = 1.0f;
    float sfxVolumeAtEntry = 1.0f;
    bool applied = false;

protected:
    void onSelected(void*) override;
    void onHighlighted(void*) override { followHighlight(false); }

private:
    void connectSliders(bool on);
};

} // namespace KorrinGames
