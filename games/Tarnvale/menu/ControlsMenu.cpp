#include "Tarnvale/menu/ControlsMenu.h"

#include "components/flow/List.h"
#include "components/ui/LocalizedLabel.h"
#include "core/ConfigurationManager.h"
#include "core/Enum.h"
#include "core/Node.h"
#include "input/MappingManager.h"

#include <string>

using namespace KRN;

namespace KorrinGames {

namespace {
constexpr int32_t ControlsKeysEnum = 76;
}

void ControlsMenu::onEnter()
{
    MenuState::onEnter();
    connectPanel();
    getSettings();
    if (List* l = list())
        l->activateNotch(0);
}

void ControlsMenu::getSettings()
{
    Node* panel = mainNode();
    Node* buttons = panel ? panel->getChild(Symbolize("key_buttons"), false) : nullptr;
    const Enum* keys = Enum::get(ControlsKeysEnum);
    if (!buttons || !keys)
        return;
    ConfigurationManager* config = Singleton<ConfigurationManager>::instance();
    for (Node* child : buttons->children()) {
        auto* label = static_cast<LocalizedLabel*>(child->getComponentByType(LocalizedLabel::_info.type, false));
        if (!label)
            continue;
        const std::string name = child->name().c_str();
        const size_t cut = name.find('_');
        const std::string action = cut == std::string::npos ? std::string() : name.substr(cut + 1);
        const std::string configured = config->getValue<std::string>(config->getEntry(action.c_str(), "keyconfig"));
        uint64_t key = configured.empty() ? 0 : keys->getValue(FixedSymbolize(configured.c_str()));
        if (key == 0)
            key = uint64_t(Singleton<MappingManager>::instance()->getMapping(action.c_str(), 0).key);
        // A mapping without a key names none.
        if (key == uint64_t(Key::NONE))
            continue;
        const FixedSymbol shown = keys->getLabel(key);
        if (name.rfind("key", 0) == 0 && !shown.empty())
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
