// Node's Def, its XML load and save, and the save-game dumps.
#include "core/Node.h"

#include "componentsystem/ComponentManager.h"
#include "core/NodeInternal.h"
#include "core/NodeManager.h"
#include "core/NodeServices.h"
#include "core/NodeTemplate.h"
#include "core/Notices.h"
#include "core/PropertyText.h"
#include "core/PropertyManager.h"
#include "core/SceneManager.h"
#include "core/TemplateManager.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace KRN {

// ---- Def

Node::Def::~Def() { TemplateManager::forget(this); }

void Node::Def::fromDef(const Def& other)
{
    name = other.name;
    position = other.position;
    pivot = other.pivot;
    scale = other.scale;
    shear = other.shear;
    rotation = other.rotation;
    useParentTransform = other.useParentTransform;
    active = other.active;
    persistent = other.persistent;
    transcending = other.transcending;
    deleted = other.deleted;
    dynamic = other.dynamic;
    blendable = other.blendable;
    layer = other.layer;
    scope = other.scope;
}

const Node::Def* Node::defaultDef()
{
    static const Def defaults;
    return &defaults;
}

// ---- Definition

void Node::fromDef(const Def* def)
{
    if (!def)
        return;
    if (!def->name.empty())
        setName(def->name);
    setActive(def->active);
    m_position = def->position;
    m_pivot = def->pivot;
    m_scale = def->scale;
    m_rotation = def->rotation;
    m_shear = def->shear;
    m_layer = def->layer;
    inheritLayer(def->layer);
    m_dynamic = def->dynamic;
    setBlendable(def->blendable);
    m_persistent = def->persistent;
    m_transcending = def->transcending;
    m_deleted = def->deleted;
    m_useParentTransform = def->useParentTransform;
    transformChanged();
}

void Node::toDef(Def* def) const
{
    if (!def)
        return;
    def->name = m_savedDef ? m_savedDef->name : m_handleNamed ? EmptySymbol : m_name;
    def->active = m_active;
    def->position = m_position;
    def->pivot = m_pivot;
    def->scale = m_scale;
    def->rotation = m_rotation;
    def->shear = m_shear;
    def->layer = m_layer;
    def->dynamic = m_dynamic;
    def->blendable = m_blendable;
    def->deleted = m_deleted;
    def->persistent = m_persistent;
    def->transcending = m_transcending;
    def->useParentTransform = m_useParentTransform;
}

void Node::xmlToDef(Def* def, const TiXmlElement* element) { xmlToDef(def, element, EmptySymbol); }

void Node::xmlToDef(Def* def, const TiXmlElement* element, Symbol madeName)
{
    if (!def || !element)
        return;
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
        if (PropertyBase* p = CachedDefs::nodeDefProperty(a->Name()))
            readDefAttribute(def, p, a->Value(), madeName);
}

void Node::readDefAttribute(Def* def, PropertyBase* property, const char* value, Symbol madeName)
{
    if (property == CachedDefs::nodeDefName && !madeName.empty() && value &&
        std::strcmp(madeName.c_str(), value) == 0)
        def->name = madeName;
    else
        property->setString(def, value);
}

void Node::setSavedDef(Def* def)
{
    if (def == m_savedDef)
        return;
    delete m_savedDef;
    m_savedDef = def;
}

// ---- XML

