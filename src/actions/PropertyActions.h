#pragma once

#include "actions/Tween.h"
#include "base/Symbol.h"
#include "core/Property.h"
#include "memory/ObjectPool.h"

#include <cstddef>

namespace KRN {

class Component;
class Node;

namespace Actions {

// The object a property action writes: a component or a node, held by
// handle (gone once it is destroyed), or any other object as a plain
// pointer, which must outlive the action.
class PropertyObject {
public:
    PropertyObject(std::nullptr_t) {}
    PropertyObject(Component* component);
    PropertyObject(Node* node);
    PropertyObject(void* object) : m_object(object) {}

    // The object, or null once it is gone.
    void* get() const;

private:
    enum Kind { Plain, ComponentHandle, NodeHandle };
    Kind m_kind = Plain;
    PoolHandle m_handle;
    void* m_object = nullptr;
};

// A registered property and the object that holds its value.
class PropertyTarget {
public:
    PropertyTarget() = default;
    PropertyTarget(PropertyObject object, PropertyBase* property) : m_object(object), m_property(property) {}

    // The node's first component of exactly that class, and that class's
    // property of the name.
    static PropertyTarget onNode(Node* node, const char* className, const char* propertyName);
    // The property of the name in the component's own class.
    static PropertyTarget ofComponent(Component* component, const char* propertyName);
    // The registered property of that full name ("Class.name").
    static PropertyTarget byId(PropertyObject object, FixedSymbol id);

    // The object is there and the property holds values of type V.
    template <class V>
    bool fits() const
    {
        return m_property && typeFits<V>(m_property->typeId()) && m_object.get();
    }
    // Nothing unless it fits.
    template <class V>
    void write(const V& value) const
    {
        if (fits<V>())
            m_property->setValue(m_object.get(), &value);
    }
    template <class V>
    bool read(V* out) const
    {
        if (!fits<V>())
            return false;
        m_property->getValue(m_object.get(), out);
        return true;
    }

private:
    PropertyObject m_object = nullptr;
    PropertyBase* m_property = nullptr;
};

// Interpolates a property (of type float or V2f) from one value to another.
// Not valid when the object or the property was not found (or the property
// holds another type); run anyway, it only waits its duration.
template <class V>
class PropertyLerp : public Tween<V> {
public:
    PropertyLerp(Node* node, const char* className, const char* propertyName, float duration, V from, V to);
    // From the property's value now.
    PropertyLerp(Node* node, const char* className, const char* propertyName, float duration, V to);
    PropertyLerp(PropertyObject object, FixedSymbol id, float duration, V from, V to);
    // From the property's value now.
    PropertyLerp(PropertyObject object, FixedSymbol id, float duration, V to);

    bool isValid() const { return m_target.template fits<V>(); }

protected:
    void apply(V value) override { m_target.write(value); }

private:
    PropertyLerp(PropertyTarget target, float duration, V to);

    PropertyTarget m_target;
};

// Sets a property (of type float, V2f or Sound::Type) to a value; undone,
// it sets the same again. Not valid as PropertyLerp; run anyway, it does
// nothing.
template <class V>
class SetPropertyAction : public Oneshot {
public:
    SetPropertyAction(Node* node, const char* className, const char* propertyName, V value)
        : m_target(PropertyTarget::onNode(node, className, propertyName)), m_value(value)
    {
    }
    SetPropertyAction(Component* component, const char* propertyName, V value)
        : m_target(PropertyTarget::ofComponent(component, propertyName)), m_value(value)
    {
    }
    SetPropertyAction(PropertyObject object, FixedSymbol id, V value)
        : m_target(PropertyTarget::byId(object, id)), m_value(value)
    {
    }
    // A component by property id (a FixedSymbol also reads as a name).
    SetPropertyAction(Component* component, FixedSymbol id, V value)
        : SetPropertyAction(PropertyObject(component), id, value)
    {
    }

    bool isValid() const { return m_target.template fits<V>(); }
    void trigger() override { m_target.write(m_value); }

private:
    PropertyTarget m_target;
    V m_value;
};

} // namespace Actions
} // namespace KRN
