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
    std::string Refusal(const String& text) override;
    const KRN::PropertyBase* RowProperty() override { return m_Saved; }
    String GetPropertyValue() override;
    void Update() override {}

    KRN::PropertyBase* savedProperty() const { return m_Saved; }

private:
    // The live property the template's objects hold the value in.
    KRN::PropertyBase* liveProperty() const;
    // A linked object takes the template's value: it does not override it.
    bool takes(const void* object) const;
    // Why the template or an object taking its value refuses the text,
    // told as a notice with `tell`.
    std::string judge(const String& text, bool tell);

    KRN::PropertyBase* m_Saved;
    KRN::TemplateBase* m_Template;
    KRN::FixedSymbol m_ClassName;
    void* m_Definition;
};

} // namespace Widgets::Controllers
