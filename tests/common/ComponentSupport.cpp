/*
 * Brings the component system and node pool up and down for tests and makes nodes from XML text.
 * startComponents has to run before nodes are loaded; releaseComponents empties the scene but
 * leaves the registrations, which shutDownEngine ends.
 */
#include "common/ComponentSupport.h"

#include "base/Initializer.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "memory/Poison.h"

#include <tinyxml.h>

#include <vector>

namespace KRN::Test {

void startComponents(unsigned nodes)
{
    Initializer::Initialize();
    ComponentManager::init();
    // The zeros must be set before recreatePools, which sizes the pools.
    for (const auto& p : ComponentManager::pools())
        ComponentManager::setSavedMaxAllocations(p.info->type, 0);
    ComponentManager::recreatePools();
    NodeManager::initScene(nodes);
}

bool isReleased(const Component* component)
{
    if constexpr (Poison::enabled)
        return Poison::isPoisoned(component);
    else
        return component->state() == Component::Free;
}

void releaseComponents()
{
    NodeManager::deleteAll();
    for (u32 type = 0; type < ComponentManager::numComponentTypes(); ++type) {
        // Collected into a list first, so that freeing does not disturb the walk over the pool.
        std::vector<Component*> left;
        ComponentManager::getComponents(left, type);
        for (Component* c : left)
            ComponentManager::freeComponent(type, c->handle);
    }
}

void shutDownEngine()
{
    Initializer::Terminate();
    ComponentManager::shutdown();
}

namespace {

// The node of the scope "level" one node element makes (null for bad XML).
Node* createFromText(const char* xml)
{
    // The document lives only until this function returns. Text without an element passes a null
    // element on.
    TiXmlDocument document;
    document.Parse(xml);
    return NodeManager::createFromXml(document.FirstChildElement(), FixedSymbolize("level"));
}

} // namespace

Node* loadNode(const char* xml, InitStage::Enum upTo)
{
    Node* node = createFromText(xml);
    // Each stage runs in order, `upTo` included; a value before SceneLoaded runs none.
    if (node)
        for (int stage = InitStage::SceneLoaded; stage <= int(upTo); ++stage)
            node->callInit(nullptr, InitStage::Enum(stage), true);
    return node;
}

Node* createNode(const char* xml)
{
    Node* node = createFromText(xml);
    if (node)
        node->callInit(nullptr);
    return node;
}

} // namespace KRN::Test
