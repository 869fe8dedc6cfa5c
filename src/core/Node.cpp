// Caches: the world matrix, its decomposition and both boxes are recomputed
// only when their flag is set. setDirty marks a node and every descendant
// that uses its parent's transform, stopping at descendants already marked
// (a marked node's subtree is always marked: computing a descendant computes
// its ancestors first). Box flags climb only through nodes that use their
// parent's transform.
#include "core/Node.h"

#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Fatal.h"
#include "core/EditMode.h"
#include "core/Initializer.h"
#include "core/NameDatabase.h"
#include "core/NameUtils.h"
#include "core/NodeManager.h"
#include "core/NodeServices.h"
#include "core/NodeUtils.h"
#include "core/Notices.h"
#include "core/PropertyManager.h"
#include "core/PropertyRegistrar.h"
#include "core/SavegameManager.h"
#include "core/SceneManager.h"
#include "core/NodeTemplate.h"
#include "core/TemplateManager.h"

#include <tinyxml.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace KRN {

namespace CachedDefs {
PropertyBase* nodeDefPosition = nullptr;
PropertyBase* nodeDefPivot = nullptr;
PropertyBase* nodeDefRotation = nullptr;
PropertyBase* nodeDefScale = nullptr;
PropertyBase* nodeDefShear = nullptr;
PropertyBase* nodeDefLayer = nullptr;
std::vector<PropertyBase*> nodeDefAll;

PropertyBase* nodeDefProperty(const char* name)
{
    if (!name)
        return nullptr;
    if (nodeDefAll.empty())
        return Singleton<PropertyManager>::instance()->get("Node::Def", name);
    for (PropertyBase* p : nodeDefAll)
        if (std::strcmp(p->name().c_str(), name) == 0)
            return p;
    return nullptr;
}
} // namespace CachedDefs

namespace {

bool g_preMainQueued = false;
const bool g_preMainAdded = Node::registerPreMain();

constexpr const char* NodeClass = "Node";
constexpr const char* NodeDefClass = "Node::Def";

int sceneState() { return Singleton<SceneManager>::instance()->sceneState(); }

bool editMode() { return EditMode::on(); }

void emitNodeEvent(const Node* node, const char* name, void* payload)
{
    if (Singleton<EventManager>::exists())
        Singleton<EventManager>::instance()->emitNodeEvent(node, name, payload);
}

void notifyError(const std::string& text, Node* node)
{
    Notices::notify(WarnLevel::Error, text.c_str(), node);
}

AxisAlignedBox2f emptyBox()
{
    AxisAlignedBox2f box;
    box.min = V2f(FLT_MAX, FLT_MAX);
    box.max = V2f(-FLT_MAX, -FLT_MAX);
    return box;
}

void grow(AxisAlignedBox2f& box, V2f p)
{
    box.min = glm::min(box.min, p);
    box.max = glm::max(box.max, p);
}

void grow(AxisAlignedBox2f& box, const AxisAlignedBox2f& other)
{
    grow(box, other.min);
    grow(box, other.max);
}

bool hasArea(const AxisAlignedBox2f& box) { return box.max.x - box.min.x > 0.0f && box.max.y - box.min.y > 0.0f; }

bool contains(const AxisAlignedBox2f& box, V2f p)
{
    return p.x >= box.min.x && p.x <= box.max.x && p.y >= box.min.y && p.y <= box.max.y;
}

bool overlaps(const AxisAlignedBox2f& a, const AxisAlignedBox2f& b)
{
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y;
}

bool inside(const AxisAlignedBox2f& inner, const AxisAlignedBox2f& outer)
{
    return inner.min.x >= outer.min.x && inner.max.x <= outer.max.x && inner.min.y >= outer.min.y &&
           inner.max.y <= outer.max.y;
}

V2f parallax(V2f p, float factor, V2f centre) { return factor == 0.0f ? p : p * (1.0f - factor) + centre * factor; }

// The centre of the render manager's first active camera, when cameras are there.
bool firstCameraCentre(V2f& centre)
{
    const NodeServices::Cameras& cams = NodeServices::cameras();
    if (!cams.activeCameras || !cams.center)
        return false;
    std::vector<const Camera2D*> active;
    cams.activeCameras(active);
    if (active.empty())
        return false;
    centre = cams.center(active.front());
    return true;
}

Component* findByClass(const Node* node, const char* className)
{
    const u32 type = NodeServices::typeOf(className);
    return type == ComponentInfo::Unregistered ? nullptr : node->getComponentByType(type, true);
}

PropertyBase* defProperty(const char* name) { return Singleton<PropertyManager>::instance()->get(NodeDefClass, name); }

} // namespace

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

Node::~Node()
{
    delete m_savedDef;
    delete m_unreadElement;
}

// ---- Properties

bool Node::registerPreMain()
{
    (void)g_preMainAdded;
    if (!g_preMainQueued) {
        Initializer::AddInitializer(&Node::preMain);
        g_preMainQueued = true;
    }
    return true;
}

