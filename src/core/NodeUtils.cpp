/*
 * Creates, copies, edits, bakes and names nodes, and reports which component values have moved
 * away from their saved Defs. Transform and property edits are handed to functions that the
 * actions layer installs, and stop the program without them; pivot and layer edits are made here,
 * on the live node and its saved Def together. A bake runs in passes that share one map of
 * records: the first records places and resets transforms, the second puts nodes back from the
 * records, and the last recentres groups. Those passes must run in that order, and the map is
 * emptied at the end.
 */
#include "core/NodeUtils.h"

#include "base/Fatal.h"
#include "componentsystem/Component.h"
#include "componentsystem/ComponentManager.h"
#include "core/Enum.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "core/NameUtils.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/NodeServices.h"
#include "core/NodeTemplate.h"
#include "core/Notices.h"
#include "core/Property.h"
#include "core/TemplateManager.h"
#include "platform/os/Logger.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace KRN {

// The default Def is applied to the live node, while a separate copy carrying the name and scope
// becomes its saved Def. A null result means that the pool gave no node.
Node* NodeUtils::createEmptyNode(const char* name, FixedSymbol scope)
{
    Node* node = NodeManager::createFromScratch(scope);
    if (!node)
        return nullptr; // a full pool that refuses
    node->fromDef(Node::defaultDef());
    Node::Def* saved = new Node::Def(*Node::defaultDef());
    saved->name = Symbolize(name);
    saved->scope = scope;
    node->setSavedDef(saved);
    // With an empty name the node keeps whatever name it was created with.
    if (!saved->name.empty())
        node->setName(saved->name);
    return node;
}

// Copies depth first: the children exist before their parent's copy does. The result has no parent
// and is not put among the ordered root nodes here, so placing it is up to the caller.
Node* NodeUtils::copyNode(Node* node)
{
    if (!node)
        return nullptr;
    std::vector<Node*> children;
    // A child that could not be copied leaves a null in the list, which the loops below skip; the
    // copy then lacks that child.
    for (Node* child : node->children())
        children.push_back(copyNode(child));
    Node* copy = createEmptyNode(node->name().c_str(), FixedSymbol());
    // The copied children have no parent yet, so nothing else would clean them up.
    if (!copy) {
        for (Node* child : children)
            if (child)
                NodeManager::destroy(child, true);
        return nullptr;
    }
    for (Node* child : children)
        if (child)
            copy->addChild(child->handle);
    // The node's live state travels through this temporary Def. The copy's saved Def is the one
    // createEmptyNode made, with default values and the name.
    Node::Def def(*Node::defaultDef());
    node->toDef(&def);
    copy->fromDef(&def);
    for (Component* component : node->components())
        copy->copyComponent(component);
    return copy;
}

// The component takes its values from a fresh Def and keeps that Def as its saved one before
// initComponent runs, so initialisation sees the values in place. A class that yields no Def is
// initialised as constructed.
Component* NodeUtils::addComponent(Node* node, u32 type)
{
    if (!node)
        return nullptr;
    Component* component = node->addComponent(type);
    if (!component)
        return nullptr;
    if (Component::Def* def = ComponentManager::createDef(component->className(), nullptr)) {
        component->fromDef(def, true);
        component->setDef(def);
    }
    node->initComponent(component);
    return component;
}

void NodeUtils::removeComponent(Node* node, Component* component)
{
    if (node && component)
        node->removeComponent(component, true);
}

// Gives null for an unknown template, a full pool or a refused parent. Without a parent the new
// node becomes a root.
Node* NodeUtils::instantiateFromTemplate(const char* templateName, Node* parent)
{
    if (!templateName || !Singleton<TemplateManager>::exists())
        return nullptr;
    TemplateManager* templates = the<TemplateManager>();
    NodeTemplate* nodeTemplate = templates->getNodeTemplate(templateName);
    if (!nodeTemplate)
        return nullptr;
    // This is the name asked for: "Door" gives "Door_001". The name the node really has is read
    // back into its saved Def at the end.
    const std::string name = std::string(templateName) + "_001";
    Node* node = nodeTemplate->createObject(name.c_str(), FixedSymbolize("level"));
    if (!node)
        return nullptr;
    if (parent) {
        // Tested on the finished node, because its components decide this and they are not there
        // before createObject returns.
        if (!parent->isPhysical() && node->isPhysical()) {
            char text[2048];
            std::snprintf(text, sizeof text, "cannot add physical node to non physical parent %s!",
                                parent->fullName().c_str());
            Notices::notify(WarnLevel::Error, text, parent);
            // Refused: nothing of it may stay behind, its body least of all.
            NodeManager::destroy(node, false);
            return nullptr;
        }
        parent->addChild(node->handle);
        // Asked after addChild; a node that already has an effective layer keeps it.
        if (node->effectiveLayer() == Layer::None)
            node->inheritLayer(parent->effectiveLayer());
    } else {
        NodeManager::orderedRootNodes().push_back(node);
    }
    NodeManager::partition();
    if (Node::Def* def = node->savedDef()) {
        // The template's name is not the instance's, so the name goes into the saved Def and is
        // flagged as overridden; saving an instance writes just its overrides.
        def->name = node->name();
        if (PropertyBase* nameProperty = CachedDefs::nodeDefProperty("name"))
            templates->setOverridden(node, nameProperty, true);
    }
    return node;
}

