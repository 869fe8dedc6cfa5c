/*
 * Builds node and component templates from XML, records what each derived object took from which
 * template, and saves and clears the templates. parseScene registers a node template once the
 * templates it refers to are known; a derived one starts from its parent's definition and then
 * takes the attributes of its own element. A link names the template and the overridden
 * properties, and is stored in the node itself for pool nodes and in a table for other objects.
 * Templates list their derived templates and linked objects in return, so links must be added and
 * removed through the methods here.
 */
#include "core/TemplateManager.h"

#include "base/Fatal.h"
#include "componentsystem/ComponentManager.h"
#include "core/ComponentTemplate.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/NodeTemplate.h"
#include "core/Notices.h"
#include "core/PropertyManager.h"
#include "platform/os/Logger.h"
#include "utils/StringUtils.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace KRN {

namespace {

bool isNodeElement(const TiXmlElement* element) { return element && std::strcmp(element->Value(), "node") == 0; }

// The "name" property of Node::Def is never an override of a node template:
// instances and sub-nodes name themselves.
bool isNameProperty(const PropertyBase* property) { return std::strcmp(property->name().c_str(), "name") == 0; }

// The node an object is, when it is one of the node pool's: a node keeps its
// own link, every other object's is in the table.
Node* poolNode(const void* object)
{
    // Addresses are compared as integers because the object may lie outside the pool's array. With
    // the pool at 1000, four nodes and a node size of 200, 1400 is a node, 1500 lies inside one
    // and 1800 is past the end. A null object or a pool without storage gives null.
    const ObjectPool<Node>& pool = NodeManager::nodes();
    const auto first = reinterpret_cast<uintptr_t>(pool.objects());
    const auto at = reinterpret_cast<uintptr_t>(object);
    if (!first || at < first || at >= first + uintptr_t(pool.size()) * sizeof(Node) || (at - first) % sizeof(Node))
        return nullptr;
    return static_cast<Node*>(const_cast<void*>(object));
}

void eraseLast(std::vector<const void*>& list, const void* object)
{
    // Objects made last tend to go first: search from the back.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (*it == object) {
            // A reverse iterator's base lies one past its element, so the next one's base is the
            // element itself. For {a, b, c} and c, it.base() is the end and std::next(it).base()
            // points at c.
            list.erase(std::next(it).base());
            return;
        }
    }
}

void eraseLast(std::vector<TemplateBase*>& list, const void* object)
{
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (*it == object) {
            list.erase(std::next(it).base());
            return;
        }
    }
}

} // namespace

// ---- Reading

int TemplateManager::parseScene(const TiXmlElement* first, FixedSymbol scope)
{
    // One pass in document order, so a parent that stands after its user is found only by another
    // call. If A refers to B and B follows it, the first call registers B and returns 1, and the
    // second registers A and returns 0. Elements already registered are skipped, so parsing the
    // same list again is harmless to them.
    int missing = 0;
    for (const TiXmlElement* element = first; element; element = element->NextSiblingElement()) {
        const Symbol name = Symbolize(element->Attribute("templateName"));
        // A template without a name could never be referred to, and the empty
        // name marks sub-node templates.
        if (name.empty() || m_templates.count(name) || m_tooLarge.count(name) || !isNodeElement(element))
            continue;
        const int count = countMissingParentTemplates(element);
        if (count != 0) {
            missing += count;
            continue;
        }
        // Counts the node templates of this one top-level template, nested ones included. With a
        // limit of 100, a template of 100 nodes is kept and the 101st makes it too large.
        m_built = 0;
        NodeTemplate* nodeTemplate = createNodeTemplate(element, getNodeTemplate(element->Attribute("ref")));
        if (m_built > m_nodeLimit) {
            KRN_LOG("Template %s would make more nodes than the node pool holds (%u); it is not built", name.c_str(),
                    m_nodeLimit);
            discard(nodeTemplate);
            // Remembered so that a repeated pass does not build it again. It adds nothing to the
            // missing count itself, but templates that refer to it remain missing.
            m_tooLarge.insert(name);
            continue;
        }
        nodeTemplate->scope = scope;
        m_templates.emplace(name, nodeTemplate);
    }
    return missing;
}