void Node::preMain()
{
    g_preMainQueued = false;
    // Queued again for a later start-up in the same process (the property
    // registry is emptied at shut-down).
    Initializer::AddTerminator([] {
        for (PropertyBase** p : {&CachedDefs::nodeDefPosition, &CachedDefs::nodeDefPivot, &CachedDefs::nodeDefRotation,
                                 &CachedDefs::nodeDefScale, &CachedDefs::nodeDefShear, &CachedDefs::nodeDefLayer})
            *p = nullptr;
        CachedDefs::nodeDefAll.clear();
        Node::registerPreMain();
    });

    const char* hidden = "visible=false";
    PropertyRegistrar<Node, Def> live(NodeClass);
    live.rw("active", &Node::active, &Node::setActive, true);
    live.rw<PropertyType::Name>("name", &Node::name, static_cast<void (Node::*)(Symbol)>(&Node::setName),
                                EmptySymbol);
    live.rw("position", &Node::position, &Node::setPosition, V2f(0.0f));
    live.rw<PropertyType::Angle>("rotation", &Node::rotation, &Node::setRotation, 0.0f);
    live.rw("scale", &Node::scale, &Node::setScale, V2f(1.0f));
    live.rw("shear", &Node::shear, &Node::setShear, V2f(0.0f));
    live.rw("useParentTransform", &Node::useParentTransform, &Node::setUseParentTransform, true);
    live.rw("dynamic", &Node::dynamic, &Node::setDynamic, false);
    live.rw("blendable", &Node::blendable, &Node::setBlendable, false);
    live.rw("persistent", &Node::persistent, &Node::setPersistent, false, hidden);
    live.rw("deleted", &Node::deleted, &Node::setDeleted, false, hidden);
    live.rw("transcending", &Node::transcending, &Node::setTranscending, false, hidden);
    live.rw<Layer::EnumId>("layer", &Node::layer, &Node::setLayer, Layer::None);
    live.rw("pivot", &Node::pivot, &Node::setPivot, V2f(0.0f));
    live.ro("size", &Node::size, hidden);
    live.ro("worldPosition", &Node::worldPosition, hidden);
    live.ro("pivotWorldPosition", &Node::pivotWorldPosition, hidden);
    live.wo<PropertyType::Symbol>("selectActiveChild", &Node::selectActiveChild, hidden);
    live.callback("destroy", &Node::destroyCallback, hidden).unsaved();

    PropertyRegistrar<Node, Def> saved(NodeClass);
    saved.def("active", &Def::active);
    saved.def<PropertyType::Name>("name", &Def::name);
    saved.def("position", &Def::position);
    saved.def("rotation", &Def::rotation, "step=0.1 ");
    saved.def("scale", &Def::scale);
    saved.def("shear", &Def::shear);
    saved.def("useParentTransform", &Def::useParentTransform);
    saved.def("dynamic", &Def::dynamic);
    saved.def("blendable", &Def::blendable);
    saved.def("persistent", &Def::persistent, hidden);
    saved.def("deleted", &Def::deleted, hidden);
    saved.def("transcending", &Def::transcending, hidden);
    saved.def("pivot", &Def::pivot);
    saved.def<Layer::EnumId>("layer", &Def::layer);

    CachedDefs::nodeDefPosition = defProperty("position");
    CachedDefs::nodeDefPivot = defProperty("pivot");
    CachedDefs::nodeDefRotation = defProperty("rotation");
    CachedDefs::nodeDefScale = defProperty("scale");
    CachedDefs::nodeDefShear = defProperty("shear");
    CachedDefs::nodeDefLayer = defProperty("layer");
    CachedDefs::nodeDefAll.clear();
    Singleton<PropertyManager>::instance()->getClassProperties(CachedDefs::nodeDefAll, NodeDefClass);
}

// ---- Creation and destruction

void Node::create(PoolHandle handle, const char* name, FixedSymbol scope)
{
    this->handle = handle;
    m_initStage = 0;
    m_name = EmptySymbol;
    delete m_savedDef;
    m_savedDef = nullptr;
    delete m_unreadElement;
    m_unreadElement = nullptr;
    setName(Symbolize(name));
    m_fullName = m_name;
    m_parent = nullptr;
    m_worldDirty = m_decompositionDirty = m_localBoxDirty = m_worldBoxDirty = true;
    m_changed = true;
    m_children.clear();
    m_components.clear();
    m_components.reserve(3);
    m_tags = 0;
    m_scope = scope;
}

void Node::destroy(bool onlyIfRoot)
{
    delete m_savedDef;
    m_savedDef = nullptr;
    delete m_unreadElement;
    m_unreadElement = nullptr;
    // Last child first; each takes its own subtree with it.
    const std::vector<Node*> children = m_children;
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        NodeManager::cleanupNode(*it, onlyIfRoot);
    ComponentManager::freeChain(m_components);
    m_children.clear();
    TemplateManager::forget(this);
    if (Singleton<EventManager>::exists())
        Singleton<EventManager>::instance()->unsubscribeAll(this);
}

void Node::destroyCallback() { NodeManager::delayedDestroy(this, false); }

// ---- Naming

void Node::setName(Symbol name)
{
    const Symbol requested = name;
    if (name.empty()) {
        char text[24];
        std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(handle.value()));
        name = Symbolize(text);
    } else if (name == m_name) {
        return;
    }
    m_name = name;
    if (m_savedDef)
        m_savedDef->name = requested;
    if (m_initStage >= int(InitStage::Created))
        updatePathName(true);
}

void Node::updatePathName(bool makeUnique)
{
    Symbol fullName = m_name;
    if (m_parent) {
        char text[1024];
        std::snprintf(text, sizeof text, "%s.%s", m_parent->m_fullName.c_str(), m_name.c_str());
        fullName = Symbolize(text);
    }
    const Symbol oldFullName = m_fullName;
    NodeManager::removeNodeName(this);
    if (makeUnique) {
        const Symbol unique = NodeUtils::getNewNodeName(fullName);
        if (unique != fullName) {
            const char* text = unique.c_str();
            const char* point = std::strrchr(text, '.');
            m_name = Symbolize(point ? point + 1 : text);
            if (m_savedDef)
                m_savedDef->name = m_name;
            fullName = unique;
        }
    }
    if (fullName != oldFullName && m_savedDef && sceneState() == SceneManager::SceneRunning)
        NameDatabase::removeNode(this);
    m_fullName = fullName;
    NodeManager::setNodeName(this, m_fullName);
    for (Node* child : m_children)
        child->updatePathName(false);
}