namespace {

// The node's first component of the family's class (or a derived one).
Component* nodeUtilsComponentOf(const Node* node, const char* className)
{
    // An unregistered class gives null just like a node without the component, so callers need not
    // tell the two apart.
    const u32 type = NodeServices::typeOf(className);
    if (!node || type == ComponentInfo::Unregistered)
        return nullptr;
    return node->getComponentByType(type, true);
}

bool nodeUtilsHasJoint(const Node* node)
{
    return nodeUtilsComponentOf(node, NodeServices::physicsJoint().className) != nullptr;
}

} // namespace

// ---- The actions layer's edits, through the hooks it installs: it defines
// them (they can push undo commands). Without them the transform setters
// stop with a fatal report, and so do the other edits. The kernel's own
// edits below go through the transform setters, into the saved Def and
// never with undo.

namespace {

// A program without the actions layer cannot move or edit a node through it:
// it stops, naming the operation and the table of edits it lacks, rather
// than leave the node as it was.
void nodeUtilsRequire(bool installed, const char* operation, const char* use, const char* table)
{
    if (!installed)
        KRN_FATAL("%s %s of the actions layer (NodeServices::%s), and none are installed: the program lacks the "
                  "actions layer",
                  operation, use, table);
}

const NodeServices::TransformEdits& nodeUtilsTransformEdits(const char* operation)
{
    const NodeServices::TransformEdits& edits = NodeServices::transformEdits();
    // The whole table is required even when one setter is wanted, so a half-filled table stops at
    // the first edit instead of at some later one.
    nodeUtilsRequire(edits.setPosition && edits.setRotation && edits.setScale && edits.setShear, operation,
                     "moves nodes through the transform edits", "transformEdits");
    return edits;
}

// The edits that reach renderers, cameras and undoable property writes.
template <class Edit>
Edit nodeUtilsEdit(Edit edit, const char* operation)
{
    // The hook is returned to be called by the caller, after the check and in the same expression.
    nodeUtilsRequire(bool(edit), operation, "works through the node edits", "nodeEdits");
    return edit;
}

} // namespace

void NodeUtils::setNodePosition(Node* node, V2f position, bool updateDefinition, bool undo)
{
    nodeUtilsTransformEdits("NodeUtils::setNodePosition").setPosition(node, position, updateDefinition, undo);
}

void NodeUtils::setNodeRotation(Node* node, float radians, bool updateDefinition, bool undo)
{
    nodeUtilsTransformEdits("NodeUtils::setNodeRotation").setRotation(node, radians, updateDefinition, undo);
}

void NodeUtils::setNodeShear(Node* node, V2f shear, bool updateDefinition, bool undo)
{
    nodeUtilsTransformEdits("NodeUtils::setNodeShear").setShear(node, shear, updateDefinition, undo);
}

void NodeUtils::setNodeScale(Node* node, V2f scale, bool updateDefinition, bool undo)
{
    nodeUtilsTransformEdits("NodeUtils::setNodeScale").setScale(node, scale, updateDefinition, undo);
}

std::string NodeUtils::setPropertyDef(PropertyBase* property, void* object, PropertyBase* defProperty,
                                      void* defObject, const char* text)
{
    return nodeUtilsEdit(NodeServices::nodeEdits().setPropertyDef, "NodeUtils::setPropertyDef")(property, object, defProperty,
                                                                                      defObject, text);
}

std::string NodeUtils::setProperty(PropertyBase* property, void* object, const char* text)
{
    return nodeUtilsEdit(NodeServices::nodeEdits().setProperty, "NodeUtils::setProperty")(property, object, text);
}