int TemplateManager::countMissingParentTemplates(const TiXmlElement* element)
{
    if (!element)
        return 0;
    int count = 0;
    const char* ref = element->Attribute("ref");
    // A template that refers to itself, directly or from a nested node, is not registered yet when
    // this is asked. It therefore stays missing in every pass, and the count need not ever reach
    // zero.
    if (ref && *ref && !getNodeTemplate(ref)) {
        m_missingParents.insert(Symbolize(ref));
        count = 1;
    } else if (ref && *ref) {
        m_missingParents.erase(FindSymbol(ref));
    }
    // Nested nodes are visited even when the parent is already missing, so every missing name is
    // recorded. The result counts references, not names: two nodes with the same missing ref give
    // 2.
    for (const TiXmlElement* child = element->FirstChildElement("node"); child;
         child = child->NextSiblingElement("node"))
        count += countMissingParentTemplates(child);
    return count;
}

void TemplateManager::discard(NodeTemplate* nodeTemplate)
{
    // The links go before the objects, or the parent templates would keep pointers to deleted ones
    // in their derived lists.
    for (ComponentTemplate* c : nodeTemplate->componentTemplates)
        removeLinkInfo(c);
    for (NodeTemplate* sub : nodeTemplate->subnodeTemplates)
        discard(sub);
    // The sub-templates are already deleted, so the list must not carry them into the destructor.
    nodeTemplate->subnodeTemplates.clear();
    removeLinkInfo(nodeTemplate);
    delete nodeTemplate;
}

// The element may be null: a sub-node of the parent that the derived element does not mention is
// still built, as a plain derivation. The parent is either the template named by "ref" or the
// matching sub-node template of the enclosing parent. The caller gets ownership of the result.
NodeTemplate* TemplateManager::createNodeTemplate(const TiXmlElement* element, NodeTemplate* parent)
{
    // Past the limit the build only winds down: the caller discards it.
    if (++m_built > m_nodeLimit)
        return new NodeTemplate;
    auto* nodeTemplate = new NodeTemplate;
    if (element)
        nodeTemplate->name = Symbolize(element->Attribute("templateName"));

    if (!parent) {
        Node::xmlToDef(&nodeTemplate->def, element);
        if (!element)
            return nodeTemplate;
        // Without a parent no link is recorded, but a child node with its own "ref" still derives
        // from that template. Component elements that cannot be built are left out.
        for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
            if (isNodeElement(child))
                nodeTemplate->subnodeTemplates.push_back(
                    createNodeTemplate(child, getNodeTemplate(child->Attribute("ref"))));
            else if (ComponentTemplate* c = createComponentTemplate(child, nullptr))
                nodeTemplate->componentTemplates.push_back(c);
        }
        return nodeTemplate;
    }

    std::vector<SubnodePair> pairs;
    mergeSubnodeTemplates(parent, element, &pairs);
    for (const SubnodePair& pair : pairs) {
        // A pair with a base derives from that base even when its element has a "ref"; only added
        // nodes follow theirs. A pair without a base has an element, so the access is valid.
        NodeTemplate* base = pair.second ? pair.second : getNodeTemplate(pair.first->Attribute("ref"));
        nodeTemplate->subnodeTemplates.push_back(createNodeTemplate(pair.first, base));
    }

    // The copy must come before the attributes, which it would otherwise overwrite. With
    // properties a=1 and b=2 in the parent and b=5 in the element, the result holds a=1 and b=5,
    // and only b is marked as overridden.
    nodeTemplate->def.fromDef(parent->def);
    // Filled before it is stored: storing may delete it.
    auto* link = new TemplateLinkInfo{parent, {}, TemplateLinkInfo::DerivedTemplate};
    if (element) {
        for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
            PropertyBase* property = CachedDefs::nodeDefProperty(a->Name());
            if (!property)
                continue;
            property->setString(&nodeTemplate->def, a->Value());
            if (!isNameProperty(property))
                link->overridden.insert(property);
        }
    }
    addLinkInfo(nodeTemplate, link);

    std::map<const ComponentTemplate*, const TiXmlElement*> matched;
    std::vector<const TiXmlElement*> extras;
    if (element)
        for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
            mergeComponentTemplates(parent, child, &matched, &extras);
    // Walking the parent's list keeps its component order whatever the order in the element; added
    // components follow. A base with no matching element is derived unchanged.
    for (ComponentTemplate* base : parent->componentTemplates) {
        auto it = matched.find(base);
        if (ComponentTemplate* c = createComponentTemplate(it == matched.end() ? nullptr : it->second, base))
            nodeTemplate->componentTemplates.push_back(c);
    }
    for (const TiXmlElement* extra : extras)
        if (ComponentTemplate* c = createComponentTemplate(extra, nullptr))
            nodeTemplate->componentTemplates.push_back(c);
    return nodeTemplate;
}

