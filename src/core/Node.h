#pragma once

#include "base/Symbol.h"
#include "componentsystem/Component.h"
#include "componentsystem/UpdateStage.h"
#include "core/Layer.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"
#include "memory/SmallBlocks.h"

#include <string>
#include <vector>

class TiXmlElement;

namespace KRN {

class Camera2D;
class PropertyBase;
class TemplateBase;
class TemplateManager;
struct TemplateLinkInfo;

using AxisAlignedBox2f = AxisAlignedBox2<float>;

// The scene-graph node: a name and a dotted full name, a parent and ordered
// children, an ordered list of components, 64 tag bits, a draw layer and a 2D
// transform relative to its parent, with a cached world matrix and cached
// local and world bounding boxes. Nodes live in the node manager's pool and
// are addressed by handle; a node owns its children and its components.
//
// A node loaded from a file keeps its own copy of the Def it was built from
// (its saved Def); saving writes that Def, never the live values.
//
// Transform: the world matrix is the parent's world matrix (when the node
// uses its parent's transform) times translation, rotation, shear and scale,
// in that order. The pivot is a point in node space and takes no part in it.
class Node : public PooledObject {
public:
    // The saved definition of a node: what scene files, templates, save games
    // and the clipboard hold. The two vectors are filled only by save-game
    // dumps (dumpToDef) and are freed with freeDef, never by the destructor.
    struct Def {
        Def() = default;
        // Copies every field; the vectors as vectors of the same pointers.
        Def(const Def&) = default;
        Def& operator=(const Def&) = default;
        // Drops the Def's own template link.
        virtual ~Def();
        // Copies every field except the two vectors.
        void fromDef(const Def& other);
        // A load makes one per node: from the small-block lists.
        static void* operator new(size_t n) { return SmallBlocks::allocate(n); }
        static void operator delete(void* p, size_t n) noexcept { SmallBlocks::release(p, n); }

        Symbol name;
        V2f position{0.0f, 0.0f};
        V2f pivot{0.0f, 0.0f};
        V2f scale{1.0f, 1.0f};
        V2f shear{0.0f, 0.0f};
        float rotation = 0.0f; // radians
        bool useParentTransform = true;
        bool active = true;
        bool persistent = false;
        bool transcending = false;
        bool deleted = false;
        bool dynamic = false;
        bool blendable = false;
        Layer::Value layer = Layer::None; // "none": inherit the parent's
        std::vector<Def*> childDefs;
        std::vector<Component::Def*> componentDefs;
        FixedSymbol scope;
    };

    Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    ~Node();

    // The shared Def with the defaults.
    static const Def* defaultDef();

    // Registers the properties of "Node" and "Node::Def" (start-up).
    static bool registerPreMain();
    static void preMain();

    // ---- Creation and destruction (the node manager's)

    // Handle, init stage 0, the name (named after the handle when empty),
    // full name = name, no parent or children, all dirty and changed flags
    // set, no components (room for 3 is made with the first), tags 0, no
    // saved Def, the scope. A Def is applied right after every creation.
    void create(PoolHandle handle, const char* name, FixedSymbol scope);
    void create(PoolHandle handle, Symbol name, FixedSymbol scope);
    // Releases what the node owns: its saved Def, its children (last first,
    // through the node manager), its components, its template link and its
    // event subscriptions. Called only by the node manager.
    void destroy(bool onlyIfRoot);

    // ---- Naming

    // A node named after its handle, and every node below one, has its name
    // and full name interned only when asked for: a level that keeps
    // spawning unnamed nodes interns nothing for them. Such a name, once
    // interned, is never another node's (handles are not reused), and a
    // look-up by it goes through the handle, so it finds nothing once the
    // node is gone.
    Symbol name() const;
    Symbol fullName() const;
    // The full name's text, interning nothing.
    std::string fullNameText() const;
    // The full name when it is interned already (else empty).
    Symbol knownFullName() const { return m_fullName; }
    // Named after its handle, itself or an ancestor.
    bool pathByHandle() const;
    bool namedByHandle() const { return m_handleNamed; }
    // Whether name is this node's name (without interning a handle name).
    bool hasName(Symbol name) const;
    bool hasName(const char* name) const;
    // The empty name names the node after its handle ("%llu" of the
    // handle's value) and leaves the saved Def's name empty. From init stage
    // 2 on, the full names of the node and its subtree follow, made unique.
    void setName(Symbol name);
    void setName(const char* name) { setName(Symbolize(name)); }
    // Rebuilds the full name (the parent's full name, ".", the name) and
    // registers it with the node manager; with makeUnique a taken full name
    // gets a numbered suffix ("tree_001"). The descendants follow, keeping
    // their own names.
    void updatePathName(bool makeUnique);

