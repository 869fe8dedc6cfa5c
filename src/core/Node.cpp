// Node's construction, lifetime, property registration, tags, layers and flags.
#include "core/Node.h"

#include "base/Initializer.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/NodeInternal.h"
#include "core/NodeManager.h"
#include "core/PropertyManager.h"
#include "core/PropertyRegistrar.h"
#include "core/SceneManager.h"
#include "core/TemplateManager.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace KRN {

namespace CachedDefs {
// Looked up once by preMain() and set to null again by its terminator, so they are valid only
// between the two.
PropertyBase* nodeDefName = nullptr;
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
    // An empty list means preMain() has not filled it yet, or shut-down has emptied it; the
    // registry is asked instead. Once the list is filled, a name missing from it gives null
    // without that second lookup.
    if (nodeDefAll.empty())
        return Singleton<PropertyManager>::instance()->get("Node::Def", name);
    // Most names differ in their first letter: compare that before the rest.
    for (PropertyBase* p : nodeDefAll) {
        const char* text = p->name().c_str();
        if (text[0] == name[0] && std::strcmp(text, name) == 0)
            return p;
    }
    return nullptr;
}
} // namespace CachedDefs

namespace {

// What a list held when an init pass began; short lists (nearly all) are
// copied on the stack instead of the heap.
template <typename T>
class InitPassList {
public:
    explicit InitPassList(const std::vector<T>& items) : m_size(items.size())
    {
        if (m_size <= Inline) {
            std::copy(items.begin(), items.end(), m_inline);
            m_data = m_inline;
        } else {
            m_heap = items;
            m_data = m_heap.data();
        }
    }
    // m_data may point into the object's own m_inline; a member-wise copy would still point into
    // the original.
    InitPassList(const InitPassList&) = delete;
    InitPassList& operator=(const InitPassList&) = delete;

    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_size; }

private:
    static constexpr size_t Inline = 8;
    T m_inline[Inline];
    std::vector<T> m_heap;
    const T* m_data = nullptr;
    size_t m_size = 0;
};

bool g_nodePreMainQueued = false;
// Initialising this constant queues preMain() at program start, without any caller having to know
// of it.
const bool g_nodePreMainAdded = Node::registerPreMain();

constexpr const char* NodeClass = "Node";

void emitNodeEvent(const Node* node, const char* name, void* payload)
{
    // Events are dropped once the EventManager is gone, so nodes can still change during
    // shut-down.
    if (Singleton<EventManager>::exists())
        Singleton<EventManager>::instance()->emitNodeEvent(node, name, payload);
}

PropertyBase* defProperty(const char* name)
{
    return Singleton<PropertyManager>::instance()->get(NodeInternal::NodeDefClass, name);
}

} // namespace

Node::~Node()
{
    delete m_savedDef;
    delete m_unreadElement;
    // A slot built again (a pool resized or recreated) leaves its template.
    if (m_templateLink) {
        // Without a TemplateManager there is nobody left to forget the link, so the node deletes
        // it itself.
        if (Singleton<TemplateManager>::exists())
            TemplateManager::forget(this);
        else
            delete m_templateLink;
    }
}

// ---- Properties

bool Node::registerPreMain()
{
    (void)g_nodePreMainAdded;
    // The flag keeps preMain() from being queued twice for one start-up, however often this is
    // called.
    if (!g_nodePreMainQueued) {
        Initializer::AddInitializer(&Node::preMain);
        g_nodePreMainQueued = true;
    }
    return true;
}

void Node::preMain()
{
    // Lowered so that registerPreMain() in the terminator below queues again; with the flag still
    // up it would do nothing and the next start-up would have no node properties.
    g_nodePreMainQueued = false;
    // Queued again for a later start-up in the same process (the property
    // registry is emptied at shut-down).
    Initializer::AddTerminator([] {
        // These point to properties of a registry that is emptied, so they must not outlive it.
        for (PropertyBase** p : {&CachedDefs::nodeDefName, &CachedDefs::nodeDefPosition, &CachedDefs::nodeDefPivot, &CachedDefs::nodeDefRotation,
                                 &CachedDefs::nodeDefScale, &CachedDefs::nodeDefShear, &CachedDefs::nodeDefLayer})
            *p = nullptr;
        CachedDefs::nodeDefAll.clear();
        Node::registerPreMain();
    });

    const char* hidden = "visible=false";
    PropertyRegistrar<Node, Def> live(NodeClass);
    live.rw("active", &Node::active, &Node::setActive, true);
    // The cast picks the setName() overload that takes a Symbol.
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

    // Repeats the live names as fields of Def, the saved form. The derived values (size and the
    // two world positions), selectActiveChild and destroy have no field there. A new saved
    // property needs an entry in both lists.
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

    // These lookups have to follow the registrations above, which create what they find.
    CachedDefs::nodeDefName = defProperty("name");
    CachedDefs::nodeDefPosition = defProperty("position");
    CachedDefs::nodeDefPivot = defProperty("pivot");
    CachedDefs::nodeDefRotation = defProperty("rotation");
    CachedDefs::nodeDefScale = defProperty("scale");
    CachedDefs::nodeDefShear = defProperty("shear");
    CachedDefs::nodeDefLayer = defProperty("layer");
    CachedDefs::nodeDefAll.clear();
    Singleton<PropertyManager>::instance()->getClassProperties(CachedDefs::nodeDefAll, NodeInternal::NodeDefClass);
}

// ---- Creation and destruction

void Node::create(PoolHandle handle, const char* name, FixedSymbol scope)
{
    create(handle, Symbolize(name), scope);
}

