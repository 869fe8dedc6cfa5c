/*
 * Runs the settings panel between the configuration, the sound manager and the panel's sliders.
 * Entry copies the current settings into the members and sliders, slider events then change the
 * members, and "Apply" writes them out. Volumes are the exception: they reach the sound manager
 * while the slider moves, so exit has to undo them unless "applied" was set. Slider events are
 * connected on entry and released on exit.
 */
#include "Tarnvale/menu/SettingsMenu.h"

#include "audio/SoundManager.h"
#include "components/flow/List.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "gameflow/GameStateManager.h"
#include "gameflow/SavegameManager.h"
#include "platform/window/RenderContext.h"

using namespace KRN;

namespace KorrinGames {

namespace {

bool settingsFlag(const char* key, const char* group)
{
    ConfigurationManager* config = Singleton<ConfigurationManager>::instance();
    return config->getValue<bool>(config->getEntry(key, group));
}

} // namespace

void SettingsMenu::onEnter()
{
    MenuState::onEnter();
    connectSliders(true);
    connectPanel();
    const SoundManager* sound = Singleton<SoundManager>::instance();
    // Kept as the exact floats, because the slider members hold only whole tenths: restoring 0.75
    // from its slider value 7 would give 0.7.
    musicVolumeAtEntry = sound->musicVolume();
    sfxVolumeAtEntry = sound->sfxVolume();
    applied = false;
    getSettings();
    if (List* l = list())
        l->activateNotch(0);
}

void SettingsMenu::onExit()
{
    // Left without "Apply": the volumes the sliders tried go back too.
    if (!applied) {
        SoundManager* sound = Singleton<SoundManager>::instance();
        sound->setMusicVolume(musicVolumeAtEntry);
        sound->setSfxVolume(sfxVolumeAtEntry);
    }
    if (List* l = list())
        l->activateNotch(0);
    connectSliders(false);
    disconnectPanel();
    MenuState::onExit();
}

// Both slider events lead to onSlider, which finds out from the list which option moved. Does
// nothing without a list on a node.
void SettingsMenu::connectSliders(bool on)
{
    List* l = list();
    if (!l || !l->owner())
        return;
    EventManager* events = Singleton<EventManager>::instance();
    for (const char* name : {"sliderL", "sliderR"})
        if (Event* e = events->getEvent(l->owner(), name)) {
            // Dropped in both cases, so that connecting twice still leaves one connection; with
            // "on" false this is the whole job.
            e->disconnect(this);
            events->removeSubscriber(this, e);
            if (on) {
                e->connectMethod<SettingsMenu, &SettingsMenu::onSlider>(this);
                events->addSubscriber(this, e);
            }
        }
}

void SettingsMenu::getSettings()
{
    mouseControls = settingsFlag("mouseControls", "player");
    // The mode at entry is the mark applySettings compares with to decide whether the level must
    // be reloaded.
    fullscreen = fullscreenAtEntry = settingsFlag("fullscreen", "rendering");
    postProcessing = settingsFlag("postProcessing", "rendering");
    const SoundManager* sound = Singleton<SoundManager>::instance();
    // Volumes of 0 to 1 become slider steps of 0 to 10. The cast cuts off the rest: 0.75 gives 7.
    musicVolume = int32_t(sound->musicVolume() * 10.0f);
    sfxVolume = int32_t(sound->sfxVolume() * 10.0f);
    Node* panel = mainNode();
    // Without the panel or its group the members are still filled, and just the sliders stay as
    // they are.
    Node* group = panel ? panel->getChild(Symbolize("knobgroup"), false) : nullptr;
    if (!group)
        return;
    // Matched to the options by node name, so the order here is free, unlike the indexes in
    // onSlider. Flags are shown as 0 or 1.
    const std::pair<const char*, int32_t> values[] = {{"mouse", mouseControls ? 1 : 0},
                                                      {"fullscreen", fullscreen ? 1 : 0},
                                                      {"postProcessing", postProcessing ? 1 : 0},
                                                      {"musicVolume", musicVolume},
                                                      {"sfxVolume", sfxVolume}};
    for (const auto& [name, value] : values)
        if (Node* optionNode = group->getChild(Symbolize(name), false))
            if (auto* option = optionNode->getComponent<ListOption>())
                option->setSliderValue(value);
}

void SettingsMenu::onSlider(void*)
{
    List* l = list();
    if (!l)
        return;
    const int32_t value = l->sliderValue();
    SoundManager* sound = Singleton<SoundManager>::instance();
    // These indexes are the positions of the options in the panel's list; reordering the list
    // means changing them here, and the 5 in onSelected too.
    switch (l->activeNotch) {
    case 0: fullscreen = value == 1; break;
    case 1: mouseControls = value == 1; break;
    case 2: postProcessing = value == 1; break;
    case 3:
        musicVolume = value;
        // The step goes back to a fraction: slider value 7 sets the volume 0.7.
        sound->setMusicVolume(float(musicVolume) / 10.0f);
        break;
    case 4:
        sfxVolume = value;
        sound->setSfxVolume(float(sfxVolume) / 10.0f);
        break;
    default: break;
    }
}

void SettingsMenu::onSelected(void*)
{
    List* l = list();
    if (!l)
        return;
    const int32_t index = l->activeNotch;
    // Any chosen option is released again, but only "Apply" goes on from here.
    l->unselectNotch();
    if (index != 5)
        return;
    // Must come before back(): it sets "applied", without which onExit would put the old volumes
    // back.
    applySettings();
    back();
}

void SettingsMenu::applySettings()
{
    applied = true;
    // A player in the scene gets the new control mode at once; without one the setting is only
    // stored.
    if (Node* player = Node::find(FindSymbol("thePlayer")))
        player->setPropertyValue("ConfigurablePlayerInput", "mouseControls", &mouseControls);
    ConfigurationManager* config = Singleton<ConfigurationManager>::instance();
    const FixedSymbol user = FixedSymbolize("user");
    const SoundManager* sound = Singleton<SoundManager>::instance();
    config->setValue("mouseControls", mouseControls, "player", user);
    config->setValue("postProcessing", postProcessing, "rendering", user);
    // Taken from the sound manager and not from the members, so a volume of 0.75 that no slider
    // event changed is stored as 0.75 and not as 0.7.
    config->setValue("musicVolume", sound->musicVolume(), "sound", user);
    config->setValue("sfxVolume", sound->sfxVolume(), "sound", user);
    if (fullscreen != fullscreenAtEntry) {
        config->setValue("fullscreen", fullscreen, "rendering", user);
        if (Singleton<RenderContext>::exists())
            Singleton<RenderContext>::instance()->setFullscreen(fullscreen);
        showOverlay();
        Singleton<SavegameManager>::instance()->saveProgress(nullptr);
        // Waits for the end of the frame, so saveUserConfig below has run before the level is
        // reset.
        scheduleNow([] { Singleton<GameStateManager>::instance()->resetLevel(); });
    }
    config->saveUserConfig();
}

} // namespace KorrinGames