// ---- Hierarchy

Node* Node::root()
{
    Node* node = this;
    while (node->m_parent)
        node = node->m_parent;
    return node;
}

const Node* Node::root() const { return const_cast<Node*>(this)->root(); }

void Node::getChildren(std::vector<Node*>* out) const
{
    if (out)
        out->insert(out->end(), m_children.begin(), m_children.end());
}

void Node::getDescendants(std::vector<Node*>* out) const
{
    if (!out)
        return;
    for (Node* child : m_children) {
        out->push_back(child);
        child->getDescendants(out);
    }
}

unsigned int Node::numDescendants() const
{
    unsigned int n = 0;
    for (const Node* child : m_children)
        n += 1 + child->numDescendants();
    return n;
}

void Node::addChild(PoolHandle child)
{
    Node* node = NodeManager::getNode(child);
    if (!node || node == this)
        return;
    m_children.push_back(node);
    node->setParent(handle);
    setBoundingBoxDirty(true, true);
}

void Node::removeChild(PoolHandle child)
{
    auto it = std::find_if(m_children.begin(), m_children.end(),
                           [child](const Node* n) { return n->handle == child; });
    if (it == m_children.end())
        return;
    Node* removed = *it;
    m_children.erase(it);
    // The removed node's cached world transform took this node's into account.
    removed->transformChanged();
    setBoundingBoxDirty(true, true);
}

void Node::setParent(PoolHandle parent)
{
    m_parent = NodeManager::getNode(parent);
    // The world transform of the moved subtree now starts from another parent.
    transformChanged();
    if (m_initStage >= int(InitStage::Created))
        updatePathName(true);
}

void Node::orphan()
{
    m_parent = nullptr;
    transformChanged();
    if (m_initStage >= int(InitStage::Created))
        updatePathName(true);
}

Node* Node::getChild(Symbol name, bool recursive) const
{
    for (Node* child : m_children)
        if (child->m_name == name)
            return child;
    if (recursive)
        for (Node* child : m_children)
            if (Node* found = child->getChild(name, true))
                return found;
    return nullptr;
}

Node* Node::getAssertedChild(Symbol name, bool recursive) const
{
    Node* child = getChild(name, recursive);
    KRN_FATAL_IF(!child, "node %s has no child %s", m_fullName.c_str(), name.c_str());
    return child;
}

Node* Node::getChildByPath(const char* path) const
{
    if (!path || !*path)
        return nullptr;
    // Whole, never cut: a cut text could be the full name of another node.
    const std::string text = std::string(m_fullName.c_str()) + "." + path;
    const Symbol fullName = FindSymbol(text.c_str());
    return fullName.empty() ? nullptr : NodeManager::getNode(fullName);
}

unsigned int Node::numPhysicalChildren() const
{
    unsigned int n = 0;
    for (const Node* child : m_children)
        if (child->isPhysical())
            ++n;
    return n;
}

bool Node::isPhysical() const { return findByClass(this, NodeServices::physicsBody().className) != nullptr; }

bool Node::hasPhysicalChild() const
{
    return std::any_of(m_children.begin(), m_children.end(), [](const Node* c) { return c->isPhysical(); });
}

void Node::selectActiveChild(Symbol name)
{
    for (Node* child : m_children)
        child->setActive(child->m_name == name);
}

Node* Node::find(Symbol fullName) { return NodeManager::getNode(fullName); }

Node* Node::find(Node* base, Symbol path) { return find(base, path.ptr()); }

Node* Node::find(Node* base, const char* path)
{
    if (!path || !*path)
        return nullptr;
    const std::string expanded = NameUtils::expandPath(base, path);
    if (expanded.empty())
        return base;
    const std::string nodePath = NameUtils::getNodePath(expanded.c_str());
    // Resolved whole or not at all: a cut path could name another node.
    if (expanded.size() > MaxExpandedPath || nodePath.size() > MaxSymbolLength) {
        notifyError("path too long to name a node (" + std::to_string(expanded.size()) + " bytes): " +
                        std::string(path).substr(0, 64) + "...",
                    base);
        return nullptr;
    }
    // Node names are interned when nodes are named: a name never interned names no node.
    const Symbol fullName = FindSymbol(nodePath.c_str());
    return fullName.empty() ? nullptr : NodeManager::getNode(fullName);
}

Node* Node::get(PoolHandle handle) { return NodeManager::getNode(handle); }

// ---- Components

Component* Node::addComponent(FixedSymbol className, void* data)
{
    const u32 type = ComponentManager::typeSafe(className);
    if (type == ComponentManager::unregisteredType) {
        notifyError(std::string("Component ") + className.c_str() + " does not exist!", this);
        return nullptr;
    }
    return addComponent(type, data);
}

Component* Node::addComponent(u32 type, void* data)
{
    return ComponentManager::allocate(type, handle, m_components, data);
}

void Node::addComponent(Component* component)
{
    if (component && component->owner() != this) {
        if (component->owner())
            component->setOwner(nullptr);
        component->setOwner(this);
    }
}

Component* Node::copyComponent(Component* source)
{
    if (!source)
        return nullptr;
    Component* copy = addComponent(source->type());
    if (!copy)
        return nullptr;
    Component::Def* def = ComponentManager::createDef(source->className(), nullptr);
    if (def) {
        source->toDef(def);
        copy->fromDef(def, true);
        delete def;
    }
    copy->setTransient(source->transient());
    return copy;
}

