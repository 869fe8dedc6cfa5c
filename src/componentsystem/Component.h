#pragma once

#include "base/Symbol.h"
#include "componentsystem/ComponentInfo.h"
#include "componentsystem/UpdateStage.h"
#include "memory/ObjectPool.h"
#include "memory/SmallBlocks.h"

class TiXmlElement;

namespace KRN {

class Node;
class PropertyBase;
struct TemplateLinkInfo;

template <class T>
class ComponentPool;
class ComponentManager;

// The base of every component: a pooled object attached to a node, with a
// name, an active flag, init stages and its saved state (a Def).
//
// Component classes are built with the pattern of componentsystem/
// ComponentClass.h (KRN_COMPONENT in the class, KRN_REGISTER_COMPONENT in its
// source file). Component must be the first base of a component class: the
// pools, properties and events reach components through their address.
class Component : public PooledObject {
public:
    enum State : u32 { Free = 0, Active = 1, Inactive = 2 };

    // The saved state of a component. Each class's Def derives from its base
    // class's Def and sets its defaults in its member initialisers.
    struct Def {
        Def() = default;
        Def(const Def&) = default;
        Def& operator=(const Def&) = default;
        // Drops the Def's own template link.
        virtual ~Def();
        // A load makes one per component: from the small-block lists.
        static void* operator new(size_t n) { return SmallBlocks::allocate(n); }
        static void operator delete(void* p, size_t n) noexcept { SmallBlocks::release(p, n); }

        Symbol name;
        bool active = true;
        // Set to the component's class name just before the Def is written.
        FixedSymbol className;
    };

    using ComponentClassType = Component;
    static constexpr const char* ClassName = "Component";

    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    // Deletes the saved state.
    virtual ~Component();

    // Stores the stage. At Allocated: no saved state, not transient. At
    // SceneLoaded: inactive when the owner node is.
    virtual void init(void* data, InitStage::Enum stage);
    // Drops the template link and every recorded event subscription, deletes
    // the saved state and marks the component free.
    virtual void deInit();
    virtual void setActive(bool active);
    virtual bool active() const { return m_state == Active; }
    // Each attribute that names a saved property of the class is applied to def.
    virtual void xmlToDef(const TiXmlElement* element, Def* def) const;
    // Writes every saved property of def, default or not.
    virtual void defToXml(const Def* def, TiXmlElement* element) const;
    virtual void fromDef(const Def* def, bool reinit);
    virtual void toDef(Def* def);
    // A new Def of the live state, owned by the caller; null for the base.
    virtual Def* createDef() { return nullptr; }
    // The class's shared Def with the defaults.
    virtual const Def* defaultDef();
    // Writes the component's element below a node element from its saved
    // state; a transient component writes nothing. Returns whether an element
    // was written.
    virtual bool saveToXml(TiXmlElement* parent, bool ignoreTemplate);

    // Adds preMain to the start-up registrations (once); returns true.
    static bool registerPreMain();
    // Registers the base properties "name" and "active", live and saved.
    static void preMain();

    // Stores the stage, then init(null, stage).
    void callInit(InitStage::Enum stage);
    // With a node: becomes its component (appended to its list). With null:
    // leaves its owner's list, keeping the order of the others.
    void setOwner(Node* node);
    Node* owner() const { return m_owner; }

    Symbol name() const { return m_name; }
    void setName(Symbol name) { m_name = name; }

    const ComponentInfo* info() const { return m_info; }
    u32 type() const { return m_info ? m_info->type : ComponentInfo::Unregistered; }
    FixedSymbol className() const { return m_info ? m_info->name : FixedSymbol(); }
    State state() const { return static_cast<State>(m_state); }
    InitStage::Enum initStage() const { return m_initStage; }
    bool transient() const { return m_transient; }
    void setTransient(bool transient) { m_transient = transient; }

    // The saved state, owned; null when none.
    Def* def() const { return m_def; }
    // Takes def (deleting the previous one).
    void setDef(Def* def);

    // The class's live property of that name (or an ancestor's, or the base's).
    PropertyBase* getProperty(const char* name) const;
    // A default Def of the class, filled from the element and applied with
    // re-initialisation; the component keeps it as its saved state.
    void loadFromXml(const TiXmlElement* element);
    // Writes one component element named by the Def's class name: with a
    // template link the overridden properties (or, for sync writing, the sync
    // properties that differ from the template), without one the values
    // that differ from their defaults; the Def's name last. Returns whether
    // an element was appended.
    static bool saveDefToXml(const Def* def, TiXmlElement* parent, const TemplateLinkInfo* link, bool syncOnly);

    // The class-generic reading and writing behind xmlToDef and defToXml, for
    // a class given by its record (pools without elements use them).
    static void readDef(const ComponentInfo* info, const TiXmlElement* element, Def* def);
    static void writeDef(const ComponentInfo* info, const Def* def, TiXmlElement* element);

private:
    template <class T>
    friend class ComponentPool;
    friend class ComponentManager;

    // Every change of m_state goes through here, so the class's count of
    // deactivations stays true.
    void setState(State state)
    {
        if (state != Active && m_info)
            ++m_info->deactivations;
        m_state = state;
    }

    ComponentInfo* m_info = nullptr;
    Node* m_owner = nullptr;
    u32 m_state = Free;
    Symbol m_name;
    InitStage::Enum m_initStage = InitStage::Allocated;
    bool m_transient = false;
    Def* m_def = nullptr;
};

} // namespace KRN
