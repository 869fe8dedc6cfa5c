/*
 * Scans the nodes made from the "dawTriggers" template for the one closest to its own node and
 * writes that node's name, or paths built from it, into properties of the daw's other components.
 * Those components are found by text alone (class, component and property name), so a rename on
 * their side leaves a binding unset without any message. The pick runs at SceneLoaded and again
 * from the two events connected there.
 */
#include "Tarnvale/bird/PickDawTrigger.h"

#include "Tarnvale/GameEvents.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/NodeTemplate.h"
#include "core/Property.h"
#include "core/TemplateManager.h"

#include <cstdio>
#include <string>
#include <vector>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(PickDawTrigger)

namespace {

// Writes a property of the node's first component of the class (or a
// derived one; with that component name when given), as a property path
// would: a missing class, component or property, or one of another type,
// is skipped.
template <class V>
void pickDawSet(KRN::Node* node, const char* className, const char* componentName, const char* property,
                int32_t type, const V& value)
{
    const u32 cls = KRN::ComponentManager::typeSafe(className);
    if (cls == KRN::ComponentManager::unregisteredType)
        return;
    const KRN::Symbol name = componentName ? KRN::Symbolize(componentName) : KRN::EmptySymbol;
    KRN::Component* component = node->getComponentByType(cls, true, name);
    const KRN::PropertyBase* p = component ? component->getProperty(property) : nullptr;
    // setValue gets an untyped pointer, so this comparison is what keeps a property of another
    // type from reading the value wrongly. The caller must pair V with type, as a vector of
    // Symbols with SymbolArray.
    if (p && p->typeId() == type)
        p->setValue(component, &value);
}

// The format filled with the territory's name, cut at 255 characters.
KRN::Symbol pickDawFormat(const char* format, const char* territory)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, territory);
    return KRN::Symbolize(buffer);
}

} // namespace

void PickDawTrigger::init(void* data, KRN::InitStage::Enum stage)
{
    Component::init(data, stage);
    if (stage == KRN::InitStage::SceneLoaded && owner()) {
        findClosestTrigger();
        listenOnOwnNode<PickDawTrigger, &PickDawTrigger::updateClosestTrigger>(this, "spawned");
        listenOnOwnNode<PickDawTrigger, &PickDawTrigger::updateClosestTrigger>(this, "onDetach");
    }
}

void PickDawTrigger::findClosestTrigger()
{
    KRN::Node* daw = owner();
    // An inactive daw leaves here and keeps the bindings of its previous pick.
    if (!active() || !daw || !Singleton<KRN::TemplateManager>::exists())
        return;
    const KRN::NodeTemplate* territories = the<KRN::TemplateManager>()->getNodeTemplate("dawTriggers");
    if (!territories)
        return;
    std::vector<KRN::Node*> listed;
    territories->linkedObjects(&listed, false);
    KRN::Node* nearest = nullptr;
    float best = 0.0f;
    for (KRN::Node* territory : listed) {
        if (!territory)
            continue;
        const KRN::V2f d = territory->position() - daw->position();
        // Comparing squares gives the same order as comparing distances and needs no root: offsets
        // (3, 4) and (6, 0) give 25 and 36, so the first is nearer.
        const float squared = d.x * d.x + d.y * d.y;
        if (!nearest || squared < best) { // of equal distances the earlier
            nearest = territory;
            best = squared;
        }
    }
    if (!nearest)
        return;

    const KRN::Symbol nodeName = nearest->name();
    const char* name = nodeName.c_str();
    // For a territory named "nest" this yields ".nest:Trigger(attackTrigger)", and the mask path
    // below is built likewise.
    const std::vector<KRN::Symbol> triggers{pickDawFormat(".%s:Trigger(attackTrigger)", name)};
    const KRN::Symbol fixtureMask = pickDawFormat(".%s:Box2dFixture(attackFixture)/collisionMask", name);
    pickDawSet(daw, "CreaturesObserver", "observer", "triggers", KRN::PropertyType::SymbolArray, triggers);
    pickDawSet(daw, "NavigateHomeBehaviour", nullptr, "home", KRN::PropertyType::Name, nodeName);
    pickDawSet(daw, "EventPropertyFixedSymbolArray", "enterCameraMask", "path", KRN::PropertyType::Path, fixtureMask);
    pickDawSet(daw, "EventPropertyFixedSymbolArray", "leftCameraMask", "path", KRN::PropertyType::Path, fixtureMask);
    pickDawSet(daw, "PickRandomWayPointBehaviour", "accomplished", "group", KRN::PropertyType::Name, nodeName);
}

} // namespace KorrinGames
