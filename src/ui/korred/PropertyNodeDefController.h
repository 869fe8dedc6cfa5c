#pragma once

#include "ui/korred/PropertyNodeBaseController.h"

#include <memory>

namespace KRN {
class PropertyBase;
}

namespace Widgets::Controllers {

// A row of a live node, component or material together with its saved
// definition: it shows the live value and writes the live and the saved
// value at once, undoably.
class PropertyNodeDefController : public PropertyNodeBaseController {
public:
    // Takes the reference (may be null). The type is the property's, a
    // texture for a name property called "texture".
    PropertyNodeDefController(Controls::Base* parent, KRN::PropertyBase* property, void* object, void* def,
                              KRN::ItemReference* reference);
    ~PropertyNodeDefController() override;

    void SetFromString(const String& text) override;
    String GetPropertyValue() override;
    // The saved twin's text on the definition; empty without either.
    virtual String GetPropertyDefValue();

    KRN::PropertyBase* property() const { return m_Property; }
    KRN::PropertyBase* defProperty() const { return m_DefProperty; }
    void* object() const { return m_Object; }
    void* def() const { return m_Def; }
    const KRN::ItemReference* reference() const { return m_Reference.get(); }

    // The type a live row edits its property as.
    static int editorType(const KRN::PropertyBase* property);

protected:
    KRN::PropertyBase* m_Property;
    void* m_Object;
    std::unique_ptr<KRN::ItemReference> m_Reference;
    void* m_Def;
    KRN::PropertyBase* m_DefProperty = nullptr;
};

} // namespace Widgets::Controllers
