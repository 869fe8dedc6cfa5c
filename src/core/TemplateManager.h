#pragma once

#include "base/Singleton.h"
#include "base/Symbol.h"
#include "core/PropertySet.h"
#include "memory/PointerMap.h"
#include "memory/SmallBlocks.h"

#include <map>
#include <set>
#include <utility>
#include <vector>

class TiXmlElement;

namespace KRN {

class Node;
class NodeTemplate;
class ComponentTemplate;
class PropertyBase;
struct TemplateLinkInfo;

// The base of the template classes: a reusable, named description of a node
// subtree (NodeTemplate) or of one component (ComponentTemplate). Templates
// form inheritance chains; every object made from a template stays linked to
// it (TemplateLinkInfo).
class TemplateBase {
public:
    enum Kind { ComponentTemplateKind = 0, NodeTemplateKind = 1 };

    TemplateBase() = default;
    TemplateBase(const TemplateBase&) = delete;
    TemplateBase& operator=(const TemplateBase&) = delete;
    virtual ~TemplateBase() = default;
    // Appends the template's element; the base writes nothing.
    virtual bool saveToXml(TiXmlElement*) { return false; }

    int kind = ComponentTemplateKind;
    // The templateName of a top-level node template, empty otherwise.
    Symbol name;
    // Nodes or components made from this template, in link order.
    std::vector<const void*> linkedObjects;
    // Templates that name this one as their parent, in creation order.
    std::vector<TemplateBase*> derivedTemplates;
    // The scope whose file defined a top-level node template; empty otherwise.
    FixedSymbol scope;
};

// The link of a node, component, saved Def or derived template to the
// template it was made from, with the saved properties the object sets
// itself instead of inheriting them. Saving writes only those.
struct TemplateLinkInfo {
    enum Kind { NodeLink = 0, ComponentLink = 1, DerivedTemplate = 2 };

    TemplateBase* templ = nullptr;
    PropertySet overridden;
    int kind = NodeLink;

    bool isOverridden(PropertyBase* property) const { return overridden.count(property) != 0; }
    // A load makes one per object made from a template: from the small-block lists.
    static void* operator new(size_t n) { return SmallBlocks::allocate(n); }
    static void operator delete(void* p, size_t n) noexcept { SmallBlocks::release(p, n); }
};

// One step of an inheritance chain: the template that overrides and its link
// to the template above it.
using OverriderLinkInfo = std::pair<TemplateBase*, TemplateLinkInfo*>;

// The template registry: the top-level node templates by name (it owns them)
// and the links of every object made from a template.
//
// The level load reads the template files of all scopes in repeated passes
// (parseScene once per file and pass): a template whose parent (`ref`), or
// the parent of one of its sub-nodes, is not registered yet waits for a later
// pass, so a chain may be defined in any order across files.
class TemplateManager {
public:
    // One element of mergeSubnodeTemplates: a child element and the sub-node
    // template it is paired with (either may be null, not both).
    using SubnodePair = std::pair<const TiXmlElement*, NodeTemplate*>;

    TemplateManager() = default;
    TemplateManager(const TemplateManager&) = delete;
    TemplateManager& operator=(const TemplateManager&) = delete;
    ~TemplateManager() { clear(); }

    // ---- Reading

    // One pass over the sibling elements from `first`: builds and registers
    // every "node" element with a templateName that is not registered yet and
    // whose subtree misses no parent. Returns the number of parent references
    // still missing among the elements it skipped.
    int parseScene(const TiXmlElement* first, FixedSymbol scope);
    // Missing parent references in the element and its "node" descendants;
    // updates the missing-parents set.
    int countMissingParentTemplates(const TiXmlElement* element);
    // The parent names the passes of the last load left unresolved.
    const std::set<Symbol>& missingParents() const { return m_missingParents; }
    // A template that would make more nodes than this (the node pool's size)
    // is not built: each level of templates holding two instances of the one
    // before doubles it, and building it whole would exhaust time and memory.
    void setNodeLimit(unsigned int limit) { m_nodeLimit = limit; }

    // Builds a template from an element (null: nothing overridden), derived
    // from `parent` when it is not null. Registration is the caller's.
    NodeTemplate* createNodeTemplate(const TiXmlElement* element, NodeTemplate* parent);
    // Null for an element whose class is not a registered concrete component
    // class (reported to the editor).
    ComponentTemplate* createComponentTemplate(const TiXmlElement* element, ComponentTemplate* parent);
    // Pairs the template's sub-node templates with the element's child
    // "node" elements by name: template sub-nodes keep their order, an extra
    // child follows the template sub-node that precedes it in the document.
    void mergeSubnodeTemplates(const NodeTemplate* nodeTemplate, const TiXmlElement* element,
                               std::vector<SubnodePair>* out) const;
    // Pairs one child element with the first component template of its class
    // and name (a template already paired keeps its first element and the
    // child is dropped), or appends it to the extras. "node" children are
    // ignored.
    void mergeComponentTemplates(const NodeTemplate* nodeTemplate, const TiXmlElement* child,
                                 std::map<const ComponentTemplate*, const TiXmlElement*>* matched,
                                 std::vector<const TiXmlElement*>* extras) const;