void Node::create(PoolHandle handle, Symbol name, FixedSymbol scope)
{
    // The slot may have held another node before, so what that node left behind is reset here.
    this->handle = handle;
    m_initStage = 0;
    m_name = m_fullName = EmptySymbol;
    m_handleNamed = false;
    m_nameFiled = false;
    delete m_savedDef;
    // Set to null at once, because destroy() and the destructor delete the same pointer again.
    m_savedDef = nullptr;
    delete m_unreadElement;
    m_unreadElement = nullptr;
    setName(name);
    // A new node has no parent yet, so its full name is just its own name.
    m_fullName = m_name;
    m_parent = nullptr;
    // All caches start out dirty, so no transform or box computed for the slot's previous node is
    // used.
    m_worldDirty = m_decompositionDirty = m_localBoxDirty = m_worldBoxDirty = true;
    m_changed = true;
    // Only empties the lists. Freeing the children and components is the work of destroy(), which
    // must have run before the slot is used again.
    m_children.clear();
    m_components.clear();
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
    // Runs over a copy, so the iteration stays valid even if cleaning up a child changes
    // m_children. The children go before this node's components, which therefore still exist while
    // the subtree is taken down.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        NodeManager::cleanupNode(*it, onlyIfRoot);
    ComponentManager::freeChain(m_components);
    m_children.clear();
    TemplateManager::forget(this);
    // Comes last, after the children and components are gone, so that no event is delivered to the
    // dead node afterwards.
    if (Singleton<EventManager>::exists())
        Singleton<EventManager>::instance()->unsubscribeAll(this);
}

// Delayed, because destroying at once would pull the node away from under the call that is running
// on it.
void Node::destroyCallback() { NodeManager::delayedDestroy(this, false); }
// ---- Tags

void Node::addTags(u64 mask, bool recursive)
{
    m_tags |= mask;
    // Sent even if the mask changed nothing, and to a parent before its children.
    emitNodeEvent(this, "tagsChanged", this);
    if (recursive)
        for (Node* child : m_children)
            child->addTags(mask, true);
}

void Node::removeTags(u64 mask, bool recursive)
{
    // Clears just the bits of the mask: tags 0b0111 without 0b0011 leave 0b0100.
    m_tags &= ~mask;
    emitNodeEvent(this, "tagsChanged", this);
    if (recursive)
        for (Node* child : m_children)
            child->removeTags(mask, true);
}

// ---- Layers

void Node::setLayer(Layer::Value layer)
{
    // m_layer is the node's own choice; inheritLayer() sets the effective layer, which is all that
    // changes in children that inherit.
    m_layer = layer;
    inheritLayer(layer);
}

void Node::inheritLayer(Layer::Value layer)
{
    m_effectiveLayer = layer;
    m_changed = true;
    // None ends here: no event is sent, and the children keep the effective layers they had.
    if (layer == Layer::None)
        return;
    emitNodeEvent(this, "depthChanged", nullptr);
    for (Node* child : m_children) {
        // A child without a saved Def goes by its own layer.
        const Layer::Value own = child->m_savedDef ? child->m_savedDef->layer : child->m_layer;
        // A child follows if it has no effective layer yet or chose none itself. With Main (21)
        // set here, a child whose own layer is None becomes 21, while one set to Front (38) stays
        // at 38 and its subtree is not visited.
        if (child->m_effectiveLayer == Layer::None || own == Layer::None)
            child->inheritLayer(layer);
    }
}

Node* Node::getDynamicRoot(Layer::Value layer)
{
    // Climbs to the nearest dynamic or blendable node, this one included, or else to the last node
    // before the parent's effective layer differs. With a root on 21, its child A on 24 and A's
    // child B on 24, asking B for layer 24 gives A. A climb that ends at the tree's root gives
    // null.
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
        // Sent before m_active is cleared, so listeners still see the old state, and sent even if
        // the node was inactive already.
        emitNodeEvent(this, "deactivate", this);
    }
    m_active = active;
    // Switching off always reaches the children and components. Switching on does so only once the
    // node is past the Created stage; before that just its own flag changes and the children keep
    // theirs.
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
    // Only true spreads downwards; clearing the flag affects this node alone. A child that is
    // already blendable is skipped together with its subtree.
    if (blendable)
        for (Node* child : m_children)
            if (!child->m_blendable)
                child->setBlendable(true);
}

// ---- Life cycle

void Node::callInit(void* data)
{
    // Only the root of a tree starts the stages; its children are reached by the recursion.
    if (m_parent)
        return;
    updatePathName(true);
    callInit(data, InitStage::Created, true);
    // Catches up with the scene: a tree made in a running level gets all three stages in a row,
    // one made during loading only Created. The state is read once, so both tests below see the
    // same value.
    const int state = NodeInternal::sceneState();
    if (state > SceneManager::SceneLoading)
        callInit(data, InitStage::SceneLoaded, true);
    if (state > SceneManager::SceneObjectsLoaded)
        callInit(data, InitStage::LevelStarted, true);
}

void Node::callInit(void* data, InitStage::Enum stage, bool recursive)
{
    // Children run before the stage test and before this node's components, so a component can
    // rely on the subtree below having had this stage.
    if (recursive) {
        // Children created by a component during the pass are not in the copy.
        const InitPassList<Node*> children(m_children);
        for (Node* child : children)
            child->callInit(data, stage, true);
    }
    // An earlier stage than the one reached is ignored, but the same stage runs again.
    if (static_cast<int>(stage) < m_initStage)
        return;
    // Recorded before the components run, so a setActive() called from their init() already goes
    // by the new stage.
    m_initStage = static_cast<int>(stage);
    // Components added during the stage are brought up by initComponent.
    const InitPassList<Component*> components(m_components);
    for (Component* c : components)
        if (c->owner() == this) // not removed by an earlier one
            c->init(data, stage);
}

} // namespace KRN
