/*
 * Offers two kinds of cheat over separate paths: the time scale is polled in update, while the
 * button cheats run from the gamepad event. Both are gated by m_enabled, which is read from the
 * configuration at LevelStarted, so a changed setting counts from the next level start. The button
 * handler is connected whether or not cheats are on, and does its own check.
 */
#include "Tarnvale/debug/Cheats.h"

#include "base/Symbols.h"
#include "core/ConfigurationManager.h"
#include "core/GameClock.h"
#include "core/PropertyReference.h"
#include "input/InputManager.h"
#include "platform/window/InputEvents.h"

#include <algorithm>

namespace KRN {

KRN_REGISTER_COMPONENT(Cheats)

void Cheats::declareProperties(ComponentProperties<Cheats>& p)
{
    p.field("timeScaleRange", &Cheats::timeScaleRange, &Def::timeScaleRange);
}

void Cheats::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    if (stage == InitStage::Allocated) {
        timeScaleFactor = 1.0f;
        m_enabled = false;
        m_connected = false;
    } else if (stage == InitStage::SceneLoaded && !m_connected) {
        // Guards against connecting twice if SceneLoaded comes again, and tells deInit whether
        // there is anything to disconnect.
        m_connected = true;
        InputEvents::OnGamepadButtonPressed.connectMethod<Cheats, &Cheats::onGamepadButtonDown>(this);
    } else if (stage == InitStage::LevelStarted) {
        m_enabled = configured();
    }
}

bool Cheats::configured()
{
    ConfigurationManager* config = the<ConfigurationManager>();
    const ConfigurationManager::Entry* entry = config->getEntry("cheatsEnabled", "game");
    return entry && config->getValue<bool>(entry);
}

void Cheats::deInit()
{
    if (m_connected)
        InputEvents::OnGamepadButtonPressed.disconnect(this);
    m_connected = false;
    Component::deInit();
}

float Cheats::stickFactor(float a, V2f range)
{
    // Both halves meet at 1 with a dead zone around the centre. For the range (0.1, 5), a of -1
    // gives 0.1, -0.55 gives t = 0.5 and so 0.55, -0.1 to 0.1 gives 1, 0.55 gives t = 0.5 and so
    // 3, and 1 gives 5.
    a = std::clamp(a, -1.0f, 1.0f);
    if (a < 0.0f) {
        const float t = std::clamp((a + 1.0f) / 0.9f, 0.0f, 1.0f);
        return range.x + (1.0f - range.x) * t;
    }
    const float t = std::clamp((a - 0.1f) / 0.9f, 0.0f, 1.0f);
    return 1.0f + (range.y - 1.0f) * t;
}

void Cheats::update(UpdateStage::Enum)
{
    if (!m_enabled || !Singleton<InputManager>::exists())
        return;
    const InputManager* input = the<InputManager>();
    // The factor is changed only while both buttons are held and keeps its last value after
    // release. To return to normal speed, hold them again with the stick centred.
    if (input->isGamepadButtonDown(0, Joy::L2) && input->isGamepadButtonDown(0, Joy::R2))
        timeScaleFactor = stickFactor(input->gamepadAxis(0, Joy::Rx), timeScaleRange);
    // The request is repeated every frame while the factor differs from 1; at exactly 1 the clock
    // is left alone.
    if (timeScaleFactor != 1.0f)
        the<GameClock>()->requestTimeScaleFactor(timeScaleFactor);
}

const char* Cheats::pathFor(Joy::Button button)
{
    switch (button) {
    case Joy::Select: return ".thePlayer:DamageDirector/damage";
    case Joy::Triangle: return ".thePlayer:SpawnOnEvent(spawnShardDebug)/spawn";
    case Joy::Circle: return ".thePlayer:SpawnOnEvent(spawnCoinOrbsDebug)/spawn";
    case Joy::Cross: return ".thePlayer:SpawnOnEvent(spawnHealthDebug)/spawn";
    case Joy::Square: return ".thePlayer:SpawnOnEvent(spawnSliversDebug)/spawn";
    default: return nullptr;
    }
}

void Cheats::onGamepadButtonDown(unsigned pad, Joy::Button button)
{
    if (!m_enabled || !owner() || !Singleton<InputManager>::exists())
        return;
    const InputManager* input = the<InputManager>();
    // Reads the pad that sent the event, whereas the time scale listens to pad 0 only.
    auto held = [&](Joy::Button b) { return input->isGamepadButtonDown(pad, b); };
    const bool shoulders = held(Joy::L1) && held(Joy::L2) && held(Joy::R1) && held(Joy::R2);
    if (!shoulders && !(held(Joy::L3) && held(Joy::R3)))
        return;
    // None of the chord's own buttons has a path, so pressing the last one of the chord calls
    // nothing; it takes a further button.
    const char* path = pathFor(button);
    if (!path)
        return;
    // The path is looked up from this component's node, and the call needs both the property and
    // its object to have been found.
    if (PropertyReference* reference = the<PropertyReferenceManager>()->find(owner(), path))
        if (reference->property && reference->object)
            reference->property->call(reference->object);
}

} // namespace KRN
