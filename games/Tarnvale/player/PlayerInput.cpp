/*
 * Turns one player's mouse, stick or keys into a pilot direction each tick and keeps the button
 * mappings of that player's slot in step with three configuration switches. Init binds the
 * switches and reads the direction keys once the definition is applied; at level start it looks up
 * the slot, reads the switches again and makes the mappings. The slot state is shared by all of
 * this: updateMappings, removeMappings and update do nothing while m_inputActive is false. In a
 * tick, gatherInput collects the raw state, steer turns it into a vector without touching the
 * component, and update hands the result to the pilot.
 */
#include "Tarnvale/player/PlayerInput.h"

#include "Tarnvale/player/InputSlot.h"
#include "core/ConfigurationManager.h"
#include "core/GameClock.h"
#include "core/Node.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "input/InputManager.h"
#include "input/MappingManager.h"
#include "platform/os/Logger.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <string>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(PlayerInput)

namespace {

constexpr int32_t FixedLayoutControllerTypeEnum = 59;
constexpr int32_t FixedLayoutKeysEnum = 76;

// In the order "keyconfig" is read and the keys are kept.
constexpr const char* fixedLayoutDirectionNames[4] = {"left", "right", "down", "up"};
// The switches of the group "player", in the order they are bound and read.
constexpr const char* fixedLayoutSwitchNames[3] = {"mouseControls", "leftHanded", "qwerty"};
// The mappings the layouts make, in the order they are removed.
constexpr const char* fixedLayoutMappingNames[4] = {"grab", "fold", "flap", "dispense"};

} // namespace

void PlayerInput::declareProperties(KRN::ComponentProperties<PlayerInput>& p)
{
    p.ro<FixedLayoutControllerTypeEnum>("controllerType", &PlayerInput::controllerType, "readonly");
    p.ro("inputID", &PlayerInput::inputID, "readonly");
    // The switches are registered with their setters, so a change made through the property also
    // rebuilds the mappings instead of only flipping a flag.
    p.accessor("leftHanded", &PlayerInput::leftHanded, &PlayerInput::setleftHanded, &Def::leftHanded).unsaved();
    p.accessor("qwerty", &PlayerInput::qwerty, &PlayerInput::setQwerty, &Def::qwerty).unsaved();
    p.accessor("mouseControls", &PlayerInput::mouseControls, &PlayerInput::setMouseControls, &Def::mouseControls)
        .unsaved();
    p.field("mouseMaxSpeedRadius", &PlayerInput::m_mouseMaxSpeedRadius, &Def::mouseMaxSpeedRadius,
            "step=0.25 min=0 max=500");
    p.field("mouseDeadzoneRadius", &PlayerInput::m_mouseDeadzoneRadius, &Def::mouseDeadzoneRadius,
            "step=0.25 min=0 max=100");
}

void PlayerInput::init(void* data, KRN::InitStage::Enum stage)
{
    KRN::Component::init(data, stage);
    switch (stage) {
    case KRN::InitStage::Allocated:
        m_inputID = uint32_t(-1);
        m_inputActive = false;
        break;
    case KRN::InitStage::DefApplied:
        bindSwitches();
        updateMappings();
        m_inputActive = false;
        m_controllerType = KRN::Controller::None;
        readDirectionKeys();
        break;
    case KRN::InitStage::LevelStarted:
        // The slot has to be known first, because updateMappings returns at once while
        // m_inputActive is false. The switches follow, so that the mappings are built from the
        // values the configuration holds now.
        reloadInputID(uint32_t(-1));
        if (m_inputActive) {
            readSwitches();
            updateMappings();
        }
        break;
    default: break;
    }
}

void PlayerInput::deInit()
{
    // Runs while m_inputID still names the slot whose mappings have to go. The managers are tested
    // with exists() before use, so teardown also works when one of them is already gone.
    removeMappings();
    if (Singleton<KRN::ConfigurationManager>::exists())
        for (const char* name : fixedLayoutSwitchNames)
            Singleton<KRN::ConfigurationManager>::instance()->removeValue(name, "player");
    KRN::Component::deInit();
}

void PlayerInput::setActive(bool active)
{
    // The old state is read before the base class changes it, so a repeated call with the same
    // value neither rebuilds nor removes mappings. The base call must precede updateMappings,
    // which tests active().
    const bool was = this->active();
    KRN::Component::setActive(active);
    if (active && !was)
        updateMappings();
    else if (!active && was)
        removeMappings();
}

