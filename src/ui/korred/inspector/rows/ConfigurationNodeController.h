#pragma once

#include "core/ConfigurationManager.h"
#include "ui/korred/inspector/rows/PropertyNodeBaseController.h"

namespace Widgets::Controllers {

// One configuration entry. The entry is found again by group and key on
// every read and write: a level's entries go with the level while the
// Settings rows stay.
class ConfigurationNodeController : public PropertyNodeBaseController {
public:
    ConfigurationNodeController(Controls::Base* parent, KRN::ConfigurationManager::Entry* entry);

    // A bound callback is called; otherwise the entry takes the text.
    void SetFromString(const String& text) override;
    std::string Refusal(const String& text) override;
    String GetPropertyValue() override;

    // Null once the entry is gone.
    KRN::ConfigurationManager::Entry* entry() const;

private:
    KRN::FixedSymbol m_Group;
    KRN::FixedSymbol m_Key;
};

} // namespace Widgets::Controllers
