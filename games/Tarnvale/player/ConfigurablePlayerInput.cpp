/*
 * Reads a table of default bindings, lets the configuration override each one, and turns the
 * result into named mappings for one input slot plus a steering vector per tick. init fills the
 * binding arrays with the defaults first and with the configured values at SceneLoaded; the
 * mappings come last, since updateMappings reads the slot, the arrays and the mouse switch. Each
 * tick gatherInput collects the device state into a plain struct, and steer, which touches no
 * member, picks the direction from it. m_inputActive gates mappings and tick alike, so a component
 * without a slot neither maps anything nor writes to the pilot.
 */
#include "Tarnvale/player/ConfigurablePlayerInput.h"

#include "Tarnvale/player/InputSlot.h"
#include "components/logic/MouseDirection.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "core/Node.h"
#include "core/Notices.h"
#include "input/InputManager.h"
#include "input/MappingManager.h"
#include "platform/os/Logger.h"

#include <glm/geometric.hpp>

#include <algorithm>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(ConfigurablePlayerInput)

namespace {

using Input = ConfigurablePlayerInput;

constexpr int32_t ControllerTypeEnumId = 59;
// The ids of the four binding kinds also tell the loops over the table which array a value belongs
// to. Mouse buttons are the remaining case there, so an entry with an id other than these four
// would land in m_mouseButtons.
constexpr int32_t JoyButtonEnumId = 73;
constexpr int32_t JoyAxisEnumId = 74;
constexpr int32_t MouseButtonEnumId = 75;
constexpr int32_t KeysEnumId = 76;

// One configurable binding: where it is read and what it is without an entry.
struct PlayerInputBinding {
    const char* group;
    Input::Action action;
    int32_t enumId;
    // A plain integer, so that one table can carry keys, buttons and axes; the loops cast it back
    // to the type that enumId stands for.
    int32_t fallback;
};

// In the order they are read.
constexpr PlayerInputBinding playerInputBindings[] = {
    {"keyconfig", Input::Up, KeysEnumId, KRN::Key::UP},
    {"keyconfig", Input::Down, KeysEnumId, KRN::Key::DOWN},
    {"keyconfig", Input::Left, KeysEnumId, KRN::Key::LEFT},
    {"keyconfig", Input::Right, KeysEnumId, KRN::Key::RIGHT},
    {"keyconfig", Input::Flap, KeysEnumId, KRN::Key::SPACE},
    {"keyconfig", Input::Fold, KeysEnumId, KRN::Key::E},
    {"keyconfig", Input::Grab, KeysEnumId, KRN::Key::Q},
    {"keyconfig", Input::Dispense, KeysEnumId, KRN::Key::W},
    {"keyconfig", Input::Attract, KeysEnumId, KRN::Key::S},
    {"joyconfig", Input::Flap, JoyButtonEnumId, KRN::Joy::Cross},
    {"joyconfig", Input::Fold, JoyButtonEnumId, KRN::Joy::L1},
    {"joyconfig", Input::Grab, JoyButtonEnumId, KRN::Joy::R1},
    {"joyconfig", Input::Dispense, JoyButtonEnumId, KRN::Joy::Square},
    {"joyconfig", Input::Attract, JoyButtonEnumId, KRN::Joy::Circle},
    {"joyaxisconfig", Input::Flap, JoyAxisEnumId, KRN::Joy::AxisNone},
    {"joyaxisconfig", Input::Fold, JoyAxisEnumId, KRN::Joy::AxisL2},
    {"joyaxisconfig", Input::Grab, JoyAxisEnumId, KRN::Joy::AxisR2},
    {"joyaxisconfig", Input::Dispense, JoyAxisEnumId, KRN::Joy::AxisNone},
    {"joyaxisconfig", Input::Attract, JoyAxisEnumId, KRN::Joy::AxisNone},
    {"mouseconfig", Input::Flap, MouseButtonEnumId, KRN::Mouse::Left},
    {"mouseconfig", Input::Fold, MouseButtonEnumId, KRN::Mouse::Middle},
    {"mouseconfig", Input::Grab, MouseButtonEnumId, KRN::Mouse::Right},
    {"mouseconfig", Input::Dispense, MouseButtonEnumId, KRN::Mouse::None},
    {"mouseconfig", Input::Attract, MouseButtonEnumId, KRN::Mouse::None},
};

// The configured value of a binding: the entry's label looked up in the
// binding's enum; no entry, or a label the enum lacks (logged), keeps the
// fallback.
int32_t configuredInputValue(KRN::ConfigurationManager* config, const PlayerInputBinding& binding)
{
    const char* key = Input::ActionNames[binding.action];
    const KRN::ConfigurationManager::Entry* entry = config->getEntry(key, binding.group);
    if (!entry)
        return binding.fallback;
    const std::string label = config->getValue<std::string>(entry);
    int32_t value = 0;
    if (InputSlot::labelValue(binding.enumId, label, &value))
        return value;
    KRN_LOG("ConfigurablePlayerInput: the key '%s' of group '%s' names '%s', which is no input of its kind; "
            "it keeps the default",
            key, binding.group, label.c_str());
    return binding.fallback;
}

} // namespace