ComponentTemplate* TemplateManager::createComponentTemplate(const TiXmlElement* element, ComponentTemplate* parent)
{
    if (!parent) {
        if (!element)
            return nullptr;
        // Class names in data are looked up, never interned.
        const FixedSymbol className = FindFixedSymbol(element->Value());
        // An unknown class name is not found as a fixed symbol, so the definition stays null and
        // the error below is raised. Callers skip the null result.
        Component::Def* def = ComponentManager::isRegistered(className) ? ComponentManager::createDef(className, nullptr)
                                                                        : nullptr;
        if (!def) {
            Notices::notify(WarnLevel::Error,
                            (std::string("Component ") + element->Value() + " does not exist!").c_str());
            return nullptr;
        }
        ComponentManager::xmlToDef(className, element, def);
        auto* componentTemplate = new ComponentTemplate;
        componentTemplate->className = className;
        componentTemplate->def = def;
        return componentTemplate;
    }

    auto* componentTemplate = new ComponentTemplate;
    componentTemplate->className = parent->className;
    componentTemplate->def = ComponentManager::createDef(parent->className, parent->def);
    // Filled before it is stored: storing may delete it.
    auto* link = new TemplateLinkInfo{parent, {}, TemplateLinkInfo::DerivedTemplate};
    // Unlike in node templates, a "name" attribute that matches a property counts as an override
    // here.
    if (element && componentTemplate->def) {
        for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
            PropertyBase* property = ComponentManager::getComponentDefProperty(parent->className, a->Name());
            if (!property)
                continue;
            property->setString(componentTemplate->def, a->Value());
            link->overridden.insert(property);
        }
    }
    addLinkInfo(componentTemplate, link);
    return componentTemplate;
}

// Pairs the parent's sub-nodes with the element's children by name, then places unmatched children
// where they stand among the matched ones. With sub-nodes A and B and children X, B, Y, the pairs
// start as A without an element and B with one; X goes in at 0, B moves the cursor to 3, and Y
// goes in there, giving X, A, B, Y.
void TemplateManager::mergeSubnodeTemplates(const NodeTemplate* nodeTemplate, const TiXmlElement* element,
                                            std::vector<SubnodePair>* out) const
{
    if (!out)
        return;
    out->clear();
    // The element's "node" children by name; the first of a name is indexed.
    std::vector<std::pair<Symbol, const TiXmlElement*>> index;
    if (element) {
        for (const TiXmlElement* child = element->FirstChildElement("node"); child;
             child = child->NextSiblingElement("node")) {
            // Children without a name share the empty name, so the first of them pairs with a
            // sub-node whose name is empty as well.
            const Symbol name = Symbolize(child->Attribute("name"));
            auto known = std::find_if(index.begin(), index.end(), [&](const auto& e) { return e.first == name; });
            if (known == index.end())
                index.emplace_back(name, child);
        }
    }
    if (nodeTemplate) {
        out->reserve(nodeTemplate->subnodeTemplates.size());
        for (NodeTemplate* sub : nodeTemplate->subnodeTemplates) {
            // The definition's name is compared, not the template's. Sub-nodes with the same name
            // all get the same element.
            auto known = std::find_if(index.begin(), index.end(), [&](const auto& e) { return e.first == sub->def.name; });
            out->emplace_back(known == index.end() ? nullptr : known->second, sub);
        }
    }
    if (!element)
        return;
    size_t cursor = 0;
    for (const TiXmlElement* child = element->FirstChildElement("node"); child;
         child = child->NextSiblingElement("node")) {
        // A further child with an already used name was not indexed, so it finds no pair and is
        // inserted as an added node.
        auto paired = std::find_if(out->begin(), out->end(),
                                   [&](const SubnodePair& p) { return p.first == child && p.second; });
        if (paired != out->end()) {
            cursor = size_t(paired - out->begin()) + 1;
            continue;
        }
        out->insert(out->begin() + std::ptrdiff_t(cursor), SubnodePair(child, nullptr));
        // Steps past the inserted child so that consecutive additions keep their document order.
        ++cursor;
    }
}

void TemplateManager::mergeComponentTemplates(const NodeTemplate* nodeTemplate, const TiXmlElement* child,
                                              std::map<const ComponentTemplate*, const TiXmlElement*>* matched,
                                              std::vector<const TiXmlElement*>* extras) const
{
    if (!child || isNodeElement(child) || !matched || !extras)
        return;
    // An unknown class gives an empty symbol and falls through to the extras, where
    // createComponentTemplate reports it.
    const FixedSymbol className = FindFixedSymbol(child->Value());
    const Symbol name = Symbolize(child->Attribute("name"));
    if (nodeTemplate && !className.empty()) {
        // Class and name must both match. An element with a known class but a new name therefore
        // adds a component instead of changing an inherited one.
        for (const ComponentTemplate* c : nodeTemplate->componentTemplates) {
            if (c->className != className || !c->def || c->def->name != name)
                continue;
            // A template already paired keeps its first element.
            matched->emplace(c, child);
            return;
        }
    }
    extras->push_back(child);
}

