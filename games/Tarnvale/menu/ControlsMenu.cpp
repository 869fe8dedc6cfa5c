/*
 * Fills the labels of the controls panel with the names of the bound keys and pad buttons. On
 * entry getSettings walks the children of "key_buttons", cuts the action out of each node's name
 * and asks keyOf or joyButtonOf for a code, which the engine's enums turn back into text. Both
 * lookups try the configuration first, then the special case of the pause action, then the mapping
 * of player 0.
 */
#include "Tarnvale/menu/ControlsMenu.h"

#include "Tarnvale/levels/GameLevel.h"
#include "components/flow/List.h"
#include "components/ui/LocalizedLabel.h"
#include "core/ConfigurationManager.h"
#include "core/Enum.h"
#include "core/Node.h"
#include "input/GamePadEmulator.h"
#include "input/MappingManager.h"

#include <string>

using namespace KRN;

namespace KorrinGames {

namespace {
constexpr int32_t JoyButtonEnum = 73;
constexpr int32_t KeysEnum = 76;

// The configured binding of an action in a group, as a value of the enum;
// 0 when there is no entry or the enum lacks its label.
uint64_t configured(const std::string& action, const char* group, const Enum* values)
{
    ConfigurationManager* config = Singleton<ConfigurationManager>::instance();
    const ConfigurationManager::Entry* entry = config->getEntry(action.c_str(), group);
    const std::string label = entry ? config->getValue<std::string>(entry) : std::string();
    // Zero means "not configured" to both callers, so a label whose enum value is 0 falls through
    // to their defaults too.
    return label.empty() ? 0 : values->getValue(FixedSymbolize(label.c_str()));
}
} // namespace

void ControlsMenu::onEnter()
{
    MenuState::onEnter();
    connectPanel();
    getSettings();
    if (List* l = list())
        l->activateNotch(0);
}

uint64_t ControlsMenu::keyOf(const std::string& action)
{
    const Enum* keys = Enum::get(KeysEnum);
    // A missing enum skips only the configuration; the defaults below still apply.
    if (const uint64_t key = keys ? configured(action, "keyconfig", keys) : 0)
        return key;
    if (action == PauseAction) {
        // The pause is the level's pad Start, which a key presses through the emulator.
        const auto& buttons = Singleton<GamePadEmulator>::instance()->buttons();
        // The emulator's map goes from pad button to key, so the pause button is what is searched
        // for and the value found is the key code.
        const auto it = buttons.find(GameLevel::PauseButton);
        return it == buttons.end() ? uint64_t(Key::NONE) : uint64_t(it->second);
    }
    return uint64_t(Singleton<MappingManager>::instance()->getMapping(action.c_str(), 0).key);
}

uint64_t ControlsMenu::joyButtonOf(const std::string& action)
{
    const Enum* buttons = Enum::get(JoyButtonEnum);
    if (const uint64_t button = buttons ? configured(action, "joyconfig", buttons) : 0)
        return button;
    if (action == PauseAction)
        return uint64_t(GameLevel::PauseButton);
    return uint64_t(Singleton<MappingManager>::instance()->getMapping(action.c_str(), 0).gamepadButton);
}

void ControlsMenu::getSettings()
{
    Node* panel = mainNode();
    Node* buttons = panel ? panel->getChild(Symbolize("key_buttons"), false) : nullptr;
    const Enum* keys = Enum::get(KeysEnum);
    const Enum* joyButtons = Enum::get(JoyButtonEnum);
    // Without the node or either enum every label keeps its text.
    if (!buttons || !keys || !joyButtons)
        return;
    for (Node* child : buttons->children()) {
        auto* label = static_cast<LocalizedLabel*>(child->getComponentByType(LocalizedLabel::_info.type, false));
        if (!label)
            continue;
        const std::string name = child->name().c_str();
        // Only the first underscore splits: "key_move_left" gives the action "move_left", and a
        // name without one gives an empty action.
        const size_t cut = name.find('_');
        const std::string action = cut == std::string::npos ? std::string() : name.substr(cut + 1);
        // "key_<action>" names the key, "joy_<action>" the pad button.
        const bool key = name.rfind("key", 0) == 0;
        if (!key && name.rfind("joy", 0) != 0)
            continue;
        // Keys and pad buttons share one integer type but not one enum, so the same flag must pick
        // the lookup, the "none" value and the label table.
        const uint64_t code = key ? keyOf(action) : joyButtonOf(action);
        // A mapping without a key or button names none.
        if (code == 0 || code == (key ? uint64_t(Key::NONE) : uint64_t(Joy::None)))
            continue;
        const FixedSymbol shown = (key ? keys : joyButtons)->getLabel(code);
        if (!shown.empty())
            label->setText(shown.c_str());
    }
}

void ControlsMenu::onSelected(void*)
{
    back();
    if (List* l = list())
        l->unselectNotch();
}

} // namespace KorrinGames