// An empty text means that the edit is allowed; otherwise it is the reason for the refusal. Nobody
// is notified here, which is what refuseEdit adds.
std::string NodeUtils::editRefusal(const PropertyBase* property, void* object, const char* text)
{
    return nodeUtilsEdit(NodeServices::nodeEdits().refusal, "NodeUtils::editRefusal")(property, object, text);
}

// Returns the same answer as editRefusal, so callers test for an empty text and need not report
// the refusal themselves.
std::string NodeUtils::refuseEdit(const PropertyBase* property, void* object, const char* text)
{
    std::string why = editRefusal(property, object, text);
    if (!why.empty())
        tellEditRefusal(property, object, text, why);
    return why;
}

// Both bounds are allowed values. With a range of 0 to 1, "1" passes and "2" gives "outside the
// row's range 0 to 1". An empty result also covers a missing property or text and types that are
// not numbers, so it does not prove that the value can be used.
std::string NodeUtils::rangeRefusal(const PropertyBase* property, const char* text)
{
    using namespace PropertyType;
    // A null property becomes None, which has to stay outside the numeric types, since the bounds
    // are read from the property below. The test also relies on the types from I8 to F64 standing
    // together in the enum.
    const int32_t type = property ? property->typeId() : None;
    // A text that is no number is refused for that, not for its range.
    if (!((type >= I8 && type <= F64) || type == I64 || type == U64) || !text ||
        !StringUtils::unreadable(type, text).empty())
        return {};
    const double value = StringUtils::readDouble(text);
    const double least = property->getMin();
    const double most = property->getMax();
    if (value >= least && value <= most)
        return {};
    char why[96];
    std::snprintf(why, sizeof why, "outside the row's range %g to %g", least, most);
    return why;
}

// The object is untyped, so the property's class name decides what it is cast to: a node, a
// component, or neither. In the last case, or with no object, the notice carries the property's
// full name and points to no node.
void NodeUtils::tellEditRefusal(const PropertyBase* property, void* object, const char* text, const std::string& why)
{
    Node* about = nullptr;
    std::string where = property->fullName().c_str();
    if (object && std::strcmp(property->className().c_str(), "Node") == 0) {
        about = static_cast<Node*>(object);
        where = NameUtils::getNodePropertyPath(about, property->name().c_str());
    } else if (object && (ComponentManager::getInfo(property->className()) ||
                          std::strcmp(property->className().c_str(), "Component") == 0)) {
        // The base's own properties (its name) are a component's too.
        const auto* component = static_cast<const Component*>(object);
        about = component->owner();
        where = NameUtils::getPropertyPath(component, property->name().c_str());
    }
    tellRefusal(where, text, why, about);
}

void NodeUtils::tellRefusal(const std::string& where, const char* text, const std::string& why, Node* about)
{
    // The text as typed, cut short: the notice is about the value, not a copy of it.
    std::string shown = text ? text : "";
    // Longer texts come out at exactly 40 characters: 37 of the text and three dots.
    if (shown.size() > 40)
        shown = shown.substr(0, 37) + "...";
    Notices::notify(WarnLevel::Warning, (where + ": \"" + shown + "\" refused: " + why).c_str(), about);
}

void NodeUtils::setNodeColor(Node* node, V4f colour)
{
    nodeUtilsEdit(NodeServices::nodeEdits().setColor, "NodeUtils::setNodeColor")(node, colour);
}

void NodeUtils::setNodeAlpha(Node* node, float alpha)
{
    nodeUtilsEdit(NodeServices::nodeEdits().setAlpha, "NodeUtils::setNodeAlpha")(node, alpha);
}

void NodeUtils::setNodeLayerZ(Node* node, float z)
{
    nodeUtilsEdit(NodeServices::nodeEdits().setLayerZ, "NodeUtils::setNodeLayerZ")(node, z);
}

void NodeUtils::getBodyRenderers(Node* node, std::vector<RenderBase2D*>& out)
{
    nodeUtilsEdit(NodeServices::nodeEdits().bodyRenderers, "NodeUtils::getBodyRenderers")(node, out);
}

float NodeUtils::sortByLayerZ(std::vector<Node*>& nodes)
{
    return nodeUtilsEdit(NodeServices::nodeEdits().sortByLayerZ, "NodeUtils::sortByLayerZ")(nodes);
}

Camera2D* NodeUtils::getCamera(Node* node)
{
    return nodeUtilsEdit(NodeServices::nodeEdits().camera, "NodeUtils::getCamera")(node);
}