// ---- Look-ups

TemplateBase* TemplateManager::getTemplate(const char* name) const
{
    if (!name)
        return nullptr;
    // Finding instead of interning keeps queries for unknown names from growing the symbol set.
    const Symbol key = FindSymbol(name);
    if (key.empty())
        return nullptr;
    auto it = m_templates.find(key);
    return it == m_templates.end() ? nullptr : it->second;
}

NodeTemplate* TemplateManager::getNodeTemplate(const char* name) const
{
    TemplateBase* t = getTemplate(name);
    // The kind is checked before the cast, so a template of the other kind looks the same as a
    // missing one.
    return t && t->kind == TemplateBase::NodeTemplateKind ? static_cast<NodeTemplate*>(t) : nullptr;
}

ComponentTemplate* TemplateManager::getComponentTemplate(const char* name) const
{
    TemplateBase* t = getTemplate(name);
    return t && t->kind == TemplateBase::ComponentTemplateKind ? static_cast<ComponentTemplate*>(t) : nullptr;
}

TemplateBase* TemplateManager::getAssertedTemplate(const char* name) const
{
    TemplateBase* t = getTemplate(name);
    KRN_FATAL_IF(!t, "template %s is not registered", name ? name : "");
    return t;
}

NodeTemplate* TemplateManager::getAssertedNodeTemplate(const char* name) const
{
    // Only registration is asserted: a registered template of the other kind still gives null.
    getAssertedTemplate(name);
    return getNodeTemplate(name);
}

ComponentTemplate* TemplateManager::getAssertedComponentTemplate(const char* name) const
{
    getAssertedTemplate(name);
    return getComponentTemplate(name);
}

// ---- Links

void TemplateManager::addLinkInfo(const void* object, TemplateLinkInfo* link)
{
    if (!object || !link)
        return;
    if (Node* node = poolNode(object)) {
        // The first link of an object wins. A second one is deleted, so callers must not use the
        // link after passing it in.
        if (node->m_templateLink) {
            delete link;
            return;
        }
        node->m_templateLink = link;
    } else if (!m_links.insert(object, link)) {
        delete link;
        return;
    }
    if (!link->templ)
        return;
    // The untyped pointer is read back as a TemplateBase, which requires that base to lie at the
    // start of the objects passed with this kind.
    if (link->kind == TemplateLinkInfo::DerivedTemplate)
        link->templ->derivedTemplates.push_back(static_cast<TemplateBase*>(const_cast<void*>(object)));
    else
        link->templ->linkedObjects.push_back(object);
}

void TemplateManager::addDefinitionLink(const void* definition, const TemplateLinkInfo& link)
{
    // Stores a copy that the table owns, and keeps an existing entry. The template gets no entry
    // in its lists, so it cannot find this definition from its side.
    if (definition && !m_links.contains(definition))
        m_links.insert(definition, new TemplateLinkInfo(link));
}

void TemplateManager::removeLinkInfo(const void* object)
{
    Node* node = poolNode(object);
    // Points at the slot holding the link, in the node or in the table, so both cases share the
    // code below.
    TemplateLinkInfo** found = node ? &node->m_templateLink : m_links.find(object);
    if (!found || !*found)
        return;
    TemplateLinkInfo* link = *found;
    // The template's list is updated while the link still exists, since the link tells which
    // template and which list.
    if (link->templ) {
        if (link->kind == TemplateLinkInfo::DerivedTemplate)
            eraseLast(link->templ->derivedTemplates, object);
        else
            eraseLast(link->templ->linkedObjects, object);
    }
    delete link;
    // The slot is emptied as well, so a second call for the same object finds nothing to delete.
    if (node)
        node->m_templateLink = nullptr;
    else
        m_links.erase(object);
}

TemplateLinkInfo* TemplateManager::getLinkInfo(const void* object) const
{
    // Chooses the same place as addLinkInfo. The link still belongs to the node or the table, and
    // removeLinkInfo or clear ends it.
    if (const Node* node = poolNode(object))
        return node->m_templateLink;
    TemplateLinkInfo* const* found = m_links.find(object);
    return found ? *found : nullptr;
}

