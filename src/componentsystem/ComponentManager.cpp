#include "componentsystem/ComponentManager.h"

#include "base/Initializer.h"
#include "componentsystem/ComponentPool.h"
#include "componentsystem/UpdateOrder.h"
#include "core/GameClock.h"
#include "core/NameUtils.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/PropertyManager.h"
#include "memory/PointerMap.h"
#include "platform/os/Logger.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <set>
#include <string>

namespace KRN {

namespace {

// One class's entry in a stage, as the dispatch walks it.
struct StageEntry {
    ComponentManager::UpdateInfo* update;
    ComponentPoolBase* pool;
    const IdPool* ids;
};

constexpr unsigned StageBits = 32;

struct Registry {
    std::vector<ComponentManager::PoolInfo> componentPools; // by type id
    // Also by type id: each pool's saved statistics (setSavedMaxAllocations
    // is their one setter), and its size and its class's deactivations when
    // recreatePools last emptied it. A pool that no component of its class
    // has passed through since is empty at that size already.
    struct PoolUse {
        u32 savedMax = 0;
        bool emptied = false;
        u32 emptiedSize = 0;
        u64 emptiedAt = 0;
    };
    std::vector<PoolUse> poolUse;
    ComponentManager::NameMap nameMap;
    // The same classes hashed by their names' pointers: a load looks a class
    // up for every component it makes and every attribute it reads.
    PointerMap<const char*, ComponentInfo*> byName;
    ComponentManager::StageMap updateStageMap;
    // The stage map's entries of each stage bit, in its order: built on the
    // first dispatch after the map changed (registration, update order,
    // shut-down), so a dispatch walks no tree and asks no pool for its ids.
    std::vector<StageEntry> stageLists[StageBits];
    bool stageListsCurrent = false;
    std::vector<ComponentManager::PoolInfo> rendererPools;
    ComponentManager::RendererRefresh rendererRefresh = nullptr;
    u32 lastType = 0;
    // The saved property each class takes for an attribute name, null for
    // names it has none of: a load asks for one per attribute it reads, and
    // the answer walks the class's ancestors through the property registry.
    // Emptied when a class is registered, linked or shut down, and when any
    // property registry changes.
    struct DefLookup {
        std::string name;
        PropertyBase* property;
    };
    PointerMap<const ComponentInfo*, std::vector<DefLookup>> defLookups;
    uint64_t defLookupsChanges = 0;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

// The stage entries of tick stages may carry a delay.
constexpr unsigned LastDelayedStage = UpdateStage::TickPostPhysics;

PropertyManager* properties() { return Singleton<PropertyManager>::instance(); }

// The tables added to the engine's update order; kept across shut-downs.
std::vector<std::pair<const char* const*, size_t>>& addedUpdateOrders()
{
    static std::vector<std::pair<const char* const*, size_t>> tables;
    return tables;
}

// Each name of the tables to its place in the update order.
std::map<std::string, size_t> updateRanks()
{
    std::map<std::string, size_t> ranks;
    auto add = [&](const char* const* names, size_t count) {
        for (size_t i = 0; i < count; ++i)
            ranks.try_emplace(names[i], ranks.size());
    };
    const std::vector<const char*>& engine = UpdateOrder::engine();
    add(engine.data(), engine.size());
    for (const auto& [names, count] : addedUpdateOrders())
        add(names, count);
    return ranks;
}

// Puts the entries of every stage in the update order; entries of classes
// no table names keep their registration order after the others.
void applyUpdateOrder(Registry& r)
{
    const std::map<std::string, size_t> ranks = updateRanks();
    auto rankOf = [&](u32 type) {
        auto it = ranks.find(r.componentPools[type].info->name.c_str());
        return it == ranks.end() ? ranks.size() : it->second;
    };
    std::vector<std::pair<UpdateStage::Enum, ComponentManager::UpdateInfo>> entries(r.updateStageMap.begin(),
                                                                                     r.updateStageMap.end());
    std::stable_sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first < b.first;
        return rankOf(a.second.type) < rankOf(b.second.type);
    });
    r.updateStageMap.clear();
    for (const auto& entry : entries)
        r.updateStageMap.emplace_hint(r.updateStageMap.end(), entry);
    r.stageListsCurrent = false;
}

void buildStageLists(Registry& r)
{
    for (std::vector<StageEntry>& list : r.stageLists)
        list.clear();
    for (auto& [stage, update] : r.updateStageMap) {
        ComponentPoolBase* pool = r.componentPools[update.type].pool;
        r.stageLists[std::countr_zero(static_cast<unsigned>(stage))].push_back({&update, pool, pool->objectPool()});
    }
    r.stageListsCurrent = true;
}

// The class and its registered ancestors, the class first.
template <typename F>
void forEachAncestor(const ComponentInfo* info, F&& f)
{
    const Registry& r = registry();
    // A chain longer than the registry would be a cycle; stop there.
    for (size_t guard = 0; info && guard <= r.componentPools.size(); ++guard) {
        f(info);
        info = info->parentType < r.componentPools.size() ? r.componentPools[info->parentType].info : nullptr;
    }
}

} // namespace