    // ---- Look-ups

    // Looked up without interning: a name never interned finds nothing.
    TemplateBase* getTemplate(const char* name) const;
    NodeTemplate* getNodeTemplate(const char* name) const;
    // Only node templates are registered, so this finds nothing.
    ComponentTemplate* getComponentTemplate(const char* name) const;
    // For callers that know the name is registered; an unregistered one is fatal.
    TemplateBase* getAssertedTemplate(const char* name) const;
    NodeTemplate* getAssertedNodeTemplate(const char* name) const;
    ComponentTemplate* getAssertedComponentTemplate(const char* name) const;
    const std::map<Symbol, TemplateBase*>& templates() const { return m_templates; }

    // ---- Links

    // Stores the link and takes it; an object that already has one keeps its
    // old link (the new one is deleted). The object joins its template's
    // derived templates (kind 2) or linked objects (kinds 0 and 1).
    void addLinkInfo(const void* object, TemplateLinkInfo* link);
    // A copy of a live object's link for its saved definition (a save-game
    // dump's Def): found by getLinkInfo, but the definition is no object of
    // the template, so it never joins its linked objects.
    void addDefinitionLink(const void* definition, const TemplateLinkInfo& link);
    // Leaves the template's linked objects and deletes the link; nothing
    // when the object has none.
    void removeLinkInfo(const void* object);
    TemplateLinkInfo* getLinkInfo(const void* object) const;
    // A hint: the object's link will be added or looked up soon.
    [[gnu::always_inline]] void prefetchLinkInfo(const void* object) const { m_links.prefetch(object); }
    // The links of the node, of its components and of its whole subtree go.
    void unlink(Node* node, bool);
    // The object is linked to a top-level template (one with a name).
    bool referencesTemplateRoot(const void* object) const;
    // Appends (template, link) from the given template up to the child of
    // the root; returns the root (the first template without a link).
    TemplateBase* getTemplateHierarchy(TemplateBase* start, std::vector<OverriderLinkInfo>* out) const;
    bool checkOverridden(const void* object, PropertyBase* property) const;
    // Nothing without a link.
    void setOverridden(const void* object, PropertyBase* property, bool overridden);
    // The saved Def of the template a link points at (a Node::Def for node
    // templates, a Component::Def for component templates): what a dump of
    // progress compares with.
    const void* templateDef(const TemplateLinkInfo* link) const;

    // ---- Instances and saving

    // Fills a node made from a node template (NodeTemplate::loadObject).
    void loadNodeObject(TemplateBase* nodeTemplate, Node* node, const TiXmlElement* element, FixedSymbol scope);
    // Appends every registered template of the scope, sorted by name.
    void saveToXml(TiXmlElement* root, FixedSymbol scope) const;

    // While a scene's objects are made no template changes: each template's
    // Def along its chain is then worked out once for all its instances and
    // kept until the next run (Instancing marks the run).
    class Instancing {
    public:
        explicit Instancing(TemplateManager* registry) : m_registry(registry)
        {
            m_registry->m_instancing = true;
            ++m_registry->m_instancingRun;
        }
        ~Instancing() { m_registry->m_instancing = false; }
        Instancing(const Instancing&) = delete;
        Instancing& operator=(const Instancing&) = delete;

    private:
        TemplateManager* m_registry;
    };
    // The current run, or 0 outside one: a Def kept from another run is stale.
    unsigned instancingRun() const { return m_instancing ? m_instancingRun : 0; }

    // Deletes every template and link and empties the missing-parents set.
    void clear();
    // Grows with every clear(): a holder of a template pointer sees it went.
    unsigned generation() const { return m_generation; }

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
    // Removes the links of a template that is not registered, and deletes it.
    void discard(NodeTemplate* nodeTemplate);

    std::set<Symbol> m_missingParents;
    // Templates refused for their size in this load, so later passes skip them.
    std::set<Symbol> m_tooLarge;
    unsigned int m_nodeLimit = 15000; // the node pool's default size
    // Node templates made since the current top-level build began.
    unsigned int m_built = 0;
    unsigned m_generation = 0;
    bool m_instancing = false;
    unsigned m_instancingRun = 0;
    std::map<Symbol, TemplateBase*> m_templates;
    // The links of every object but the node pool's nodes, which keep their
    // own: hashed, as the order of pointers means nothing.
    PointerMap<const void*, TemplateLinkInfo*> m_links;
};

} // namespace KRN