void Node::loadFromXml(const TiXmlElement* element, FixedSymbol scope)
{
    if (!element)
        return;
    if (const char* ref = element->Attribute("ref")) {
        TemplateManager* templates = Singleton<TemplateManager>::instance();
        if (NodeTemplate* nodeTemplate = templates->getNodeTemplate(ref)) {
            nodeTemplate->loadObject(this, element, scope);
        } else {
            const char* name = element->Attribute("name");
            char text[2048];
            std::snprintf(text, sizeof text, "template %s not found (reqested by %s)", ref, name ? name : "");
            NodeInternal::notifyError(text, this);
            // Kept as read, so that a save writes it back instead of losing it.
            delete m_unreadElement;
            m_unreadElement = element->Clone()->ToElement();
            const char* persistent = element->Attribute("persistent");
            m_persistent = persistent && std::strcmp(persistent, "true") == 0;
        }
        return;
    }
    if (const char* deleted = element->Attribute("deleted"); deleted && std::strcmp(deleted, "true") == 0) {
        fromDef(defaultDef());
        m_deleted = true;
        return;
    }

    for (const TiXmlElement* child = element->FirstChildElement("node"); child;
         child = child->NextSiblingElement("node")) {
        Node* node = NodeManager::create(child->Attribute("name"), scope);
        if (!node)
            break; // the node pool is full
        addChild(node->handle);
        node->loadFromXml(child, scope);
    }

    auto* def = new Def;
    xmlToDef(def, element, m_handleNamed ? EmptySymbol : m_name);
    def->scope = scope;
    setSavedDef(def);
    fromDef(m_savedDef);

    // Looked up, not interned: no child is named "pivot" unless it is interned.
    Node* pivot = m_children.empty() ? nullptr : getChild(FindSymbol("pivot"), false);
    if (pivot) {
        m_pivot = pivot->position();
        m_savedDef->pivot = m_pivot;
        setDirty();
        setBoundingBoxDirty(true, true);
        removeChild(pivot->handle);
        // Detached for good: a parent link left behind would point into this
        // node's slot once it is gone (an unload destroys it first).
        pivot->orphan();
        NodeManager::delayedDestroy(pivot, false);
    }

    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (std::strcmp(child->Value(), "node") == 0)
            continue;
        loadComponentFromXml(child);
    }

    callInit(nullptr);
}

Component* Node::loadComponentFromXml(const TiXmlElement* element)
{
    if (!element)
        return nullptr;
    const char* className = element->Value();
    // Looked up without interning: class names in data are outside input.
    const u32 type = ComponentManager::typeSafe(FindFixedSymbol(className));
    if (type == ComponentManager::unregisteredType || ComponentManager::isAbstract(type)) {
        NodeInternal::notifyError(std::string("Component ") + (className ? className : "") + " does not exist!", this);
        return nullptr;
    }
    // An element naming a component template ("ref") is read like any other:
    // the template registry holds node templates only.
    Component* component = addComponent(type);
    if (component)
        component->loadFromXml(element);
    return component;
}

namespace {

// The "Node::Def" properties in registration order.
std::vector<PropertyBase*> defProperties()
{
    std::vector<PropertyBase*> list;
    Singleton<PropertyManager>::instance()->getClassProperties(list, NodeInternal::NodeDefClass);
    return list;
}

void writeAttribute(TiXmlElement* element, PropertyBase* property, const Node::Def* def)
{
    const StringUtils::ExactFloats exact;
    std::string text;
    property->getString(const_cast<Node::Def*>(def), text);
    element->SetAttribute(property->name().c_str(), text.c_str());
}

} // namespace

namespace {

// A live node, written from its saved Def: its children of its own scope, its
// components as they save themselves, and for a linked node the properties
// its link says were overridden.
struct LiveNode {
    Node* node;

    const Node::Def* def() const { return node->savedDef(); }
    const void* key() const { return node; }
    std::vector<LiveNode> children() const
    {
        std::vector<LiveNode> out;
        for (Node* child : node->children())
            if (child->scope() == node->scope())
                out.push_back({child});
        return out;
    }
    bool writeChild(TiXmlElement* element, bool noTemplateRefs, bool parentLinked) const
    {
        return node->saveToXml(element, noTemplateRefs, parentLinked);
    }
    bool writeComponents(TiXmlElement* element, bool noTemplateRefs) const
    {
        bool written = false;
        for (Component* c : node->components())
            if (c->saveToXml(element, noTemplateRefs))
                written = true;
        return written;
    }
    // A saved scale that would leave a body the node holds without shape (a
    // level loaded so) is written as the nearest sound one, and told; the
    // node itself keeps it.
    void writeProperty(TiXmlElement* element, PropertyBase* p) const
    {
        const auto soundScale = NodeServices::physicsBody().soundScale;
        if (!soundScale || p->name() != FindFixedSymbol("scale") || !node->holdsBody()) {
            writeAttribute(element, p, def());
            return;
        }
        const int32_t type = p->typeId();
        const V2f scale = def()->scale;
        const V2f sound = soundScale(node, scale);
        std::string text;
        {
            const StringUtils::ExactFloats exact;
            StringUtils::fromType(text, &sound, type, p->format().c_str());
        }
        element->SetAttribute(p->name().c_str(), text.c_str());
        if (sound == scale)
            return;
        std::string was;
        StringUtils::fromType(was, &scale, type, "%g");
        const std::string notice =
            std::string(node->fullName().c_str()) + ": the scale " + was + " leaves its body no shape; saved as " + text;
        Notices::notify(WarnLevel::Warning, notice.c_str(), node);
    }
    bool writesProperty(PropertyBase* p, const TemplateLinkInfo* link) const
    {
        return link ? link->isOverridden(p) : !p->isDefault(const_cast<Node::Def*>(def()));
    }
};

// A dumped Def tree: its child Defs, the sync properties of its component
// Defs, and for a linked Def what differs from its template's Def (without
// that Def the defaults stand in).
struct DumpedDef {
    Node::Def* node;

