#pragma once

#include "base/Singleton.h"
#include "core/Property.h"
#include "core/PropertyManager.h"

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace KRN {

namespace detail {

// The value type a getter returns and a setter takes.
template <class F>
struct Accessor;
template <class R, class B>
struct Accessor<R (B::*)() const> {
    using Value = std::remove_cvref_t<R>;
};
template <class R, class B>
struct Accessor<R (B::*)() const noexcept> : Accessor<R (B::*)() const> {};
template <class R, class B>
struct Accessor<R (B::*)()> : Accessor<R (B::*)() const> {};
template <class R, class B>
struct Accessor<R (B::*)() noexcept> : Accessor<R (B::*)() const> {};
template <class R, class B, class P>
struct Accessor<R (B::*)(P)> {
    using Value = std::remove_cvref_t<P>;
};
template <class R, class B, class P>
struct Accessor<R (B::*)(P) noexcept> : Accessor<R (B::*)(P)> {};

template <class F>
using AccessorValue = typename Accessor<F>::Value;

template <int32_t Type, class T>
constexpr int32_t resolvedType()
{
    constexpr int32_t type = Type != 0 ? Type : typeIdOf<T>();
    static_assert(typeFits<T>(type), "the value type does not fit the property type id (pass the id explicitly "
                                     "for enums, angles, names, colours and other shared representations)");
    return type;
}

struct NoDef {};

} // namespace detail

// Registers the properties of a class in a few declarative lines:
//
//     PropertyRegistrar<Bird, Bird::Def> p("Bird");
//     p.field("speed", &Bird::m_speed, &Bird::Def::speed, "min=0 max=20 ");
//     p.field<PropertyType::Angle>("heading", &Bird::m_heading, &Bird::Def::heading);
//     p.accessor("size", &Bird::size, &Bird::setSize, &Bird::Def::size);
//     p.ro("altitude", &Bird::altitude);
//     p.callback("flap", &Bird::flap);
//
// Live properties go under the class name ("Bird.speed"); with a Def type D,
// `field`, `accessor` and `def` also register the saved twin under
// "<class>::Def" ("Bird::Def.speed") with its default taken from a
// default-made D, so every default lives in the Def's constructor alone. The
// template argument is the type id where the C++ type does not decide it
// (enums, angles, names, colours); a value type that does not fit the id
// fails to compile. Every property carries the saved flag given to the
// registrar (true by default) except read-only ones; `unsaved()` clears it
// on what the previous call registered.
template <class C, class D = detail::NoDef>
class PropertyRegistrar {
public:
    explicit PropertyRegistrar(const char* className, bool saved = true)
        : m_class(className ? className : ""), m_defClass(m_class + "::Def"), m_saved(saved)
    {
    }

    // ---- Live properties of C

    template <int32_t Type = 0, class M, class T>
    PropertyRegistrar& member(const char* name, T M::*field, const std::type_identity_t<T>& defaultValue,
                              const char* description = "")
    {
        begin();
        return addMember<Type, C, T>(m_class, name, field, defaultValue, description);
    }

    template <int32_t Type = 0, class G, class S>
    PropertyRegistrar& rw(const char* name, G getter, S setter, const detail::AccessorValue<G>& defaultValue,
                          const char* description = "")
    {
        begin();
        return addRw<Type>(name, getter, setter, defaultValue, description);
    }

    template <int32_t Type = 0, class G>
    PropertyRegistrar& ro(const char* name, G getter, const char* description = "")
    {
        using T = detail::AccessorValue<G>;
        begin();
        return add(new RoProperty<C, T, G>(detail::resolvedType<Type, T>(), m_class.c_str(), name, description,
                                           getter));
    }

    template <int32_t Type = 0, class S>
    PropertyRegistrar& wo(const char* name, S setter, const char* description = "")
    {
        using T = detail::AccessorValue<S>;
        begin();
        return add(new WoProperty<C, T, S>(detail::resolvedType<Type, T>(), m_class.c_str(), name, description,
                                           m_saved, setter));
    }

    template <class M>
    PropertyRegistrar& callback(const char* name, M method, const char* description = "")
    {
        begin();
        return add(new CallbackProperty<C, M>(m_class.c_str(), name, description, m_saved, method));
    }

    // ---- Saved state (needs the Def type D)

    // A saved field of the Def alone.
    template <int32_t Type = 0, class N, class T>
    PropertyRegistrar& def(const char* name, T N::*defField, const char* description = "")
    {
        begin();
        return addDef<Type>(name, defField, description);
    }

    // A live member and its saved twin, both defaulting to the Def's value.
    template <int32_t Type = 0, class M, class T, class N>
    PropertyRegistrar& field(const char* name, T M::*liveField, T N::*defField, const char* description = "")
    {
        begin();
        addMember<Type, C, T>(m_class, name, liveField, defaults().*defField, description);
        return addDef<Type>(name, defField, description);
    }

    // A live getter and setter and the saved twin, both defaulting to the Def's value.
    template <int32_t Type = 0, class G, class S, class N, class T>
    PropertyRegistrar& accessor(const char* name, G getter, S setter, T N::*defField, const char* description = "")
    {
        static_assert(std::is_same_v<detail::AccessorValue<G>, T>, "getter and Def field types differ");
        begin();
        addRw<Type>(name, getter, setter, defaults().*defField, description);
        return addDef<Type>(name, defField, description);
    }

    // Clears the saved flag of the properties the previous call registered.
    PropertyRegistrar& unsaved()
    {
        for (PropertyBase* p : m_last)
            p->m_saved = false;
        return *this;
    }

    const std::string& className() const { return m_class; }
    const std::string& defClassName() const { return m_defClass; }

private:
    static PropertyManager* manager() { return Singleton<PropertyManager>::instance(); }

    void begin() { m_last.clear(); }

    PropertyRegistrar& add(PropertyBase* property)
    {
        m_last.push_back(manager()->addProperty(property));
        return *this;
    }

    template <int32_t Type, class Owner, class T, class M>
    PropertyRegistrar& addMember(const std::string& className, const char* name, T M::*field, const T& defaultValue,
                                 const char* description)
    {
        static_assert(std::is_base_of_v<M, Owner>, "the member belongs to another class");
        T Owner::*member = field;
        return add(new Property<Owner, T>(detail::resolvedType<Type, T>(), className.c_str(), name, description,
                                          m_saved, member, defaultValue));
    }

    template <int32_t Type, class G, class S>
    PropertyRegistrar& addRw(const char* name, G getter, S setter, const detail::AccessorValue<G>& defaultValue,
                             const char* description)
    {
        using T = detail::AccessorValue<G>;
        static_assert(std::is_same_v<T, detail::AccessorValue<S>>, "getter and setter types differ");
        return add(new RwProperty<C, T, G, S>(detail::resolvedType<Type, T>(), m_class.c_str(), name, description,
                                              m_saved, getter, setter, defaultValue));
    }

    template <int32_t Type, class N, class T>
    PropertyRegistrar& addDef(const char* name, T N::*defField, const char* description)
    {
        static_assert(!std::is_same_v<D, detail::NoDef>, "saved twins need the Def type: PropertyRegistrar<C, C::Def>");
        return addMember<Type, D, T>(m_defClass, name, defField, defaults().*defField, description);
    }

    // A default-made Def, the one source of the defaults; made on first need.
    const D& defaults()
    {
        if (!m_defaults)
            m_defaults = std::make_unique<D>();
        return *m_defaults;
    }

    std::string m_class;
    std::string m_defClass;
    bool m_saved;
    std::unique_ptr<D> m_defaults;
    std::vector<PropertyBase*> m_last;
};

} // namespace KRN