// ---- Registry

void ComponentManager::registerType(ComponentInfo* info, ComponentPoolBase* pool, unsigned int stageMask, unsigned int)
{
    Registry& r = registry();
    info->name = FixedSymbolize(info->name.ptr());
    info->parentName = FixedSymbolize(info->parentName.ptr());
    info->type = r.lastType;
    info->parentType = unregisteredType;
    r.nameMap.emplace(info->name, info);
    r.byName.insert(info->name.ptr(), info);
    r.defLookups.clear();
    if (pool)
        for (unsigned bit = 0; bit <= 30; ++bit)
            if (stageMask & (1u << bit))
                r.updateStageMap.emplace(static_cast<UpdateStage::Enum>(1u << bit), UpdateInfo{info->type, -1.0f, 0.0f});
    r.stageListsCurrent = false;
    r.componentPools.push_back({info, pool});
    r.poolUse.emplace_back();
    ++r.lastType;
    if (pool)
        KRN_LOG("registered type %d (%s)", static_cast<int>(info->type), info->name.c_str());
    else
        KRN_LOG("registered abstract type %d (%s)", static_cast<int>(info->type), info->name.c_str());
}

void ComponentManager::registerType(ComponentInfo* info) { registerType(info, nullptr, 0, 0); }

void ComponentManager::init()
{
    Registry& r = registry();
    for (PoolInfo& p : r.componentPools) {
        if (!p.info->parentName.empty())
            p.info->parentType = typeSafe(p.info->parentName);
    }
    r.defLookups.clear();
    applyUpdateOrder(r);
    // The renderer base belongs to the rendering components; found by name so
    // its pools are collected whenever it is registered.
    r.rendererPools.clear();
    const u32 rendererBase = typeSafe("RenderBase2D");
    if (rendererBase == unregisteredType)
        return;
    for (const PoolInfo& p : r.componentPools)
        if (p.pool && implements(p.info->type, rendererBase, false))
            r.rendererPools.push_back(p);
}

void ComponentManager::shutdown()
{
    Registry& r = registry();
    // Runs after the fixed names were cleared: no name text is read here.
    for (PoolInfo& p : r.componentPools) {
        // Components still allocated are released as at a level load, deInit
        // included, rather than destroyed with the pool's elements.
        if (p.pool)
            p.pool->recreate(0);
        delete p.pool;
        ComponentInfo* info = p.info;
        if (info->releasePool)
            info->releasePool();
        info->type = unregisteredType;
        info->parentType = unregisteredType;
        info->name = AssignToFixedSymbol(info->literalName);
        info->parentName = AssignToFixedSymbol(info->literalParentName);
        info->requiredClasses.clear();
    }
    // Queued again in registration order, for a later start-up.
    Component::registerPreMain();
    for (PoolInfo& p : r.componentPools)
        if (p.info->preMain)
            Initializer::AddInitializer(p.info->preMain);
    r.componentPools.clear();
    r.poolUse.clear();
    r.nameMap.clear();
    r.byName.clear();
    r.defLookups.clear();
    r.updateStageMap.clear();
    r.stageListsCurrent = false;
    r.rendererPools.clear();
    r.lastType = 0;
}

// ---- Updates