void Node::initComponent(Component* component)
{
    if (!component)
        return;
    const int state = sceneState();
    component->callInit(InitStage::Created);
    if (state > SceneManager::SceneLoading)
        component->callInit(InitStage::SceneLoaded);
    if (state > SceneManager::SceneObjectsLoaded)
        component->callInit(InitStage::LevelStarted);
}

void Node::removeComponent(FixedSymbol className)
{
    if (Component* c = ComponentManager::getComponent(className, m_components))
        removeComponent(c, true);
}

void Node::removeComponent(Component* component, bool free)
{
    if (!component || component->owner() != this)
        return;
    if (free)
        ComponentManager::freeComponent(component->type(), component->handle);
    else
        component->setOwner(nullptr);
}

Component* Node::getComponentByType(u32 type, bool implements, Symbol name, bool anyIfNameMissing,
                                    bool recursive) const
{
    Component* result = nullptr;
    for (Component* c : m_components) {
        if (!(implements ? ComponentManager::implements(c->type(), type, true) : c->type() == type))
            continue;
        if (name.empty() || c->name() == name) {
            result = c;
            break;
        }
        if (anyIfNameMissing)
            result = c; // the last match stands in when none has the name
    }
    if (!result && recursive)
        for (Node* child : m_children)
            if ((result = child->getComponentByType(type, implements, name, anyIfNameMissing, true)))
                break;
    return result;
}

Component* Node::getAssertedComponent(u32 type, bool implements, Symbol name, bool anyIfNameMissing,
                                      bool recursive) const
{
    Component* c = getComponentByType(type, implements, name, anyIfNameMissing, recursive);
    KRN_FATAL_IF(!c, "node %s has no component %s", m_fullName.c_str(), ComponentManager::getNameSafe(type));
    return c;
}

Component* Node::getAssertedComponent(u32 type) const { return getAssertedComponent(type, false, EmptySymbol, false, false); }

void Node::getComponents(std::vector<Component*>* out, u32 type, bool implements, bool recursive,
                         bool includeSelf) const
{
    if (!out)
        return;
    if (!recursive || includeSelf)
        for (Component* c : m_components)
            if (implements ? ComponentManager::implements(c->type(), type, true) : c->type() == type)
                out->push_back(c);
    if (recursive)
        for (Node* child : m_children)
            child->getComponents(out, type, implements, true, true);
}

namespace {

// The property of the class on the node's first component implementing it
// (with that name when given).
bool findProperty(const Node* node, const char* className, const char* componentName, const char* propertyName,
                  PropertyBase*& property, Component*& component)
{
    const FixedSymbol cls = FindFixedSymbol(className);
    const u32 type = ComponentManager::typeSafe(cls);
    if (type == ComponentManager::unregisteredType)
        return false;
    property = ComponentManager::getComponentProperty(cls, propertyName);
    if (!property)
        return false;
    Symbol name;
    if (componentName && *componentName) {
        name = FindSymbol(componentName);
        if (name.empty())
            return false;
    }
    component = node->getComponentByType(type, true, name, false, false);
    return component != nullptr;
}

} // namespace

bool Node::getPropertyValue(const char* className, const char* propertyName, void* out) const
{
    return getPropertyValue(className, nullptr, propertyName, out);
}

bool Node::getPropertyValue(const char* className, const char* componentName, const char* propertyName,
                            void* out) const
{
    PropertyBase* property = nullptr;
    Component* component = nullptr;
    if (!out || !findProperty(this, className, componentName, propertyName, property, component))
        return false;
    property->getValue(component, out);
    return true;
}

bool Node::setPropertyValue(const char* className, const char* propertyName, const void* in)
{
    return setPropertyValue(className, nullptr, propertyName, in);
}

bool Node::setPropertyValue(const char* className, const char* componentName, const char* propertyName,
                            const void* in)
{
    PropertyBase* property = nullptr;
    Component* component = nullptr;
    if (!in || !findProperty(this, className, componentName, propertyName, property, component))
        return false;
    property->setValue(component, in);
    return true;
}

bool Node::triggerPropertyCallback(const char* className, const char* propertyName)
{
    return triggerPropertyCallback(className, nullptr, propertyName);
}

bool Node::triggerPropertyCallback(const char* className, const char* componentName, const char* propertyName)
{
    PropertyBase* property = nullptr;
    Component* component = nullptr;
    if (!findProperty(this, className, componentName, propertyName, property, component) ||
        property->typeId() != PropertyType::Callback)
        return false;
    property->call(component);
    return true;
}

// ---- Tags

void Node::addTags(u64 mask, bool recursive)
{
    m_tags |= mask;
    emitNodeEvent(this, "tagsChanged", this);
    if (recursive)
        for (Node* child : m_children)
            child->addTags(mask, true);
}

void Node::removeTags(u64 mask, bool recursive)
{
    m_tags &= ~mask;
    emitNodeEvent(this, "tagsChanged", this);
    if (recursive)
        for (Node* child : m_children)
            child->removeTags(mask, true);
}

// ---- Transform

// The world matrix and the bounds of this node, its children and its
// ancestors are out of date.
void Node::transformChanged()
{
    setDirty();
    setBoundingBoxDirty(true, true);
}

void Node::setPosition(V2f position)
{
    m_position = position;
    transformChanged();
}

void Node::setPivot(V2f pivot)
{
    m_pivot = pivot;
    transformChanged();
}

void Node::setScale(V2f scale)
{
    m_scale = scale;
    transformChanged();
}

void Node::setRotation(float radians)
{
    m_rotation = radians;
    transformChanged();
}

