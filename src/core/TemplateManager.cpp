#include "core/TemplateManager.h"

#include "core/Fatal.h"

namespace KRN {

void TemplateManager::addLinkInfo(const void* object, TemplateLinkInfo* link)
{
    if (!object || !link)
        return;
    if (!m_links.emplace(object, link).second)
        delete link;
}

void TemplateManager::removeLinkInfo(const void* object)
{
    auto it = m_links.find(object);
    if (it == m_links.end())
        return;
    delete it->second;
    m_links.erase(it);
}

TemplateLinkInfo* TemplateManager::getLinkInfo(const void* object) const
{
    auto it = m_links.find(object);
    return it == m_links.end() ? nullptr : it->second;
}

bool TemplateManager::checkOverridden(const void* object, PropertyBase* property) const
{
    const TemplateLinkInfo* link = getLinkInfo(object);
    return link && link->isOverridden(property);
}

void TemplateManager::setOverridden(const void* object, PropertyBase* property, bool overridden)
{
    TemplateLinkInfo* link = getLinkInfo(object);
    if (!link)
        return;
    if (overridden)
        link->overridden.insert(property);
    else
        link->overridden.erase(property);
}

const void* TemplateManager::templateDef(const TemplateLinkInfo*) const { return nullptr; }

TemplateBase* TemplateManager::getNodeTemplate(const char* name) const
{
    if (!name)
        return nullptr;
    // Never interns: a name that was never interned names no template.
    auto it = m_templates.find(FindSymbol(name));
    if (it == m_templates.end() || it->second->kind != TemplateBase::NodeTemplateKind)
        return nullptr;
    return it->second;
}

void TemplateManager::loadNodeObject(TemplateBase* nodeTemplate, Node*, const TiXmlElement*, FixedSymbol)
{
    // Only reachable once node templates are registered, which comes with
    // their instantiation.
    KRN_FATAL("node template %s cannot be instantiated: node templates are not built", nodeTemplate ? nodeTemplate->name.c_str() : "");
}

bool TemplateManager::referencesTemplateRoot(const void* object) const
{
    const TemplateLinkInfo* link = getLinkInfo(object);
    return link && link->templ && !link->templ->name.empty();
}

void TemplateManager::clear()
{
    for (auto& entry : m_links)
        delete entry.second;
    m_links.clear();
}

} // namespace KRN