void ConfigurablePlayerInput::declareProperties(KRN::ComponentProperties<ConfigurablePlayerInput>& p)
{
    p.ro<ControllerTypeEnumId>("controllerType", &Input::controllerType, "readonly");
    p.ro("inputID", &Input::inputID, "readonly");
    // Goes through the setter and not straight to the member, so that a write to the property also
    // updates the highlight and rebuilds the mappings.
    p.accessor("mouseControls", &Input::mouseControls, &Input::setMouseControls, &Def::mouseControls).unsaved();
    p.field("mouseMaxSpeedRadius", &Input::m_mouseMaxSpeedRadius, &Def::mouseMaxSpeedRadius,
            "step=0.25 min=0 max=500");
    p.field("mouseDeadzoneRadius", &Input::m_mouseDeadzoneRadius, &Def::mouseDeadzoneRadius,
            "step=0.25 min=0 max=100");
}

void ConfigurablePlayerInput::init(void* data, KRN::InitStage::Enum stage)
{
    KRN::Component::init(data, stage);
    switch (stage) {
    case KRN::InitStage::Allocated:
        m_inputID = uint32_t(-1);
        m_highlight = KRN::PoolHandle();
        m_reportedMouseDirection = false;
        // The defaults go in here so that key() and the other getters give usable codes before
        // SceneLoaded reads the configuration.
        for (const PlayerInputBinding& b : playerInputBindings)
            if (b.enumId == KeysEnumId)
                m_keys[b.action] = KRN::Key::Code(b.fallback);
            else if (b.enumId == JoyButtonEnumId)
                m_joyButtons[b.action - Flap] = KRN::Joy::Button(b.fallback);
            else if (b.enumId == JoyAxisEnumId)
                m_joyAxes[b.action - Flap] = KRN::Joy::Axis(b.fallback);
            else
                m_mouseButtons[b.action - Flap] = KRN::Mouse::Button(b.fallback);
        break;
    case KRN::InitStage::DefApplied:
        // Off until SceneLoaded finds a slot, which keeps updateMappings, clearMapping and update
        // from acting on the placeholder id.
        m_inputActive = false;
        m_controllerType = KRN::Controller::None;
        break;
    case KRN::InitStage::SceneLoaded: {
        // The slot has to be settled first: None asks InputSlot::forNode to derive it from the
        // node's character, and updateMappings below does nothing without an active slot.
        reloadInputID(uint32_t(-1));
        readBindings();
        readMouseControls();
        // readMouseControls ends by assigning the member directly, past setMouseControls, so the
        // highlight and the mappings are brought in line here.
        updateCursor(m_mouseControls);
        updateMappings();
        KRN::EventManager* events = the<KRN::EventManager>();
        KRN::Event* paused = events->getEvent(KRN::Symbolize("pauseToggled"));
        paused->connectMethod<Input, &Input::onPauseToggled>(this);
        // Removed before it is added, so that a repeated SceneLoaded does not leave a second
        // subscription.
        events->removeSubscriber(this, paused);
        events->addSubscriber(this, paused);
        break;
    }
    default: break;
    }
}

void ConfigurablePlayerInput::deInit()
{
    clearMapping();
    // readMouseControls may have bound this entry to the component, so it must not outlive it. The
    // exists() check covers a teardown in which the manager is already gone.
    if (Singleton<KRN::ConfigurationManager>::exists())
        Singleton<KRN::ConfigurationManager>::instance()->removeValue("mouseControls", "player");
    KRN::Component::deInit();
}

