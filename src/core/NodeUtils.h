#pragma once

#include "base/Symbol.h"
#include "core/Layer.h"
#include "math/Types.h"

#include <map>
#include <string>
#include <vector>

namespace KRN {

class Camera2D;
class Component;
class Node;
class PropertyBase;
class RenderBase2D;

// Class-wide operations on nodes for the editor and a few components: edits
// that keep the live node, its saved Def, its template overrides, its
// physics body and the undo history together; creation and copies; tags,
// colours, layers and depth of renderers; and baking, which moves rotation,
// non-uniform scale and shear out of a node so that bodies see uniform
// transforms.
//
// All of it is defined in NodeUtils.cpp. What needs the undo history, the
// actions, renderers or cameras (the transform setters, the property edits,
// the renderers' colour and depth, the camera) is done in the actions layer
// (actions/NodeEdits.cpp), which installs it in
// NodeServices::transformEdits() and NodeServices::nodeEdits(); NodeUtils
// forwards there. The kernel's reset and bake move nodes through the
// transform setters. In a program without the actions layer every one of
// these forwards stops with a fatal report naming what is missing. Its
// component work goes through NodeServices too.
class NodeUtils {
public:
    // A new root node without components: the default Def applied, a saved
    // Def of the defaults with the name and the scope, and the name set on
    // the node (a node without one is named after its handle). Its init
    // stages are the caller's (Node::callInit).
    static Node* createEmptyNode(const char* name, FixedSymbol scope);
    // A deep copy, attached to no parent, in the empty scope: the children
    // copied first (in order), the node's live settings, then a copy of each
    // component in order. Null when the node pool refuses.
    static Node* copyNode(Node* node);
    // A node of the template named name_001 in the level scope, as the
    // editor places it: under the parent (taking its layer when it has none
    // of its own) or as a new root, its name overridden. Null without such
    // a template, or when a physical instance would go under a non-physical
    // parent (an Error notice; the instance is destroyed).
    static Node* instantiateFromTemplate(const char* templateName, Node* parent);

    // A component of the class on the node, made from a copy of the class's
    // default Def applied with re-initialisation (the component keeps that
    // Def as its saved state) and brought to the stage the scene has
    // reached. Null for a null node, an unknown or abstract class or a pool
    // that refuses.
    static Component* addComponent(Node* node, u32 type);
    // Frees the component.
    static void removeComponent(Node* node, Component* component);

    // ---- Transform edits
    // updateDefinition also writes the saved Def and marks the template
    // override (not in the editor's animation mode, where keyframing moves
    // the live node only); undo pushes an undoable command first. A node
    // with a body and a parent is left alone outside the physics edit mode
    // (the editor on and the game paused). The body follows the node (its
    // saved transform too with updateDefinition); then the node event
    // "onPositionEdited" (payload: the movement, V2f*), "onRotationEdited"
    // (the change of angle unwrapped, float*) or "onShearEdited" (null).
    static void setNodePosition(Node* node, V2f position, bool updateDefinition, bool undo);
    static void setNodeRotation(Node* node, float radians, bool updateDefinition, bool undo);
    static void setNodeShear(Node* node, V2f shear, bool updateDefinition, bool undo);
    // The same in another order: command, live scale and Def first; only
    // then the physics test, so a physical child outside the physics edit
    // mode keeps the new scale but its body is not adapted and nothing is
    // told.
    static void setNodeScale(Node* node, V2f scale, bool updateDefinition, bool undo);
    // "onScaleEdited" (null payload) on the node, then depth first on every
    // descendant.
    static void notifyScaleEdited(Node* node);
    // The pivot (and with updateDefinition the saved one and its override);
    // no undo, no physics; then "onPivotEdited" (null payload).
    static void setNodePivot(Node* node, V2f pivot, bool updateDefinition);
    // setNodePivot unless the node holds a joint, then the same below.
    static void setTreePivot(Node* node, V2f pivot, bool updateDefinition);
    // Unless the node holds a joint, its pivot goes to the centre of its
    // world box; then the same for every child.
    static void centerPivotToBoundingBox(Node* node);
    // Rotation 0, scale (1, 1), shear (0, 0) into the live node and its
    // Def; a template instance has the three overridden exactly where they
    // now differ from its template's.
    static void resetNode(Node* node, bool updateDefinition = true);

