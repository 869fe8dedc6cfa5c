#pragma once

// The pattern every component class follows, written once.
//
// A component class is its Def, its properties, its events and its logic:
//
//     // Spinner.h
//     class Spinner : public KRN::Component {
//         KRN_COMPONENT(Spinner, KRN::Component, KRN::UpdateStage::TickLogic)
//     public:
//         struct Def : KRN::Component::Def {
//             float speed = 1.0f; // turns per second
//         };
//         static void declareProperties(KRN::ComponentProperties<Spinner>& p)
//         {
//             p.field("speed", &Spinner::m_speed, &Def::speed, "min=0 max=10 ");
//             p.setUpdateDelay(KRN::UpdateStage::TickLogic, 1.0f / 60.0f); // optional
//         }
//         void init(void* data, KRN::InitStage::Enum stage) override; // optional
//         void update(KRN::UpdateStage::Enum stage);
//     private:
//         float m_speed = 1.0f;
//     };
//
//     // Spinner.cpp
//     KRN_REGISTER_COMPONENT(Spinner)
//
// KRN_COMPONENT gives the class its record (`_info`), its pool (`_pool`),
// `registerPreMain`, `preMain`, `addDefProperties`, `allocateComponent`,
// `getComponent` and the Def operations `fromDef`, `toDef`, `createDef` and
// `defaultDef`. The stage mask names the update stages the pool calls the
// class's non-virtual `update(UpdateStage::Enum)` in (0 for none). Each
// `field` or `accessor` line registers the live property under the class
// name and its saved twin under "<class>::Def" with the Def's default, and
// makes fromDef / toDef copy the value. Values that are not properties can
// be copied by `void applyDef(const Def&)` and `void storeDef(Def&)`, which
// the pattern calls after the properties when the class declares them.
//
// KRN_ABSTRACT_COMPONENT does the same for a base class that is never
// allocated: it registers without a pool. KRN_REGISTER_COMPONENT in the
// class's source file is the static initialiser that queues `preMain` for
// start-up (Initializer::Initialize).
//
// In an overridden init the base class runs first (`Super::init(data,
// stage)`); in deInit the class's own cleanup comes first, then `Super::deInit()`.

#include "base/Initializer.h"
#include "componentsystem/Component.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/ComponentPool.h"
#include "core/PropertyRegistrar.h"

#include <cstddef>
#include <functional>
#include <type_traits>
#include <vector>

namespace KRN {

template <class T>
class ComponentClass;

// A class name given as a template argument (KRN_COMPONENT_NAMED).
template <std::size_t N>
struct ComponentClassName {
    constexpr ComponentClassName(const char (&name)[N])
    {
        for (std::size_t i = 0; i < N; ++i)
            text[i] = name[i];
    }
    char text[N];
};

// The registrar a class's declareProperties receives: the property system's
// registrar plus the Def copies that fromDef and toDef make.
template <class T>
class ComponentProperties {
public:
    using Def = typename T::Def;

    explicit ComponentProperties(const char* className) : m_properties(className) {}

    // A live member and its saved twin; fromDef / toDef copy it.
    template <int32_t Type = 0, class M, class V, class N>
    ComponentProperties& field(const char* name, V M::*live, V N::*saved, const char* description = "")
    {
        m_properties.template field<Type>(name, live, saved, description);
        ComponentClass<T>::bind(
            [live, saved](Component& c, const Component::Def& d) {
                static_cast<T&>(c).*live = static_cast<const Def&>(d).*saved;
            },
            [live, saved](Component& c, Component::Def& d) { static_cast<Def&>(d).*saved = static_cast<T&>(c).*live; });
        return *this;
    }

    // A live getter and setter and the saved twin; fromDef calls the setter.
    template <int32_t Type = 0, class G, class S, class N, class V>
    ComponentProperties& accessor(const char* name, G getter, S setter, V N::*saved, const char* description = "")
    {
        m_properties.template accessor<Type>(name, getter, setter, saved, description);
        ComponentClass<T>::bind(
            [setter, saved](Component& c, const Component::Def& d) {
                (static_cast<T&>(c).*setter)(static_cast<const Def&>(d).*saved);
            },
            [getter, saved](Component& c, Component::Def& d) {
                static_cast<Def&>(d).*saved = (static_cast<T&>(c).*getter)();
            });
        return *this;
    }

    // Live only.
    template <int32_t Type = 0, class M, class V>
    ComponentProperties& member(const char* name, V M::*live, const std::type_identity_t<V>& defaultValue,
                                const char* description = "")
    {
        m_properties.template member<Type>(name, live, defaultValue, description);
        return *this;
    }
    template <int32_t Type = 0, class G, class S>
    ComponentProperties& rw(const char* name, G getter, S setter, const detail::AccessorValue<G>& defaultValue,
                            const char* description = "")
    {
        m_properties.template rw<Type>(name, getter, setter, defaultValue, description);
        return *this;
    }
    template <int32_t Type = 0, class G>
    ComponentProperties& ro(const char* name, G getter, const char* description = "")
    {
        m_properties.template ro<Type>(name, getter, description);
        return *this;
    }
    template <int32_t Type = 0, class S>
    ComponentProperties& wo(const char* name, S setter, const char* description = "")
    {
        m_properties.template wo<Type>(name, setter, description);
        return *this;
    }
    template <class M>
    ComponentProperties& callback(const char* name, M method, const char* description = "")
    {
        m_properties.callback(name, method, description);
        return *this;
    }