// Goes down the whole subtree, parent before children, because a node's scale also changes the
// world scale of what hangs below it.
void NodeUtils::notifyScaleEdited(Node* node)
{
    if (!node)
        return;
    the<EventManager>()->emitNodeEvent(node, "onScaleEdited", nullptr);
    for (Node* child : node->children())
        notifyScaleEdited(child);
}

// Needs no actions layer and records no undo. The event is sent whether or not the saved Def was
// changed.
void NodeUtils::setNodePivot(Node* node, V2f pivot, bool updateDefinition)
{
    if (!node)
        return;
    node->setPivot(pivot);
    if (updateDefinition)
        if (Node::Def* def = node->savedDef()) {
            // The value and the override flag go together: a linked node saves just its overridden
            // properties, so an unflagged pivot would not be written.
            def->pivot = pivot;
            if (Singleton<TemplateManager>::exists())
                the<TemplateManager>()->setOverridden(node, CachedDefs::nodeDefPivot, true);
        }
    the<EventManager>()->emitNodeEvent(node, "onPivotEdited", nullptr);
}

// A node with a joint keeps its pivot and passes the new one to its children. Each branch stops at
// its first node without a joint, so nodes below that one are untouched.
void NodeUtils::setTreePivot(Node* node, V2f pivot, bool updateDefinition)
{
    if (!node)
        return;
    if (!nodeUtilsHasJoint(node)) {
        setNodePivot(node, pivot, updateDefinition);
        return;
    }
    for (Node* child : node->children())
        setTreePivot(child, pivot, updateDefinition);
}

// Unlike setTreePivot this goes on below a node it has changed, and skips the nodes with joints on
// the way.
void NodeUtils::centerPivotToBoundingBox(Node* node)
{
    if (!node)
        return;
    if (!nodeUtilsHasJoint(node)) {
        // The box is in world space and the pivot in the node's own. A world box from (0, 0) to
        // (4, 2) has its centre at (2, 1); for an unturned, unscaled node at (1, 1) the pivot
        // becomes (1, 0). The pivot takes no part in the world matrix, so the node does not move.
        // A node without any extent has its pivot as its box and keeps it.
        const AxisAlignedBox2f& box = node->boundingBox();
        const V2f centre = (box.min + box.max) * 0.5f;
        setNodePivot(node, node->globalToLocal(centre), true);
    }
    for (Node* child : node->children())
        centerPivotToBoundingBox(child);
}

// Position and pivot are kept. The edits go into the saved Def as well, without undo.
void NodeUtils::resetNode(Node* node, bool)
{
    // Asked before the null test, so a missing actions layer is reported under this name even when
    // there is no node.
    nodeUtilsTransformEdits("NodeUtils::resetNode");
    if (!node)
        return;
    NodeUtils::setNodeRotation(node, 0.0f, true, false);
    NodeUtils::setNodeScale(node, V2f(1.0f, 1.0f), true, false);
    NodeUtils::setNodeShear(node, V2f(0.0f, 0.0f), true, false);
    if (!Singleton<TemplateManager>::exists())
        return;
    TemplateManager* templates = the<TemplateManager>();
    const TemplateLinkInfo* link = templates->getLinkInfo(node);
    // Without a template there is nothing the reset values could override, so no flags need
    // settling.
    const auto* templateDef = static_cast<const Node::Def*>(templates->templateDef(link));
    if (!templateDef)
        return;
    // A neutral value is an override just where the template has another one. If the template
    // turns the node by 0.5, the reset to 0 must be kept as an override; if the template has 0
    // too, the flag is cleared and the node follows the template again.
    templates->setOverridden(node, CachedDefs::nodeDefRotation, templateDef->rotation != 0.0f);
    templates->setOverridden(node, CachedDefs::nodeDefScale, templateDef->scale != V2f(1.0f, 1.0f));
    templates->setOverridden(node, CachedDefs::nodeDefShear, templateDef->shear != V2f(0.0f, 0.0f));
}

// An empty list gives 0, and a name given twice changes nothing.
u64 NodeUtils::getTagBitmask(const std::vector<FixedSymbol>& names)
{
    u64 mask = 0;
    for (FixedSymbol name : names)
        mask |= getTagBitmask(name);
    return mask;
}

u64 NodeUtils::getTagBitmask(FixedSymbol name)
{
    // The enum's value serves as the mask itself, not as a bit position, so tags can be told apart
    // in a combined mask if their values share no bits. Without the enum the mask is 0.
    const Enum* tags = Enum::get(77);
    return tags ? tags->getValue(name) : 0;
}

