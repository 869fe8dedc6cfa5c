#pragma once

#include "base/Fatal.h"
#include "componentsystem/Component.h"
#include "memory/ObjectPool.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace KRN {

// The pool of one component class. Created empty (size 0) when the class
// registers and sized at every level load.
class ComponentPoolBase {
public:
    virtual ~ComponentPoolBase() = default;

    virtual IdPool* objectPool() = 0;
    virtual const IdPool* objectPool() const = 0;
    // Takes a slot, attaches the component to owner, runs stage Allocated and
    // makes it active. A full pool is fatal.
    virtual Component* allocate(void* data, Node* owner) = 0;
    virtual Component* getComponent(PoolHandle handle) const = 0;
    virtual Component* getComponentByIndex(unsigned short index) const = 0;
    // deInit, detach from the node, release the slot. The handle stops
    // resolving; in sanitizer builds the slot is poisoned until reused.
    virtual void freeComponent(PoolHandle handle) = 0;
    // The class's update for the active components at positions [from, to)
    // of the pool's order.
    virtual void updateComponents(UpdateStage::Enum stage, unsigned int from, unsigned int to) = 0;
    // Empties the pool to n slots, keeping the elements already built when
    // they fit. Components still allocated are released first, in pool order,
    // as freeComponent releases them (deInit included), and the log names
    // their class.
    virtual void recreate(unsigned int n) = 0;
    // Every allocated component (whatever its state) in pool order.
    virtual std::unique_ptr<Component*[]> getActiveComponents(unsigned int* count) const = 0;
    virtual void getActiveComponents(std::vector<Component*>& out) const = 0;
    // Calls visit(component, context) for each of them, in pool order, without
    // listing them first (visit must not allocate or free components of the pool).
    virtual void forEachActiveComponent(void (*visit)(Component*, void*), void* context) const = 0;
    virtual bool isValid(PoolHandle handle) const = 0;
    // A copy of source (a Def of the class), or the class's defaults when null.
    virtual Component::Def* createDef(const Component::Def* source) const = 0;
    virtual void xmlToDef(const TiXmlElement* element, Component::Def* def) const = 0;
    virtual void defToXml(const Component::Def* def, TiXmlElement* element) const = 0;

    u32 count() const { return objectPool()->count(); }
    u32 size() const { return objectPool()->size(); }

    // Asks the scene for its statistics dump before a full pool stops the game.
    static void dumpStats();
};

template <class T>
class ComponentPool : public ComponentPoolBase {
public:
    ComponentPool() { m_objects.setName(T::ClassName); }

    IdPool* objectPool() override { return &m_objects; }
    const IdPool* objectPool() const override { return &m_objects; }

    Component* allocate(void* data, Node* owner) override
    {
        if (m_objects.count() >= m_objects.size()) {
            dumpStats();
            if (m_objects.count() >= m_objects.size())
                KRN_FATAL("Seems you added lots of new %s components to the project at once, but i cant allocate any "
                          "more. Sorry. Please start again (maybe 2 or 3 times max), and everything should be fine.",
                          T::_info.name.c_str());
        }
        // The slot is in use but not yet active until init returns.
        ++T::_info.deactivations;
        T* component = m_objects.allocate(m_generation, static_cast<u16>(T::_info.type));
        component->m_info = &T::_info;
        component->setOwner(owner);
        component->init(data, InitStage::Allocated);
        component->setState(Component::Active);
        return component;
    }

    Component* getComponent(PoolHandle handle) const override { return resolve(handle); }

    Component* getComponentByIndex(unsigned short index) const override
    {
        return index < m_objects.size() ? &m_objects.objects()[index] : nullptr;
    }

    void freeComponent(PoolHandle handle) override
    {
        T* component = resolve(handle);
        // A free component is released already; releasing it again would
        // hand its slot out twice.
        if (!component || component->m_state == Component::Free)
            return;
        component->deInit();
        component->setState(Component::Free);
        component->setOwner(nullptr);
        m_objects.freeId(handle.index());
    }

