#pragma once

#include "core/Singleton.h"

#include <map>
#include <set>

namespace KRN {

class PropertyBase;
class TemplateBase;

// The link of a node, component, saved Def or derived template to the
// template it was made from, with the saved properties the object sets
// itself instead of inheriting them. Saving writes only those.
struct TemplateLinkInfo {
    enum Kind { NodeLink = 0, ComponentLink = 1, DerivedTemplate = 2 };

    TemplateBase* templ = nullptr;
    std::set<PropertyBase*> overridden;
    int kind = NodeLink;

    bool isOverridden(PropertyBase* property) const { return overridden.count(property) != 0; }
};

// The template registry. What exists so far is its table of links, which
// components, Defs and nodes consult when they are saved and drop when they
// go away. The templates themselves (node and component templates, parsing
// the template files, instantiation and their saved Defs) are added here by
// the template code; until then no object is ever linked.
class TemplateManager {
public:
    ~TemplateManager() { clear(); }

    // Stores the link and takes it; an object that already has one keeps its
    // old link (the new one is deleted).
    void addLinkInfo(const void* object, TemplateLinkInfo* link);
    // Deletes the object's link; nothing when it has none.
    void removeLinkInfo(const void* object);
    TemplateLinkInfo* getLinkInfo(const void* object) const;
    bool checkOverridden(const void* object, PropertyBase* property) const;
    // Nothing without a link.
    void setOverridden(const void* object, PropertyBase* property, bool overridden);
    // The saved Def of the template a component link points at, for writing
    // only what differs from it; null while no template class exists.
    const void* templateDef(const TemplateLinkInfo* link) const;
    // Deletes every link.
    void clear();

    // Drops the link of an object that is going away. Safe at any time,
    // including after the registry itself was destroyed at shut-down.
    static void forget(const void* object)
    {
        if (Singleton<TemplateManager>::exists())
            Singleton<TemplateManager>::instance()->removeLinkInfo(object);
    }
    // The object's link, or null; never creates the registry.
    static TemplateLinkInfo* find(const void* object)
    {
        return Singleton<TemplateManager>::exists() ? Singleton<TemplateManager>::instance()->getLinkInfo(object)
                                                    : nullptr;
    }

private:
    std::map<const void*, TemplateLinkInfo*> m_links;
};

} // namespace KRN
