#pragma once

#include "base/Symbol.h"
#include "core/PropertyText.h"
#include "core/PropertyTypes.h"
#include "utils/StringUtils.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace KRN {

template <class C, class D>
class PropertyRegistrar;

// A reflective, typed property: a descriptor that reads, writes, compares,
// defaults and converts to and from text the value it describes in any object
// of its class. Objects and values travel as untyped pointers; a value
// pointer always points at a value of the property's C++ type (the type id's
// representation, see PropertyTypes.h).
//
// The description holds editing hints, items of a key, "=" and a value
// separated by blanks: "min=0 max=15 precision=2 visible=false sync=false
// hint='A tooltip'". A key counts only at the start of an item, never inside
// the quoted hint text.
class PropertyBase {
public:
    PropertyBase(int32_t typeId, const char* className, const char* name, const char* description, bool saved);
    virtual ~PropertyBase();
    PropertyBase(const PropertyBase&) = delete;
    PropertyBase& operator=(const PropertyBase&) = delete;

    virtual void call(void* object) const;
    virtual void setValue(void* object, const void* value) const;
    virtual void getValue(void* object, void* out) const;
    virtual void transferValue(void* source, void* target) const;
    virtual bool isCallback() const;
    // Copies the registered default into `out` (kinds without a default leave it).
    virtual void defaultValue(void* out) const;
    virtual bool isDefault(void* object) const;
    virtual void setToDefault(void* object) const;
    virtual bool compare(void* object, void* other) const;
    virtual void setString(void* object, const char* text) const;
    // Appends the text of the value; false (nothing written) when the type
    // has no text form. Types 0 and 43 write nothing and succeed.
    virtual bool getString(void* object, std::string& out) const;

    // The text in a caller's buffer of `size` bytes, cut to fit.
    bool getString(void* object, char* buffer, size_t size) const;
    std::string toString(void* object) const;

    int32_t typeId() const { return m_typeId; }
    FixedSymbol name() const { return m_name; }
    FixedSymbol className() const { return m_className; }
    FixedSymbol fullName() const { return m_fullName; }
    const std::string& description() const { return m_description; }
    const std::string& format() const { return m_format; }
    bool saved() const { return m_saved; }
    bool visible() const { return m_visible; }
    bool sync() const { return m_sync; }
    bool readOnly() const { return m_readOnly; }
    bool writeOnly() const { return m_writeOnly; }

    float getMin() const;
    float getMax() const;
    float getStep() const;
    float getPrecision() const;
    std::string hint() const;

    // The value of a hint, or `defaultValue` when the description lacks the key.
    float getDescriptionValue(const char* key, float defaultValue) const;
    bool getDescriptionValue(const char* key, bool defaultValue) const;
    std::string getDescriptionValue(const char* key, const char* defaultValue, char terminator) const;

protected:
    void markReadOnly();
    void markWriteOnly() { m_writeOnly = true; }

private:
    template <class C, class D>
    friend class PropertyRegistrar;

    // The text of a hint's value, or false when the key is absent.
    bool findHint(const char* key, char terminator, std::string& value) const;
    void buildFormat();

    int32_t m_typeId;
    FixedSymbol m_name;
    FixedSymbol m_className;
    FixedSymbol m_fullName;
    std::string m_description;
    bool m_saved;
    bool m_visible = true;
    bool m_sync = true;
    bool m_readOnly = false;
    bool m_writeOnly = false;
    std::string m_format;
};

// The shared text conversions of the typed kinds: through a temporary value
// and the kind's setValue / getValue.
template <typename T>
class TypedProperty : public PropertyBase {
public:
    using PropertyBase::PropertyBase;
    using PropertyBase::getString;

    void setString(void* object, const char* text) const override
    {
        if (!hasTextForm(typeId()))
            return; // the value stays as it is
        T value{};
        StringUtils::toType(&value, typeId(), text);
        setValue(object, &value);
    }

    bool getString(void* object, std::string& out) const override
    {
        if (!hasTextForm(typeId()))
            return PropertyBase::getString(object, out);
        T value{};
        getValue(object, &value);
        return StringUtils::fromType(out, &value, typeId(), format().c_str());
    }
};

// A data member of C, read and written directly (C is often a Def).
template <class C, class T>
class Property : public TypedProperty<T> {
public:
    Property(int32_t typeId, const char* className, const char* name, const char* description, bool saved,
             T C::*member, const T& defaultValue)
        : TypedProperty<T>(typeId, className, name, description, saved), m_member(member), m_default(defaultValue)
    {
    }

    void setValue(void* object, const void* value) const override { at(object) = *static_cast<const T*>(value); }
    void getValue(void* object, void* out) const override { *static_cast<T*>(out) = at(object); }
    void transferValue(void* source, void* target) const override { at(target) = at(source); }
    void defaultValue(void* out) const override { *static_cast<T*>(out) = m_default; }
    bool isDefault(void* object) const override { return at(object) == m_default; }
    void setToDefault(void* object) const override { at(object) = m_default; }
    bool compare(void* object, void* other) const override { return at(object) == at(other); }
    void setString(void* object, const char* text) const override
    {
        StringUtils::toType(&at(object), this->typeId(), text);
    }

private:
    T& at(void* object) const { return static_cast<C*>(object)->*m_member; }