void Node::setShear(V2f shear)
{
    m_shear = shear;
    transformChanged();
}

void Node::setUseParentTransform(bool use)
{
    m_useParentTransform = use;
    transformChanged();
}

const M23f& Node::transformation()
{
    if (m_worldDirty) {
        M23f m = (m_parent && m_useParentTransform) ? m_parent->transformation() : M23f(1.0f);
        localTransformation(&m);
        m_world = m;
        m_worldDirty = false;
    }
    return m_world;
}

void Node::localTransformation(M23f* m) const
{
    if (!m)
        return;
    V2f c0 = (*m)[0];
    V2f c1 = (*m)[1];
    (*m)[2] = c0 * m_position.x + c1 * m_position.y + (*m)[2];
    const float s = std::sin(m_rotation);
    const float c = std::cos(m_rotation);
    const V2f r0 = c * c0 + s * c1;
    const V2f r1 = -s * c0 + c * c1;
    c0 = r0;
    c1 = r1;
    if (m_shear.x != 0.0f || m_shear.y != 0.0f) {
        const V2f s0 = c0 + m_shear.y * c1;
        const V2f s1 = c1 + m_shear.x * c0;
        c0 = s0;
        c1 = s1;
    }
    (*m)[0] = c0 * m_scale.x;
    (*m)[1] = c1 * m_scale.y;
}

Decomposition decompose(const M23f& m)
{
    Decomposition d;
    d.position = m[2];
    const V2f c0 = m[0];
    const V2f c1 = m[1];
    const float l = glm::length(c0);
    const float c1Length = glm::length(c1);
    // A first column of length 0 (a scale.x of 0) has no direction of its
    // own: the second column gives the rotation, and there is no shear.
    if (!(l > 0.0f)) {
        if (c1Length > 0.0f)
            d.rotation = std::atan2(-c1.x, c1.y);
        d.scale = V2f(0.0f, c1Length);
        return d;
    }
    const V2f u = c0 / l;
    d.rotation = std::atan2(u.y, u.x);
    const float e = glm::dot(c1, u);
    const V2f orthogonal = c1 - e * u;
    const float h = glm::length(orthogonal);
    const float sigma = (u.x * orthogonal.y - u.y * orthogonal.x) > 0.0f ? 1.0f : -1.0f;
    // A second column along the first (or of length 0) leaves no height to
    // divide the shear by: it flattens the node, which keeps no shear.
    if (h < std::numeric_limits<float>::min()) {
        d.scale = V2f(l, 0.0f);
        return d;
    }
    d.shear = V2f(e * sigma / h, 0.0f);
    d.scale = V2f(l, sigma * h);
    return d;
}

void Node::setTransformation(const M23f& m)
{
    const Decomposition d = decompose(m);
    setPosition(d.position);
    setRotation(d.rotation);
    setShear(d.shear);
    setScale(d.scale);
}

void Node::setTransformation(const M33f& m)
{
    M23f t;
    t[0] = V2f(m[0]);
    t[1] = V2f(m[1]);
    t[2] = V2f(m[2]);
    setTransformation(t);
}

M33f Node::inverseTransformation()
{
    const M23f& w = transformation();
    const M33f m(V3f(w[0], 0.0f), V3f(w[1], 0.0f), V3f(w[2], 1.0f));
    // A flattened node has no inverse; its points all map to its origin.
    if (glm::determinant(m) == 0.0f) {
        M33f inverse(0.0f);
        inverse[2] = V3f(-w[2], 1.0f);
        return inverse;
    }
    return glm::inverse(m);
}

void Node::decomposeTransformation()
{
    if (!m_decompositionDirty)
        return;
    const Decomposition d = decompose(transformation());
    m_worldRotation = d.rotation;
    m_worldScale = d.scale;
    m_worldSkew = d.shear.x;
    m_decompositionDirty = false;
}

V2f Node::worldScale()
{
    if (!m_parent)
        return m_scale;
    decomposeTransformation();
    return m_worldScale;
}

float Node::worldRotation()
{
    if (!m_parent)
        return m_rotation;
    decomposeTransformation();
    return m_worldRotation;
}

float Node::worldSkew()
{
    decomposeTransformation();
    return m_worldSkew;
}

V2f Node::worldPosition() { return transformation()[2]; }

V2f Node::pivotWorldPosition() { return localToGlobal(m_pivot); }

V2f Node::parallaxedWorldPosition()
{
    V2f centre;
    const V2f p = worldPosition();
    if (!firstCameraCentre(centre))
        return p;
    return parallax(p, Layer::parallaxFactors[m_effectiveLayer], centre);
}

V2f Node::localToGlobal(V2f p)
{
    const M23f& m = transformation();
    return m[0] * p.x + m[1] * p.y + m[2];
}

V2f Node::globalToLocal(V2f p) { return V2f(inverseTransformation() * V3f(p, 1.0f)); }

void Node::setDirty()
{
    m_worldDirty = true;
    m_changed = true;
    m_decompositionDirty = true;
    for (Node* child : m_children)
        if (child->m_useParentTransform && !child->m_worldDirty)
            child->setDirty();
}

// ---- Bounds

const AxisAlignedBox2f& Node::localBoundingBox()
{
    if (!m_localBoxDirty)
        return m_localBox;
    AxisAlignedBox2f box = emptyBox();
    bool added = false;
    const NodeServices::Spatial& spatial = NodeServices::spatial();
    const u32 type = spatial.size ? NodeServices::typeOf(spatial.className) : ComponentInfo::Unregistered;
    if (type != ComponentInfo::Unregistered) {
        for (Component* c : m_components) {
            if (!ComponentManager::implements(c->type(), type, true))
                continue;
            const V2f half = spatial.size(c) * 0.5f;
            if (!(half.x > 0.0f && half.y > 0.0f))
                continue;
            const V2f centre = spatial.center ? spatial.center(c) : V2f(0.0f);
            grow(box, centre - half);
            grow(box, centre + half);
            added = true;
        }
    }
    if (!added)
        box = AxisAlignedBox2f{};
    m_localBox = box;
    m_localBoxDirty = false;
    return m_localBox;
}

