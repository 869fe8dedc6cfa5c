#pragma once

#include "base/Symbol.h"
#include "componentsystem/Component.h"
#include "componentsystem/ComponentInfo.h"
#include "componentsystem/UpdateStage.h"
#include "memory/ObjectPool.h"

#include <map>
#include <memory>
#include <vector>

class TiXmlElement;

namespace KRN {

class ComponentPoolBase;
class Node;
class PropertyBase;

// The component type registry and the per-stage update dispatch (class-wide
// operations). Types register from their classes' static initialisers
// (ComponentClass.h) when start-up runs the registrations; type ids follow
// that order, which the build decides, so nothing persistent stores them.
//
// Lookups that take a class name are safe with names that name no registered
// class: they give null, 0 or Unregistered and do nothing.
class ComponentManager {
public:
    static constexpr u32 unregisteredType = ComponentInfo::Unregistered;

    struct PoolInfo {
        ComponentInfo* info = nullptr;
        ComponentPoolBase* pool = nullptr; // null for an abstract class
    };
    struct UpdateInfo {
        u32 type = 0;
        float delay = -1.0f; // seconds; -1: every tick
        float cursor = 0.0f; // where the delayed window stands in the pool's order
    };
    using NameMap = std::map<FixedSymbol, ComponentInfo*>;
    using StageMap = std::multimap<UpdateStage::Enum, UpdateInfo>;

    // ---- Registry

    // A concrete class with its pool and update-stage mask; the last argument
    // is ignored.
    static void registerType(ComponentInfo* info, ComponentPoolBase* pool, unsigned int stageMask, unsigned int);
    // An abstract class: no pool, no stages.
    static void registerType(ComponentInfo* info);
    // Resolves parent types, collects the renderer pools and puts every
    // stage in the update order.
    static void init();
    // Deletes every pool and empties the registries. The classes stay queued
    // for registration, so a later start-up in the same process finds them
    // again.
    static void shutdown();

    // ---- Updates

    // Runs one stage for every class registered for it, in the update order.
    static void updateComponents(UpdateStage::Enum stage);
    // The update order within every stage: the classes of the engine's table
    // (UpdateOrder.cpp), then those of the tables added here, in table
    // order; then the classes no table names, in the order they registered.
    // A table stays added across shut-downs; init() applies the order.
    static void addUpdateOrder(const char* const* names, size_t count);
    // The classes of a stage in the order they update.
    static std::vector<FixedSymbol> stageClasses(UpdateStage::Enum stage);
    // Registered classes with an update stage that no table names.
    static std::vector<FixedSymbol> unorderedClasses();
    // Spreads the class's updates in a tick stage (up to TickPostPhysics) so
    // that each component runs about once every `delay` seconds; other stages
    // ignore it.
    static void setUpdateDelay(u32 type, UpdateStage::Enum stage, float delay);
    // setActive on every allocated component of the class.
    static void setActive(u32 type, bool active);
    // Every pool is emptied to max(100, 2 x its saved maximum) slots, keeping
    // the elements it has built when they fit; components still allocated
    // are released first (see ComponentPoolBase::recreate). Delayed windows
    // restart.
    static void recreatePools();
    // What a full pool does with one more component: content of a user
    // package is refused with a message (once per class and level) and the
    // component is not made; shipped data, which its statistics size, stops
    // the game. The level load sets it from the active package.
    static void setRefuseWhenFull(bool refuse);
    static bool refusesWhenFull();
    // Components refused so far (only ever grows): a caller compares the
    // counts before and after making something to learn whether all of it fit.
    static u32 refusedCount();
    // Refreshes the renderers (classes derived from "RenderBase2D") whose
    // node changed since the last node-manager update, through the refresh
    // function the renderer base installs.
    static void updateRenderComponents();
    using RendererRefresh = void (*)(Component* renderer);
    static void setRendererRefresh(RendererRefresh refresh);

    // ---- Components

    // A component of the class for the node of the handle; data goes to stage
    // Allocated. The list argument is not used. An unknown or abstract class
    // gives null.
    static Component* allocate(u32 type, PoolHandle node, std::vector<Component*>& unused, void* data);
    static Component* allocate(FixedSymbol className, PoolHandle node, std::vector<Component*>& unused, void* data);
    static void freeComponent(u32 type, PoolHandle handle);
    static void freeComponent(FixedSymbol className, PoolHandle handle);
    // Releases the components of a node's list, last first, until it is empty.
    static void freeChain(std::vector<Component*>& components);
    // The component a handle names (its pool chosen by the handle's type bits).
    static Component* resolveHandle(PoolHandle handle);
    static Component* getComponent(u32 type, PoolHandle handle);
    static bool isValid(u32 type, PoolHandle handle);
    static bool isValid(FixedSymbol className, PoolHandle handle);