    // ---- Hierarchy

    Node* parent() const { return m_parent; }
    Node* root();
    const Node* root() const;
    const std::vector<Node*>& children() const { return m_children; }
    // Orders nodes by the squared diagonal of their bounding boxes, smallest first.
    struct SizeComparitor {
        bool operator()(Node* a, Node* b) const;
    };
    void getChildren(std::vector<Node*>* out) const;
    // Depth first, each node before its own children.
    void getDescendants(std::vector<Node*>* out) const;
    unsigned int numDescendants() const;
    // Appends the node of the handle and becomes its parent.
    void addChild(PoolHandle child);
    // Room for n children in all, before a load adds them.
    void reserveChildren(size_t n) { m_children.reserve(n); }
    // Removes the first child with that handle (keeping the others' order);
    // the child keeps its parent pointer.
    void removeChild(PoolHandle child);
    void setParent(PoolHandle parent);
    void orphan();
    // The first direct child of that name; else, when recursive, the first
    // match below each child in order.
    Node* getChild(Symbol name, bool recursive) const;
    Node* getAssertedChild(Symbol name, bool recursive) const;
    // The node whose full name is this node's full name, ".", path.
    Node* getChildByPath(const char* path) const;
    // Physics bodies (found by class through the component manager).
    unsigned int numPhysicalChildren() const;
    bool isPhysical() const;
    bool hasPhysicalChild() const;
    // The node or one of its descendants has a body.
    bool holdsBody() const;
    // setActive(child.name == name) for every child.
    void selectActiveChild(Symbol name);

    // The node of that full name (the node manager's look-up).
    static Node* find(Symbol fullName);
    // The node a path names as seen from base (NameUtils::expandPath): an
    // empty expansion is base itself; null for the empty path. A path whose
    // expansion is longer than MaxExpandedPath bytes, or whose node part is
    // longer than a name can be, names no node and is reported.
    static Node* find(Node* base, Symbol path);
    static Node* find(Node* base, const char* path);
    static constexpr size_t MaxExpandedPath = 2047;
    static Node* get(PoolHandle handle);

    // ---- Components

    // A component of the class, allocated for this node (appended to its
    // list); data goes to stage Allocated. Null for a class that is not
    // registered or is abstract.
    Component* addComponent(FixedSymbol className, void* data = nullptr);
    Component* addComponent(u32 type, void* data = nullptr);
    // Makes this node the component's owner.
    void addComponent(Component* component);
    // A component of the source's class with the source's saved values and
    // transient flag.
    Component* copyComponent(Component* source);
    // Brings a component added later to the scene's stage: Created, then
    // SceneLoaded once the scene's objects are loaded, then LevelStarted
    // once the scene is starting.
    void initComponent(Component* component);
    // Frees the first component of exactly that class.
    void removeComponent(FixedSymbol className);
    // Frees the component, or with free false only detaches it.
    void removeComponent(Component* component, bool free);

    // With the empty name the first component of the class (with
    // `implements`: of the class or a derived one); with a name the first of
    // those carrying it, else the last of them when anyIfNameMissing; then,
    // when recursive and nothing was found, the same below each child in order.
    Component* getComponentByType(u32 type, bool implements = false, Symbol name = EmptySymbol,
                                  bool anyIfNameMissing = false, bool recursive = false) const;
    Component* getAssertedComponent(u32 type, bool implements, Symbol name, bool anyIfNameMissing,
                                    bool recursive) const;
    Component* getAssertedComponent(u32 type) const;
    // Appends the matching components of this node (unless recursive and not
    // includeSelf) and, when recursive, of every descendant.
    void getComponents(std::vector<Component*>* out, u32 type, bool implements, bool recursive,
                       bool includeSelf) const;
    // The first component of class T or a class derived from it.
    template <class T>
    T* getComponent(Symbol name = EmptySymbol) const
    {
        return static_cast<T*>(getComponentByType(T::_info.type, true, name, false, false));
    }