// The node itself keeps its layer; its descendants lose theirs, live and saved. They are flagged
// as overridden so that a layer from their template does not come back.
void NodeUtils::clearNodeChildrenLayer(Node* node)
{
    if (!node)
        return;
    const bool linked = Singleton<TemplateManager>::exists();
    for (Node* child : node->children()) {
        if (Node::Def* def = child->savedDef())
            def->layer = Layer::None;
        child->setLayer(Layer::None);
        if (linked)
            the<TemplateManager>()->setOverridden(child, CachedDefs::nodeDefLayer, true);
        clearNodeChildrenLayer(child);
    }
}

// Works on the whole tree, whichever of its nodes is passed: the descendants' own layers are
// cleared first and the layer is then set on the root.
void NodeUtils::setNodeLayer(Node* node, Layer::Value layer)
{
    if (!node)
        return;
    Node* root = node->root();
    clearNodeChildrenLayer(root);
    if (Node::Def* def = root->savedDef())
        def->layer = layer;
    root->setLayer(layer);
}

// Null entries are skipped, and a list without nodes gives an empty box at the origin. Boxes (0,
// 0) to (1, 1) and (3, -1) to (4, 2) unite to (0, -1) to (4, 2).
AxisAlignedBox2<float> NodeUtils::unitedBox(const std::vector<Node*>& nodes)
{
    AxisAlignedBox2<float> united;
    bool first = true;
    for (Node* node : nodes) {
        if (!node)
            continue;
        const AxisAlignedBox2f& box = node->boundingBox();
        // The first box is taken whole, so that the starting value of united cannot stretch the
        // result.
        if (first) {
            united = box;
            first = false;
            continue;
        }
        united.min = glm::min(united.min, box.min);
        united.max = glm::max(united.max, box.max);
    }
    if (first)
        united.min = united.max = V2f(0.0f, 0.0f);
    return united;
}

// The selection is made before the child is looked up, so a wrong name has already been passed to
// selectActiveChild when the warning appears. A null name is treated as an empty one.
Node* NodeUtils::selectChild(Node* node, const char* name)
{
    if (!node)
        return nullptr;
    const Symbol wanted = Symbolize(name ? name : "");
    node->selectActiveChild(wanted);
    if (Node* child = node->getChild(wanted, false))
        return child;
    // The name comes from content: a miss is the designer's to see.
    char text[2048];
    std::snprintf(text, sizeof text, "%s has no child named %s", node->fullName().c_str(), wanted.c_str());
    Notices::notify(WarnLevel::Warning, text, node);
    return nullptr;
}

// ---- Baking

bool NodeUtils::isReversible(const Node* node)
{
    // A missing node has nothing to bake, so it counts as reversible.
    if (!node)
        return true;
    // Reversible means an even scale and no shear: (2, 2) qualifies, while (2, 3) and the mirrored
    // (-1, 1) do not. An uneven scale would shear any turned child below it. The tolerance is
    // absolute, so for scales of 1 and above the two values must be equal.
    const V2f scale = node->scale();
    return std::fabs(scale.x - scale.y) < std::numeric_limits<float>::epsilon() && node->shear() == V2f(0.0f, 0.0f);
}

void NodeUtils::makeReversible(Node* node)
{
    if (!node)
        return;
    // A bake reaches down the subtree by itself, so the walk ends at the first irreversible node
    // of each branch.
    if (!isReversible(node)) {
        bake(node, false);
        return;
    }
    // A copy: a bake below may not reorder, but children are the caller's.
    const std::vector<Node*> children = node->children();
    for (Node* child : children)
        makeReversible(child);
}

