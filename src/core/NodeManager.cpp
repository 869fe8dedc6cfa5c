#include "core/NodeManager.h"

#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/NameDatabase.h"
#include "core/Node.h"
#include "core/NodeServices.h"
#include "core/Notices.h"
#include "core/SceneManager.h"
#include "core/NodeTemplate.h"
#include "core/TemplateManager.h"
#include "memory/PointerMap.h"
#include "platform/os/Logger.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

namespace KRN {

namespace {

struct QueuedDestruction {
    bool onlyIfRoot;
    // The node's handle when it was queued: a node that is gone by the
    // update (destroyed with an ancestor or directly, its slot perhaps
    // reused) no longer matches it.
    PoolHandle handle;
};

struct NodeState {
    NodeState() { pool.setName("node"); }
    ObjectPool<Node> pool;
    bool refuseWhenFull = false;
    bool reportedFull = false;
    u32 refused = 0;
    GenerationCounter generation;
    // Full names to nodes, by the names' interned pointers: a load interns
    // them one after another, so neighbouring names share the array's lines.
    PointerMap<const char*, Node*, PointerHash::Nearby> names;
    std::vector<Node*> orderedRoots;
    std::vector<Node*> spawnedRoots;
    std::vector<Node*> frontRoots;
    std::map<Node*, QueuedDestruction> toDestroy;
};

NodeState& state()
{
    static NodeState instance;
    return instance;
}

int currentSceneState() { return Singleton<SceneManager>::instance()->sceneState(); }

// Receives the editor's toggle; the node manager itself has no object.
struct EditModeListener {
    void onToggled(void* payload) { NodeManager::setBox2dEditMode(payload); }
};
EditModeListener g_editModeListener;

template <class F>
void forEachLiveNode(F&& f)
{
    NodeState& s = state();
    // The count is read again on every step: nodes made meanwhile take part.
    for (u32 k = 0; k < s.pool.count(); ++k)
        f(&s.pool[s.pool.usedIds()[k]]);
}

void removeFirst(std::vector<Node*>& list, const Node* node)
{
    auto it = std::find(list.begin(), list.end(), node);
    if (it != list.end())
        list.erase(it);
}

// The renderers met by one partition. Whether a class derives from the
// renderer base is asked once per class, not once per component.
struct Renderers {
    explicit Renderers(u32 type) : type(type) {}

    // The node's own components that derive from the renderer base, in order.
    void of(const Node* node)
    {
        list.clear();
        if (type == ComponentInfo::Unregistered)
            return;
        for (Component* c : node->components()) {
            const u32 t = c->type();
            if (t >= MaxCached) {
                if (ComponentManager::implements(t, type, true))
                    list.push_back(c);
                continue;
            }
            if (t >= byClass.size())
                byClass.resize(t + 1, Unknown);
            if (byClass[t] == Unknown)
                byClass[t] = ComponentManager::implements(t, type, true) ? 1 : 0;
            if (byClass[t])
                list.push_back(c);
        }
    }