    // A saved field alone. Reading and writing by name go through the live
    // property of the same name, so it needs one (declared with member, rw
    // or ro) to be read from XML; applyDef copies it.
    template <int32_t Type = 0, class N, class V>
    ComponentProperties& def(const char* name, V N::*saved, const char* description = "")
    {
        m_properties.template def<Type>(name, saved, description);
        return *this;
    }

    // Clears the saved flag of what the previous call registered.
    ComponentProperties& unsaved()
    {
        m_properties.unsaved();
        return *this;
    }

    // Class settings.
    ComponentProperties& setUpdateDelay(UpdateStage::Enum stage, float delay)
    {
        ComponentManager::setUpdateDelay(T::_info.type, stage, delay);
        return *this;
    }
    ComponentProperties& require(const char* className)
    {
        T::_info.requiredClasses.push_back(FixedSymbolize(className));
        return *this;
    }

private:
    PropertyRegistrar<T, Def> m_properties;
};

// The shared implementation behind KRN_COMPONENT.
template <class T>
class ComponentClass {
public:
    using Def = typename T::Def;
    // One type for every class: g++ instantiates each class's lists (and their std::function and
    // vector code) in every source that includes its header, so per-class types made a source that
    // sees many component headers spend half its compile time on them.
    using Apply = std::function<void(Component&, const Component::Def&)>;
    using Store = std::function<void(Component&, Component::Def&)>;

    static bool registerPreMain()
    {
        static_assert(std::is_same_v<typename T::ComponentClassType, T>, "the class needs KRN_COMPONENT");
        static_assert(std::is_base_of_v<typename T::Super::Def, Def>, "a Def derives from its base class's Def");
        ComponentInfo& info = T::_info;
        if (T::preMainRegistered)
            return true;
        info = ComponentInfo{};
        info.literalName = T::ClassName;
        // The nearest base class with KRN_COMPONENT; none below Component.
        using Registered = typename T::Super::ComponentClassType;
        info.literalParentName = std::is_same_v<Registered, Component> ? nullptr : Registered::ClassName;
        info.name = AssignToFixedSymbol(info.literalName);
        info.parentName = AssignToFixedSymbol(info.literalParentName);
        info.preMain = &T::preMain;
        info.releasePool = &releasePool;
        Initializer::AddInitializer(&T::preMain);
        T::preMainRegistered = true;
        return true;
    }

    static void preMain()
    {
        // Once per start-up, whoever runs it first.
        if (T::_info.type != ComponentInfo::Unregistered)
            return;
        if constexpr (T::AbstractComponent || std::is_abstract_v<T>) {
            T::_pool = nullptr;
            ComponentManager::registerType(&T::_info);
        } else {
            T::_pool = new ComponentPool<T>();
            ComponentManager::registerType(&T::_info, T::_pool, T::UpdateStages, 0);
        }
        T::addDefProperties();
    }

    static void addDefProperties()
    {
        s_apply.clear();
        s_store.clear();
        T::_info.requiredClasses.clear();
        if constexpr (requires(ComponentProperties<T>& p) { T::declareProperties(p); }) {
            ComponentProperties<T> p(T::ClassName);
            T::declareProperties(p);
        }
    }

    static void bind(Apply apply, Store store)
    {
        s_apply.push_back(std::move(apply));
        s_store.push_back(std::move(store));
    }

    static T* allocateComponent(void* data)
    {
        if constexpr (T::AbstractComponent || std::is_abstract_v<T>)
            return nullptr;
        else
            return T::_pool ? static_cast<T*>(T::_pool->allocate(data, nullptr)) : nullptr;
    }

    static T* getComponent(PoolHandle handle)
    {
        if constexpr (T::AbstractComponent || std::is_abstract_v<T>)
            return nullptr;
        else
            return T::_pool ? T::_pool->resolve(handle) : nullptr;
    }

    // The base class's fields, then this class's; DefApplied when asked.
    static void fromDef(T& self, const Component::Def* def, bool reinit)
    {
        using Super = typename T::Super;
        static_cast<Super&>(self).Super::fromDef(def, false);
        if (def) {
            const Def& own = static_cast<const Def&>(*def);
            for (const Apply& apply : s_apply)
                apply(self, own);
            if constexpr (declaresApplyDef())
                self.applyDef(own);
        }
        if (reinit)
            self.init(nullptr, InitStage::DefApplied);
    }

    static void toDef(T& self, Component::Def* def)
    {
        using Super = typename T::Super;
        static_cast<Super&>(self).Super::toDef(def);
        if (!def)
            return;
        Def& own = static_cast<Def&>(*def);
        for (const Store& store : s_store)
            store(self, own);
        if constexpr (declaresStoreDef())
            self.storeDef(own);
    }