void ComponentManager::updateComponents(UpdateStage::Enum stage)
{
    Registry& r = registry();
    // Registered stages are single bits; anything else names no entry.
    const unsigned bit = static_cast<unsigned>(stage);
    if (bit == 0 || (bit & (bit - 1)) != 0)
        return;
    if (!r.stageListsCurrent)
        buildStageLists(r);
    const std::vector<StageEntry>& list = r.stageLists[std::countr_zero(bit)];
    // By index, the list read afresh at each step: an update may register a
    // class and dispatch another stage, which rebuilds the lists.
    for (size_t k = 0; k < list.size(); ++k) {
        const StageEntry& at = list[k];
        UpdateInfo& entry = *at.update;
        ComponentPoolBase* pool = at.pool;
        const u32 n = at.ids->count();
        if (n == 0)
            continue;
        if (stage > LastDelayedStage || static_cast<double>(entry.delay) <= GameClock::TICK_DURATION) {
            pool->updateComponents(stage, 0, n);
            continue;
        }
        // A window of n x tick / delay positions per tick, carried over in
        // the cursor and wrapping around the pool's order.
        const float portion = static_cast<float>(static_cast<double>(n) * GameClock::TICK_DURATION /
                                                 static_cast<double>(entry.delay));
        float end = portion + entry.cursor;
        if (end >= static_cast<float>(n)) {
            pool->updateComponents(stage, static_cast<u32>(entry.cursor), n);
            end -= static_cast<float>(n);
            // A pool that shrank a lot since the last tick can leave more
            // than one turn: the pool stops at its count.
            pool->updateComponents(stage, 0, static_cast<u32>(end));
        } else {
            pool->updateComponents(stage, static_cast<u32>(entry.cursor), static_cast<u32>(end));
        }
        entry.cursor = end;
    }
}

void ComponentManager::addUpdateOrder(const char* const* names, size_t count)
{
    for (const auto& table : addedUpdateOrders())
        if (table.first == names)
            return;
    addedUpdateOrders().emplace_back(names, count);
}

std::vector<FixedSymbol> ComponentManager::stageClasses(UpdateStage::Enum stage)
{
    const Registry& r = registry();
    std::vector<FixedSymbol> out;
    auto range = r.updateStageMap.equal_range(stage);
    for (auto it = range.first; it != range.second; ++it)
        out.push_back(r.componentPools[it->second.type].info->name);
    return out;
}

std::vector<FixedSymbol> ComponentManager::unorderedClasses()
{
    const Registry& r = registry();
    const std::map<std::string, size_t> ranks = updateRanks();
    std::set<u32> seen;
    std::vector<FixedSymbol> out;
    for (const auto& [stage, entry] : r.updateStageMap)
        if (seen.insert(entry.type).second && !ranks.contains(r.componentPools[entry.type].info->name.c_str()))
            out.push_back(r.componentPools[entry.type].info->name);
    return out;
}

void ComponentManager::setUpdateDelay(u32 type, UpdateStage::Enum stage, float delay)
{
    if (stage > LastDelayedStage)
        return;
    auto range = registry().updateStageMap.equal_range(stage);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second.type == type)
            it->second.delay = delay;
}

void ComponentManager::setActive(u32 type, bool active)
{
    std::vector<Component*> components;
    getComponents(components, type);
    for (Component* c : components)
        c->setActive(active);
}

void ComponentManager::recreatePools()
{
    Registry& r = registry();
    // Most classes have no component in a level: their pools are left as
    // they are, without a call into each (hundreds of them at every load).
    for (size_t type = 0; type < r.componentPools.size(); ++type) {
        const PoolInfo& p = r.componentPools[type];
        Registry::PoolUse& use = r.poolUse[type];
        if (!p.pool)
            continue;
        const u32 twice = 2 * use.savedMax;
        const u32 size = twice > 100 ? twice : 100;
        if (use.emptied && use.emptiedSize == size && use.emptiedAt == p.info->deactivations)
            continue;
        p.pool->recreate(size);
        use.emptied = true;
        use.emptiedSize = size;
        use.emptiedAt = p.info->deactivations;
    }
    for (auto& entry : r.updateStageMap)
        entry.second.cursor = 0.0f;
}

void ComponentManager::updateRenderComponents()
{
    Registry& r = registry();
    if (!r.rendererRefresh)
        return;
    // The refresh moves no component: the pools are walked as they are.
    for (const PoolInfo& p : r.rendererPools)
        p.pool->forEachActiveComponent(
            [](Component* c, void* refresh) {
                if (c->owner() && c->owner()->changed()) // a transform or layer change since the last update
                    (*static_cast<const RendererRefresh*>(refresh))(c);
            },
            &r.rendererRefresh);
}

void ComponentManager::setRendererRefresh(RendererRefresh refresh) { registry().rendererRefresh = refresh; }

// ---- Components

namespace {

struct FullPools {
    bool refuse = false;
    u32 refused = 0;
    std::set<u32> reported;
};

FullPools& fullPools()
{
    static FullPools instance;
    return instance;
}

} // namespace

