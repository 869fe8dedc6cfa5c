// The editor's node operations that need the undo history, the actions,
// renderers or cameras. NodeUtils (the kernel's) forwards to them through
// the hooks installed at the end.
#include "core/NodeUtils.h"

#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dManager.h"
#include "components/geometry/Path.h"
#include "components/rendering/RenderBase2D.h"
#include "core/EditMode.h"
#include "core/Enum.h"
#include "core/EventManager.h"
#include "core/NameUtils.h"
#include "core/Node.h"
#include "core/NodeServices.h"
#include "core/Property.h"
#include "core/PropertyText.h"
#include "core/TemplateManager.h"
#include "componentsystem/ComponentManager.h"
#include "core/Notices.h"
#include "actions/EditActions.h"
#include "actions/NodeActions.h"
#include "actions/UndoManager.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "math/Math.h"
#include "utils/StringUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace KRN {

namespace {

// A body on a node with a parent belongs to the physics edit mode.
bool nodeEditSkipped(Node* node)
{
    return node->parent() && node->isPhysical() && !the<EditMode>()->physicsEditActive();
}

// Keyframing moves the live node only.
bool nodeEditDefFlag(bool updateDefinition)
{
    return updateDefinition && the<EditMode>()->mode() != Mode::Animation;
}

void nodeEditPush(const char* name, Actions::ActionBase* action)
{
    the<UndoManager>()->push(new Actions::Command(name, action));
}

void nodeEditTouched(Node* node)
{
    node->setDirty();
    node->setBoundingBoxDirty(true, true);
}

template <class V>
void nodeEditWriteDef(Node* node, V Node::Def::*field, V value, PropertyBase* property)
{
    Node::Def* def = node->savedDef();
    if (!def)
        return;
    def->*field = value;
    if (property && Singleton<TemplateManager>::exists())
        the<TemplateManager>()->setOverridden(node, property, true);
}

void nodeEditFollowBody(Node* node, bool updateDefinition)
{
    const NodeServices::PhysicsBody& bodies = NodeServices::physicsBody();
    const u32 type = NodeServices::typeOf(bodies.className);
    if (type == ComponentInfo::Unregistered)
        return;
    Component* body = node->getComponentByType(type, true);
    if (!body)
        return;
    if (bodies.adaptToNodeTransformation)
        bodies.adaptToNodeTransformation(body, true, true);
    if (updateDefinition && bodies.adaptDefTransformation)
        bodies.adaptDefTransformation(body, true, true);
}

void nodeEditSetPosition(Node* node, V2f position, bool updateDefinition, bool undo)
{
    if (!node || nodeEditSkipped(node))
        return;
    const bool def = nodeEditDefFlag(updateDefinition);
    if (undo)
        nodeEditPush("moveTo", new Actions::MoveNodeTo(node, 1.0f, def, position));
    V2f movement = position - node->position();
    node->setPosition(position);
    nodeEditTouched(node);
    if (def)
        nodeEditWriteDef(node, &Node::Def::position, position, CachedDefs::nodeDefPosition);
    nodeEditFollowBody(node, def);
    the<EventManager>()->emitNodeEvent(node, "onPositionEdited", &movement);
}

void nodeEditSetRotation(Node* node, float radians, bool updateDefinition, bool undo)
{
    if (!node || nodeEditSkipped(node))
        return;
    const bool def = nodeEditDefFlag(updateDefinition);
    if (undo)
        nodeEditPush("rotateTo", new Actions::RotateNodeTo(node, 1.0f, def, radians));
    float change = Math<float>::UnwrapRadian(radians - node->rotation());
    node->setRotation(radians);
    nodeEditTouched(node);
    if (def)
        nodeEditWriteDef(node, &Node::Def::rotation, radians, CachedDefs::nodeDefRotation);
    nodeEditFollowBody(node, def);
    the<EventManager>()->emitNodeEvent(node, "onRotationEdited", &change);
}

void nodeEditSetShear(Node* node, V2f shear, bool updateDefinition, bool undo)
{
    if (!node || nodeEditSkipped(node))
        return;
    const bool def = nodeEditDefFlag(updateDefinition);
    if (undo)
        nodeEditPush("shearTo", new Actions::ShearNodeTo(node, 1.0f, def, shear));
    node->setShear(shear);
    nodeEditTouched(node);
    if (def)
        nodeEditWriteDef(node, &Node::Def::shear, shear, CachedDefs::nodeDefShear);
    nodeEditFollowBody(node, def);
    the<EventManager>()->emitNodeEvent(node, "onShearEdited", nullptr);
}

void nodeEditSetScale(Node* node, V2f scale, bool updateDefinition, bool undo)
{
    if (!node)
        return;
    if (undo)
        nodeEditPush("scaleTo", new Actions::ScaleNodeTo(node, 1.0f, updateDefinition, scale));
    node->setScale(scale);
    nodeEditTouched(node);
    const bool def = nodeEditDefFlag(updateDefinition);
    if (def)
        nodeEditWriteDef(node, &Node::Def::scale, scale, CachedDefs::nodeDefScale);
    if (nodeEditSkipped(node))
        return;
    nodeEditFollowBody(node, def);
    NodeUtils::notifyScaleEdited(node);
}

// ---- Property edits

// What no edit may write: a text that is no value of the property's type, a
// name or path that is no valid one, or a value the world cannot hold.
// Read-only and write-only properties take nothing either, silently.

bool nodeEditIsOfClass(const PropertyBase* property, const char* className)
{
    return std::strcmp(property->className().c_str(), className) == 0;
}

bool nodeEditIsNodeProperty(const PropertyBase* property) { return nodeEditIsOfClass(property, "Node"); }

// The numbers of a node's transform (live or saved).
bool nodeEditIsTransform(const PropertyBase* property)
{
    if (!nodeEditIsOfClass(property, "Node") && !nodeEditIsOfClass(property, "Node::Def"))
        return false;
    for (const char* name : {"position", "rotation", "scale", "shear", "pivot"})
        if (std::strcmp(property->name().c_str(), name) == 0)
            return true;
    return false;
}

// Box2D takes a shape up to this far from its body, in world units: a node
// placed, sized or shaped beyond it could carry no body.
float nodeEditReach() { return Box2dFixture::MaxShapeReach * Box2dManager::INV_PHYSICS_SCALE; }

bool nodeEditWithinReach(const std::vector<float>& numbers)
{
    const float reach = nodeEditReach();
    return std::all_of(numbers.begin(), numbers.end(), [reach](float v) { return std::fabs(v) <= reach; });
}

// The numbers of a text that reads as the type (see StringUtils::unreadable).
std::vector<float> nodeEditNumbers(int32_t typeId, const char* text)
{
    std::vector<float> out;
    if (typeId == PropertyType::V2fArray) {
        std::vector<V2f> points;
        StringUtils::toType(&points, typeId, text);
        for (const V2f& p : points)
            out.insert(out.end(), {p.x, p.y});
    } else if (typeId == PropertyType::V2f) {
        V2f v(0.0f, 0.0f);
        StringUtils::toType(&v, typeId, text);
        out = {v.x, v.y};
    } else if (typeId == PropertyType::Color4f) {
        V4f v(0.0f);
        StringUtils::toType(&v, typeId, text);
        out = {v.x, v.y, v.z, v.w};
    } else if (typeId == PropertyType::Vec3f) {
        V3f v(0.0f);
        StringUtils::toType(&v, typeId, text);
        out = {v.x, v.y, v.z};
    } else if (typeId == PropertyType::F32 || typeId == PropertyType::Angle) {
        // Degrees as typed: the reach bounds the text's own number.
        out = {float(StringUtils::readDouble(text))};
    }
    return out;
}

// Whether a fixture takes its shape from the path's points: one on the
// path's node that names no other, or one above it that names that node.
bool nodeEditShapesBody(const Path* path)
{
    Node* owner = path->owner();
    for (Node* n = owner; n; n = n->parent())
        for (Component* c : n->components()) {
            const auto* fixture = dynamic_cast<const Box2dFixture*>(c);
            if (!fixture)
                continue;
            const Symbol named = fixture->pathNode();
            if (n == owner ? named.empty() : !named.empty() && n->getChildByPath(named.c_str()) == owner)
                return true;
        }
    return false;
}

std::string nodeEditRefusal(const PropertyBase* property, void* object, const char* text)
{
    if (!property || property->readOnly() || property->writeOnly())
        return {};
    if (!text)
        text = "";
    const int32_t type = property->typeId();
    // The rotation's empty text is 0.
    if (*text == '\0' && nodeEditIsTransform(property) && std::strcmp(property->name().c_str(), "rotation") == 0)
        return {};
    if (std::string why = StringUtils::unreadable(type, text); !why.empty())
        return why;
    // An empty name shows as the node's number, and saves as none.
    if (*text == '\0' && nodeEditIsNodeProperty(property) && std::strcmp(property->name().c_str(), "name") == 0)
        return "a node's name is not blank";
    const std::vector<float> numbers = nodeEditNumbers(type, text);
    if (type == PropertyType::Color4f || type == PropertyType::Vec3f) {
        if (!std::all_of(numbers.begin(), numbers.end(), [](float v) { return v >= 0.0f && v <= 1.0f; }))
            return "a colour's parts lie within 0 and 1";
        return {};
    }
    if ((nodeEditIsTransform(property) || type == PropertyType::V2fArray) && !nodeEditWithinReach(numbers)) {
        char why[96];
        // The rotation is typed in degrees, the rest in world units.
        const char* unit = type == PropertyType::Angle || std::strcmp(property->name().c_str(), "rotation") == 0
                               ? "degrees"
                               : "units";
        std::snprintf(why, sizeof why, "beyond the physics' reach of %g %s", double(nodeEditReach()), unit);
        return why;
    }
    if (type == PropertyType::V2fArray && numbers.empty() && object &&
        ComponentManager::getInfo(property->className())) {
        const auto* path = dynamic_cast<const Path*>(static_cast<Component*>(object));
        if (path && nodeEditShapesBody(path))
            return "a path without points leaves its body no shape";
    }
    Node* node = object && nodeEditIsNodeProperty(property) ? static_cast<Node*>(object) : nullptr;
    if (node && std::strcmp(property->name().c_str(), "scale") == 0 && numbers.size() == 2 && node->holdsBody()) {
        const V2f scale(numbers[0], numbers[1]);
        if (Box2dFixture::soundNodeScale(node, scale, V2f(1.0f, 1.0f)) != scale) {
            const V2f least = Box2dFixture::leastNodeScale(node);
            if (std::fabs(scale.x) >= least.x && std::fabs(scale.y) >= least.y)
                return "a zero scale leaves its body no shape";
            char why[128];
            std::snprintf(why, sizeof why, "a scale under %g %g leaves its body no shape", double(least.x),
                          double(least.y));
            return why;
        }
    }
    return {};
}

// The undoable edits hold a node or a component by handle; anything else
// (a material, a resource) has no handle to hold and is not cast to one.
bool nodeEditHasTarget(const PropertyBase* property)
{
    // The base class's own properties (a component's name) are a component's too.
    if (nodeEditIsNodeProperty(property) || ComponentManager::getInfo(property->className()) ||
        nodeEditIsOfClass(property, "Component"))
        return true;
    Notices::notify(WarnLevel::Warning, "A property edit's object is neither a node nor a component: nothing is written");
    return false;
}

V2f nodeEditV2f(const char* text)
{
    V2f value(0.0f, 0.0f);
    StringUtils::toType(&value, PropertyType::V2f, text);
    return value;
}

// The node's position seen on screen from its effective layer, taken to the
// new layer by the director's camera.
void nodeEditKeepScreenPlace(Node* node, const char* text)
{
    if (!Singleton<RenderManager>::exists())
        return;
    const Camera2D* camera = the<RenderManager>()->directorsCam();
    const Enum* layers = Enum::get(Layer::EnumId);
    if (!camera || !layers)
        return;
    const auto target = static_cast<uint32_t>(layers->getValue(FixedSymbolize(text)));
    const V2f design = camera->layerToDesign(node->position(), node->effectiveLayer());
    nodeEditSetPosition(node, camera->designToLayer(design, target), true, false);
}

std::string nodeEditSetProperty(PropertyBase* property, void* object, const char* text);

// Runs the edit as the command "Set Property" and keeps it in the history,
// unless the property's setter refused the value: then why, and nothing is
// kept.
std::string nodeEditPushTriggered(Actions::SetProperty* action)
{
    auto* command = new Actions::Command("Set Property", action);
    command->trigger();
    if (action->refused()) {
        delete command;
        return "the value stays as it was";
    }
    the<UndoManager>()->push(command);
    return {};
}

std::string nodeEditSetPropertyDef(PropertyBase* property, void* object, PropertyBase* defProperty,
                                   void* defObject, const char* text)
{
    if (!defProperty || !defObject)
        return nodeEditSetProperty(property, object, text);
    if (!property || !object || property->readOnly() || property->writeOnly())
        return {};
    if (!text)
        text = "";
    if (std::string why = NodeUtils::refuseEdit(property, object, text); !why.empty())
        return why;
    auto* node = static_cast<Node*>(object);
    if (defProperty == CachedDefs::nodeDefPosition) {
        nodeEditSetPosition(node, nodeEditV2f(text), true, true);
    } else if (defProperty == CachedDefs::nodeDefRotation) {
        float degrees = 0.0f;
        StringUtils::toType(&degrees, PropertyType::F32, text);
        nodeEditSetRotation(node, degrees * Math<float>::DEG_TO_RAD, true, true);
    } else if (defProperty == CachedDefs::nodeDefScale) {
        nodeEditSetScale(node, nodeEditV2f(text), true, true);
    } else if (defProperty == CachedDefs::nodeDefShear) {
        nodeEditSetShear(node, nodeEditV2f(text), true, true);
    } else {
        if (property->typeId() == PropertyType::Callback) {
            property->call(object);
            return {};
        }
        if (!nodeEditHasTarget(property))
            return {};
        const bool isNode = nodeEditIsNodeProperty(property);
        if (isNode && property->typeId() == int32_t(Layer::EnumId))
            nodeEditKeepScreenPlace(node, text);
        Actions::SetPropertyDef* action =
            isNode ? new Actions::SetPropertyDef(property, node, defProperty, defObject, text)
                   : new Actions::SetPropertyDef(property, static_cast<Component*>(object), defProperty, defObject,
                                                 text);
        if (std::string why = nodeEditPushTriggered(action); !why.empty())
            return why;
    }
    the<UndoManager>()->mark();
    return {};
}

std::string nodeEditSetProperty(PropertyBase* property, void* object, const char* text)
{
    if (!property || !object || property->readOnly() || property->writeOnly())
        return {};
    if (!text)
        text = "";
    if (std::string why = NodeUtils::refuseEdit(property, object, text); !why.empty())
        return why;
    if (property->typeId() == PropertyType::Callback) {
        property->call(object);
        return {};
    }
    if (!nodeEditHasTarget(property))
        return {};
    Actions::SetProperty* action = nodeEditIsNodeProperty(property)
                                       ? new Actions::SetProperty(property, static_cast<Node*>(object), text)
                                       : new Actions::SetProperty(property, static_cast<Component*>(object), text);
    return nodeEditPushTriggered(action);
}

// ---- Renderers and depth

void nodeEditRenderers(Node* node, bool recursive, std::vector<RenderBase2D*>& out)
{
    std::vector<Component*> found;
    node->getComponents(&found, RenderBase2D::_info.type, true, recursive, true);
    for (Component* c : found)
        out.push_back(static_cast<RenderBase2D*>(c));
}

// The live setters below write one value into every renderer of the subtree.
template <class Set>
void nodeEditEachRenderer(Node* node, Set set)
{
    if (!node)
        return;
    std::vector<RenderBase2D*> renderers;
    nodeEditRenderers(node, true, renderers);
    for (RenderBase2D* r : renderers)
        set(r);
}

void nodeEditSetColor(Node* node, V4f colour)
{
    nodeEditEachRenderer(node, [&](RenderBase2D* r) { r->setBlendColor(colour); });
}

void nodeEditSetAlpha(Node* node, float alpha)
{
    nodeEditEachRenderer(node, [&](RenderBase2D* r) { r->setAlpha(alpha); });
}

void nodeEditSetLayerZ(Node* node, float z)
{
    nodeEditEachRenderer(node, [&](RenderBase2D* r) { r->setLayerZ(std::min(z, 15.0f)); });
}

void nodeEditBodyRenderers(Node* node, std::vector<RenderBase2D*>& out)
{
    if (!node)
        return;
    nodeEditRenderers(node, false, out);
    for (Node* child : node->children())
        if (!child->isPhysical())
            nodeEditBodyRenderers(child, out);
}

float nodeEditSortByLayerZ(std::vector<Node*>& nodes)
{
    if (nodes.empty())
        return 0.0f;
    std::vector<std::pair<float, Node*>> depths;
    for (Node* node : nodes) {
        float depth = std::numeric_limits<float>::max();
        std::vector<RenderBase2D*> renderers;
        nodeEditRenderers(node, false, renderers);
        for (const RenderBase2D* r : renderers)
            depth = std::min(depth, r->layerZ());
        if (!node->children().empty()) {
            // Sorted in place: the node's own list is reordered.
            auto& children = const_cast<std::vector<Node*>&>(node->children());
            depth = std::min(depth, nodeEditSortByLayerZ(children));
        }
        depths.emplace_back(depth, node);
    }
    // Equal depths come back in the reverse of their order before.
    std::reverse(depths.begin(), depths.end());
    std::stable_sort(depths.begin(), depths.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < nodes.size(); ++i)
        nodes[i] = depths[i].second;
    return depths.front().first;
}

Camera2D* nodeEditCamera(Node* node)
{
    if (!node || !Singleton<RenderManager>::exists())
        return nullptr;
    Layer::Value layer = node->effectiveLayer();
    if (layer == Layer::None)
        layer = node->root()->effectiveLayer();
    return the<RenderManager>()->getCamera(uint32_t(layer));
}

// NodeUtils forwards to the edits above, and its kernel part (resetting,
// baking) moves nodes through the transform setters.
const bool g_transformEditsInstalled = [] {
    NodeServices::TransformEdits& edits = NodeServices::transformEdits();
    edits.setPosition = &nodeEditSetPosition;
    edits.setRotation = &nodeEditSetRotation;
    edits.setScale = &nodeEditSetScale;
    edits.setShear = &nodeEditSetShear;
    NodeServices::NodeEdits& more = NodeServices::nodeEdits();
    more.setPropertyDef = &nodeEditSetPropertyDef;
    more.setProperty = &nodeEditSetProperty;
    more.refusal = &nodeEditRefusal;
    more.setColor = &nodeEditSetColor;
    more.setAlpha = &nodeEditSetAlpha;
    more.setLayerZ = &nodeEditSetLayerZ;
    more.bodyRenderers = &nodeEditBodyRenderers;
    more.sortByLayerZ = &nodeEditSortByLayerZ;
    more.camera = &nodeEditCamera;
    return true;
}();

} // namespace

} // namespace KRN
