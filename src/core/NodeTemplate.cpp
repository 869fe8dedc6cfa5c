/*
 * Builds live nodes from a template tree and writes the tree back as XML. A load merges the
 * template's sub-nodes with the element's children, takes a Def from the chain of parent
 * templates, lays the element's attributes over it, then adds the components and asks for
 * initialisation. A node loaded this way gets a link naming the properties it overrides, and
 * saving a template reads its own link to leave inherited values out.
 */
#include "core/NodeTemplate.h"

#include "componentsystem/ComponentManager.h"
#include "componentsystem/ComponentPool.h"
#include "core/ComponentTemplate.h"
#include "core/NodeManager.h"
#include "core/PropertyManager.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

namespace KRN {

namespace {

constexpr const char* TemplateNodeDefClass = "Node::Def";

TemplateManager* templates() { return Singleton<TemplateManager>::instance(); }

bool isName(const PropertyBase* property) { return std::strcmp(property->name().c_str(), "name") == 0; }

// Nodes and components per class (by type) one instance of the template makes.
void tallyTemplateNeeds(const NodeTemplate* nodeTemplate, u32* nodes, std::map<u32, u32>* components)
{
    // Counting the template itself keeps nodes at 1 or more, which instancesThatFit divides by.
    ++*nodes;
    for (const ComponentTemplate* c : nodeTemplate->componentTemplates)
        ++(*components)[ComponentManager::typeSafe(c->className)];
    for (const NodeTemplate* sub : nodeTemplate->subnodeTemplates)
        tallyTemplateNeeds(sub, nodes, components);
}

} // namespace

NodeTemplate::~NodeTemplate()
{
    for (ComponentTemplate* c : componentTemplates)
        delete c;
    for (NodeTemplate* sub : subnodeTemplates)
        delete sub;
}

// The scarcest pool decides, and division rounds down. With room for 100 nodes and 3 nodes per
// instance, 33 fit; if a component is needed twice per instance and its pool has room for 50, the
// answer drops to 25.
u32 NodeTemplate::instancesThatFit() const
{
    u32 nodes = 0;
    std::map<u32, u32> components;
    tallyTemplateNeeds(this, &nodes, &components);
    u32 fit = NodeManager::nodes().room() / nodes;
    for (const auto& [type, needed] : components) {
        // A class without a pool makes nothing, so it takes no room.
        if (const ComponentPoolBase* pool = ComponentManager::pool(type))
            fit = std::min(fit, pool->objectPool()->room() / needed);
    }
    return fit;
}

// A full node pool gives a null node, which loadObject ignores, so the caller gets null back.
Node* NodeTemplate::createObject(const char* name, FixedSymbol scope)
{
    Node* node = NodeManager::create(name, scope);
    loadObject(node, nullptr, scope);
    return node;
}

void NodeTemplate::loadObject(Node* node, const TiXmlElement* element, FixedSymbol scope)
{
    if (!node)
        return;
    // A deleted node keeps its place under its parent with the default Def and a flag; it gets no
    // children, components, saved Def or link here.
    if (element) {
        const char* deleted = element->Attribute("deleted");
        if (deleted && std::strcmp(deleted, "true") == 0) {
            node->fromDef(Node::defaultDef());
            node->setDeleted(true);
            return;
        }
    }
    TemplateManager* registry = templates();

    // Children first: they are complete before this node's own Def applies.
    std::vector<TemplateManager::SubnodePair> pairs;
    // A pair holds an element and a sub-node template: without a template the element is an extra
    // child, and without an element the template's sub-node has no overrides.
    registry->mergeSubnodeTemplates(this, element, &pairs);
    node->reserveChildren(node->children().size() + pairs.size());
    for (const TemplateManager::SubnodePair& pair : pairs) {
        Node* child = pair.second ? NodeManager::create(pair.second->def.name, scope)
                                  : NodeManager::create(pair.first->Attribute("name"), scope);
        if (!child)
            break; // the node pool is full
        node->addChild(child->handle);
        if (pair.second)
            pair.second->loadObject(child, pair.first, scope);
        else
            child->loadFromXml(pair.first, scope);
    }

    // Made where it is kept: no copy of a whole Def per node.
    Node::Def* def = nullptr;
    // Within one instancing run the chain's Def is made once per template and then copied. A new
    // run number makes it afresh, so template edits between runs are seen. Outside a run it is
    // made for each node.
    if (const unsigned run = registry->instancingRun()) {
        if (!m_chainDef || m_chainDefRun != run) {
            m_chainDef.reset(makeChainDef());
            m_chainDefRun = run;
        }
        def = new Node::Def(*m_chainDef);
    } else {
        def = makeChainDef();
    }

    auto* link = new TemplateLinkInfo{this, {}, TemplateLinkInfo::NodeLink};
    if (element) {
        const Symbol madeName = node->namedByHandle() ? EmptySymbol : node->name();
        for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
            PropertyBase* property = CachedDefs::nodeDefProperty(a->Name());
            if (!property)
                continue;
            Node::readDefAttribute(def, property, a->Value(), madeName);
            if (!isName(property))
                link->overridden.insert(property);
        }
    }
    // Set after the attributes, so the caller's scope wins over them.
    def->scope = scope;
    node->setSavedDef(def);
    node->fromDef(node->savedDef());
    registry->addLinkInfo(node, link);

