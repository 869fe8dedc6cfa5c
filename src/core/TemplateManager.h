#pragma once

#include "core/Singleton.h"
#include "core/Symbol.h"

#include <map>
#include <set>

class TiXmlElement;

namespace KRN {

class Node;
class PropertyBase;

// The base of the template classes: what nodes read of a template (its kind
// and name). Node and component templates derive from it with the template
// code.
class TemplateBase {
public:
    enum Kind { ComponentTemplateKind = 0, NodeTemplateKind = 1 };

    virtual ~TemplateBase() = default;
    // Appends the template's element; the base writes nothing.
    virtual bool saveToXml(TiXmlElement*) { return false; }

    int kind = ComponentTemplateKind;
    // The templateName of a top-level node template, empty otherwise.
    Symbol name;
    FixedSymbol scope;
};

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

    // Top-level node templates by name; null for a name that names none (or
    // null). The template files fill the registry with the template code.
    TemplateBase* getNodeTemplate(const char* name) const;
    // Fills a node made from a node template (the node template's
    // loadObject), with the overrides of the element when it is not null.
    void loadNodeObject(TemplateBase* nodeTemplate, Node* node, const TiXmlElement* element, FixedSymbol scope);
    // The object is linked to a top-level template (one with a name).
    bool referencesTemplateRoot(const void* object) const;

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
    std::map<Symbol, TemplateBase*> m_templates;
};

} // namespace KRN
