/*
 * Finds a registered property on a component, node or plain object and animates or sets its value.
 * The lookup happens once, in the constructor, and its result is kept as a target; every later
 * read or write goes through that target, which first checks the value type and that the object
 * still exists. A failed lookup leaves a target that ignores writes.
 */
#include "actions/PropertyActions.h"

#include "audio/Sound.h"
#include "base/Singleton.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/ComponentRef.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/PropertyManager.h"

namespace KRN::Actions {

PropertyObject::PropertyObject(Component* component) : m_kind(ComponentHandle), m_handle(handleOf(component)) {}

PropertyObject::PropertyObject(Node* node) : m_kind(NodeHandle), m_handle(node ? node->handle : PoolHandle()) {}

void* PropertyObject::get() const
{
    // Handles are resolved anew on each call, so callers must test the result each time and not
    // keep it.
    switch (m_kind) {
    case ComponentHandle: return m_handle.isNull() ? nullptr : resolveComponent<Component>(m_handle);
    case NodeHandle: return m_handle.isNull() ? nullptr : NodeManager::getNode(m_handle);
    case Plain: break;
    }
    return m_object;
}

PropertyTarget PropertyTarget::onNode(Node* node, const char* className, const char* propertyName)
{
    if (!node || !className || !propertyName)
        return PropertyTarget();
    const FixedSymbol name = FixedSymbolize(className);
    Component* component = ComponentManager::getComponent(name, node->components());
    if (!component)
        return PropertyTarget();
    // The property may come back null here; the target then never fits and its writes do nothing.
    return PropertyTarget(component, ComponentManager::getComponentProperty(name, propertyName));
}

PropertyTarget PropertyTarget::ofComponent(Component* component, const char* propertyName)
{
    if (!component || !propertyName)
        return PropertyTarget();
    return PropertyTarget(component, component->getProperty(propertyName));
}

PropertyTarget PropertyTarget::byId(PropertyObject object, FixedSymbol id)
{
    return PropertyTarget(object, id.empty() ? nullptr : Singleton<PropertyManager>::instance()->get(id));
}

template <class V>
PropertyLerp<V>::PropertyLerp(Node* node, const char* className, const char* propertyName, float duration, V from,
                              V to)
    : Tween<V>(from, to, duration), m_target(PropertyTarget::onNode(node, className, propertyName))
{
}

template <class V>
PropertyLerp<V>::PropertyLerp(Node* node, const char* className, const char* propertyName, float duration, V to)
    : PropertyLerp(PropertyTarget::onNode(node, className, propertyName), duration, to)
{
}

template <class V>
PropertyLerp<V>::PropertyLerp(PropertyObject object, FixedSymbol id, float duration, V from, V to)
    : Tween<V>(from, to, duration), m_target(PropertyTarget::byId(object, id))
{
}

template <class V>
PropertyLerp<V>::PropertyLerp(PropertyObject object, FixedSymbol id, float duration, V to)
    : PropertyLerp(PropertyTarget::byId(object, id), duration, to)
{
}

// Both ends begin as the target value, so when the read fails the span is flat instead of holding
// an undefined start.
template <class V>
PropertyLerp<V>::PropertyLerp(PropertyTarget target, float duration, V to)
    : Tween<V>(to, to, duration), m_target(target)
{
    m_target.read(&this->m_span.from);
    // The read changed the start behind the span's back, so it has to be aimed again before any
    // step uses it.
    this->m_span.aim();
}

// The constructors are defined in this source file, so a lerp over another type needs its own line
// here or it won't link.
template class PropertyLerp<float>;
template class PropertyLerp<V2f>;
template class SetPropertyAction<float>;
template class SetPropertyAction<V2f>;
template class SetPropertyAction<Sound::Type>;

} // namespace KRN::Actions