    const Node::Def* def() const { return node; }
    const void* key() const { return node; }
    std::vector<DumpedDef> children() const
    {
        std::vector<DumpedDef> out;
        for (Node::Def* child : node->childDefs)
            out.push_back({child});
        return out;
    }
    bool writeChild(TiXmlElement* element, bool noTemplateRefs, bool parentLinked) const
    {
        return Node::dynamicDefToXml(node, element, noTemplateRefs, parentLinked);
    }
    bool writeComponents(TiXmlElement* element, bool noTemplateRefs) const
    {
        bool written = false;
        for (Component::Def* c : node->componentDefs) {
            const TemplateLinkInfo* link = noTemplateRefs ? nullptr : TemplateManager::find(c);
            if (Component::saveDefToXml(c, element, link, true))
                written = true;
        }
        return written;
    }
    bool writesProperty(PropertyBase* p, const TemplateLinkInfo* link) const
    {
        const auto* reference =
            link ? static_cast<const Node::Def*>(Singleton<TemplateManager>::instance()->templateDef(link)) : nullptr;
        return reference ? !p->compare(node, const_cast<Node::Def*>(reference)) : !p->isDefault(node);
    }
    void writeProperty(TiXmlElement* element, PropertyBase* p) const { writeAttribute(element, p, node); }
};

// The one writer of a node's element, for live nodes and dumps alike.
template <class Source>
bool writeNodeElement(const Source& source, TiXmlElement* parent, bool noTemplateRefs, bool parentLinked)
{
    const Node::Def* def = source.def();
    TiXmlElement element("node");
    if (!def->name.empty())
        element.SetAttribute("name", def->name.c_str());
    const TemplateLinkInfo* link = noTemplateRefs ? nullptr : TemplateManager::find(source.key());
    const bool linked = link != nullptr;
    if (link && link->templ && !link->templ->name.empty())
        element.SetAttribute("ref", link->templ->name.c_str());
    TemplateManager* templates = Singleton<TemplateManager>::instance();
    // A child a template instance has beyond its template's (one without a
    // link of its own, or made from a template of its own) exists only in
    // this file: it is written even when it holds nothing but defaults, or
    // saving would lose it.
    const auto extra = [&](const Source& node) {
        return !TemplateManager::find(node.key()) || templates->referencesTemplateRoot(node.key());
    };
    bool written = !parentLinked || (!noTemplateRefs && extra(source));

    const std::vector<Source> children = source.children();
    for (size_t i = 0; i < children.size(); ++i) {
        const Source& child = children[i];
        const bool childNoRefs = noTemplateRefs && !templates->referencesTemplateRoot(child.key());
        // A load puts an extra child after the template's child written
        // before it, and before every template child written after it: the
        // template child an extra one follows is written, so the order stays.
        const bool keepsOrder = linked && !noTemplateRefs && !extra(child) && i + 1 < children.size() &&
                                extra(children[i + 1]);
        if (child.writeChild(&element, childNoRefs, linked && !keepsOrder))
            written = true;
    }
    if (source.writeComponents(&element, noTemplateRefs))
        written = true;
    for (PropertyBase* p : defProperties()) {
        if (p->name() == FindFixedSymbol("name"))
            continue;
        if (source.writesProperty(p, link)) {
            source.writeProperty(&element, p);
            written = true;
        }
    }
    if (written)
        parent->InsertEndChild(element);
    return written;
}

} // namespace

