#pragma once

#include "ui/korred/inspector/rows/PropertyNodeBaseController.h"

namespace KRN {
class PropertyBase;
class TemplateBase;
} // namespace KRN

namespace Widgets::Controllers {

// A saved value of a template. A change goes into the template's
// definition and into every linked object that does not override it, live
// and saved; nothing is undoable. The row keeps the value it was built with.
class TemplateNodeController : public PropertyNodeBaseController {
public:
    TemplateNodeController(Controls::Base* parent, KRN::PropertyBase* saved, void* definition,
                           KRN::TemplateBase* templ, KRN::FixedSymbol className);

    void SetFromString(const String& text) override;
    String GetPropertyValue() override;
    void Update() override {}

    KRN::PropertyBase* savedProperty() const { return m_Saved; }

private:
    KRN::PropertyBase* m_Saved;
    KRN::TemplateBase* m_Template;
    KRN::FixedSymbol m_ClassName;
    void* m_Definition;
};

} // namespace Widgets::Controllers