const AxisAlignedBox2f& Node::boundingBox()
{
    const AxisAlignedBox2f local = localBoundingBox();
    if (!m_worldBoxDirty)
        return m_worldBox;
    AxisAlignedBox2f box;
    if (local.max.x - local.min.x > 0.0f || local.max.y - local.min.y > 0.0f) {
        box = emptyBox();
        for (V2f corner : {local.min, V2f(local.min.x, local.max.y), local.max, V2f(local.max.x, local.min.y)})
            grow(box, localToGlobal(corner));
    } else {
        const V2f p = pivotWorldPosition();
        box.min = box.max = p;
    }
    const bool everyChild = editMode();
    for (Node* child : m_children) {
        if (!child->m_active || !(everyChild || child->m_useParentTransform))
            continue;
        const AxisAlignedBox2f& childBox = child->boundingBox();
        if (hasArea(childBox))
            grow(box, childBox);
    }
    m_worldBox = box;
    m_worldBoxDirty = false;
    return m_worldBox;
}

V2f Node::size()
{
    const AxisAlignedBox2f& box = boundingBox();
    return box.max - box.min;
}

void Node::setLocalBoundingBoxDirty()
{
    m_localBoxDirty = true;
    setBoundingBoxDirty(true, true);
}

void Node::setBoundingBoxDirty(bool down, bool up)
{
    m_worldBoxDirty = true;
    if (down)
        for (Node* child : m_children)
            if (child->m_useParentTransform)
                child->setBoundingBoxDirty(true, false);
    Node* node = this;
    while (up && node->m_parent && node->m_useParentTransform) {
        node = node->m_parent;
        node->m_worldBoxDirty = true;
    }
}

AxisAlignedBox2f Node::parallaxedBoundingBox(const Camera2D* camera)
{
    AxisAlignedBox2f box = boundingBox();
    const NodeServices::Cameras& cams = NodeServices::cameras();
    if (camera && cams.center) {
        const float f = Layer::parallaxFactors[m_effectiveLayer];
        const V2f centre = cams.center(camera);
        box.min = parallax(box.min, f, centre);
        box.max = parallax(box.max, f, centre);
    }
    return box;
}

AxisAlignedBox2f Node::parallaxedLocalBoundingBox(const Camera2D* camera)
{
    AxisAlignedBox2f box = localBoundingBox();
    box.min += m_position;
    box.max += m_position;
    const NodeServices::Cameras& cams = NodeServices::cameras();
    if (camera && cams.center) {
        const float f = Layer::parallaxFactors[m_effectiveLayer];
        const V2f centre = cams.center(camera);
        box.min = parallax(box.min, f, centre);
        box.max = parallax(box.max, f, centre);
    }
    return box;
}

bool Node::isOnUILayer() const
{
    switch (m_effectiveLayer) {
    case 39: case 40: case 41: case 42: case 49: case 50: case 51: case 52: case 53:
        return true;
    default:
        return false;
    }
}

AxisAlignedBox2f Node::cameraBoundingBox(const Camera2D* camera)
{
    const NodeServices::Cameras& cams = NodeServices::cameras();
    if (!camera)
        return AxisAlignedBox2f{};
    if (isOnUILayer() && cams.viewportSize) {
        const V2f h = cams.viewportSize(camera) * 0.5f;
        return AxisAlignedBox2f{-h, h};
    }
    return cams.worldViewBox ? cams.worldViewBox(camera) : AxisAlignedBox2f{};
}

bool Node::isInside(const AxisAlignedBox2f& box) { return contains(box, worldPosition()); }

bool Node::bboxIntersects(const AxisAlignedBox2f& box, const Camera2D* camera)
{
    return overlaps(parallaxedBoundingBox(camera), box);
}

bool Node::bboxIncludes(V2f point, const Camera2D* camera) { return contains(parallaxedBoundingBox(camera), point); }

bool Node::bboxIncludes(const AxisAlignedBox2f& box, const Camera2D* camera)
{
    return inside(box, parallaxedBoundingBox(camera));
}

bool Node::isInCamera(const Camera2D* camera, V2f margin, bool useBox)
{
    AxisAlignedBox2f box = cameraBoundingBox(camera);
    box.min -= margin;
    box.max += margin;
    return useBox ? bboxIntersects(box, camera) : contains(box, worldPosition());
}

bool Node::isInCamera(const Camera2D* camera, float factor, bool useBox)
{
    const AxisAlignedBox2f box = cameraBoundingBox(camera);
    return isInCamera(camera, (factor - 1.0f) * (box.max - box.min) * 0.5f, useBox);
}

bool Node::isInCamera(const Camera2D* camera, bool useBox)
{
    const AxisAlignedBox2f box = cameraBoundingBox(camera);
    return useBox ? bboxIntersects(box, camera) : contains(box, worldPosition());
}

namespace {

// Asked by every renderer every frame: one list, refilled on each call, so
// the camera tests allocate nothing. The loops over it call nothing that
// asks again.
const std::vector<const Camera2D*>& activeCameras()
{
    static std::vector<const Camera2D*> out;
    out.clear();
    if (NodeServices::cameras().activeCameras)
        NodeServices::cameras().activeCameras(out);
    return out;
}

} // namespace