    const std::vector<Component*>& components() const { return m_components; }
    // The list itself, for Component::setOwner.
    std::vector<Component*>& componentList() { return m_components; }

    // The class's property on the first component implementing the class
    // (with that name when given): the raw value is copied out or in. False
    // when the component or the property is missing.
    bool getPropertyValue(const char* className, const char* propertyName, void* out) const;
    bool getPropertyValue(const char* className, const char* componentName, const char* propertyName,
                          void* out) const;
    bool setPropertyValue(const char* className, const char* propertyName, const void* in);
    bool setPropertyValue(const char* className, const char* componentName, const char* propertyName,
                          const void* in);
    // Calls a callback property (type 43) the same way.
    bool triggerPropertyCallback(const char* className, const char* propertyName);
    bool triggerPropertyCallback(const char* className, const char* componentName, const char* propertyName);

    // ---- Tags (the enum "Tags")

    // Both emit the node event "tagsChanged" (payload: the node), also when
    // no bit changed; recursive: every descendant does the same.
    void addTags(u64 mask, bool recursive);
    void removeTags(u64 mask, bool recursive);
    bool hasAllTags(u64 mask) const { return (m_tags & mask) == mask; }
    bool hasAnyTags(u64 mask) const { return (m_tags & mask) != 0; }
    u64 tags() const { return m_tags; }

    // ---- Transform

    const V2f& position() const { return m_position; }
    void setPosition(V2f position);
    const V2f& pivot() const { return m_pivot; }
    void setPivot(V2f pivot);
    const V2f& scale() const { return m_scale; }
    void setScale(V2f scale);
    float rotation() const { return m_rotation; }
    void setRotation(float radians);
    const V2f& shear() const { return m_shear; }
    void setShear(V2f shear);
    bool useParentTransform() const { return m_useParentTransform; }
    void setUseParentTransform(bool use);

    // The world matrix (recomputed when dirty).
    const M23f& transformation() { return m_worldDirty ? updateTransformation() : m_world; }
    // m times this node's local transform (translation, rotation, shear, scale).
    void localTransformation(M23f* m) const;
    // Splits a matrix in the parent's space into position, rotation, shear
    // (x only) and scale.
    void setTransformation(const M23f& m);
    void setTransformation(const M33f& m);
    // The inverse of the world matrix (last row 0, 0, 1), computed on each call.
    M33f inverseTransformation();
    void decomposeTransformation();
    // The node's own values for a root, the decomposed world matrix otherwise.
    V2f worldScale();
    float worldRotation();
    float worldSkew();
    V2f worldPosition();
    V2f pivotWorldPosition();
    // The world position blended towards the first active camera's centre by
    // the parallax factor of the node's layer.
    V2f parallaxedWorldPosition();
    V2f localToGlobal(V2f p);
    V2f globalToLocal(V2f p);
    // Marks the world matrix of this node and of its subtree (down to the
    // children that do not use their parent's transform) as changed.
    void setDirty();
    void transformChanged();

    // ---- Bounds and visibility

    // The node-space box of the spatial components; (0, 0, 0, 0) without one.
    const AxisAlignedBox2f& localBoundingBox();
    // The world box of the node and its children; the pivot's world position
    // when the node has no extent.
    const AxisAlignedBox2f& boundingBox();
    V2f size();
    void setLocalBoundingBoxDirty();
    void setBoundingBoxDirty(bool down, bool up);
    // Camera-dependent boxes and tests. Without a camera the boxes are not
    // parallaxed and the camera box is empty.
    AxisAlignedBox2f parallaxedBoundingBox(const Camera2D* camera);
    AxisAlignedBox2f parallaxedLocalBoundingBox(const Camera2D* camera);
    AxisAlignedBox2f cameraBoundingBox(const Camera2D* camera);
    bool isOnUILayer() const
    {
        switch (m_effectiveLayer) {
        case 39: case 40: case 41: case 42: case 49: case 50: case 51: case 52: case 53:
            return true;
        default:
            return false;
        }
    }
    bool isInside(const AxisAlignedBox2f& box);
    bool bboxIntersects(const AxisAlignedBox2f& box, const Camera2D* camera);
    bool bboxIncludes(V2f point, const Camera2D* camera);
    bool bboxIncludes(const AxisAlignedBox2f& box, const Camera2D* camera);
    bool isInCamera(const Camera2D* camera, bool useBox);
    bool isInCamera(const Camera2D* camera, float factor, bool useBox);
    bool isInCamera(const Camera2D* camera, V2f margin, bool useBox);
    bool isInAnyCamera(bool useBox);
    bool isInAnyCamera(float factor, bool useBox);
    bool isInAnyCamera(float factor, const std::vector<Symbol>& excludedCameras, bool useBox);
    bool isInAnyCamera(float factor, Layer::Value layer, bool useBox);
    u32 isInCameraMask(bool useBox);
    u32 isInCameraMask(float factor, bool useBox);