namespace {

// The added bottom row (0, 0, 1) makes the matrix square, so that it can be inverted and
// multiplied; nodeUtilsM23 drops that row again.
M33f nodeUtilsM33(const M23f& m) { return M33f(V3f(m[0], 0.0f), V3f(m[1], 0.0f), V3f(m[2], 1.0f)); }
M23f nodeUtilsM23(const M33f& m) { return M23f(V2f(m[0]), V2f(m[1]), V2f(m[2])); }

// What a bake records of a node before it resets the transforms: for a path
// node the centre of its baked points and its pivot, both in the
// reference's space; for a node that keeps its place, its world matrix.
struct BakedPosition {
    V2f position{0.0f, 0.0f};
    V2f pivot{0.0f, 0.0f};
    // Tells nodeUtilsPostBake which way to read the record: the world matrix when true, the
    // position and pivot when false.
    bool keepsPlace = false;
    M33f world{1.0f};
};

// Filled by nodeUtilsPreBake, read by nodeUtilsPostBake and cleared by bake. The keys are plain
// node pointers, so records must not outlive the bake, and one bake must not start inside another.
std::map<Node*, BakedPosition>& tempNodePositions()
{
    static std::map<Node*, BakedPosition> positions;
    return positions;
}

// The space the node's own transform is in: its parent's world, or the
// world for a root or a node that does not use its parent's transform.
M33f nodeUtilsParentSpace(Node* node)
{
    Node* parent = node->parent();
    if (!parent || !node->useParentTransform())
        return M33f(1.0f);
    return nodeUtilsM33(parent->transformation());
}

// Without a reference the point is already in world space, as when a root is baked.
V2f nodeUtilsToWorld(Node* reference, V2f p) { return reference ? reference->localToGlobal(p) : p; }

Component* nodeUtilsBakeablePath(const Node* node)
{
    // A path that shares its node with a sprite is not baked: the sprite would not follow the
    // changed points.
    Component* path = nodeUtilsComponentOf(node, NodeServices::pathBaking().className);
    if (!path || nodeUtilsComponentOf(node, NodeServices::spriteAccess().className))
        return nullptr;
    return path;
}

// A node that the bake moves nothing into: without the physics-only flag a
// leaf without a body or a path of its own to take the transform (its shape
// would change), with it any node without a body.
bool nodeUtilsKeepsPlace(const Node* node, bool physicsOnly)
{
    if (node->isPhysical())
        return false;
    return physicsOnly || (node->children().empty() && !nodeUtilsBakeablePath(node));
}

// Works from the leaves up and resets a node last. World matrices and baked points depend on the
// transforms of the node and its ancestors, so those must still be in place while the descendants
// are recorded.
void nodeUtilsPreBake(Node* node, Node* reference, bool physicsOnly)
{
    for (Node* child : node->children()) {
        if (!nodeUtilsKeepsPlace(child, physicsOnly)) {
            nodeUtilsPreBake(child, reference, physicsOnly);
            continue;
        }
        // A node that keeps its place is recorded but neither reset nor descended into, so its
        // subtree moves along with it.
        BakedPosition& record = tempNodePositions()[child];
        record.keepsPlace = true;
        record.world = nodeUtilsM33(child->transformation());
        record.pivot = child->pivotWorldPosition();
    }
    if (Component* path = nodeUtilsBakeablePath(node)) {
        BakedPosition record;
        // The path is baked while the node still has its rotation, scale and shear; the reset
        // below then does not apply them a second time.
        record.position = NodeServices::pathBaking().bake(path, reference);
        record.pivot = node->pivotWorldPosition();
        if (reference)
            record.pivot = reference->globalToLocal(record.pivot);
        tempNodePositions()[node] = record;
    }
    NodeUtils::resetNode(node);
}

// Works from the top down, because a child's new position is worked out in its parent's space and
// the parent must be settled first. A node without a record keeps its local position, and the pass
// goes on to its children.
void nodeUtilsPostBake(Node* node, Node* reference)
{
    const auto found = tempNodePositions().find(node);
    if (found != tempNodePositions().end() && found->second.keepsPlace) {
        // The recorded world matrix again, in the parent's new space.
        const Decomposition d =
            decompose(nodeUtilsM23(glm::inverse(nodeUtilsParentSpace(node)) * found->second.world));
        // With a recorded world position of (5, 0) and a parent now unturned at (2, 0), the node
        // gets (3, 0). Rotation, scale and shear come from the same product, so the node looks as
        // before.
        NodeUtils::setNodePosition(node, d.position, true, false);
        NodeUtils::setNodeRotation(node, d.rotation, true, false);
        NodeUtils::setNodeScale(node, d.scale, true, false);
        NodeUtils::setNodeShear(node, d.shear, true, false);
        return;
    }
    if (found != tempNodePositions().end()) {
        const BakedPosition& record = found->second;
        V2f position = record.position;
        // Records are in the reference's space. For the topmost baked node that is its parent's,
        // and the position is used as it is; deeper nodes go through world space into that of
        // their own parent.
        if (reference != node->parent()) {
            const V2f world = nodeUtilsToWorld(reference, position);
            position = V2f(glm::inverse(nodeUtilsParentSpace(node)) * V3f(world, 1.0f));
        }
        // The position comes before the pivot, since globalToLocal uses the node's world matrix.
        // It is written again after the pivot edit and its event, so it is the last write.
        NodeUtils::setNodePosition(node, position, true, false);
        NodeUtils::setNodePivot(node, node->globalToLocal(nodeUtilsToWorld(reference, record.pivot)), true);
        NodeUtils::setNodePosition(node, position, true, false);
        the<EventManager>()->emitNodeEvent(node, "pathChanged", nullptr);
    }
    for (Node* child : node->children())
        nodeUtilsPostBake(child, reference);
}

// Moves each group to the average position of its children without moving them in the world. Inner
// groups go first, because recentring changes a group's own position, which its parent's average
// uses.
void nodeUtilsRecenterGroupContainer(Node* node, bool physicsOnly)
{
    if (physicsOnly && !node->isPhysical())
        return;
    for (Node* child : node->children())
        nodeUtilsRecenterGroupContainer(child, physicsOnly);
    // Moving a path's node would carry the path's points along, so such nodes stay where the bake
    // put them.
    if (node->children().empty() || nodeUtilsComponentOf(node, NodeServices::pathBaking().className))
        return;
    V2f centre(0.0f, 0.0f);
    for (Node* child : node->children())
        centre += child->position();
    // The size cannot be 0 here, as groups without children have returned.
    centre /= float(node->children().size());
    for (Node* child : node->children())
        NodeUtils::setNodePosition(child, child->position() - centre, true, false);
    // The opposite shifts cancel out because the bake left the group unturned and unscaled. A
    // group at (10, 0) with children at (2, 0) and (4, 0) has the centre (3, 0): it moves to (13,
    // 0), the children to (-1, 0) and (1, 0), and they stay at 12 and 14 in the parent's space.
    // The pivot goes from (0, 0) to (-3, 0) and stays at 10.
    NodeUtils::setNodePivot(node, node->pivot() - centre, true);
    NodeUtils::setNodePosition(node, node->position() + centre, true, false);
}

} // namespace

