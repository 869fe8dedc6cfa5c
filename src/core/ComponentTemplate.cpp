/*
 * Builds a component's Def from its template chain, then lets an XML element override individual
 * properties. loadComponent hands the result to the component and records in a link which
 * properties the element set; saveToXml reads the template's own link to write only what that
 * template overrides. During an instancing run the chain's Def is built once and copied for later
 * components.
 */
#include "core/ComponentTemplate.h"

#include "componentsystem/ComponentManager.h"
#include "core/Property.h"
#include "core/PropertyTypes.h"

#include <tinyxml.h>

#include <cstring>
#include <string>
#include <vector>

namespace KRN {

ComponentTemplate::~ComponentTemplate()
{
    delete def;
}

Component::Def* ComponentTemplate::makeChainDef() const
{
    // Used up before anything below could make another component: shared
    // between calls, so that a load does not allocate it once per component.
    static std::vector<OverriderLinkInfo> chain;
    chain.clear();
    TemplateBase* self = const_cast<ComponentTemplate*>(this);
    // The root supplies the base Def, so an empty chain yields a plain copy of it.
    const auto* root = static_cast<const ComponentTemplate*>(
        Singleton<TemplateManager>::instance()->getTemplateHierarchy(self, &chain));
    Component::Def* made = ComponentManager::createDef(className, root->def);
    if (!made)
        return nullptr;
    // Walked backwards so that the step nearest the root is applied first: when two steps override
    // one property, the more derived value is written last and stays.
    for (auto step = chain.rbegin(); step != chain.rend(); ++step) {
        const auto* overrider = static_cast<const ComponentTemplate*>(step->first);
        for (PropertyBase* property : step->second->overridden)
            property->transferValue(overrider->def, made);
    }
    return made;
}

void ComponentTemplate::loadComponent(Component* component, const TiXmlElement* element)
{
    if (!component)
        return;
    TemplateManager* registry = Singleton<TemplateManager>::instance();
    registry->prefetchLinkInfo(component);
    Component::Def* made = nullptr;
    if (const unsigned run = registry->instancingRun()) {
        // The initial 0 never matches a run, which is nonzero here. The run is stored even when
        // the build gave null, so a failed build is not repeated within it.
        if (m_chainDefRun != run) {
            m_chainDef.reset(makeChainDef());
            m_chainDefRun = run;
        }
        // The component keeps its Def, so it gets a copy and the cached one stays unchanged for
        // the next component.
        made = m_chainDef ? ComponentManager::createDef(className, m_chainDef.get()) : nullptr;
    } else {
        made = makeChainDef();
    }
    if (!made)
        return;

    auto* link = new TemplateLinkInfo{this, {}, TemplateLinkInfo::ComponentLink};
    if (element) {
        for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
            PropertyBase* property = ComponentManager::getComponentDefProperty(className, a->Name());
            if (!property || property->typeId() == PropertyType::None)
                continue;
            property->setString(made, a->Value());
            link->overridden.insert(property);
        }
    }
    component->fromDef(made, true);
    component->setDef(made);
    registry->addLinkInfo(component, link);
}

bool ComponentTemplate::saveToXml(TiXmlElement* parent)
{
    if (!parent || !def)
        return false;
    const TemplateLinkInfo* link = Singleton<TemplateManager>::instance()->getLinkInfo(this);
    if (link && link->overridden.empty())
        return false;
    TiXmlElement element(className.c_str());
    // Without a link the element is written even when bare. With one it needs an overridden
    // property other than the name.
    bool carries = link == nullptr;
    std::vector<PropertyBase*> properties;
    ComponentManager::getComponentDefProperties(properties, className);
    std::string text;
    for (PropertyBase* property : properties) {
        if (!property->saved() || property->typeId() == PropertyType::None)
            continue;
        const bool isName = std::strcmp(property->name().c_str(), "name") == 0;
        bool write;
        if (!link)
            write = !property->isDefault(def);
        else
            write = link->isOverridden(property) || (isName && !property->isDefault(def));
        if (!write)
            continue;
        text.clear();
        const StringUtils::ExactFloats exact;
        property->getString(def, text);
        element.SetAttribute(property->name().c_str(), text.c_str());
        if (!isName)
            carries = true;
    }
    if (carries)
        parent->InsertEndChild(element);
    return carries;
}

} // namespace KRN