    // ---- Layers

    Layer::Value layer() const { return m_layer; }
    // The own layer; the effective layer follows (inheritLayer).
    void setLayer(Layer::Value layer);
    Layer::Value effectiveLayer() const { return m_effectiveLayer; }
    // Sets the effective layer; unless it is "none", sends "depthChanged" and
    // passes it to the children that inherit.
    void inheritLayer(Layer::Value layer);
    // The first dynamic or blendable node upwards, or the node whose parent
    // draws on another layer; null when the root is reached first.
    Node* getDynamicRoot(Layer::Value layer);

    // ---- Flags

    bool active() const { return m_active; }
    // Deactivation reaches the whole subtree and its components and sends
    // "deactivate" from every node; activation reaches them only from init
    // stage 3 on.
    void setActive(bool active);
    bool deleted() const { return m_deleted; }
    void setDeleted(bool deleted) { m_deleted = deleted; }
    bool persistent() const { return m_persistent; }
    void setPersistent(bool persistent) { m_persistent = persistent; }
    bool transcending() const { return m_transcending; }
    void setTranscending(bool transcending) { m_transcending = transcending; }
    bool dynamic() const { return m_dynamic; }
    void setDynamic(bool dynamic) { m_dynamic = dynamic; }
    bool blendable() const { return m_blendable; }
    // True spreads to every descendant.
    void setBlendable(bool blendable);
    // Transform or layer changed since the last node-manager update.
    bool changed() const { return m_changed; }
    FixedSymbol scope() const { return m_scope; }
    void setScope(FixedSymbol scope) { m_scope = scope; }

    // ---- Definition and files

    void fromDef(const Def* def);
    void toDef(Def* def) const;
    // Applies each attribute that names a "Node::Def" property.
    static void xmlToDef(Def* def, const TiXmlElement* element);
    // The same for a node's element, and one attribute of it. A node is made
    // under the name its element gives: when the attribute names `madeName`
    // again that symbol is taken instead of the text interned a second time.
    static void xmlToDef(Def* def, const TiXmlElement* element, Symbol madeName);
    static void readDefAttribute(Def* def, PropertyBase* property, const char* value, Symbol madeName);
    // The saved Def (owned), or null.
    Def* savedDef() const { return m_savedDef; }
    // Takes def, deleting the previous one.
    void setSavedDef(Def* def);

    // Fills a freshly created node from a "node" element: a template instance
    // (ref), a deleted node, or children, Def, pivot child and components.
    void loadFromXml(const TiXmlElement* element, FixedSymbol scope);
    // One component element of a node element (named by its class): a
    // registered class gets a component filled by Component::loadFromXml;
    // an unknown class is reported to the editor's notifications ("Component
    // %s does not exist!") and skipped. Returns the component or null.
    Component* loadComponentFromXml(const TiXmlElement* element);
    // Writes the node from its saved Def; returns whether it appended anything.
    bool saveToXml(TiXmlElement* parent, bool noTemplateRefs, bool parentLinked);

    // Save-game dumps: an owned Def tree of a live subtree, written like
    // saveToXml, and freed with freeDef.
    static Def* dumpToDef(Node* node, bool settlePhysics);
    static bool dynamicDefToXml(Def* def, TiXmlElement* parent, bool noTemplateRefs, bool parentLinked);
    static void freeDef(Def* def);
    // The root is a persistent level node whose state came from saved progress.
    bool loadedFromDump() const;
    TemplateBase* myTemplate() const;
    Symbol myTemplateName() const;