    static constexpr u32 MaxCached = 4096;
    static constexpr signed char Unknown = -1;
    const u32 type;
    std::vector<Component*> list;
    std::vector<signed char> byClass;
};

// The renderer base's type when the renderer sets depths, else none.
u32 rendererType()
{
    const NodeServices::Renderer& renderer = NodeServices::renderer();
    return renderer.setLayerZ ? NodeServices::typeOf(renderer.className) : ComponentInfo::Unregistered;
}

// Spreads the node's renderers over the first slice of [from, to) and its
// children's subtrees over the rest. The renderer type is looked up once
// per partition and the list reused, not made again at every node.
void partitionDepths(Node* node, unsigned int descendants, float from, float to, Renderers& renderers)
{
    const float width = to - from;
    const float slice = width / float(descendants + 1);
    const NodeServices::Renderer& renderer = NodeServices::renderer();
    if (renderer.setLayerZ) {
        renderers.of(node);
        const float k = float(renderers.list.size());
        for (size_t i = 0; i < renderers.list.size(); ++i)
            renderer.setLayerZ(renderers.list[i], from + float(i) * slice / k);
    }
    float start = from + slice;
    for (Node* child : node->children()) {
        const unsigned int h = child->numDescendants();
        const float childWidth = float(h + 1) / float(descendants + 1) * width;
        partitionDepths(child, h, start, start + childWidth * NodeManager::RangeShrink, renderers);
        start += childWidth;
    }
}

void partitionRoots(const std::vector<Node*>& roots, double total, double share, float start)
{
    if (total <= 0.0)
        return;
    Renderers renderers(rendererType());
    float z = start;
    for (Node* root : roots) {
        const unsigned int d = root->numDescendants();
        const float ratio = float(d + 1) / float(total);
        const float w = float(double(ratio) * NodeManager::LayerDepth * share);
        partitionDepths(root, d, z, z + w * NodeManager::RangeShrink, renderers);
        z += w;
    }
}

// The roots' nodes counted with their descendants.
double subtreeNodes(const std::vector<Node*>& roots)
{
    double total = 0.0;
    for (const Node* root : roots)
        total += root->numDescendants() + 1;
    return total;
}

bool passesArea(const AxisAlignedBox2<float>& box, bool includeEmpty)
{
    return includeEmpty || (box.max.x - box.min.x > 0.0f && box.max.y - box.min.y > 0.0f);
}

bool insideBox(const AxisAlignedBox2<float>& inner, const AxisAlignedBox2<float>& outer)
{
    return inner.min.x >= outer.min.x && inner.max.x <= outer.max.x && inner.min.y >= outer.min.y &&
           inner.max.y <= outer.max.y;
}

bool insideCamera(const AxisAlignedBox2<float>& box, const Camera2D* camera)
{
    const NodeServices::Cameras& cams = NodeServices::cameras();
    if (!camera || !cams.worldViewBox)
        return true;
    return insideBox(box, cams.worldViewBox(camera));
}

template <class Test>
void query(std::vector<Node*>& out, const std::vector<Node*>* candidates, Test&& test)
{
    out.reserve(out.size() + 16);
    if (candidates) {
        for (Node* node : *candidates)
            if (node && test(node))
                out.push_back(node);
        return;
    }
    forEachLiveNode([&](Node* node) {
        if (test(node))
            out.push_back(node);
    });
}

} // namespace

unsigned int NodeManager::scenePoolSize()
{
    const u32 saved = savedMaxAllocations();
    const unsigned long long size = saved ? (unsigned long long)saved * 3 / 2 : DefaultPoolSize;
    return unsigned(std::min<unsigned long long>(size, PoolHandle::MaxSlots));
}

void NodeManager::initScene(unsigned int n)
{
    NodeState& s = state();
    // Nodes still live go as a destruction takes them (their components
    // released, deInit included), not with the elements of the old pool.
    if (const u32 live = s.pool.count()) {
        KRN_LOG("NodeManager: %u nodes still live when the scene's pool is rebuilt: destroyed", live);
        deleteAll();
    }
    s.names.clear();
    s.orderedRoots.clear();
    s.spawnedRoots.clear();
    s.frontRoots.clear();
    s.toDestroy.clear();
    s.pool.recreate(std::min<unsigned int>(n, PoolHandle::MaxSlots));
    EventManager* events = Singleton<EventManager>::instance();
    if (Event* toggled = events->getEvent(Symbolize("onBox2dEditModeToggled"))) {
        toggled->connectMethod<EditModeListener, &EditModeListener::onToggled>(&g_editModeListener);
        events->addSubscriber(&g_editModeListener, toggled);
    }
    // Input mappings reach nodes and their properties through the scene graph.
    if (NodeServices::inputMappings().sceneStarted)
        NodeServices::inputMappings().sceneStarted();
}

// ---- Creation

void NodeManager::setRefuseWhenFull(bool refuse)
{
    state().refuseWhenFull = refuse;
    state().reportedFull = false;
}

bool NodeManager::refusesWhenFull() { return state().refuseWhenFull; }

u32 NodeManager::refusedCount() { return state().refused; }

Node* NodeManager::create(const char* name, FixedSymbol scope) { return create(Symbolize(name), scope); }

Node* NodeManager::create(Symbol name, FixedSymbol scope)
{
    NodeState& s = state();
    if (s.refuseWhenFull && !s.pool.canFetch()) {
        ++s.refused;
        if (!s.reportedFull)
            KRN_LOG("More nodes than the node pool holds (%u): the rest are left out", s.pool.size());
        s.reportedFull = true;
        return nullptr;
    }
    Node* node = s.pool.allocate(s.generation);
    node->create(node->handle, name, scope);
    return node;
}

Node* NodeManager::createFromXml(const TiXmlElement* element, FixedSymbol scope)
{
    if (!element)
        return nullptr;
    const Symbol name = Symbolize(element->Attribute("name"));
    Node* node = create(name, scope);
    if (!node)
        return nullptr;
    // A root's full name is its name: fetched now, it is at hand when the
    // node's subtree is loaded and the name registered.
    if (!name.empty())
        prefetchNodeNames(&name, 1);
    node->loadFromXml(element, scope);
    return node;
}

Node* NodeManager::createFromTemplate(const char* templateName, const char* name, FixedSymbol scope)
{
    TemplateManager* templates = Singleton<TemplateManager>::instance();
    NodeTemplate* nodeTemplate = templates->getNodeTemplate(templateName);
    if (!nodeTemplate) {
        char text[2048];
        std::snprintf(text, sizeof text, "template %s not found (reqested by %s)", templateName ? templateName : "",
                      name ? name : "");
        Notices::notify(WarnLevel::Error, text);
        return nullptr;
    }
    Node* node = create(name, scope);
    if (node)
        nodeTemplate->loadObject(node, nullptr, scope);
    return node;
}

// ---- Look-ups

Node* NodeManager::getNode(PoolHandle handle) { return state().pool.resolve(handle); }

Node* NodeManager::getNode(Symbol fullName)
{
    if (fullName.empty())
        return nullptr;
    if (Node** node = state().names.find(fullName.ptr()))
        return *node;
    return byHandlePath(fullName.c_str());
}

Node* NodeManager::getNode(const char* fullName)
{
    if (!fullName || !*fullName)
        return nullptr;
    // Registered names are interned: a text never interned is none of them.
    const Symbol known = FindSymbol(fullName);
    if (Node** node = state().names.find(known.ptr()))
        return *node;
    return byHandlePath(fullName);
}

Node* NodeManager::byHandlePath(const char* path)
{
    // The first part names a root (by its handle when it is digits), each
    // later part a child of the node before. Only a part in digits names a
    // node by handle, and a path through none is the name map's alone, which
    // the callers asked first: a load asks here once for every root it names.
    for (const char* part = path;; ++part) {
        if (*part >= '0' && *part <= '9')
            break;
        part = std::strchr(part, '.');
        if (!part)
            return nullptr;
    }
    Node* node = nullptr;
    bool throughHandle = false; // else the name map had the answer
    const char* part = path;
    for (;;) {
        const char* end = std::strchr(part, '.');
        const std::string name = end ? std::string(part, end) : std::string(part);
        if (name.empty())
            return nullptr;
        if (!node && !(name[0] >= '1' && name[0] <= '9')) {
            // A root of its own name, with a node named by handle below it.
            Node** root = state().names.find(FindSymbol(name.c_str()).ptr());
            if (!root || (*root)->parent())
                return nullptr;
            node = *root;
        } else if (!node) {
            if (name.size() > 20)
                return nullptr;
            unsigned long long value = 0;
            for (char c : name) {
                if (c < '0' || c > '9' || value > (~0ull - 9) / 10)
                    return nullptr;
                value = value * 10 + unsigned(c - '0');
            }
            node = getNode(PoolHandle(value));
            if (!node || !node->namedByHandle() || node->parent())
                return nullptr;
        } else {
            Node* found = nullptr;
            for (Node* child : node->children())
                if (child->hasName(name.c_str())) {
                    found = child;
                    break;
                }
            if (!found)
                return nullptr;
            node = found;
        }
        throughHandle = throughHandle || node->namedByHandle();
        if (!end)
            return throughHandle ? node : nullptr;
        part = end + 1;
    }
}

Node* NodeManager::getAssertedNode(Symbol fullName) { return getNode(fullName); }

void NodeManager::getNodes(const std::vector<Symbol>& fullNames, std::vector<Node*>& out)
{
    for (Symbol name : fullNames)
        if (Node* node = getNode(name))
            out.push_back(node);
}

void NodeManager::getNodesWithSubstring(const char* text, std::vector<Node*>& out)
{
    if (!text)
        return;
    forEachLiveNode([&](Node* node) {
        if (std::strstr(node->name().c_str(), text))
            out.push_back(node);
    });
}

void NodeManager::getNodesWithComponent(std::vector<Node*>& out, const char* className)
{
    const u32 type = ComponentManager::typeSafe(className);
    if (type == ComponentManager::unregisteredType)
        return;
    forEachLiveNode([&](Node* node) {
        if (node->getComponentByType(type, false))
            out.push_back(node);
    });
}

void NodeManager::getNodesAtPosition(V2f position, std::vector<Node*>& out, const std::vector<Node*>* candidates,
                                     const Camera2D* camera, bool includeEmpty)
{
    query(out, candidates, [&](Node* node) {
        if (!passesArea(node->boundingBox(), includeEmpty))
            return false;
        return node->bboxIncludes(position, camera);
    });
}

void NodeManager::getNodesInsideAABB(const AxisAlignedBox2<float>& box, std::vector<Node*>& out,
                                     const std::vector<Node*>* candidates, const Camera2D* camera,
                                     bool includeEmpty, bool ignoreCamera)
{
    query(out, candidates, [&](Node* node) {
        if (!passesArea(node->boundingBox(), includeEmpty))
            return false;
        const AxisAlignedBox2<float> own = node->parallaxedBoundingBox(camera);
        if (!ignoreCamera && !insideCamera(own, camera))
            return false;
        return insideBox(own, box);
    });
}

void NodeManager::getNodesIntersectingAABB(const AxisAlignedBox2<float>& box, std::vector<Node*>& out,
                                           const std::vector<Node*>* candidates, const Camera2D* camera,
                                           bool includeEmpty, bool ignoreCamera, bool excludeEnclosing)
{
    query(out, candidates, [&](Node* node) {
        const AxisAlignedBox2<float> own = node->parallaxedBoundingBox(camera);
        if (!passesArea(own, includeEmpty))
            return false;
        if (!ignoreCamera && !insideCamera(own, camera))
            return false;
        const bool overlap = own.min.x <= box.max.x && box.min.x <= own.max.x && own.min.y <= box.max.y &&
                             box.min.y <= own.max.y;
        if (!overlap)
            return false;
        return !(excludeEnclosing && insideBox(box, own));
    });
}

// ---- Names

void NodeManager::setNodeName(Node* node, Symbol fullName)
{
    if (!node)
        return;
    if (node->savedDef() && !node->scope().empty() && currentSceneState() == SceneManager::SceneRunning) {
        NameDatabase::addNode(node);
        if (Event* e = Singleton<EventManager>::instance()->getEvent(Symbolize("Korred_SelectionChanged")))
            e->emit(nullptr);
    }
    // A full name below a node named by handle is found through the handle.
    state().names.insert(fullName.ptr(), node);
    node->m_nameFiled = true;
}

// Kept out of the callers' analysis: the compiler takes a function that only
// prefetches for one without effects and drops the calls to it.
[[gnu::noipa]] void NodeManager::prefetchNodeNames(const Symbol* fullNames, size_t count)
{
    const NodeState& s = state();
    for (size_t i = 0; i < count; ++i)
        s.names.prefetch(fullNames[i].ptr());
}

void NodeManager::removeNodeName(Node* node)
{
    if (!node->m_nameFiled)
        return;
    NodeState& s = state();
    const char* fullName = node->knownFullName().ptr();
    if (Node** named = s.names.find(fullName); named && *named == node)
        s.names.erase(fullName);
}

// ---- Destruction

void NodeManager::destroy(Node* node, bool onlyIfRoot)
{
    if (!node || (onlyIfRoot && node->parent()))
        return;
    if (node->savedDef() && !node->scope().empty() && currentSceneState() == SceneManager::SceneRunning)
        NameDatabase::removeNode(node);
    cleanupNode(node, onlyIfRoot);
}

void NodeManager::delayedDestroy(Node* node, bool onlyIfRoot)
{
    if (!node || !isValid(node->handle))
        return;
    auto& queue = state().toDestroy;
    auto it = queue.find(node);
    if (it == queue.end())
        queue.emplace(node, QueuedDestruction{onlyIfRoot, node->handle});
    else if (it->second.handle != node->handle) // an earlier node of this slot is gone
        it->second = QueuedDestruction{onlyIfRoot, node->handle};
}

void NodeManager::cleanupNode(Node* node, bool onlyIfRoot)
{
    NodeState& s = state();
    const u16 index = node->handle.index();
    const unsigned long long handleValue = node->handle.value();
    // Every handle to the node is stale from here on.
    node->handle.setGeneration(0);
    node->destroy(onlyIfRoot);
    const bool unloading = currentSceneState() == SceneManager::SceneUnloading;
    // Its events go with it (an unload clears them all at once later); its
    // components sent their last ones while they were freed.
    if (!unloading && Singleton<EventManager>::exists())
        Singleton<EventManager>::instance()->dropNodeEvents(handleValue);
    if (Node* parent = node->parent())
        parent->removeChild(node->handle);
    else if (!unloading)
        unRoot(node);
    if (!unloading)
        removeNodeName(node);
    s.pool.freeId(index);
}

void NodeManager::unRoot(const Node* node)
{
    NodeState& s = state();
    removeFirst(s.orderedRoots, node);
    removeFirst(s.spawnedRoots, node);
    removeFirst(s.frontRoots, node);
}

void NodeManager::deleteAll()
{
    NodeState& s = state();
    std::vector<Node*> roots;
    forEachLiveNode([&](Node* node) {
        if (!node->parent())
            roots.push_back(node);
    });
    for (Node* root : roots)
        destroy(root, false);
    // What no root reaches goes too: a "pivot" child taken out of its
    // parent's children still waits for its queued destruction.
    std::vector<PoolHandle> rest;
    forEachLiveNode([&](Node* node) { rest.push_back(node->handle); });
    for (PoolHandle handle : rest)
        if (Node* node = getNode(handle))
            destroy(node, false);
    s.names.clear();
    s.toDestroy.clear();
}

size_t NodeManager::numQueuedDestructions() { return state().toDestroy.size(); }

// ---- Frame and init stages

void NodeManager::update()
{
    NodeState& s = state();
    // Destructions queued while these run wait for the next update.
    std::map<Node*, QueuedDestruction> queue;
    queue.swap(s.toDestroy);
    // A queued node may be gone already (its slot free, poisoned in sanitizer
    // builds): the handle is resolved before the node is read.
    for (auto& [node, entry] : queue)
        if (getNode(entry.handle) == node)
            destroy(node, entry.onlyIfRoot);
    ComponentManager::updateRenderComponents();
    forEachLiveNode([](Node* node) { node->update(); });
}

void NodeManager::callInit(InitStage::Enum stage)
{
    forEachLiveNode([stage](Node* node) { node->callInit(nullptr, stage, false); });
}

// ---- Roots and depth

void NodeManager::createOrderedRootNodes()
{
    NodeState& s = state();
    s.orderedRoots.clear();
    s.orderedRoots.reserve(s.pool.count());
    forEachLiveNode([&](Node* node) {
        if (!node->parent())
            s.orderedRoots.push_back(node);
    });
    partition();
}

void NodeManager::partition()
{
    NodeState& s = state();
    partitionRoots(s.orderedRoots, double(numNodes()), OrderedShare, 0.0f);
    // The front roots had a slice among the ordered ones too: theirs wins.
    partitionRoots(s.frontRoots, subtreeNodes(s.frontRoots), FrontShare, FrontStart);
}

void NodeManager::drawInFront(Node* root)
{
    if (!root || root->parent())
        return;
    NodeState& s = state();
    if (std::find(s.frontRoots.begin(), s.frontRoots.end(), root) == s.frontRoots.end())
        s.frontRoots.push_back(root);
    partitionRoots(s.frontRoots, subtreeNodes(s.frontRoots), FrontShare, FrontStart);
}

void NodeManager::partitionSpawnedNodes()
{
    const std::vector<Node*>& roots = state().spawnedRoots;
    partitionRoots(roots, subtreeNodes(roots), SpawnedShare, SpawnedStart);
}

void NodeManager::partitionSubTree(Node* node, unsigned int descendants, float from, float to)
{
    if (!node)
        return;
    Renderers renderers(rendererType());
    partitionDepths(node, descendants, from, to, renderers);
}

std::vector<Node*>& NodeManager::orderedRootNodes() { return state().orderedRoots; }

std::vector<Node*>& NodeManager::spawnedRootNodes() { return state().spawnedRoots; }

const ObjectPool<Node>& NodeManager::nodes() { return state().pool; }

u32 NodeManager::numNodes() { return state().pool.count(); }

// ---- Files

void NodeManager::saveToXml(TiXmlElement* element, FixedSymbol scope, bool persistentOnly)
{
    if (!element)
        return;
    const FixedSymbol level = FixedSymbolize("level");
    for (Node* root : state().orderedRoots) {
        if (root->scope() != scope)
            continue;
        const bool persistentLevelRoot = root->persistent() && scope == level;
        if (persistentLevelRoot == persistentOnly)
            root->saveToXml(element, false, false);
    }
}

// ---- Physics edit mode

void NodeManager::setBox2dEditMode(void* payload)
{
    if (!payload)
        return;
    const bool starting = *static_cast<bool*>(payload);

    const NodeServices::AnimationControl& animation = NodeServices::animationControl();
    const u32 controllerType = NodeServices::typeOf(animation.className);
    if (controllerType != ComponentInfo::Unregistered && animation.finishSmoothFlip && animation.isFlipped &&
        animation.setFlip) {
        std::vector<Component*> controllers;
        ComponentManager::getComponents(controllers, controllerType);
        bool unflipped = false;
        for (Component* controller : controllers) {
            animation.finishSmoothFlip(controller);
            if (animation.isFlipped(controller)) {
                animation.setFlip(controller, false);
                unflipped = true;
            }
        }
        if (unflipped)
            NodeServices::stepPhysics(1.0f / 180.0f);
    }

    const NodeServices::PhysicsBody& bodies = NodeServices::physicsBody();
    const u32 bodyType = NodeServices::typeOf(bodies.className);
    if (bodyType == ComponentInfo::Unregistered)
        return;
    forEachLiveNode([&](Node* node) {
        Component* body = node->getComponentByType(bodyType, true);
        if (!body)
            return;
        if (starting) {
            if (bodies.position)
                node->setPosition(bodies.position(body));
            if (bodies.angle)
                node->setRotation(bodies.angle(body));
        }
        if (Node* parent = node->parent()) {
            if (starting) {
                node->setUseParentTransform(true);
                if (const Node::Def* def = node->savedDef()) {
                    node->setPosition(def->position);
                    node->setScale(def->scale);
                    node->setRotation(def->rotation);
                }
            } else {
                M23f world = parent->transformation();
                node->localTransformation(&world);
                node->setUseParentTransform(false);
                node->setTransformation(world);
            }
        }
        if (bodies.adaptToNodeTransformation)
            bodies.adaptToNodeTransformation(body, false, false);
    });
}

// ---- Property helpers

bool NodeManager::getPropertyValue(const char* nodeName, const char* className, const char* propertyName, void* out)
{
    Node* node = getNode(nodeName);
    return node && node->getPropertyValue(className, propertyName, out);
}

bool NodeManager::setPropertyValue(const char* nodeName, const char* className, const char* propertyName,
                                   const void* in)
{
    Node* node = getNode(nodeName);
    return node && node->setPropertyValue(className, propertyName, in);
}

// ---- Statistics

u32 NodeManager::maxAllocations() { return state().pool.maxAllocations(); }

u32 NodeManager::savedMaxAllocations() { return state().pool.savedMaxAllocations(); }

void NodeManager::setSavedMaxAllocations(unsigned int value) { state().pool.setSavedMaxAllocations(value); }

u32 NodeManager::generation() { return state().generation.current(); }

void NodeManager::setGeneration(u32 value) { state().generation.set(value); }

} // namespace KRN