    // ---- Property edits (the inspector's), undoable
    // Sets a live property and its saved Def property, then closes the undo
    // step. The node's position, rotation (text in degrees), scale and
    // shear go through the transform edits; a read-only or write-only
    // property changes nothing; a text editRefusal refuses changes nothing
    // either and is told as a notice; a callback is called; a layer keeps
    // the node's place on screen. A value the property's own setter refuses
    // (the value in force stays) is written neither to the Def nor to the
    // undo history; one it bounds is saved as bounded. Without a Def
    // property or Def object: setProperty. Returns why the text was refused,
    // or empty when it was taken.
    static std::string setPropertyDef(PropertyBase* property, void* object, PropertyBase* defProperty,
                                      void* defObject, const char* text);
    // Sets a live property from text as the undo command "Set Property";
    // the step stays open. The object is a Node when the property is one of
    // "Node", a Component otherwise. Refuses and returns as setPropertyDef
    // does.
    static std::string setProperty(PropertyBase* property, void* object, const char* text);
    // Why the edits above refuse the text for the property (live or saved)
    // of the object (null when there is none to ask), or empty when they
    // take it: a text that is no value of the property's type
    // (StringUtils::unreadable), a colour's part outside 0 .. 1, a number of
    // a node's transform or a point of a list beyond the physics' reach, or a
    // zero scale on a node that holds a body (its own or a descendant's). The
    // rotation's empty text is 0. Read-only and write-only properties are
    // not asked: they take nothing.
    static std::string editRefusal(const PropertyBase* property, void* object, const char* text);
    // editRefusal, told as a warning notice naming the object's property and
    // the text (about the object's node, when there is one); returns it.
    static std::string refuseEdit(const PropertyBase* property, void* object, const char* text);
    // Why a number lies outside the range an Inspector row keeps it in (the
    // property's "min" and "max" hints), or empty; other types have none.
    // The rows ask it of every text they commit: their number fields clamp
    // only what is typed into them.
    static std::string rangeRefusal(const PropertyBase* property, const char* text);
    // refuseEdit's notice, for a refusal found elsewhere.
    static void tellEditRefusal(const PropertyBase* property, void* object, const char* text, const std::string& why);
    // The warning notice of a refused text: where the value is, the text
    // (cut to 40 characters) and why.
    static void tellRefusal(const std::string& where, const char* text, const std::string& why, Node* about);

    // ---- Tags
    // The OR of the values the enum "Tags" gives the names.
    static u64 getTagBitmask(const std::vector<FixedSymbol>& names);
    static u64 getTagBitmask(FixedSymbol name);

    // ---- Renderers, layers and depth
    // The live blend colour (or its alpha) of every renderer of the subtree;
    // the saved colour is not touched.
    static void setNodeColor(Node* node, V4f colour);
    static void setNodeAlpha(Node* node, float alpha);
    // The depth inside the layer of every renderer of the subtree, at most 15.
    static void setNodeLayerZ(Node* node, float z);
    // The node's renderers and those of its descendants down to a child
    // with its own body, which is skipped with its subtree.
    static void getBodyRenderers(Node* node, std::vector<RenderBase2D*>& out);
    // The whole tree of the node's root: the root takes the layer (live and
    // saved), every descendant inherits ("none", overridden).
    static void setNodeLayer(Node* node, Layer::Value layer);
    static void clearNodeChildrenLayer(Node* node);
    // Reorders the nodes (and, in place, their children) by depth: the
    // smallest layerZ of a node's renderers and its children's; equal
    // depths come back reversed. Returns the smallest depth (0 for none).
    static float sortByLayerZ(std::vector<Node*>& nodes);
    // The union of the world boxes; (0, 0)-(0, 0) for none.
    static AxisAlignedBox2<float> unitedBox(const std::vector<Node*>& nodes);
    // The render manager's camera for the node's layer (its root's when it
    // inherits); null without a render manager.
    static Camera2D* getCamera(Node* node);
    // Activates the child of that name and deactivates the others; returns
    // it. A name no child bears deactivates them all, sends a Warning
    // notice and returns null.
    static Node* selectChild(Node* node, const char* name);

    // ---- Baking
    // Moves rotation, non-uniform scale and shear out of the node (or of the
    // topmost irreversible node above it) into the points of its paths and
    // its leaves; with physicsOnly only into bodies' paths, the rest keeping
    // its place. The game's pause is as it was afterwards.
    static void bake(Node* node, bool physicsOnly);
    // Bakes an irreversible node (non-uniform scale or shear); a reversible
    // one passes the call to its children.
    static void makeReversible(Node* node);
    static bool isReversible(const Node* node);

    // A full name that no node bears: the name itself when it is free,
    // otherwise its base with the next free number of at least three digits
    // ("tree" gives "tree_001", "tree_001" gives "tree_002", "tree5" gives
    // "tree_006"; a taken name without text would count as "Node").
    static Symbol getNewNodeName(Symbol fullName);
    // For a child below a node named by handle: name when no other child of
    // parent bears it, else the next free numbered form among them.
    static Symbol getNewChildName(const Node* parent, const Node* child, Symbol name);

    // One changed property: the node, its saved and its live text.
    struct DumpEntry {
        Symbol node;
        std::string saved;
        std::string live;
    };
    // Keyed by the live property's full name ("Class.property").
    using DumpMap = std::multimap<std::string, DumpEntry>;
    // Logs, in key order, "%s - %s: %s -> %s" (property, node, saved, live)
    // for every synchronised component property of the persistent level
    // nodes (and their descendants) whose live value differs from its saved
    // value, leaving out the properties that change by themselves while a
    // level runs (physics state, sizes, paths and the like). Returns the entries.
    static const DumpMap& dumpChangedProperties();
};

} // namespace KRN