void ComponentManager::setRefuseWhenFull(bool refuse)
{
    fullPools().refuse = refuse;
    fullPools().reported.clear();
}

bool ComponentManager::refusesWhenFull() { return fullPools().refuse; }

u32 ComponentManager::refusedCount() { return fullPools().refused; }

Component* ComponentManager::allocate(u32 type, PoolHandle node, std::vector<Component*>&, void* data)
{
    ComponentPoolBase* p = pool(type);
    if (!p) {
        KRN_LOG("ComponentManager: no pool for type %u (%s)", type, getNameSafe(type));
        return nullptr;
    }
    FullPools& full = fullPools();
    if (full.refuse && !p->objectPool()->canFetch()) {
        ++full.refused;
        if (full.reported.insert(type).second)
            KRN_LOG("More %s components than the level's statistics make room for (%u): the rest are left out",
                    getNameSafe(type), p->size());
        return nullptr;
    }
    return p->allocate(data, NodeManager::getNode(node));
}

Component* ComponentManager::allocate(FixedSymbol className, PoolHandle node, std::vector<Component*>& unused,
                                      void* data)
{
    return allocate(typeSafe(className), node, unused, data);
}

void ComponentManager::freeComponent(u32 type, PoolHandle handle)
{
    if (ComponentPoolBase* p = pool(type))
        p->freeComponent(handle);
}

void ComponentManager::freeComponent(FixedSymbol className, PoolHandle handle)
{
    freeComponent(typeSafe(className), handle);
}

void ComponentManager::freeChain(std::vector<Component*>& components)
{
    while (!components.empty()) {
        const size_t before = components.size();
        Component* last = components.back();
        freeComponent(last->type(), last->handle);
        // A component its pool does not know (already free) must not keep
        // the loop going.
        if (components.size() == before && components.back() == last)
            components.pop_back();
    }
}

Component* ComponentManager::resolveHandle(PoolHandle handle)
{
    if (handle.isNull())
        return nullptr;
    return getComponent(handle.typeId(), handle);
}

Component* ComponentManager::getComponent(u32 type, PoolHandle handle)
{
    ComponentPoolBase* p = pool(type);
    return p ? p->getComponent(handle) : nullptr;
}

bool ComponentManager::isValid(u32 type, PoolHandle handle)
{
    ComponentPoolBase* p = pool(type);
    return p && p->isValid(handle);
}

bool ComponentManager::isValid(FixedSymbol className, PoolHandle handle) { return isValid(typeSafe(className), handle); }

// ---- Lookups in a component list

Component* ComponentManager::getComponent(u32 type, const std::vector<Component*>& components)
{
    for (Component* c : components)
        if (c->type() == type)
            return c;
    return nullptr;
}

Component* ComponentManager::getComponent(FixedSymbol className, const std::vector<Component*>& components)
{
    if (className.empty())
        return nullptr;
    for (Component* c : components)
        if (c->className() == className)
            return c;
    return nullptr;
}

Component* ComponentManager::getComponent(Node* node, const char* path, bool find)
{
    if (!path)
        return nullptr;
    if (find)
        node = Node::find(node, path);
    if (!node)
        return nullptr;
    // Class and instance names from data are looked up, never interned.
    const u32 type = typeSafe(NameUtils::getComponentClassname(path).c_str());
    if (type == unregisteredType)
        return nullptr;
    const std::string instance = NameUtils::getComponentName(path);
    Symbol name;
    if (!instance.empty()) {
        name = FindSymbol(instance.c_str());
        if (name.empty())
            return nullptr;
    }
    return node->getComponentByType(type, false, name, false, false);
}

Component* ComponentManager::getNamedComponent(Symbol name, const std::vector<Component*>& components)
{
    if (name.empty())
        return nullptr;
    for (Component* c : components)
        if (c->name() == name)
            return c;
    return nullptr;
}

Component* ComponentManager::getComponentThatImplements(u32 type, const std::vector<Component*>& components)
{
    for (Component* c : components)
        if (implements(c->type(), type, true))
            return c;
    return nullptr;
}

Component* ComponentManager::getComponentThatImplements(FixedSymbol className,
                                                        const std::vector<Component*>& components)
{
    const u32 type = typeSafe(className);
    return type == unregisteredType ? nullptr : getComponentThatImplements(type, components);
}

void ComponentManager::getComponentsThatImplement(std::vector<Component*>& out, u32 type,
                                                  const std::vector<Component*>& components)
{
    for (Component* c : components)
        if (implements(c->type(), type, true))
            out.push_back(c);
}

