#pragma once

#include "platform/window/InputCodes.h"

#include <cstdint>
#include <string>

namespace KRN {
class Node;
}

// What the player-input components share: the input slot they read and the
// lookup of configured input labels.
namespace KorrinGames::InputSlot {

constexpr uint32_t None = uint32_t(-1);

// The slot an input component on the node takes for the requested id: for
// None with a PlayableCharacter on the node, the input slot of the player
// who plays that character (None when nobody does); in every other case 0.
uint32_t forNode(const KRN::Node* node, uint32_t requested);
// The input manager's controller type of the slot; None without a slot.
KRN::Controller::Type controllerType(uint32_t slot);
// The value of the label in the enum of that id; false when it has no such label.
bool labelValue(int32_t enumId, const std::string& label, int32_t* value);

} // namespace KorrinGames::InputSlot
