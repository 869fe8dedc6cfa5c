#pragma once

#include "base/Singleton.h"
#include "base/Symbol.h"
#include "input/MappingTargets.h"
#include "platform/window/InputCodes.h"

#include <map>
#include <vector>

namespace KRN {

class Node;

// One named action of one player and the inputs that hold it.
struct Mapping {
    // The action name followed by the player index ("flap0").
    Symbol name;
    // The player index, which is also the pad slot whose buttons and axes count.
    int32_t player = 0;
    Symbol pressedEvent;  // action name + "Pressed"
    Symbol releasedEvent; // action name + "Released"
    Joy::Button gamepadButton = Joy::None;
    Joy::Axis gamepadAxis = Joy::AxisNone;
    Key::Code key = Key::NONE;
    Mouse::Button mouseButton = Mouse::None;
    // Held after the latest update, and whether that update changed it.
    bool held = false;
    bool changed = false;
};

// Turns raw input into named per-player actions. Once per frame every
// mapping decides whether its action is held and drives what was bound to
// it: the pressed and released events on a node and a bool property that
// follows the held state.
//
// A key counts only while neither Control nor Alt is held (unless the key is
// that modifier itself), so shortcuts do not trigger actions; Shift does not
// matter.
//
// Names are interned for the whole run: mappings outlive level unloads,
// which free level names.
class MappingManager {
public:
    // Stick deflection beyond which an axis holds its action (positive side only).
    static constexpr float AxisThreshold = 0.2f;

    // Creates or replaces the mapping of name and player (held and changed
    // false); returns its key, EmptySymbol (and nothing happens) without a name.
    Symbol addMapping(const char* name, int player, Joy::Button button, Joy::Axis axis, Key::Code key,
                      Mouse::Button mouseButton);
    // A copy; for a name without a mapping, one with that name and player, no
    // event names and no inputs.
    Mapping getMapping(const char* name, int player) const;
    // The mapping and its targets.
    void removeMapping(const char* name, int player);
    // The node receives the mapping's pressed and released events.
    void mapEvent(const char* name, int player, Node* node);
    // The node no longer receives them (when it is the one that does); the
    // mapping itself stays.
    void unmapEvent(const char* name, int player, Node* node);
    // The bool property follows the mapping's held state.
    void mapProperty(const char* name, int player, Node* node, const char* componentClass,
                     const char* componentName, const char* propertyName);
    void mapProperty(const char* name, int player, Node* node, const char* propertyPath);

    // Once per frame in the input update; nothing while the game is paused.
    void update();
    // The held state of one mapping from the current input.
    static bool evaluate(const Mapping& mapping);

    // The scene graph's side; null leaves targets unserved.
    void setTargets(MappingTargets* targets) { m_targets = targets; }
    MappingTargets* targets() const { return m_targets; }

    // "%s%i" of name and player, interned.
    static FixedSymbol key(const char* name, int player);
    const std::map<Symbol, Mapping>& mappings() const { return m_mappings; }
    bool hasEventTarget(const char* name, int player) const;
    bool hasPropertyTarget(const char* name, int player) const;

private:
    std::map<Symbol, Mapping> m_mappings;
    std::map<Symbol, PoolHandle> m_pressedTargets;
    std::map<Symbol, PoolHandle> m_releasedTargets;
    std::map<Symbol, NodePropertyTriple> m_propertyTargets;
    MappingTargets* m_targets = nullptr;
    std::vector<Symbol> m_pass;
};

} // namespace KRN