void TemplateManager::unlink(Node* node, bool)
{
    if (!node)
        return;
    // Only the links go, for the node, its components and all its descendants; their values are
    // not touched here.
    removeLinkInfo(node);
    for (Component* c : node->components())
        removeLinkInfo(c);
    for (Node* child : node->children())
        unlink(child, false);
}

bool TemplateManager::referencesTemplateRoot(const void* object) const
{
    const TemplateLinkInfo* link = getLinkInfo(object);
    // Templates without a name, such as the component templates built here, give false even though
    // a link exists.
    return link && link->templ && !link->templ->name.empty();
}

// Follows the links up to the template that derives from nothing and returns it. For C derived
// from B and B from A, the list gains C with its link to B, then B with its link to A, and A is
// returned. Earlier content of the list is kept, and a null start gives null.
TemplateBase* TemplateManager::getTemplateHierarchy(TemplateBase* start, std::vector<OverriderLinkInfo>* out) const
{
    TemplateBase* current = start;
    while (current) {
        // Templates are never nodes: their links are in the table.
        TemplateLinkInfo* const* found = m_links.find(current);
        TemplateLinkInfo* link = found ? *found : nullptr;
        if (!link || !link->templ)
            break;
        if (out)
            out->emplace_back(current, link);
        current = link->templ;
    }
    return current;
}

bool TemplateManager::checkOverridden(const void* object, PropertyBase* property) const
{
    const TemplateLinkInfo* link = getLinkInfo(object);
    return link && link->isOverridden(property);
}

void TemplateManager::setOverridden(const void* object, PropertyBase* property, bool overridden)
{
    // Changes the mark only, not the property's value. An object without a link has nothing to
    // override, so the call does nothing.
    TemplateLinkInfo* link = getLinkInfo(object);
    if (!link)
        return;
    if (overridden)
        link->overridden.insert(property);
    else
        link->overridden.erase(property);
}

const void* TemplateManager::templateDef(const TemplateLinkInfo* link) const
{
    if (!link || !link->templ)
        return nullptr;
    // The result is untyped: a Node definition held inside the node template, or the definition a
    // component template points to, which may be null. The caller must know which kind it asked
    // for.
    if (link->templ->kind == TemplateBase::NodeTemplateKind)
        return &static_cast<const NodeTemplate*>(link->templ)->def;
    return static_cast<const ComponentTemplate*>(link->templ)->def;
}

// ---- Instances and saving

void TemplateManager::loadNodeObject(TemplateBase* nodeTemplate, Node* node, const TiXmlElement* element,
                                     FixedSymbol scope)
{
    if (nodeTemplate && nodeTemplate->kind == TemplateBase::NodeTemplateKind)
        static_cast<NodeTemplate*>(nodeTemplate)->loadObject(node, element, scope);
}

void TemplateManager::saveToXml(TiXmlElement* root, FixedSymbol scope) const
{
    if (!root)
        return;
    // Only registered templates with exactly this scope are taken, and sorting by name makes the
    // output independent of the map's order.
    std::vector<TemplateBase*> sorted;
    for (const auto& entry : m_templates)
        if (entry.second->scope == scope)
            sorted.push_back(entry.second);
    std::sort(sorted.begin(), sorted.end(), [](const TemplateBase* a, const TemplateBase* b) {
        return StringUtils::Comparitor()(a->name.c_str(), b->name.c_str());
    });
    for (TemplateBase* t : sorted)
        t->saveToXml(root);
}

void TemplateManager::clear()
{
    // Links first: the templates' destructors then find nothing to unlink.
    m_links.forEach([](const void*, TemplateLinkInfo* link) { delete link; });
    m_links.clear();
    // Links of pool nodes are not in the table, so they need a pass of their own over the ids in
    // use. The nodes stay alive and merely lose their link.
    const ObjectPool<Node>& nodes = NodeManager::nodes();
    for (u32 k = 0; k < nodes.count(); ++k) {
        Node& node = const_cast<Node&>(nodes[nodes.usedIds()[k]]);
        delete node.m_templateLink;
        node.m_templateLink = nullptr;
    }
    // By now no link is left that could point at one of these templates.
    for (auto& entry : m_templates)
        delete entry.second;
    m_templates.clear();
    // The missing and too-large names go too, so a later parse judges the same names afresh.
    m_missingParents.clear();
    m_tooLarge.clear();
    // Raised rather than reset like the rest, so a value read before the clear differs from one
    // read after it.
    ++m_generation;
    ++m_instancingRun;
}

} // namespace KRN