bool Node::isInAnyCamera(bool useBox)
{
    for (const Camera2D* camera : activeCameras())
        if (isInCamera(camera, useBox))
            return true;
    return false;
}

bool Node::isInAnyCamera(float factor, bool useBox)
{
    for (const Camera2D* camera : activeCameras())
        if (isInCamera(camera, factor, useBox))
            return true;
    return false;
}

bool Node::isInAnyCamera(float factor, const std::vector<Symbol>& excludedCameras, bool useBox)
{
    const NodeServices::Cameras& cams = NodeServices::cameras();
    for (const Camera2D* camera : activeCameras()) {
        if (cams.name && std::find(excludedCameras.begin(), excludedCameras.end(), cams.name(camera)) !=
                             excludedCameras.end())
            continue;
        if (isInCamera(camera, factor, useBox))
            return true;
    }
    return false;
}

bool Node::isInAnyCamera(float factor, Layer::Value layer, bool useBox)
{
    const NodeServices::Cameras& cams = NodeServices::cameras();
    for (const Camera2D* camera : activeCameras()) {
        if (cams.shouldDrawLayer && !cams.shouldDrawLayer(camera, layer))
            continue;
        if (isInCamera(camera, factor, useBox))
            return true;
    }
    return false;
}

u32 Node::isInCameraMask(bool useBox) { return isInCameraMask(1.0f, useBox); }

u32 Node::isInCameraMask(float factor, bool useBox)
{
    const NodeServices::Cameras& cams = NodeServices::cameras();
    u32 mask = 0;
    unsigned int position = 0;
    for (const Camera2D* camera : activeCameras()) {
        const unsigned int index = cams.index ? cams.index(camera) : position;
        if (isInCamera(camera, factor, useBox))
            mask |= 1u << (index % 32);
        ++position;
    }
    return mask;
}

// ---- Layers

void Node::setLayer(Layer::Value layer)
{
    m_layer = layer;
    inheritLayer(layer);
}

void Node::inheritLayer(Layer::Value layer)
{
    m_effectiveLayer = layer;
    m_changed = true;
    if (layer == Layer::None)
        return;
    emitNodeEvent(this, "depthChanged", nullptr);
    for (Node* child : m_children) {
        // A child without a saved Def goes by its own layer.
        const Layer::Value own = child->m_savedDef ? child->m_savedDef->layer : child->m_layer;
        if (child->m_effectiveLayer == Layer::None || own == Layer::None)
            child->inheritLayer(layer);
    }
}

Node* Node::getDynamicRoot(Layer::Value layer)
{
    for (Node* node = this; node; node = node->m_parent) {
        if (node->m_dynamic || node->m_blendable)
            return node;
        if (!node->m_parent)
            return nullptr;
        if (node->m_parent->m_effectiveLayer != layer)
            return node;
    }
    return nullptr;
}

// ---- Flags

void Node::setActive(bool active)
{
    if (!active) {
        if (m_active)
            setDirty();
        emitNodeEvent(this, "deactivate", this);
    }
    m_active = active;
    if (!active || m_initStage > int(InitStage::Created)) {
        for (Node* child : m_children)
            child->setActive(active);
        for (Component* c : m_components)
            c->setActive(active);
    }
    if (m_parent)
        m_parent->setLocalBoundingBoxDirty();
}