// Changes only the arrays. The keys held in play are looked up in the mapping manager, so new
// codes take effect with the next updateMappings.
void ConfigurablePlayerInput::readBindings()
{
    KRN::ConfigurationManager* config = the<KRN::ConfigurationManager>();
    for (const PlayerInputBinding& b : playerInputBindings) {
        const int32_t value = configuredInputValue(config, b);
        // The pad and mouse arrays begin at Flap, the first action that has such bindings: Grab,
        // for example, is 6 - 4 = index 2. A pad or mouse entry for Up, Down, Left or Right would
        // index below zero.
        if (b.enumId == KeysEnumId)
            m_keys[b.action] = KRN::Key::Code(value);
        else if (b.enumId == JoyButtonEnumId)
            m_joyButtons[b.action - Flap] = KRN::Joy::Button(value);
        else if (b.enumId == JoyAxisEnumId)
            m_joyAxes[b.action - Flap] = KRN::Joy::Axis(value);
        else
            m_mouseButtons[b.action - Flap] = KRN::Mouse::Button(value);
    }
}

void ConfigurablePlayerInput::readMouseControls()
{
    KRN::ConfigurationManager* config = the<KRN::ConfigurationManager>();
    if (!config->hasEntry("mouseControls", "player")) {
        // A new entry takes the component's value, which binding would reset.
        const bool current = m_mouseControls;
        config->addConfigurationProperty("mouseControls", "ConfigurablePlayerInput.mouseControls", this, "player",
                                         true, true);
        m_mouseControls = current;
    }
    // If the entry was already present, its value replaces the one that came from the definition.
    m_mouseControls = config->getValue<bool>(config->getEntry("mouseControls", "player"));
}

void ConfigurablePlayerInput::reloadInputID(uint32_t id) { setInputID(InputSlot::forNode(owner(), id)); }

// Changes only the members; mappings already made stay under the old slot. To move between slots,
// call clearMapping before this, because it removes by the current id, and updateMappings after
// it.
void ConfigurablePlayerInput::setInputID(uint32_t id)
{
    m_inputID = id;
    m_inputActive = id != InputSlot::None;
    m_controllerType = InputSlot::controllerType(id);
}

void ConfigurablePlayerInput::setMouseControls(bool on)
{
    m_mouseControls = on;
    updateCursor(on);
    // The mouse buttons are part of the mappings, so switching the mouse on or off means making
    // them again.
    updateMappings();
}

void ConfigurablePlayerInput::updateMappings()
{
    if (!m_inputActive || !owner())
        return;
    clearMapping();
    KRN::MappingManager* mappings = the<KRN::MappingManager>();
    const int slot = int(m_inputID);
    for (int a = 0; a < ActionCount; ++a) {
        // Guards the index as well as the value: for Left, a - Flap would be 2 - 4 = -2.
        const bool button = a >= Flap;
        mappings->addMapping(ActionNames[a], slot, button ? m_joyButtons[a - Flap] : KRN::Joy::None,
                             button ? m_joyAxes[a - Flap] : KRN::Joy::AxisNone, m_keys[a],
                             button && m_mouseControls ? m_mouseButtons[a - Flap] : KRN::Mouse::None);
    }
    mappings->mapProperty("flap", slot, owner(), "Pilot", nullptr, "isFlapping");
    mappings->mapProperty("fold", slot, owner(), "Pilot", nullptr, "isFolding");
    mappings->mapProperty("grab", slot, owner(), "PilotBase", nullptr, "isGrabbing");
    for (const char* name : {"flap", "grab", "dispense", "attract"})
        mappings->mapEvent(name, slot, owner());
}

void ConfigurablePlayerInput::clearMapping()
{
    // Without an active slot m_inputID is None, and nothing was mapped under it.
    if (!m_inputActive || !Singleton<KRN::MappingManager>::exists())
        return;
    for (const char* name : ActionNames)
        Singleton<KRN::MappingManager>::instance()->removeMapping(name, int(m_inputID));
}

void ConfigurablePlayerInput::updateCursor(bool on)
{
    KRN::Node* highlight = KRN::Node::find(KRN::FindSymbol("mouseHighlight"));
    m_highlight = highlight ? highlight->handle : KRN::PoolHandle();
    if (highlight)
        highlight->setActive(on);
    // The pointer is never held at the window's centre: the mouse steers by
    // its movements (the node's MouseDirection adds them up), and a held
    // pointer could never reach the HUD's pause button.
}

