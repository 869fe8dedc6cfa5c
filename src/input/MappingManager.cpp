/*
 * Turns keys, mouse buttons and pad input into named mappings, stored under the name joined with
 * the player number. Unless the game is paused, update evaluates each mapping, sends its pressed
 * or released event when the state changed, and writes the state to its property target on every
 * pass. Targets live in maps of their own under the same key, so they can be set before the
 * mapping is added. Without node access the states are still tracked, but nothing is delivered.
 */
#include "input/MappingManager.h"

#include "core/GameClock.h"
#include "core/NodeServices.h"
#include "input/InputManager.h"
#include "input/NodeMappingTargets.h"
#include "platform/os/Logger.h"

#include <string>

namespace KRN {

namespace {

FixedSymbol intern(const std::string& text) { return FixedSymbolize(text.c_str()); }

// Every scene hands the mappings the scene graph as their targets, unless
// they have others.
const bool g_sceneHooked = [] {
    // The constant exists only so that its initialiser installs this hook; the singletons are not
    // touched until a scene starts.
    NodeServices::inputMappings().sceneStarted = [] {
        MappingManager* mappings = Singleton<MappingManager>::instance();
        if (!mappings->targets())
            mappings->setTargets(&NodeMappingTargets::instance());
    };
    return true;
}();

} // namespace

FixedSymbol MappingManager::key(const char* name, int player)
{
    return intern(std::string(name ? name : "") + std::to_string(player));
}

Symbol MappingManager::addMapping(const char* name, int player, Joy::Button button, Joy::Axis axis, Key::Code key,
                                  Mouse::Button mouseButton)
{
    if (!name || !*name)
        return EmptySymbol;
    Mapping mapping;
    mapping.name = MappingManager::key(name, player);
    mapping.player = player;
    // The event names leave the player out: "jump" for player 1 is stored as "jump1" but sends
    // "jumpPressed" and "jumpReleased". Receivers can tell players apart by the mapping sent
    // along.
    mapping.pressedEvent = intern(std::string(name) + "Pressed");
    mapping.releasedEvent = intern(std::string(name) + "Released");
    mapping.gamepadButton = button;
    mapping.gamepadAxis = axis;
    mapping.key = key;
    mapping.mouseButton = mouseButton;
    // Adding a name again replaces the whole mapping, its held state included, while targets
    // already set under that key stay.
    m_mappings[mapping.name] = mapping;
    return mapping.name;
}

Mapping MappingManager::getMapping(const char* name, int player) const
{
    const Symbol k = key(name, player);
    auto it = m_mappings.find(k);
    if (it != m_mappings.end())
        return it->second;
    Mapping none;
    none.name = k;
    none.player = player;
    return none;
}

void MappingManager::removeMapping(const char* name, int player)
{
    // The targets go too, or a mapping added later under the same key would inherit them.
    const Symbol k = key(name, player);
    m_mappings.erase(k);
    m_pressedTargets.erase(k);
    m_releasedTargets.erase(k);
    m_propertyTargets.erase(k);
}

void MappingManager::mapEvent(const char* name, int player, Node* node)
{
    if (!m_targets) {
        KRN_LOG("Mapping %s%i: no node access to send its events through", name ? name : "", player);
        return;
    }
    const Symbol k = key(name, player);
    // Kept as a handle, not as a node pointer. Each key has one event target, so mapping another
    // node replaces the first.
    const PoolHandle handle = m_targets->handleOf(node);
    m_pressedTargets[k] = handle;
    m_releasedTargets[k] = handle;
}

void MappingManager::unmapEvent(const char* name, int player, Node* node)
{
    if (!m_targets)
        return;
    const Symbol k = key(name, player);
    const PoolHandle handle = m_targets->handleOf(node);
    // Erased only if the target is still this node, so a late unmap does not cut off a node mapped
    // in the meantime.
    for (auto* targets : {&m_pressedTargets, &m_releasedTargets}) {
        auto it = targets->find(k);
        if (it != targets->end() && it->second == handle)
            targets->erase(it);
    }
}

void MappingManager::mapProperty(const char* name, int player, Node* node, const char* componentClass,
                                 const char* componentName, const char* propertyName)
{
    if (!m_targets) {
        KRN_LOG("Mapping %s%i: no node access to set its property through", name ? name : "", player);
        return;
    }
    NodePropertyTriple target;
    target.node = m_targets->handleOf(node);
    target.componentClass = FixedSymbolize(componentClass ? componentClass : "");
    target.componentName = FixedSymbolize(componentName ? componentName : "");
    target.property = FixedSymbolize(propertyName ? propertyName : "");
    m_propertyTargets[key(name, player)] = target;
}

void MappingManager::mapProperty(const char* name, int player, Node* node, const char* propertyPath)
{
    if (!m_targets) {
        KRN_LOG("Mapping %s%i: no node access to set its property through", name ? name : "", player);
        return;
    }
    NodePropertyTriple target;
    // The path is resolved once, here, and not on each update. If that fails, an earlier target of
    // the mapping stays in place.
    if (!m_targets->resolvePropertyPath(node, propertyPath, target)) {
        KRN_LOG("Mapping %s%i: the property path %s names no property", name ? name : "", player,
                propertyPath ? propertyPath : "");
        return;
    }
    m_propertyTargets[key(name, player)] = target;
}

bool MappingManager::hasEventTarget(const char* name, int player) const
{
    return m_pressedTargets.count(key(name, player)) != 0;
}

bool MappingManager::hasPropertyTarget(const char* name, int player) const
{
    return m_propertyTargets.count(key(name, player)) != 0;
}

// One active source is enough. A key does not count while another Ctrl or Alt key is down: W with
// LCTRL gives nothing, yet a mapping on LCTRL itself works. A key ruled out this way still leaves
// the pad and mouse to be asked. An axis counts only above the threshold, so pushing it the
// negative way does not.
bool MappingManager::evaluate(const Mapping& mapping)
{
    const InputManager* input = Singleton<InputManager>::instance();
    if (InputManager::isKeyDown(mapping.key)) {
        bool modifierHeld = false;
        for (Key::Code modifier : {Key::LCTRL, Key::RCTRL, Key::LALT, Key::RALT})
            modifierHeld |= modifier != mapping.key && InputManager::isKeyDown(modifier);
        if (!modifierHeld)
            return true;
    }
    // Pad slots are unsigned: a negative player has no pad.
    const bool pad = mapping.player >= 0 && input->gamepadConnected(unsigned(mapping.player));
    if (pad && mapping.gamepadAxis != Joy::AxisNone &&
        input->gamepadAxis(unsigned(mapping.player), mapping.gamepadAxis) > AxisThreshold)
        return true;
    if (pad && mapping.gamepadButton != Joy::None &&
        input->isGamepadButtonDown(unsigned(mapping.player), mapping.gamepadButton))
        return true;
    return mapping.mouseButton != Mouse::None && input->isMouseButtonDown(mapping.mouseButton);
}

// Receivers of the events may add and remove mappings: the pass walks a
// copy of the names and looks each mapping up again after every delivery.
void MappingManager::update()
{
    // The held states stand still during a pause, so a key let go meanwhile sends its released
    // event in the first update after it.
    if (the<GameClock>()->paused())
        return;
    m_pass.clear();
    for (const auto& entry : m_mappings)
        m_pass.push_back(entry.first);
    for (Symbol name : m_pass) {
        auto it = m_mappings.find(name);
        if (it == m_mappings.end())
            continue;
        Mapping& mapping = it->second;
        const bool held = evaluate(mapping);
        // A key down for three passes gives a change in the first and another in the fourth, so
        // one pressed and one released event. The state is stored before delivery, so receivers
        // see the new one.
        mapping.changed = held != mapping.held;
        mapping.held = held;
        if (!m_targets)
            continue;
        if (mapping.changed) {
            const auto& targets = held ? m_pressedTargets : m_releasedTargets;
            auto target = targets.find(name);
            if (target != targets.end())
                m_targets->sendEvent(target->second, held ? mapping.pressedEvent : mapping.releasedEvent, &mapping);
        }
        // A receiver may just have removed the mapping, leaving the reference above dangling; from
        // here on only the local name and held are used. Looking the target up now also respects
        // one the receiver has changed.
        auto property = m_propertyTargets.find(name);
        if (property != m_propertyTargets.end())
            m_targets->setBool(property->second, held);
    }
}

} // namespace KRN
