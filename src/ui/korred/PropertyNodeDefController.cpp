/*
 * Ties a property on a live object to the matching property on its definition, so that both can be
 * read as text and written through one call. The constructor picks the editor type before the base
 * class is built, then looks up the definition's property and finishes with Update(). Each getter
 * returns an empty string when its property or object is null.
 */
#include "ui/korred/PropertyNodeDefController.h"

#include "core/NodeUtils.h"
#include "core/PropertyManager.h"
#include "ui/korred/PropertyEditors.h"

#include <cstring>

namespace Widgets::Controllers {

int PropertyNodeDefController::editorType(const KRN::PropertyBase* property)
{
    // The property must not be null here: the constructor calls this while initialising the base,
    // ahead of the null checks in the getters.
    const int type = property->typeId();
    if ((type == KRN::PropertyType::Symbol || type == KRN::PropertyType::FixedSymbol) &&
        std::strcmp(property->name().c_str(), "texture") == 0)
        return 51;
    return type;
}

PropertyNodeDefController::PropertyNodeDefController(Controls::Base* parent, KRN::PropertyBase* property,
                                                     void* object, void* def, KRN::ItemReference* reference)
    : PropertyNodeBaseController(parent, editorType(property)), m_Property(property), m_Object(object),
      m_Reference(reference), m_Def(def)
{
    m_DefProperty = ::Singleton<KRN::PropertyManager>::instance()->getDef(property);
    Controls::Property::ApplyHints(m_PropertyField, property, type());
    Update();
}

PropertyNodeDefController::~PropertyNodeDefController() = default;

String PropertyNodeDefController::GetPropertyValue()
{
    std::string text;
    if (m_Property && m_Object)
        m_Property->getString(m_Object, text);
    return text;
}

String PropertyNodeDefController::GetPropertyDefValue()
{
    std::string text;
    if (m_DefProperty && m_Def)
        m_DefProperty->getString(m_Def, text);
    return text;
}

void PropertyNodeDefController::SetFromString(const String& text)
{
    // The live pair alone is checked; the definition's property and object are passed on as they
    // are, null included.
    if (m_Property && m_Object)
        KRN::NodeUtils::setPropertyDef(m_Property, m_Object, m_DefProperty, m_Def, text.c_str());
}

} // namespace Widgets::Controllers