// May bake more than it is asked to: an irreversible ancestor takes the node's place, and its
// whole subtree is then in reach.
void NodeUtils::bake(Node* node, bool physicsOnly)
{
    // Asked first, so that a missing actions layer is reported as the
    // bake's, before any path is baked.
    nodeUtilsTransformEdits("NodeUtils::bake");
    if (!node)
        return;
    // Paused for the call only, on the clock alone: the bodies under the
    // node are in the editor's physics edit mode while it runs, and nobody
    // hears of a pause that ends before anything else runs.
    GameClock* clock = the<GameClock>();
    const bool wasPaused = clock->paused();
    clock->setPaused(true);

    // The topmost irreversible node above decides what the bake reaches.
    std::vector<Node*> chain;
    for (Node* up = node->parent(); up; up = up->parent())
        chain.push_back(up);
    // The chain was collected from the parent up, so reading it backwards starts at the root. For
    // root, A with scale (2, 3), B and C, baking C bakes from A.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (!isReversible(*it)) {
            node = *it;
            break;
        }

    // The node itself is baked whether or not it has a body: its rotation,
    // scale and shear go into its children, which keep their places.
    Node* reference = node->parent();
    // The bake does not change the parent's transform, so its space means the same in both passes.
    // For a root it is null, which stands for the world.
    nodeUtilsPreBake(node, reference, physicsOnly);
    nodeUtilsPostBake(node, reference);
    nodeUtilsRecenterGroupContainer(node, physicsOnly);

    tempNodePositions().clear();
    // Puts back the earlier state instead of clearing it, so a clock that was paused before the
    // bake stays paused.
    clock->setPaused(wasPaused);
}

namespace {

// name, or name with the first numbered suffix ("tree_001") that taken
// refuses; a name made of digits only keeps them as its base.
std::string firstFreeName(const std::string& name, const std::function<bool(const std::string&)>& taken)
{
    // Counting goes on from the number in the name, so lower gaps are not filled. A taken
    // "tree_001" is tried next as "tree_002", "door7" as "door_008", "123" as "123_001", and an
    // empty name as "Node_001".
    if (!taken(name))
        return name;
    std::string base = name.empty() ? "Node" : name;
    size_t digits = base.size();
    // The cast is needed because isdigit is undefined for negative values, which a plain char can
    // hold for bytes beyond ASCII.
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(base[digits - 1])))
        --digits;
    unsigned long long n = 0;
    if (digits > 0 && digits < base.size()) {
        n = std::strtoull(base.c_str() + digits, nullptr, 10);
        // The underscore goes with the digits, as the suffix brings its own.
        base.resize(base[digits - 1] == '_' ? digits - 1 : digits);
    }
    for (;;) {
        ++n;
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "_%03llu", n);
        const std::string candidate = base + suffix;
        if (!taken(candidate))
            return candidate;
    }
}

} // namespace