    // ---- Lookups in a component list

    // The first component whose class is exactly type / named className.
    static Component* getComponent(u32 type, const std::vector<Component*>& components);
    static Component* getComponent(FixedSymbol className, const std::vector<Component*>& components);
    // The first whose component name is name; null for the empty name.
    static Component* getNamedComponent(Symbol name, const std::vector<Component*>& components);
    // The first, or all in list order, whose class is type or derives from it.
    static Component* getComponentThatImplements(u32 type, const std::vector<Component*>& components);
    static Component* getComponentThatImplements(FixedSymbol className, const std::vector<Component*>& components);
    static void getComponentsThatImplement(std::vector<Component*>& out, u32 type,
                                           const std::vector<Component*>& components);
    // All components of the list whose class is exactly type.
    static void getComponents(std::vector<Component*>& out, u32 type, const std::vector<Component*>& components);
    // The component a path names on the node (":Class(name)/..."): with find
    // the node is first replaced by the node the path names from it
    // (Node::find); then the node's first component of exactly that class,
    // with the path's instance name when it gives one. Null when the node or
    // the class is missing.
    static Component* getComponent(Node* node, const char* path, bool find);

    // ---- Allocated components of a class

    // In pool order.
    static void getComponents(std::vector<Component*>& out, u32 type);
    static void getComponents(std::vector<Component*>& out, FixedSymbol className);
    static std::unique_ptr<Component*[]> getComponents(u32 type, unsigned int* count);
    static u32 numComponents(u32 type);
    static u32 maxAllocations(u32 type);
    static void setSavedMaxAllocations(u32 type, unsigned int value);
    static ComponentPoolBase* pool(u32 type);

    // ---- Classes

    static u32 numComponentTypes();
    // True when base is a proper ancestor of type, or type itself with includeSelf.
    static bool implements(u32 type, u32 base, bool includeSelf);
    static bool implements(FixedSymbol className, FixedSymbol baseName, bool includeSelf);
    // True when the class has no pool; false for an id that names no class.
    static bool isAbstract(u32 type);
    static u32 type(FixedSymbol className);
    static u32 typeSafe(FixedSymbol className);
    static u32 typeSafe(const char* className);
    static bool isRegistered(FixedSymbol className);
    static bool isRegistered(const char* className);
    static ComponentInfo* getInfo(u32 type);
    static ComponentInfo* getInfoSafe(u32 type);
    static ComponentInfo* getInfo(FixedSymbol className);
    static ComponentInfo* getInfoSafe(FixedSymbol className);
    static FixedSymbol classname(u32 type);
    static const char* getNameSafe(u32 type);
    // Every class in the requires lists of the class and its ancestors must
    // have a component (of it or a derived class) on the node; missing names
    // are appended to `missing` when given. False for a null node.
    static bool checkDependencies(u32 type, const Node* node, std::vector<FixedSymbol>* missing);

    static const std::vector<PoolInfo>& pools();
    static const NameMap& nameMap();
    static const StageMap& stageMap();
    static const std::vector<PoolInfo>& rendererPools();

    // ---- Properties and Defs

    // The live property on the class, else on its nearest ancestor that has
    // it, else on "Component"; null for an unregistered class.
    static PropertyBase* getComponentProperty(FixedSymbol className, const char* name);
    // The saved twin ("<declaring class>::Def.<name>") of that live property.
    static PropertyBase* getComponentDefProperty(FixedSymbol className, const char* name);
    // The class's own live properties, then each ancestor's upwards, then the base's.
    static void getComponentProperties(std::vector<PropertyBase*>& out, FixedSymbol className);
    static size_t getNumComponentProperties(FixedSymbol className);
    // The saved properties: the base's first, then from the topmost ancestor
    // down to the class's own.
    static void getComponentDefProperties(std::vector<PropertyBase*>& out, FixedSymbol className);
    // A copy of source, or the class's defaults when source is null; null
    // for an unknown or abstract class.
    static Component::Def* createDef(FixedSymbol className, const Component::Def* source);
    static Component::Def* createDef(const char* className, const Component::Def* source);
    static void xmlToDef(FixedSymbol className, const TiXmlElement* element, Component::Def* def);
    static void xmlToDef(const char* className, const TiXmlElement* element, Component::Def* def);
    static void defToXml(FixedSymbol className, const Component::Def* def, TiXmlElement* element);
    static void defToXml(const char* className, const Component::Def* def, TiXmlElement* element);
};

} // namespace KRN