void PlayerInput::bindSwitches()
{
    KRN::ConfigurationManager* config = the<KRN::ConfigurationManager>();
    // Copied before the loop, since the members may no longer hold these values once they are
    // bound. The order must match fixedLayoutSwitchNames, because one index picks the name, the
    // copy and the setter.
    const bool current[3] = {m_mouseControls, m_leftHanded, m_qwerty};
    for (int i = 0; i < 3; ++i) {
        const char* name = fixedLayoutSwitchNames[i];
        const std::string property = std::string("PlayerInput.") + name;
        const bool existed = config->hasEntry(name, "player");
        config->addConfigurationProperty(name, property.c_str(), this, "player", true, true);
        // A new entry takes the component's value, which binding resets to the default.
        if (!existed)
            i == 0 ? setMouseControls(current[i]) : i == 1 ? setleftHanded(current[i]) : setQwerty(current[i]);
    }
}

void PlayerInput::readSwitches()
{
    KRN::ConfigurationManager* config = the<KRN::ConfigurationManager>();
    // Written straight to the members, as the setters would rebuild the mappings for each switch;
    // init rebuilds them once afterwards. A switch without an entry keeps its value.
    bool* switches[3] = {&m_mouseControls, &m_leftHanded, &m_qwerty};
    for (int i = 0; i < 3; ++i)
        if (const KRN::ConfigurationManager::Entry* entry = config->getEntry(fixedLayoutSwitchNames[i], "player"))
            *switches[i] = config->getValue<bool>(entry);
}

void PlayerInput::readDirectionKeys()
{
    KRN::ConfigurationManager* config = the<KRN::ConfigurationManager>();
    // The index is also the place in m_keys, and gatherInput relies on that order. A direction
    // without an entry keeps the key it already has.
    for (int i = 0; i < 4; ++i) {
        const KRN::ConfigurationManager::Entry* entry = config->getEntry(fixedLayoutDirectionNames[i], "keyconfig");
        if (!entry)
            continue;
        const std::string label = config->getValue<std::string>(entry);
        int32_t value = 0;
        if (InputSlot::labelValue(FixedLayoutKeysEnum, label, &value)) {
            m_keys[i] = KRN::Key::Code(value);
            continue;
        }
        KRN_LOG("PlayerInput: the key '%s' of group 'keyconfig' names '%s', which is no key; it keeps the default",
                fixedLayoutDirectionNames[i], label.c_str());
    }
}

void PlayerInput::reloadInputID(uint32_t id) { setInputID(InputSlot::forNode(owner(), id)); }

void PlayerInput::setInputID(uint32_t id)
{
    // InputSlot::None leaves the component without input: steering and mappings both stop at
    // m_inputActive.
    m_inputID = id;
    m_inputActive = id != InputSlot::None;
    m_controllerType = InputSlot::controllerType(id);
}

void PlayerInput::setleftHanded(bool on)
{
    m_leftHanded = on;
    updateMappings();
}

void PlayerInput::setQwerty(bool on)
{
    m_qwerty = on;
    updateMappings();
}

void PlayerInput::setMouseControls(bool on)
{
    m_mouseControls = on;
    updateMappings();
}

void PlayerInput::updateMappings()
{
    // The setters may call this before a slot is known or while the component is switched off.
    // Then only the switch is stored, and init or setActive makes the mappings later.
    if (!m_inputActive || !owner() || !active())
        return;
    removeMappings();
    namespace Joy = KRN::Joy;
    namespace Key = KRN::Key;
    namespace Mouse = KRN::Mouse;
    KRN::MappingManager* mappings = the<KRN::MappingManager>();
    const int slot = int(m_inputID);
    // The hand that holds the mouse (or the pad's shoulder of that side)
    // folds; the other grabs.
    const Mouse::Button foldMouse = m_leftHanded ? Mouse::Left : Mouse::Right;
    const Mouse::Button grabMouse = m_leftHanded ? Mouse::Right : Mouse::Left;
    // Only with qwerty does the hand swap the keys: right-handed gives Q for fold and W for grab,
    // left-handed the reverse. Without qwerty, fold stays on D and grab on A for either hand,
    // while shoulder and mouse buttons still swap.
    const Key::Code foldKey = m_qwerty ? (m_leftHanded ? Key::W : Key::Q) : Key::D;
    const Key::Code grabKey = m_qwerty ? (m_leftHanded ? Key::Q : Key::W) : Key::A;
    mappings->addMapping("flap", slot, Joy::Cross, Joy::AxisNone, Key::SPACE, Mouse::None);
    // With qwerty, W belongs to fold or grab, so dispense moves to E. Its middle mouse button does
    // not depend on mouseControls, unlike the mouse buttons of fold and grab.
    mappings->addMapping("dispense", slot, Joy::Square, Joy::AxisNone, m_qwerty ? Key::E : Key::W, Mouse::Middle);
    mappings->addMapping("fold", slot, m_leftHanded ? Joy::L1 : Joy::R1, Joy::AxisNone, foldKey,
                         m_mouseControls ? foldMouse : Mouse::None);
    mappings->addMapping("grab", slot, m_leftHanded ? Joy::R1 : Joy::L1, Joy::AxisNone, grabKey,
                         m_mouseControls ? grabMouse : Mouse::None);
    // Fold, grab and flap each drive a property of the node, and the loop below maps grab, flap
    // and dispense to events. So fold sends no event and dispense sets no property.
    mappings->mapProperty("fold", slot, owner(), "Pilot", nullptr, "isFolding");
    mappings->mapProperty("grab", slot, owner(), "PilotBase", nullptr, "isGrabbing");
    mappings->mapProperty("flap", slot, owner(), "Pilot", nullptr, "isFlapping");
    for (const char* name : {"grab", "flap", "dispense"})
        mappings->mapEvent(name, slot, owner());
}