    // ---- Life cycle

    // For a root: unique full names, then stage Created over the subtree
    // (children first) and the stages the scene has reached. Nothing for a
    // node with a parent.
    void callInit(void* data);
    // With recursive the children first; a stage below the node's is skipped
    // for the node itself.
    void callInit(void* data, InitStage::Enum stage, bool recursive);
    int initStage() const { return m_initStage; }
    // Clears the changed flag (the node manager, once per frame).
    void update() { m_changed = false; }

    // The "destroy" callback: a deferred destruction through the node manager.
    void destroyCallback();

private:
    friend class TemplateManager;
    friend class NodeManager;
    void inheritLayerFrom(Layer::Value layer);

    void appendFullName(std::string& out) const;
    const char* ownPart(const char* fullName) const;
    // The second half of updatePathName: stores and registers the computed
    // full name, then the descendants'.
    void fileFullName(Symbol oldFullName, Symbol fullName);
    // Computes the world matrix (transformation, when it is dirty).
    const M23f& updateTransformation();

    // Caches of the names interned on request for a node named by handle.
    mutable Symbol m_name;
    mutable Symbol m_fullName;
    bool m_handleNamed = false;
    // Registered under its full name since it was made: a fresh node has
    // nothing in the names table to take out.
    bool m_nameFiled = false;
    Node* m_parent = nullptr;
    std::vector<Node*> m_children;
    bool m_active = true;
    bool m_deleted = false;
    bool m_persistent = false;
    bool m_transcending = false;
    int m_initStage = 0;
    u64 m_tags = 0;
    V2f m_position{0.0f, 0.0f};
    V2f m_pivot{0.0f, 0.0f};
    V2f m_scale{1.0f, 1.0f};
    float m_rotation = 0.0f;
    V2f m_shear{0.0f, 0.0f};
    M23f m_world{1.0f};
    float m_worldRotation = 0.0f;
    V2f m_worldScale{1.0f, 1.0f};
    float m_worldSkew = 0.0f;
    bool m_changed = true;
    AxisAlignedBox2f m_localBox;
    AxisAlignedBox2f m_worldBox;
    bool m_useParentTransform = true;
    Layer::Value m_layer = Layer::None;
    Layer::Value m_effectiveLayer = Layer::None;
    bool m_dynamic = false;
    bool m_blendable = false;
    std::vector<Component*> m_components;
    FixedSymbol m_scope;
    Def* m_savedDef = nullptr;
    // The element of a node whose template was missing, as read.
    TiXmlElement* m_unreadElement = nullptr;
    // The link to the template the node was made from (the template
    // registry's, kept here so that a look-up by node touches the node only).
    TemplateLinkInfo* m_templateLink = nullptr;

    bool m_worldDirty = true;
    bool m_decompositionDirty = true;
    bool m_localBoxDirty = true;
    bool m_worldBoxDirty = true;
};

// The "Node::Def" properties other code reaches often (template overrides,
// editor node operations); set by Node::preMain.
namespace CachedDefs {
extern PropertyBase* nodeDefName;
extern PropertyBase* nodeDefPosition;
extern PropertyBase* nodeDefPivot;
extern PropertyBase* nodeDefRotation;
extern PropertyBase* nodeDefScale;
extern PropertyBase* nodeDefShear;
extern PropertyBase* nodeDefLayer;
// Every "Node::Def" property, in registration order.
extern std::vector<PropertyBase*> nodeDefAll;
// The "Node::Def" property of that name, or null: what an attribute of a
// node element names (a short walk instead of a registry look-up per
// attribute).
PropertyBase* nodeDefProperty(const char* name);
} // namespace CachedDefs

// Splits a matrix into translation, rotation, x shear and scale (the inverse
// of Node::localTransformation with shear.y 0). A first column of length 0
// (scale.x 0) takes its rotation from the second column; a second column
// along the first (scale.y 0) gives no shear. Nothing divides by zero.
struct Decomposition {
    V2f position{0.0f, 0.0f};
    float rotation = 0.0f;
    V2f shear{0.0f, 0.0f};
    V2f scale{1.0f, 1.0f};
};
Decomposition decompose(const M23f& m);

} // namespace KRN
