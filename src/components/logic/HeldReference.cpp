#include "components/logic/HeldReference.h"

#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"

namespace KRN {

HeldReference::Outcome HeldReference::resolve(Node* from, Symbol path, int32_t valueType, bool mustRead,
                                              int32_t* foundType)
{
    clear();
    if (foundType)
        *foundType = 0;
    if (path.empty())
        return Outcome::Unresolved;
    PropertyReference* found = Singleton<PropertyReferenceManager>::instance()->find(from, path.c_str());
    if (!found || !found->property || !found->object)
        return Outcome::Unresolved;
    const PropertyBase* property = found->property;
    if (foundType)
        *foundType = property->typeId();
    // Symbol and name share one storage, so do colours and 4-vectors; what
    // differs would be read or written with the wrong size.
    if (valueType != 0 && storageTypeOf(property->typeId()) != storageTypeOf(valueType))
        return Outcome::WrongType;
    if (mustRead && (property->writeOnly() || property->isCallback()))
        return Outcome::Unreadable;
    m_reference = *found;
    // Node properties are registered under "Node"; anything else the
    // reference manager finds is a component's.
    m_isNode = property->className() == FixedSymbolize("Node");
    m_handle = m_isNode ? static_cast<Node*>(m_reference.object)->handle
                        : static_cast<Component*>(m_reference.object)->handle;
    return Outcome::Resolved;
}

void HeldReference::clear()
{
    m_reference = PropertyReference();
    m_handle = PoolHandle();
    m_isNode = false;
}

const PropertyReference* HeldReference::get() const
{
    if (!m_reference.property)
        return nullptr;
    if (m_isNode) {
        if (NodeManager::getNode(m_handle) != m_reference.object)
            return nullptr;
    } else {
        // A released component stops resolving.
        if (ComponentManager::resolveHandle(m_handle) != m_reference.object)
            return nullptr;
    }
    return &m_reference;
}

} // namespace KRN