    std::map<const ComponentTemplate*, const TiXmlElement*> matched;
    std::vector<const TiXmlElement*> extras;
    if (element)
        for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
            registry->mergeComponentTemplates(this, child, &matched, &extras);
    // Without a matching element a component loads from its template alone; one that cannot be
    // added is left out and the node still loads.
    for (ComponentTemplate* componentTemplate : componentTemplates) {
        Component* component = node->addComponent(componentTemplate->className);
        if (!component)
            continue;
        auto it = matched.empty() ? matched.end() : matched.find(componentTemplate);
        componentTemplate->loadComponent(component, it == matched.end() ? nullptr : it->second);
    }
    for (const TiXmlElement* extra : extras)
        node->loadComponentFromXml(extra);

    node->callInit(nullptr);
}

// Walking the chain backwards applies the nearest template last, so it wins. For RedDoor derived
// from Door with rotation 0.5, the copy of Door's Def takes RedDoor's name and position and keeps
// the 0.5. The caller owns the result.
Node::Def* NodeTemplate::makeChainDef() const
{
    // Nothing here recurses, so the scratch list is shared between calls.
    static std::vector<OverriderLinkInfo> chain;
    chain.clear();
    TemplateBase* self = const_cast<NodeTemplate*>(this);
    const auto* root = static_cast<const NodeTemplate*>(templates()->getTemplateHierarchy(self, &chain));
    auto* def = new Node::Def(root->def);
    for (auto step = chain.rbegin(); step != chain.rend(); ++step) {
        auto* overrider = static_cast<NodeTemplate*>(step->first);
        // A name does not count as an override, so it is copied on its own at each step.
        def->name = overrider->def.name;
        for (PropertyBase* property : step->second->overridden)
            property->transferValue(&overrider->def, def);
    }
    return def;
}

void NodeTemplate::linkedObjects(std::vector<Node*>* out, bool recursive) const
{
    if (!out)
        return;
    // Qualified, because this method hides the base's list of the same name.
    for (const void* object : TemplateBase::linkedObjects)
        out->push_back(static_cast<Node*>(const_cast<void*>(object)));
    if (!recursive)
        return;
    for (const TemplateBase* derived : derivedTemplates)
        if (derived->kind == NodeTemplateKind)
            static_cast<const NodeTemplate*>(derived)->linkedObjects(out, true);
}

bool NodeTemplate::saveToXml(TiXmlElement* parent)
{
    if (!parent)
        return false;
    TemplateManager* registry = templates();
    const TemplateLinkInfo* link = registry->getLinkInfo(this);
    TiXmlElement element("node");
    // Becomes true when the element is worth writing: it has no link, names a parent template, or
    // holds an overridden property, a sub-node or a component. A name alone is not enough.
    bool carries = link == nullptr;
    if (!name.empty())
        element.SetAttribute("templateName", name.c_str());
    if (link && link->templ && !link->templ->name.empty()) {
        element.SetAttribute("ref", link->templ->name.c_str());
        carries = true;
    }

    std::vector<PropertyBase*> properties;
    Singleton<PropertyManager>::instance()->getClassProperties(properties, TemplateNodeDefClass);
    std::string text;
    for (PropertyBase* property : properties) {
        bool write;
        if (!link)
            write = !property->isDefault(&def);
        else
            write = link->isOverridden(property) || (isName(property) && !property->isDefault(&def));
        if (!write)
            continue;
        text.clear();
        const StringUtils::ExactFloats exact;
        property->getString(&def, text);
        element.SetAttribute(property->name().c_str(), text.c_str());
        if (!isName(property))
            carries = true;
    }

    for (NodeTemplate* sub : subnodeTemplates)
        if (sub->saveToXml(&element))
            carries = true;
    for (ComponentTemplate* c : componentTemplates)
        if (c->saveToXml(&element))
            carries = true;
    // InsertEndChild stores a copy, so the element must be complete by now; the local one dies
    // with this call.
    if (carries)
        parent->InsertEndChild(element);
    return carries;
}

} // namespace KRN