Symbol NodeUtils::getNewNodeName(Symbol fullName)
{
    if (!Node::find(fullName))
        return fullName;
    // Looked up without interning; only the answer is interned.
    return Symbolize(firstFreeName(fullName.c_str(), [](const std::string& candidate) {
                         return NodeManager::getNode(candidate.c_str()) != nullptr;
                     }).c_str());
}

Symbol NodeUtils::getNewChildName(const Node* parent, const Node* child, Symbol name)
{
    std::vector<Node*> siblings;
    parent->getChildren(&siblings);
    // The child itself is left out, so it may keep the name it already has. With a null child all
    // siblings count.
    const auto taken = [&siblings, child](const std::string& candidate) {
        return std::any_of(siblings.begin(), siblings.end(), [&candidate, child](const Node* sibling) {
            return sibling != child && sibling->hasName(candidate.c_str());
        });
    };
    if (!taken(name.c_str()))
        return name;
    return Symbolize(firstFreeName(name.c_str(), taken).c_str());
}

} // namespace KRN

namespace KRN {

namespace {

// Matches a property name in any class, whole classes, or single properties by their full
// "Class.property" text. The comparison is exact, so renaming a property or class takes it off the
// list without notice.
bool excludedFromDump(const PropertyBase* property)
{
    static const char* const excludedClasses[] = {"Box2dJoint::Def", "Box2dRevoluteJoint::Def",
                                                  "Box2dPrismaticJoint::Def", "Box2dRopeJoint::Def"};
    static const char* const excluded[] = {
        "Spatial2d::Def.size", "Component::Def.active", "RenderBase2D::Def.material", "Box2dFixture::Def.sensor",
        "Box2dFixture::Def.density", "Box2dFixture::Def.useBeginContactEvent", "Box2dFixture::Def.useEndContactEvent",
        "PhysicsAnimator::Def.forceAdaption", "Path::Def.points", "PilotBase::Def.direction",
        "AnimationStateMachine::Def.allStates", "AnimationStateMachine::Def.defaultState",
        "Stunnable::Def.worldColliders", "Stunnable::Def.worldExcluders", "Box2dBody::Def.awake",
        "Box2dBody::Def.gravityScale", "Box2dBody::Def.usePreSolveEvent", "Box2dBody::Def.usePostSolveEvent",
        "Box2dBody::Def.velocity", "Box2dBody::Def.angularVelocity"};
    if (std::strcmp(property->name().c_str(), "transparent") == 0)
        return true;
    for (const char* name : excludedClasses)
        if (std::strcmp(property->className().c_str(), name) == 0)
            return true;
    for (const char* name : excluded)
        if (std::strcmp(property->fullName().c_str(), name) == 0)
            return true;
    return false;
}

// Compares components only, not the node's own transform, and goes down to the children. A
// component without a saved Def has nothing to compare with.
void dumpNode(Node* node, NodeUtils::DumpMap& map)
{
    for (Component* component : node->components()) {
        if (!component->def())
            continue;
        std::vector<PropertyBase*> saved;
        ComponentManager::getComponentDefProperties(saved, component->className());
        for (PropertyBase* property : saved) {
            if (!property->saved() || !property->sync() || property->typeId() == PropertyType::None ||
                excludedFromDump(property))
                continue;
            // The Def's property and the component's are paired by name; one without a live
            // partner is skipped.
            PropertyBase* live = component->getProperty(property->name().c_str());
            if (!live)
                continue;
            std::string liveText, savedText;
            live->getString(component, liveText);
            property->getString(component->def(), savedText);
            // The values are compared as text, so a difference too small to show in the printed
            // form is not reported.
            if (liveText != savedText)
                map.emplace(live->fullName().c_str(), NodeUtils::DumpEntry{node->fullName(), savedText, liveText});
        }
    }
    for (Node* child : node->children())
        dumpNode(child, map);
}

} // namespace

// The map is shared between calls: the returned reference stays valid, but the next call replaces
// its contents.
const NodeUtils::DumpMap& NodeUtils::dumpChangedProperties()
{
    static DumpMap map;
    map.clear();
    const FixedSymbol level = FixedSymbolize("level");
    // Persistence and scope are tested on the roots alone; their descendants are taken as they
    // come.
    for (Node* root : NodeManager::orderedRootNodes())
        if (root && root->persistent() && root->scope() == level)
            dumpNode(root, map);
    for (const auto& [key, entry] : map)
        KRN_LOG("%s - %s: %s -> %s", key.c_str(), entry.node.c_str(), entry.saved.c_str(), entry.live.c_str());
    return map;
}

} // namespace KRN
