#pragma once

#include "componentsystem/Component.h"
#include "core/TemplateManager.h"

#include <memory>

class TiXmlElement;

namespace KRN {

// A component template: a component class and a saved Def of that class,
// inside a node template. A derived one starts as a copy of its parent's Def
// and records the properties it sets itself.
class ComponentTemplate : public TemplateBase {
public:
    ComponentTemplate() { kind = ComponentTemplateKind; }
    ~ComponentTemplate() override;

    // Fills a component already added to a node: the Def along the template
    // chain, then the element's attributes (null: none) as overrides; the
    // component keeps the Def as its saved state and links to this template.
    void loadComponent(Component* component, const TiXmlElement* element);
    // Writes one element named by the class: every non-default property
    // without a link, the overridden ones with a link. Returns whether it
    // was appended.
    bool saveToXml(TiXmlElement* parent) override;

    FixedSymbol className;
    Component::Def* def = nullptr;

private:
    // A new Def of the class: the root template's, with each step's
    // overrides applied from the root down.
    Component::Def* makeChainDef() const;

    // The chain's Def kept for the instancing run it was made in.
    std::unique_ptr<Component::Def> m_chainDef;
    unsigned m_chainDefRun = 0;
};

} // namespace KRN