void Node::setBlendable(bool blendable)
{
    m_blendable = blendable;
    if (blendable)
        for (Node* child : m_children)
            if (!child->m_blendable)
                child->setBlendable(true);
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
    def->name = m_savedDef ? m_savedDef->name : m_name;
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

void Node::xmlToDef(Def* def, const TiXmlElement* element)
{
    if (!def || !element)
        return;
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
        if (PropertyBase* p = CachedDefs::nodeDefProperty(a->Name()))
            p->setString(def, a->Value());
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
            notifyError(text, this);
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

    Def def;
    xmlToDef(&def, element);
    def.scope = scope;
    setSavedDef(new Def(def));
    fromDef(m_savedDef);

    if (Node* pivot = getChild(Symbolize("pivot"), false)) {
        m_pivot = pivot->position();
        m_savedDef->pivot = m_pivot;
        setDirty();
        setBoundingBoxDirty(true, true);
        removeChild(pivot->handle);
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
    const FixedSymbol known = FindFixedSymbol(className);
    if (!ComponentManager::isRegistered(known) || ComponentManager::isAbstract(ComponentManager::typeSafe(known))) {
        notifyError(std::string("Component ") + (className ? className : "") + " does not exist!", this);
        return nullptr;
    }
    // An element naming a component template ("ref") is read like any other:
    // the template registry holds node templates only.
    Component* component = addComponent(ComponentManager::typeSafe(known));
    if (component)
        component->loadFromXml(element);
    return component;
}

namespace {

// The "Node::Def" properties in registration order.
std::vector<PropertyBase*> defProperties()
{
    std::vector<PropertyBase*> list;
    Singleton<PropertyManager>::instance()->getClassProperties(list, NodeDefClass);
    return list;
}

void writeAttribute(TiXmlElement* element, PropertyBase* property, const Node::Def* def)
{
    std::string text;
    property->getString(const_cast<Node::Def*>(def), text);
    element->SetAttribute(property->name().c_str(), text.c_str());
}

} // namespace

bool Node::saveToXml(TiXmlElement* parent, bool noTemplateRefs, bool parentLinked)
{
    if (!parent)
        return false;
    // A node without a saved Def is a deleted one, with nothing of its own to
    // save but its deletion, or one whose template was missing, saved back
    // as it was read.
    const Def* def = m_savedDef;
    TiXmlElement element("node");
    if (!def) {
        if (m_unreadElement) {
            parent->InsertEndChild(*m_unreadElement);
            return true;
        }
        if (!m_deleted)
            return false;
        element.SetAttribute("name", m_name.c_str());
        element.SetAttribute("deleted", "true");
        parent->InsertEndChild(element);
        return true;
    }
    if (!def->name.empty())
        element.SetAttribute("name", def->name.c_str());
    const TemplateLinkInfo* link = noTemplateRefs ? nullptr : TemplateManager::find(this);
    const bool linked = link != nullptr;
    if (link && link->templ && !link->templ->name.empty())
        element.SetAttribute("ref", link->templ->name.c_str());
    TemplateManager* templates = Singleton<TemplateManager>::instance();
    // A child a template instance has beyond its template's (one without a
    // link of its own, or made from a template of its own) exists only in
    // this file: it is written even when it holds nothing but defaults, or
    // saving would lose it.
    const auto extra = [&](const Node* node) {
        return !TemplateManager::find(node) || templates->referencesTemplateRoot(node);
    };
    bool written = !parentLinked || (!noTemplateRefs && extra(this));

    std::vector<Node*> children;
    for (Node* child : m_children)
        if (child->m_scope == m_scope)
            children.push_back(child);
    for (size_t i = 0; i < children.size(); ++i) {
        Node* child = children[i];
        const bool childNoRefs = noTemplateRefs && !templates->referencesTemplateRoot(child);
        // A load puts an extra child after the template's child written
        // before it, and before every template child written after it: the
        // template child an extra one follows is written, so the order stays.
        const bool keepsOrder = linked && !noTemplateRefs && !extra(child) && i + 1 < children.size() &&
                                extra(children[i + 1]);
        if (child->saveToXml(&element, childNoRefs, linked && !keepsOrder))
            written = true;
    }
    for (Component* c : m_components)
        if (c->saveToXml(&element, noTemplateRefs))
            written = true;
    for (PropertyBase* p : defProperties()) {
        if (p->name() == FindFixedSymbol("name"))
            continue;
        const bool write = link ? link->isOverridden(p) : !p->isDefault(const_cast<Def*>(def));
        if (write) {
            writeAttribute(&element, p, def);
            written = true;
        }
    }
    if (written)
        parent->InsertEndChild(element);
    return written;
}

// ---- Save-game dumps

Node::Def* Node::dumpToDef(Node* node, bool settlePhysics)
{
    if (!node)
        return nullptr;
    const NodeServices::PhysicsBody& bodies = NodeServices::physicsBody();
    const NodeServices::AnimationControl& animation = NodeServices::animationControl();
    Component* body = settlePhysics ? findByClass(node, bodies.className) : nullptr;
    Component* controller = nullptr;
    bool unflipped = false;
    if (body) {
        controller = findByClass(node, animation.className);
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
    TiXmlElement element("node");
    if (!def->name.empty())
        element.SetAttribute("name", def->name.c_str());
    const TemplateLinkInfo* link = noTemplateRefs ? nullptr : TemplateManager::find(def);
    const bool linked = link != nullptr;
    if (link && link->templ && !link->templ->name.empty())
        element.SetAttribute("ref", link->templ->name.c_str());
    // As in saveToXml: a child beyond the template's is always written.
    bool written = !parentLinked || (!noTemplateRefs && !linked);

    TemplateManager* templates = Singleton<TemplateManager>::instance();
    for (Def* child : def->childDefs) {
        const bool childNoRefs = noTemplateRefs && !templates->referencesTemplateRoot(child);
        if (dynamicDefToXml(child, &element, childNoRefs, linked))
            written = true;
    }
    for (Component::Def* c : def->componentDefs) {
        const TemplateLinkInfo* componentLink = noTemplateRefs ? nullptr : TemplateManager::find(c);
        if (Component::saveDefToXml(c, &element, componentLink, true))
            written = true;
    }
    // A linked Def writes what differs from its template's Def; without the
    // template's Def the defaults stand in.
    const Def* reference = link ? static_cast<const Def*>(templates->templateDef(link)) : nullptr;
    for (PropertyBase* p : defProperties()) {
        if (p->name() == FindFixedSymbol("name"))
            continue;
        const bool write = reference ? !p->compare(def, const_cast<Def*>(reference)) : !p->isDefault(def);
        if (write) {
            writeAttribute(&element, p, def);
            written = true;
        }
    }
    if (written)
        parent->InsertEndChild(element);
    return written;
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
    return Singleton<SavegameManager>::instance()->userProgressLoaded() || r->m_transcending;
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

// ---- Life cycle

void Node::callInit(void* data)
{
    if (m_parent)
        return;
    updatePathName(true);
    callInit(data, InitStage::Created, true);
    const int state = sceneState();
    if (state > SceneManager::SceneLoading)
        callInit(data, InitStage::SceneLoaded, true);
    if (state > SceneManager::SceneObjectsLoaded)
        callInit(data, InitStage::LevelStarted, true);
}

void Node::callInit(void* data, InitStage::Enum stage, bool recursive)
{
    if (recursive) {
        // Children created by a component during the pass are not in the copy.
        const std::vector<Node*> children = m_children;
        for (Node* child : children)
            child->callInit(data, stage, true);
    }
    if (static_cast<int>(stage) < m_initStage)
        return;
    m_initStage = static_cast<int>(stage);
    // Components added during the stage are brought up by initComponent.
    const std::vector<Component*> components = m_components;
    for (Component* c : components)
        if (c->owner() == this) // not removed by an earlier one
            c->init(data, stage);
}

} // namespace KRN