    void updateComponents(UpdateStage::Enum stage, unsigned int from, unsigned int to) override
    {
        if constexpr (requires(T& c, UpdateStage::Enum s) { c.update(s); }) {
            // Releases during the pass leave free components behind the used
            // part, where the pass stops (their slots may be poisoned); a slot
            // released in the pass is not reused before it ends (see
            // IdPool::beginPass).
            const u32* ids = m_objects.usedIds();
            T* objects = m_objects.objects();
            const u32 count = m_objects.count();
            const u32 end = std::min<u32>(to, count);
            const IdPool& pool = m_objects;
            const u64& deactivations = T::_info.deactivations;
            m_objects.beginPass();
            u32 i = from;
            // Nothing left the active state since a pass saw every component
            // active: their states need no reading (the pass then touches
            // only what the updates use) until something does.
            if (m_allActive && m_allActiveAt == deactivations) {
                const u64 seen = deactivations;
                for (; i < end && deactivations == seen; ++i)
                    objects[ids[i]].update(stage);
            }
            const u64 before = deactivations;
            bool allActive = i == 0 && end == count;
            for (; i < end && i < pool.count(); ++i) {
                T& component = objects[ids[i]];
                if (component.m_state == Component::Active)
                    component.update(stage);
                else
                    allActive = false;
            }
            // A whole pass over the pool that met only active components,
            // with none made inactive, free or new meanwhile.
            if (allActive && deactivations == before) {
                m_allActive = true;
                m_allActiveAt = before;
            }
            m_objects.endPass();
        } else {
            (void)stage, (void)from, (void)to;
        }
    }

    void recreate(unsigned int n) override
    {
        if (const u32 live = m_objects.count()) {
            KRN_LOG("%s: %u components still allocated when its pool is emptied: released", T::ClassName, live);
            std::vector<PoolHandle> handles;
            handles.reserve(live);
            for (u32 k = 0; k < live; ++k)
                handles.push_back(m_objects[m_objects.usedIds()[k]].handle);
            for (PoolHandle handle : handles)
                freeComponent(handle);
        }
        m_objects.recreate(n);
        m_allActive = false;
    }

    std::unique_ptr<Component*[]> getActiveComponents(unsigned int* count) const override
    {
        const u32 n = m_objects.count();
        if (count)
            *count = n;
        if (n == 0)
            return nullptr;
        std::unique_ptr<Component*[]> out(new Component*[n]);
        for (u32 k = 0; k < n; ++k)
            out[k] = &m_objects.objects()[m_objects.usedIds()[k]];
        return out;
    }

    void getActiveComponents(std::vector<Component*>& out) const override
    {
        const u32 n = m_objects.count();
        out.reserve(out.size() + n);
        for (u32 k = 0; k < n; ++k)
            out.push_back(&m_objects.objects()[m_objects.usedIds()[k]]);
    }

    void forEachActiveComponent(void (*visit)(Component*, void*), void* context) const override
    {
        const u32* ids = m_objects.usedIds();
        T* objects = m_objects.objects();
        for (u32 k = 0, n = m_objects.count(); k < n; ++k)
            visit(&objects[ids[k]], context);
    }

    bool isValid(PoolHandle handle) const override { return resolve(handle) != nullptr; }

    Component::Def* createDef(const Component::Def* source) const override
    {
        using Def = typename T::Def;
        return source ? new Def(*static_cast<const Def*>(source)) : new Def();
    }

    void xmlToDef(const TiXmlElement* element, Component::Def* def) const override
    {
        prototype().xmlToDef(element, def);
    }

    void defToXml(const Component::Def* def, TiXmlElement* element) const override
    {
        prototype().defToXml(def, element);
    }

    T* resolve(PoolHandle handle) const
    {
        // The type bits must name this class: a handle of another class with
        // the same slot and generation is not this pool's component.
        if (handle.typeId() != static_cast<u16>(T::_info.type))
            return nullptr;
        return m_objects.resolve(handle);
    }

    u32 generation() const { return m_generation.current(); }

private:
    // The class's Def operations are the components' own: an element of the
    // class serves for them, one of its own as the pool's free ones may be
    // poisoned.
    T& prototype() const
    {
        if (!m_prototype) {
            m_prototype = std::make_unique<T>();
            m_prototype->m_info = &T::_info;
        }
        return *m_prototype;
    }

    ObjectPool<T> m_objects;
    mutable std::unique_ptr<T> m_prototype;
    GenerationCounter m_generation;
    // Whether a pass saw every component active, and the class's count of
    // deactivations then.
    bool m_allActive = false;
    u64 m_allActiveAt = 0;
};

} // namespace KRN