    static Component::Def* createDef(T& self)
    {
        Def* def = new Def();
        self.toDef(def);
        return def;
    }

    static const Component::Def* defaultDef()
    {
        // Made afresh on each call: defaults may hold interned names, which
        // a shut-down frees, and the engine may start again in one process.
        static Def defaults;
        defaults = Def();
        return &defaults;
    }

private:
    // Only the class's own hooks count: a base class's would run twice.
    static constexpr bool declaresApplyDef()
    {
        if constexpr (requires { &T::applyDef; })
            return std::is_same_v<decltype(&T::applyDef), void (T::*)(const Def&)>;
        else
            return false;
    }
    static constexpr bool declaresStoreDef()
    {
        if constexpr (requires { &T::storeDef; })
            return std::is_same_v<decltype(&T::storeDef), void (T::*)(Def&)>;
        else
            return false;
    }

    static void releasePool() { T::_pool = nullptr; }

    static inline std::vector<Apply> s_apply;
    static inline std::vector<Store> s_store;
};

} // namespace KRN

#define KRN_COMPONENT_COMMON(T, BASE) KRN_COMPONENT_COMMON_NAMED(T, #T, BASE)

#define KRN_COMPONENT_COMMON_NAMED(T, NAME, BASE)                                                              \
public:                                                                                                       \
    using Super = BASE;                                                                                       \
    using ComponentClassType = T;                                                                             \
    static constexpr const char* ClassName = NAME;                                                            \
    static inline ::KRN::ComponentInfo _info{};                                                               \
    static inline ::KRN::ComponentPool<T>* _pool = nullptr;                                                   \
    static inline bool preMainRegistered = false;                                                             \
    static bool registerPreMain() { return ::KRN::ComponentClass<T>::registerPreMain(); }                    \
    static void preMain() { ::KRN::ComponentClass<T>::preMain(); }                                           \
    static void addDefProperties() { ::KRN::ComponentClass<T>::addDefProperties(); }                         \
    static T* allocateComponent(void* data = nullptr) { return ::KRN::ComponentClass<T>::allocateComponent(data); } \
    static T* getComponent(::KRN::PoolHandle handle) { return ::KRN::ComponentClass<T>::getComponent(handle); } \
    void fromDef(const ::KRN::Component::Def* def, bool reinit) override                                      \
    {                                                                                                         \
        ::KRN::ComponentClass<T>::fromDef(*this, def, reinit);                                                \
    }                                                                                                         \
    void toDef(::KRN::Component::Def* def) override { ::KRN::ComponentClass<T>::toDef(*this, def); }         \
    ::KRN::Component::Def* createDef() override { return ::KRN::ComponentClass<T>::createDef(*this); }       \
    const ::KRN::Component::Def* defaultDef() override { return ::KRN::ComponentClass<T>::defaultDef(); }

// In the class body: the class, its nearest component base class and the
// update stages it registers for (a mask of UpdateStage values, 0 for none).
#define KRN_COMPONENT(T, BASE, STAGES)                                                                         \
    KRN_COMPONENT_COMMON(T, BASE)                                                                             \
    static constexpr bool AbstractComponent = false;                                                          \
    static constexpr unsigned UpdateStages = (STAGES);                                                        \
                                                                                                              \
private:

// For a class template whose instances are the classes of a family (one per
// value type, say): the class name comes from a template argument, usually a
// ComponentClassName, and each instance registers under its own name.
//
//     template <class V, KRN::ComponentClassName Name>
//     class Setter : public SetterBase {
//         KRN_COMPONENT_NAMED(Setter, Name.text, SetterBase, 0)
//         ...
//     };
//     using SetterF32 = Setter<float, "SetterF32">; // and KRN_REGISTER_COMPONENT(SetterF32)
#define KRN_COMPONENT_NAMED(T, NAME, BASE, STAGES)                                                             \
    KRN_COMPONENT_COMMON_NAMED(T, NAME, BASE)                                                                 \
    static constexpr bool AbstractComponent = false;                                                          \
    static constexpr unsigned UpdateStages = (STAGES);                                                        \
                                                                                                              \
private:

// In the body of a base class that is registered but never allocated.
#define KRN_ABSTRACT_COMPONENT(T, BASE)                                                                        \
    KRN_COMPONENT_COMMON(T, BASE)                                                                             \
    static constexpr bool AbstractComponent = true;                                                           \
    static constexpr unsigned UpdateStages = 0;                                                               \
                                                                                                              \
private:

#define KRN_COMPONENT_CAT2(a, b) a##b
#define KRN_COMPONENT_CAT(a, b) KRN_COMPONENT_CAT2(a, b)

// In the class's source file, at namespace scope: queues the class's
// registration for start-up.
#define KRN_REGISTER_COMPONENT(T)                                                                              \
    namespace {                                                                                               \
    [[maybe_unused]] const bool KRN_COMPONENT_CAT(krnComponentRegistered_, __COUNTER__) = T::registerPreMain(); \
    }