void ConfigurablePlayerInput::onPauseToggled(void*)
{
    // Pausing hides the highlight but leaves m_mouseControls alone, so the same handler can
    // restore it when the game resumes.
    updateCursor(the<KRN::GameClock>()->paused() ? false : m_mouseControls);
}

KRN::V2f ConfigurablePlayerInput::steer(const SteeringInput& in)
{
    KRN::V2f d(0.0f, 0.0f);
    if (in.mouseControls && in.mouseInside && in.hasMouseDirection) {
        const float length = glm::length(in.mouse);
        const KRN::V2f u = length > 0.0f ? in.mouse / length : in.mouse;
        // The length becomes a share of maxDistance, capped at 1. With maxDistance 6, (3, 0) gives
        // (0.5, 0), whose squared length 0.25 steers; (0.6, 0) gives 0.1, squared 0.01, which is
        // under 0.04 and hands over to the next source. A maxDistance near zero cannot serve as a
        // divisor, so the unit direction is used whole.
        d = in.maxDistance > 1e-6f ? u * std::clamp(length / in.maxDistance, 0.0f, 1.0f) : u;
    }
    // A connected pad replaces d even while its stick rests; a weak mouse vector is then dropped,
    // not kept.
    if (glm::dot(d, d) < SteerThresholdSquared && in.padConnected)
        d = in.stick;
    // With Control held the keys are passed over and the short vector is returned as it is; update
    // then finds it too short to steer.
    if (glm::dot(d, d) <= SteerThresholdSquared && !in.control) {
        const float x = std::clamp(float(in.right) - float(in.left), -1.0f, 1.0f);
        const float y = std::clamp(float(in.up) - float(in.down), -1.0f, 1.0f);
        // Opposite keys have cancelled to 0 by now, and a diagonal is brought to length 1: right
        // and up give (1, 1), then about (0.71, 0.71). The zero case is split off because a zero
        // vector cannot be normalized.
        d = x != 0.0f || y != 0.0f ? glm::normalize(KRN::V2f(x, y)) : KRN::V2f(0.0f, 0.0f);
    }
    return d;
}

ConfigurablePlayerInput::SteeringInput ConfigurablePlayerInput::gatherInput()
{
    const KRN::InputManager* input = the<KRN::InputManager>();
    SteeringInput in;
    in.mouseControls = m_mouseControls;
    in.mouseInside = input->mouseInside();
    // The component is looked for only when the mouse could steer, so a node without one draws no
    // warning while the mouse controls are off.
    if (in.mouseControls && in.mouseInside) {
        const auto* aim = static_cast<const KRN::MouseDirection*>(
            owner()->getComponentByType(KRN::MouseDirection::_info.type));
        in.hasMouseDirection = aim != nullptr;
        if (aim) {
            in.mouse = aim->direction;
            in.maxDistance = aim->maxDistance;
        } else if (!m_reportedMouseDirection) {
            m_reportedMouseDirection = true;
            KRN::Notices::notify(KRN::WarnLevel::Warning,
                                 "has no MouseDirection on its node; the stick and the keys steer", this);
        }
    }
    const unsigned slot = unsigned(m_inputID);
    in.padConnected = input->gamepadConnected(slot);
    if (in.padConnected)
        in.stick = input->gamepadStickL(slot);
    in.control = KRN::InputManager::isKeyDown(KRN::Key::LCTRL) || KRN::InputManager::isKeyDown(KRN::Key::RCTRL);
    const KRN::MappingManager* mappings = the<KRN::MappingManager>();
    auto held = [&](Action a) {
        // Asks the mapping manager and not m_keys, so the key currently mapped for the slot
        // decides.
        return KRN::InputManager::isKeyDown(mappings->getMapping(ActionNames[a], int(m_inputID)).key);
    };
    in.left = held(Left);
    in.right = held(Right);
    in.up = held(Up);
    in.down = held(Down);
    return in;
}

void ConfigurablePlayerInput::update(KRN::UpdateStage::Enum)
{
    if (!m_inputActive || !owner() || the<KRN::GameClock>()->paused())
        return;
    const KRN::V2f d = steer(gatherInput());
    const bool enabled = glm::dot(d, d) > SteerThresholdSquared;
    owner()->setPropertyValue("PilotBase", "enabled", &enabled);
    // Written even when enabled is false, so that letting go replaces the last direction.
    owner()->setPropertyValue("PilotBase", "direction", &d);
}

} // namespace KorrinGames
