#include "core/NodeUtils.h"

#include "componentsystem/Component.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/EditMode.h"
#include "core/EventManager.h"
#include "core/NodeManager.h"
#include "core/NodeServices.h"
#include "core/TemplateManager.h"
#include "core/Property.h"
#include "math/GeometryUtils.h"
#include "platform/Logger.h"

#include <cstring>
#include <vector>

#include <algorithm>
#include <cctype>
#include <functional>
#include <cstdio>
#include <string>

namespace KRN {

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
    if (!saved->name.empty())
        node->setName(saved->name);
    return node;
}

Node* NodeUtils::copyNode(Node* node)
{
    if (!node)
        return nullptr;
    std::vector<Node*> children;
    for (Node* child : node->children())
        children.push_back(copyNode(child));
    Node* copy = createEmptyNode(node->name().c_str(), FixedSymbol());
    if (!copy) {
        for (Node* child : children)
            if (child)
                NodeManager::destroy(child, true);
        return nullptr;
    }
    for (Node* child : children)
        if (child)
            copy->addChild(child->handle);
    Node::Def def(*Node::defaultDef());
    node->toDef(&def);
    copy->fromDef(&def);
    for (Component* component : node->components())
        copy->copyComponent(component);
    return copy;
}

namespace {

// One transform field written as the node actions and the editor write it.
template <class V>
void writeNodeTransformField(Node* node, V value, bool updateDefinition, void (Node::*set)(V), V Node::Def::*saved,
                             PropertyBase* savedProperty, const char* event)
{
    if (!node)
        return;
    (node->*set)(value);
    const NodeServices::PhysicsBody& bodies = NodeServices::physicsBody();
    const u32 bodyType = NodeServices::typeOf(bodies.className);
    if (bodyType != ComponentInfo::Unregistered && bodies.adaptToNodeTransformation)
        if (Component* body = node->getComponentByType(bodyType, true))
            bodies.adaptToNodeTransformation(body, true, false);
    if (updateDefinition && !the<EditMode>()->physicsEditActive()) {
        if (Node::Def* def = node->savedDef())
            def->*saved = value;
        if (savedProperty && Singleton<TemplateManager>::exists())
            the<TemplateManager>()->setOverridden(node, savedProperty, true);
    }
    // Looked up, not created: most nodes have no listener.
    EventManager* events = the<EventManager>();
    if (Event* edited = events->findEvent(node, event))
        edited->emit(node);
}

} // namespace

void NodeUtils::setNodePosition(Node* node, V2f position, bool updateDefinition)
{
    writeNodeTransformField<V2f>(node, position, updateDefinition, &Node::setPosition, &Node::Def::position,
                                 CachedDefs::nodeDefPosition, "onPositionEdited");
}

void NodeUtils::setNodeRotation(Node* node, float radians, bool updateDefinition)
{
    writeNodeTransformField<float>(node, radians, updateDefinition, &Node::setRotation, &Node::Def::rotation,
                                   CachedDefs::nodeDefRotation, "onRotationEdited");
}

void NodeUtils::setNodeScale(Node* node, V2f scale, bool updateDefinition)
{
    writeNodeTransformField<V2f>(node, scale, updateDefinition, &Node::setScale, &Node::Def::scale,
                                 CachedDefs::nodeDefScale, "onScaleEdited");
}

void NodeUtils::setNodeShear(Node* node, V2f shear, bool updateDefinition)
{
    writeNodeTransformField<V2f>(node, shear, updateDefinition, &Node::setShear, &Node::Def::shear,
                                 CachedDefs::nodeDefShear, "onShearEdited");
}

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

namespace {

// name, or name with the first numbered suffix ("tree_001") that taken
// refuses; a name made of digits only keeps them as its base.
std::string firstFreeName(const std::string& name, const std::function<bool(const std::string&)>& taken)
{
    if (!taken(name))
        return name;
    std::string base = name.empty() ? "Node" : name;
    size_t digits = base.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(base[digits - 1])))
        --digits;
    unsigned long long n = 0;
    if (digits > 0 && digits < base.size()) {
        n = std::strtoull(base.c_str() + digits, nullptr, 10);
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
            PropertyBase* live = component->getProperty(property->name().c_str());
            if (!live)
                continue;
            std::string liveText, savedText;
            live->getString(component, liveText);
            property->getString(component->def(), savedText);
            if (liveText != savedText)
                map.emplace(live->fullName().c_str(), NodeUtils::DumpEntry{node->fullName(), savedText, liveText});
        }
    }
    for (Node* child : node->children())
        dumpNode(child, map);
}

} // namespace

const NodeUtils::DumpMap& NodeUtils::dumpChangedProperties()
{
    static DumpMap map;
    map.clear();
    const FixedSymbol level = FixedSymbolize("level");
    for (Node* root : NodeManager::orderedRootNodes())
        if (root && root->persistent() && root->scope() == level)
            dumpNode(root, map);
    for (const auto& [key, entry] : map)
        KRN_LOG("%s - %s: %s -> %s", key.c_str(), entry.node.c_str(), entry.saved.c_str(), entry.live.c_str());
    return map;
}

// Declared with the geometry helpers; defined here, where nodes are known.
Node* GeometryUtils::getClosestNode(Node* node, const std::vector<Node*>& nodes)
{
    if (!node)
        return nullptr;
    const V2f from = node->worldPosition();
    Node* closest = nullptr;
    float best = 0.0f;
    for (Node* candidate : nodes) {
        if (!candidate)
            continue;
        const V2f d = candidate->worldPosition() - from;
        const float squared = glm::dot(d, d);
        if (!closest || squared < best) {
            closest = candidate;
            best = squared;
        }
    }
    return closest;
}

} // namespace KRN