void PlayerInput::removeMappings()
{
    if (!m_inputActive || !Singleton<KRN::MappingManager>::exists())
        return;
    for (const char* name : fixedLayoutMappingNames)
        Singleton<KRN::MappingManager>::instance()->removeMapping(name, int(m_inputID));
}

KRN::V2f PlayerInput::steer(const SteeringInput& in, float deadzoneRadius, float maxSpeedRadius)
{
    if (in.mouseControls) {
        const float length = glm::length(in.mouseOffset);
        const KRN::V2f u = length > 0.0f ? in.mouseOffset / length : in.mouseOffset;
        // The pull grows from 0 at the deadzone's edge to 1 at the outer radius. With radii 1 and
        // 6, a pointer 3.5 units away gives (3.5 - 1) / (6 - 1) = 0.5. Equal radii would divide by
        // zero, so they give the full pull instead.
        const float k = deadzoneRadius == maxSpeedRadius
                            ? 1.0f
                            : std::clamp((length - deadzoneRadius) / (maxSpeedRadius - deadzoneRadius), 0.0f, 1.0f);
        return u * k;
    }
    // A held control key returns the stick even when it is centred, so the direction keys steer
    // nothing while control is down.
    if (glm::dot(in.stick, in.stick) >= SteerThresholdSquared || in.control)
        return in.stick;
    // Opposite keys cancel out. Up and right give (1, 1), normalized to about (0.71, 0.71), so a
    // diagonal is no stronger than a straight direction. Zero is handled apart because a zero
    // vector cannot be normalized.
    const float x = std::clamp(float(in.right) - float(in.left), -1.0f, 1.0f);
    const float y = std::clamp(float(in.up) - float(in.down), -1.0f, 1.0f);
    return x != 0.0f || y != 0.0f ? glm::normalize(KRN::V2f(x, y)) : KRN::V2f(0.0f, 0.0f);
}

PlayerInput::SteeringInput PlayerInput::gatherInput() const
{
    const KRN::InputManager* input = the<KRN::InputManager>();
    SteeringInput in;
    in.mouseControls = m_mouseControls;
    if (m_mouseControls) {
        const KRN::Camera2D* camera = Singleton<KRN::RenderManager>::exists()
                                          ? Singleton<KRN::RenderManager>::instance()->defaultCam()
                                          : nullptr;
        // Without a camera the offset stays zero, which steer turns into no direction. In mouse
        // mode the stick and the keys are not read at all.
        if (camera) {
            const KRN::V2i mouse = input->mousePosition();
            in.mouseOffset = camera->screenToWorld(KRN::V2f(float(mouse.x), float(mouse.y))) - owner()->worldPosition();
        }
        return in;
    }
    const unsigned slot = unsigned(m_inputID);
    if (input->gamepadConnected(slot))
        in.stick = input->gamepadStickL(slot);
    in.control = KRN::InputManager::isKeyDown(KRN::Key::LCTRL) || KRN::InputManager::isKeyDown(KRN::Key::RCTRL);
    in.left = KRN::InputManager::isKeyDown(m_keys[0]);
    in.right = KRN::InputManager::isKeyDown(m_keys[1]);
    in.down = KRN::InputManager::isKeyDown(m_keys[2]);
    in.up = KRN::InputManager::isKeyDown(m_keys[3]);
    return in;
}

void PlayerInput::update(KRN::UpdateStage::Enum)
{
    if (!m_inputActive || !owner() || the<KRN::GameClock>()->paused())
        return;
    const KRN::V2f d = steer(gatherInput(), m_mouseDeadzoneRadius, m_mouseMaxSpeedRadius);
    // The direction is written even when the pilot is disabled. In mouse mode with radii 1 and 6,
    // the pull exceeds 0.2 only beyond 2 units from the bird, as (2 - 1) / 5 = 0.2.
    const bool enabled = glm::dot(d, d) > SteerThresholdSquared;
    owner()->setPropertyValue("PilotBase", "enabled", &enabled);
    owner()->setPropertyValue("PilotBase", "direction", &d);
}

} // namespace KorrinGames
