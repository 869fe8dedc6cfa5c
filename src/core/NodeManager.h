#pragma once

#include "base/Symbol.h"
#include "componentsystem/UpdateStage.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"

#include <vector>

class TiXmlElement;

namespace KRN {

class Camera2D;
class Node;

// Owns every node of the running level (class-wide operations): the node
// pool, the handles' generation counter, the map from full names to nodes,
// the ordered, the spawned and the front root lists and the queue of
// deferred destructions.
//
//     Node* root = NodeManager::create("door", FixedSymbolize("level"));
//     Node* hinge = NodeManager::create("hinge", FixedSymbolize("level"));
//     root->addChild(hinge->handle);
//     root->callInit(nullptr);          // full names, init stages
//     NodeManager::getNode(Symbolize("door.hinge")) == hinge
//     NodeManager::delayedDestroy(root, false); // gone at the next update()
class NodeManager {
public:
    // Depth inside a layer: 0 to 15; ordered roots share 12 from 0, spawned
    // roots 3 from 3.0, front roots the last 3 from 12.0; each sub-range
    // ends a little short of the next.
    static constexpr float LayerDepth = 15.0f;
    static constexpr double OrderedShare = 0.8;
    static constexpr double SpawnedShare = 0.2;
    static constexpr float SpawnedStart = 3.0f;
    static constexpr double FrontShare = 0.2;
    static constexpr float FrontStart = 12.0f;
    static constexpr float RangeShrink = 0.999999f;
    // The pool's size for a level: the saved node count and half again, or
    // DefaultPoolSize without one (at most the slots a handle can address).
    static constexpr unsigned int DefaultPoolSize = 15000;
    static unsigned int scenePoolSize();

    // Resizes the pool to n slots, every slot freshly built (earlier nodes
    // are gone), forgets names, roots and queued destructions, listens to
    // the editor's "onBox2dEditModeToggled" and gives the input mappings
    // their way to nodes (NodeMappingTargets) unless they have one, through
    // the input layer's NodeServices::inputMappings().
    static void initScene(unsigned int n);
    // What a full node pool does with one more node: a user package's level
    // is refused with a message (once per level) and the node is not made;
    // shipped data stops the game. The level load sets it from the active
    // package.
    static void setRefuseWhenFull(bool refuse);
    static bool refusesWhenFull();
    // Nodes refused so far (only ever grows).
    static u32 refusedCount();

    // ---- Creation

    // A node from a free slot (fatal when none is left), named after its
    // handle when name is empty; not yet in the name map (initialising its
    // subtree registers it).
    // Null when the pool is full and refuses (see setRefuseWhenFull).
    static Node* create(const char* name, FixedSymbol scope);
    static Node* create(Symbol name, FixedSymbol scope);
    static Node* createFromScratch(FixedSymbol scope) { return create(nullptr, scope); }
    // create with the element's "name", then Node::loadFromXml.
    static Node* createFromXml(const TiXmlElement* element, FixedSymbol scope);
    // A node filled from the node template; null (and an error notification)
    // when no node template has that name.
    static Node* createFromTemplate(const char* templateName, const char* name, FixedSymbol scope);

    // ---- Look-ups

    // Null for a stale or zero handle.
    static Node* getNode(PoolHandle handle);
    static bool isValid(PoolHandle handle) { return getNode(handle) != nullptr; }
    static Node* getNode(Symbol fullName);
    // The same for a text, interning nothing: a registered full name, or a
    // path through a node named by handle, resolved through that handle (so
    // the name of a node that is gone finds nothing, also once its slot is
    // taken again).
    static Node* getNode(const char* fullName);
    // For names the caller knows are registered; null otherwise.
    static Node* getAssertedNode(Symbol fullName);
    // The registered ones, in list order.
    static void getNodes(const std::vector<Symbol>& fullNames, std::vector<Node*>& out);
    // In pool order: nodes whose name (not full name) contains text.
    static void getNodesWithSubstring(const char* text, std::vector<Node*>& out);
    // In pool order: nodes with a component of exactly that class.
    static void getNodesWithComponent(std::vector<Node*>& out, const char* className);
    // Area queries over the candidates (every live node in pool order when
    // null), against parallaxed world boxes. Without includeEmpty a node
    // needs a box with area.
    static void getNodesAtPosition(V2f position, std::vector<Node*>& out, const std::vector<Node*>* candidates,
                                   const Camera2D* camera, bool includeEmpty);
    static void getNodesInsideAABB(const AxisAlignedBox2<float>& box, std::vector<Node*>& out,
                                   const std::vector<Node*>* candidates, const Camera2D* camera, bool includeEmpty,
                                   bool ignoreCamera);
    static void getNodesIntersectingAABB(const AxisAlignedBox2<float>& box, std::vector<Node*>& out,
                                         const std::vector<Node*>* candidates, const Camera2D* camera,
                                         bool includeEmpty, bool ignoreCamera, bool excludeEnclosing);