    T C::*m_member;
    T m_default;
};

// Read through a getter and written through a setter, so the setter's side
// effects and limits apply. G and S are member-function pointer types.
template <class C, class T, class G, class S>
class RwProperty : public TypedProperty<T> {
public:
    RwProperty(int32_t typeId, const char* className, const char* name, const char* description, bool saved,
               G getter, S setter, const T& defaultValue)
        : TypedProperty<T>(typeId, className, name, description, saved), m_get(getter), m_set(setter),
          m_default(defaultValue)
    {
    }

    void setValue(void* object, const void* value) const override
    {
        (obj(object)->*m_set)(*static_cast<const T*>(value));
    }
    void getValue(void* object, void* out) const override { *static_cast<T*>(out) = (obj(object)->*m_get)(); }
    void transferValue(void* source, void* target) const override
    {
        (obj(target)->*m_set)((obj(source)->*m_get)());
    }
    void defaultValue(void* out) const override { *static_cast<T*>(out) = m_default; }
    bool isDefault(void* object) const override { return T((obj(object)->*m_get)()) == m_default; }
    void setToDefault(void* object) const override { (obj(object)->*m_set)(m_default); }
    bool compare(void* object, void* other) const override
    {
        return T((obj(object)->*m_get)()) == T((obj(other)->*m_get)());
    }

private:
    static C* obj(void* object) { return static_cast<C*>(object); }

    G m_get;
    S m_set;
    T m_default;
};

// The hints of a read-only property: the given ones, with "readonly=true"
// added unless they already hold it.
inline std::string readOnlyHints(const char* description)
{
    std::string hints = description ? description : "";
    if (!StringUtils::hasWord(hints.c_str(), "readonly=true"))
        hints += " readonly=true ";
    return hints;
}

// Read through a getter; writing does nothing. Never saved.
template <class C, class T, class G>
class RoProperty : public TypedProperty<T> {
public:
    RoProperty(int32_t typeId, const char* className, const char* name, const char* description, G getter)
        : TypedProperty<T>(typeId, className, name, readOnlyHints(description).c_str(), false),
          m_get(getter)
    {
        this->markReadOnly();
    }

    void getValue(void* object, void* out) const override
    {
        *static_cast<T*>(out) = (static_cast<C*>(object)->*m_get)();
    }
    void setString(void*, const char*) const override {}

private:
    G m_get;
};

// Written through a setter; reading gives nothing, so it has no text.
template <class C, class T, class S>
class WoProperty : public TypedProperty<T> {
public:
    WoProperty(int32_t typeId, const char* className, const char* name, const char* description, bool saved,
               S setter)
        : TypedProperty<T>(typeId, className, name, description, saved), m_set(setter)
    {
        this->markWriteOnly();
    }

    void setValue(void* object, const void* value) const override
    {
        (static_cast<C*>(object)->*m_set)(*static_cast<const T*>(value));
    }
    bool getString(void*, std::string&) const override { return false; }

private:
    S m_set;
};

// A class-wide value without an object: read and written through two free
// functions, as the settings of a facade of static functions
// ("Box2dManager.gravity"). The object pointer is ignored (pass null).
template <class T>
class NamespaceProperty : public TypedProperty<T> {
public:
    using Getter = T (*)();
    using Setter = void (*)(T);

    NamespaceProperty(int32_t typeId, const char* className, const char* name, const char* description, bool saved,
                      Getter getter, Setter setter, const T& defaultValue)
        : TypedProperty<T>(typeId, className, name, description, saved), m_get(getter), m_set(setter),
          m_default(defaultValue)
    {
    }

    void setValue(void*, const void* value) const override { m_set(*static_cast<const T*>(value)); }
    void getValue(void*, void* out) const override { *static_cast<T*>(out) = m_get(); }
    void transferValue(void*, void*) const override {} // one value: source and target are the same
    void defaultValue(void* out) const override { *static_cast<T*>(out) = m_default; }
    bool isDefault(void*) const override { return m_get() == m_default; }
    void setToDefault(void*) const override { m_set(m_default); }
    bool compare(void*, void*) const override { return true; }

private:
    Getter m_get;
    Setter m_set;
    T m_default;
};

// A method to call (type 43), for example an editor button or an event target.
template <class C, class M>
class CallbackProperty : public PropertyBase {
public:
    CallbackProperty(const char* className, const char* name, const char* description, bool saved, M method)
        : PropertyBase(PropertyType::Callback, className, name, description, saved), m_method(method)
    {
    }

    void call(void* object) const override { (static_cast<C*>(object)->*m_method)(); }
    bool isCallback() const override { return true; }

private:
    M m_method;
};

} // namespace KRN