bool Node::saveToXml(TiXmlElement* parent, bool noTemplateRefs, bool parentLinked)
{
    if (!parent)
        return false;
    // A node without a saved Def is a deleted one, with nothing of its own to
    // save but its deletion, or one whose template was missing, saved back
    // as it was read.
    if (!m_savedDef) {
        if (m_unreadElement) {
            parent->InsertEndChild(*m_unreadElement);
            return true;
        }
        if (!m_deleted)
            return false;
        TiXmlElement element("node");
        element.SetAttribute("name", name().c_str());
        element.SetAttribute("deleted", "true");
        parent->InsertEndChild(element);
        return true;
    }
    return writeNodeElement(LiveNode{this}, parent, noTemplateRefs, parentLinked);
}

// ---- Save-game dumps

Node::Def* Node::dumpToDef(Node* node, bool settlePhysics)
{
    if (!node)
        return nullptr;
    const NodeServices::PhysicsBody& bodies = NodeServices::physicsBody();
    const NodeServices::AnimationControl& animation = NodeServices::animationControl();
    Component* body = settlePhysics ? NodeInternal::findByClass(node, bodies.className) : nullptr;
    Component* controller = nullptr;
    bool unflipped = false;
    if (body) {
        controller = NodeInternal::findByClass(node, animation.className);
        if (controller && animation.finishSmoothFlip && animation.isFlipped && animation.setFlip) {
            animation.finishSmoothFlip(controller);
            if (animation.isFlipped(controller)) {
                animation.setFlip(controller, false);
                unflipped = true;
                NodeServices::stepPhysics(1.0f / 180.0f);
            }
        }
        if (bodies.updateNodeTransformation)
            bodies.updateNodeTransformation(body);
        if (bodies.buildHierarchy)
            bodies.buildHierarchy(body);
    }

    Def* def = new Def(*defaultDef());
    node->toDef(def);
    def->scope = node->m_scope;
    if (const TemplateLinkInfo* link = TemplateManager::find(node))
        Singleton<TemplateManager>::instance()->addDefinitionLink(def, *link);
    for (Node* child : node->m_children)
        def->childDefs.push_back(dumpToDef(child, false));
    for (Component* c : node->m_components) {
        if (c->transient())
            continue;
        Component::Def* componentDef = c->createDef();
        if (!componentDef)
            continue;
        componentDef->className = c->className();
        if (const TemplateLinkInfo* link = TemplateManager::find(c))
            Singleton<TemplateManager>::instance()->addDefinitionLink(componentDef, *link);
        def->componentDefs.push_back(componentDef);
    }

    if (body && bodies.flattenHierarchy)
        bodies.flattenHierarchy(body);
    if (unflipped)
        animation.setFlip(controller, true);
    return def;
}

bool Node::dynamicDefToXml(Def* def, TiXmlElement* parent, bool noTemplateRefs, bool parentLinked)
{
    if (!def || !parent)
        return false;
    return writeNodeElement(DumpedDef{def}, parent, noTemplateRefs, parentLinked);
}

void Node::freeDef(Def* def)
{
    if (!def)
        return;
    for (Def* child : def->childDefs)
        freeDef(child);
    for (Component::Def* c : def->componentDefs)
        delete c;
    delete def;
}

bool Node::loadedFromDump() const
{
    const Node* r = root();
    if (!r->m_persistent || r->m_scope != SceneManager::levelScope())
        return false;
    const auto userProgressLoaded = NodeServices::savedProgress().userProgressLoaded;
    return (userProgressLoaded && userProgressLoaded()) || r->m_transcending;
}

TemplateBase* Node::myTemplate() const
{
    const TemplateLinkInfo* link = TemplateManager::find(this);
    return link ? link->templ : nullptr;
}

Symbol Node::myTemplateName() const
{
    const TemplateBase* t = myTemplate();
    return t ? t->name : EmptySymbol;
}

} // namespace KRN