    // ---- Names

    // Registers a full name; a name already present keeps its first node.
    static void setNodeName(Node* node, Symbol fullName);
    // Removes the node's full name when it maps to this node.
    static void removeNodeName(Node* node);
    // Starts fetching where these full names will be registered: a load
    // registers thousands, each a cache miss unless it was asked for early.
    static void prefetchNodeNames(const Symbol* fullNames, size_t count);

    // ---- Destruction

    // Destroys the node and its subtree now; nothing for a null node or,
    // with onlyIfRoot, for a node with a parent.
    static void destroy(Node* node, bool onlyIfRoot);
    // Queues the node for the next update; a node already queued keeps its
    // first flag. A queued node that is gone by then (destroyed with an
    // ancestor, or directly) is skipped.
    static void delayedDestroy(Node* node, bool onlyIfRoot);
    // The destruction step of every path, for the node and (through
    // Node::destroy) each descendant.
    static void cleanupNode(Node* node, bool onlyIfRoot);
    // Removes the node from both root lists.
    static void unRoot(const Node* node);
    // Destroys every node, also those no root reaches (a node waiting in the
    // queue outside its parent's children); empties the name map and the queue.
    static void deleteAll();
    static size_t numQueuedDestructions();

    // ---- Frame and init stages

    // Queued destructions, then the renderers of changed nodes, then every
    // node's update (which clears its changed flag).
    static void update();
    // One init stage on every live node in pool order (nodes created by the
    // stage take part), each node for its own components only.
    static void callInit(InitStage::Enum stage);

    // ---- Roots and depth

    static void createOrderedRootNodes();
    static void partition();
    static void partitionSpawnedNodes();
    static void partitionSubTree(Node* node, unsigned int descendants, float from, float to);
    // Draws the root's subtree in front of every other root on its layers:
    // from now on, and at every partition until the root goes, its
    // renderers take the front range. Nothing for a null node or one with a
    // parent; the list empties with the scene.
    static void drawInFront(Node* root);
    static std::vector<Node*>& orderedRootNodes();
    static std::vector<Node*>& spawnedRootNodes();
    static const ObjectPool<Node>& nodes();
    static u32 numNodes();

    // ---- Files

    // The ordered roots of the scope: with persistentOnly the persistent
    // roots of "level" only, otherwise all but those.
    static void saveToXml(TiXmlElement* element, FixedSymbol scope, bool persistentOnly);

    // ---- Physics edit mode

    // The handler of "onBox2dEditModeToggled" (payload: a bool*, true when
    // the mode starts): bodies below other nodes sit at their saved place
    // relative to their parent while the mode is on, and are free world-
    // space nodes while the simulation runs.
    static void setBox2dEditMode(void* payload);

    // ---- Property helpers on a node by full name

    static bool getPropertyValue(const char* nodeName, const char* className, const char* propertyName, void* out);
    static bool setPropertyValue(const char* nodeName, const char* className, const char* propertyName,
                                 const void* in);

    // ---- Statistics

    static u32 maxAllocations();
    static u32 savedMaxAllocations();
    static void setSavedMaxAllocations(unsigned int value);
    // The last generation handed out (tests move it to check the wrap).
    static u32 generation();
    static void setGeneration(u32 value);

private:
    static Node* byHandlePath(const char* path);
};

} // namespace KRN
