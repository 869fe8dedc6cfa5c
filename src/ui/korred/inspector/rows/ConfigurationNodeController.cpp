/*
 * Lets an inspector row show and edit one configuration entry, known by its group and key. Each
 * read, check and write looks the entry up again, so a row whose entry is gone shows empty text
 * and drops edits. An entry bound to a property is checked by that property's rules before the
 * text is stored, or is run if the property is a callback; any other entry takes the text as it
 * comes.
 */
#include "ui/korred/inspector/rows/ConfigurationNodeController.h"

#include "core/NodeUtils.h"
#include "core/Property.h"

namespace Widgets::Controllers {

namespace {

// Without a bound property there is no type to follow, so the entry is edited as a string.
int configurationEditorType(const KRN::ConfigurationManager::Entry* entry)
{
    const KRN::ConfigurationManager::Binding* binding = entry->binding();
    return binding && binding->property ? binding->property->typeId() : int(KRN::PropertyType::String);
}

} // namespace

ConfigurationNodeController::ConfigurationNodeController(Controls::Base* parent,
                                                         KRN::ConfigurationManager::Entry* entry)
    : PropertyNodeBaseController(parent, configurationEditorType(entry)),
      m_Group(entry->group() ? entry->group()->name() : KRN::FixedSymbol()), m_Key(entry->key())
{
    // Done here because the base constructor cannot reach this class's GetPropertyValue, which
    // also needs m_Group and m_Key set.
    ShowValue(GetPropertyValue());
}

KRN::ConfigurationManager::Entry* ConfigurationNodeController::entry() const
{
    if (!::Singleton<KRN::ConfigurationManager>::exists())
        return nullptr;
    return ::Singleton<KRN::ConfigurationManager>::instance()->getEntry(m_Key.c_str(), m_Group.c_str());
}

String ConfigurationNodeController::GetPropertyValue()
{
    const KRN::ConfigurationManager::Entry* found = entry();
    if (!found)
        return String();
    return ::Singleton<KRN::ConfigurationManager>::instance()->getValue<std::string>(found);
}

std::string ConfigurationNodeController::Refusal(const String& text)
{
    KRN::ConfigurationManager::Entry* found = entry();
    const KRN::ConfigurationManager::Binding* binding = found ? found->binding() : nullptr;
    // An entry of its own takes any text.
    if (!binding || !binding->property)
        return {};
    return KRN::NodeUtils::editRefusal(binding->property, binding->object, text.c_str());
}

void ConfigurationNodeController::SetFromString(const String& text)
{
    KRN::ConfigurationManager::Entry* found = entry();
    if (!found)
        return;
    const KRN::ConfigurationManager::Binding* binding = found->binding();
    // The text is ignored, and returning here keeps it out of the check and setValue below.
    if (binding && binding->property && binding->property->typeId() == KRN::PropertyType::Callback) {
        binding->property->call(binding->object);
        return;
    }
    if (binding && binding->property) {
        const std::string why = KRN::NodeUtils::refuseEdit(binding->property, binding->object, text.c_str());
        // Runs for an empty reason too, which takes down the tooltip of an earlier refusal.
        ShowOutcome(why);
        if (!why.empty())
            return;
    }
    ::Singleton<KRN::ConfigurationManager>::instance()->setValue(found, text);
}

} // namespace Widgets::Controllers