void ComponentManager::getComponents(std::vector<Component*>& out, u32 type, const std::vector<Component*>& components)
{
    for (Component* c : components)
        if (c->type() == type)
            out.push_back(c);
}

// ---- Allocated components of a class

void ComponentManager::getComponents(std::vector<Component*>& out, u32 type)
{
    if (ComponentPoolBase* p = pool(type))
        p->getActiveComponents(out);
}

void ComponentManager::getComponents(std::vector<Component*>& out, FixedSymbol className)
{
    getComponents(out, typeSafe(className));
}

std::unique_ptr<Component*[]> ComponentManager::getComponents(u32 type, unsigned int* count)
{
    if (ComponentPoolBase* p = pool(type))
        return p->getActiveComponents(count);
    if (count)
        *count = 0;
    return nullptr;
}

u32 ComponentManager::numComponents(u32 type)
{
    ComponentPoolBase* p = pool(type);
    return p ? p->count() : 0;
}

u32 ComponentManager::maxAllocations(u32 type)
{
    ComponentPoolBase* p = pool(type);
    return p ? p->objectPool()->maxAllocations() : 0;
}

void ComponentManager::setSavedMaxAllocations(u32 type, unsigned int value)
{
    Registry& r = registry();
    if (type >= r.componentPools.size() || !r.componentPools[type].pool)
        return;
    r.poolUse[type].savedMax = value;
    r.componentPools[type].pool->objectPool()->setSavedMaxAllocations(value);
}

ComponentPoolBase* ComponentManager::pool(u32 type)
{
    const Registry& r = registry();
    return type < r.componentPools.size() ? r.componentPools[type].pool : nullptr;
}

// ---- Classes

u32 ComponentManager::numComponentTypes() { return static_cast<u32>(registry().componentPools.size()); }

bool ComponentManager::implements(u32 type, u32 base, bool includeSelf)
{
    const ComponentInfo* info = getInfoSafe(type);
    if (!info || base == unregisteredType)
        return false;
    if (type == base)
        return includeSelf;
    bool found = false;
    forEachAncestor(info, [&](const ComponentInfo* ancestor) { found = found || ancestor->type == base; });
    return found;
}

bool ComponentManager::implements(FixedSymbol className, FixedSymbol baseName, bool includeSelf)
{
    return implements(typeSafe(className), typeSafe(baseName), includeSelf);
}

bool ComponentManager::isAbstract(u32 type)
{
    const Registry& r = registry();
    return type < r.componentPools.size() && r.componentPools[type].pool == nullptr;
}

u32 ComponentManager::type(FixedSymbol className) { return typeSafe(className); }

u32 ComponentManager::typeSafe(FixedSymbol className)
{
    const ComponentInfo* info = getInfoSafe(className);
    return info ? info->type : unregisteredType;
}

u32 ComponentManager::typeSafe(const char* className) { return typeSafe(FindFixedSymbol(className)); }

bool ComponentManager::isRegistered(FixedSymbol className) { return typeSafe(className) != unregisteredType; }

bool ComponentManager::isRegistered(const char* className) { return typeSafe(className) != unregisteredType; }

ComponentInfo* ComponentManager::getInfo(u32 type) { return getInfoSafe(type); }

ComponentInfo* ComponentManager::getInfoSafe(u32 type)
{
    const Registry& r = registry();
    return type < r.componentPools.size() ? r.componentPools[type].info : nullptr;
}

ComponentInfo* ComponentManager::getInfo(FixedSymbol className) { return getInfoSafe(className); }

ComponentInfo* ComponentManager::getInfoSafe(FixedSymbol className)
{
    if (className.empty())
        return nullptr;
    ComponentInfo* const* info = registry().byName.find(className.ptr());
    return info ? *info : nullptr;
}

FixedSymbol ComponentManager::classname(u32 type)
{
    const ComponentInfo* info = getInfoSafe(type);
    return info ? info->name : FixedSymbol();
}

const char* ComponentManager::getNameSafe(u32 type) { return classname(type).c_str(); }

bool ComponentManager::checkDependencies(u32 type, const Node* node, std::vector<FixedSymbol>* missing)
{
    if (!node)
        return false;
    bool complete = true;
    forEachAncestor(getInfoSafe(type), [&](const ComponentInfo* info) {
        for (FixedSymbol required : info->requiredClasses) {
            if (getComponentThatImplements(required, node->components()))
                continue;
            complete = false;
            if (missing)
                missing->push_back(required);
        }
    });
    return complete;
}

const std::vector<ComponentManager::PoolInfo>& ComponentManager::pools() { return registry().componentPools; }
const ComponentManager::NameMap& ComponentManager::nameMap() { return registry().nameMap; }
const ComponentManager::StageMap& ComponentManager::stageMap() { return registry().updateStageMap; }
const std::vector<ComponentManager::PoolInfo>& ComponentManager::rendererPools() { return registry().rendererPools; }

// ---- Properties and Defs

PropertyBase* ComponentManager::getComponentProperty(FixedSymbol className, const char* name)
{
    const ComponentInfo* info = getInfoSafe(className);
    if (!info || !name)
        return nullptr;
    PropertyBase* found = nullptr;
    forEachAncestor(info, [&](const ComponentInfo* ancestor) {
        if (!found)
            found = properties()->get(ancestor->name.c_str(), name);
    });
    return found ? found : properties()->get(Component::ClassName, name);
}

PropertyBase* ComponentManager::getComponentDefProperty(FixedSymbol className, const char* name)
{
    const ComponentInfo* info = getInfoSafe(className);
    if (!info || !name)
        return nullptr;
    Registry& r = registry();
    if (r.defLookupsChanges != PropertyManager::changes()) {
        r.defLookups.clear();
        r.defLookupsChanges = PropertyManager::changes();
    }
    std::vector<Registry::DefLookup>* lookups = r.defLookups.find(info);
    if (!lookups) {
        r.defLookups.insert(info, {});
        lookups = r.defLookups.find(info);
    }
    for (const Registry::DefLookup& lookup : *lookups)
        if (lookup.name == name)
            return lookup.property;
    PropertyBase* live = getComponentProperty(className, name);
    PropertyBase* saved = live ? properties()->getDef(live) : nullptr;
    // Only names that find a property are kept: those are a class's few,
    // while a level can hold any number of others, and each kept one would
    // lengthen every later look-up's scan.
    if (saved)
        lookups->push_back({name, saved});
    return saved;
}

void ComponentManager::getComponentProperties(std::vector<PropertyBase*>& out, FixedSymbol className)
{
    const ComponentInfo* info = getInfoSafe(className);
    if (!info)
        return;
    forEachAncestor(info, [&](const ComponentInfo* ancestor) {
        properties()->getClassProperties(out, ancestor->name.c_str());
    });
    properties()->getClassProperties(out, Component::ClassName);
}

size_t ComponentManager::getNumComponentProperties(FixedSymbol className)
{
    std::vector<PropertyBase*> all;
    getComponentProperties(all, className);
    return all.size();
}

void ComponentManager::getComponentDefProperties(std::vector<PropertyBase*>& out, FixedSymbol className)
{
    const ComponentInfo* info = getInfoSafe(className);
    if (!info)
        return;
    std::vector<const ComponentInfo*> chain;
    forEachAncestor(info, [&](const ComponentInfo* ancestor) { chain.push_back(ancestor); });
    std::string defClass = std::string(Component::ClassName) + "::Def";
    properties()->getClassProperties(out, defClass.c_str());
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        defClass = std::string((*it)->name.c_str()) + "::Def";
        properties()->getClassProperties(out, defClass.c_str());
    }
}

Component::Def* ComponentManager::createDef(FixedSymbol className, const Component::Def* source)
{
    ComponentPoolBase* p = pool(typeSafe(className));
    return p ? p->createDef(source) : nullptr;
}

Component::Def* ComponentManager::createDef(const char* className, const Component::Def* source)
{
    // A registered class name is a fixed name already; no need to intern data.
    return createDef(FindFixedSymbol(className), source);
}

void ComponentManager::xmlToDef(FixedSymbol className, const TiXmlElement* element, Component::Def* def)
{
    ComponentPoolBase* p = pool(typeSafe(className));
    if (p && element && def)
        p->xmlToDef(element, def);
}

void ComponentManager::xmlToDef(const char* className, const TiXmlElement* element, Component::Def* def)
{
    xmlToDef(FindFixedSymbol(className), element, def);
}

void ComponentManager::defToXml(FixedSymbol className, const Component::Def* def, TiXmlElement* element)
{
    ComponentPoolBase* p = pool(typeSafe(className));
    if (p && element && def)
        p->defToXml(def, element);
}

void ComponentManager::defToXml(const char* className, const Component::Def* def, TiXmlElement* element)
{
    defToXml(FindFixedSymbol(className), def, element);
}

} // namespace KRN
