#pragma once

#include "core/PropertyReference.h"
#include "memory/ObjectPool.h"

namespace KRN {

class Node;

// A property path resolved once and used for many frames. The reference
// manager's record lives in the group "temp" until the level unloads, but
// the node or component it points at may be destroyed long before, and its
// pool slot reused. So the holder keeps its own copy of the record and the
// handle of the object behind it, and checks that handle before every use:
// a dead object reads as unresolved, never as a pointer into a freed slot.
class HeldReference {
public:
    enum class Outcome {
        Resolved,
        Unresolved, // no such node, component or property
        WrongType,  // the property stores another value type
        Unreadable, // a source that has no value to read (write-only, callback)
    };

    // Resolves the path from the node in the group "temp". With a value type
    // (a property type id, 0 for any) the property must store that type;
    // with mustRead it must be readable. Anything but Resolved leaves the
    // reference unresolved. foundType gets the type id of the property the
    // path names (0 when none).
    Outcome resolve(Node* from, Symbol path, int32_t valueType, bool mustRead, int32_t* foundType = nullptr);
    void clear();

    // The reference while its node or component lives; null when unresolved
    // or when the object is gone.
    const PropertyReference* get() const;

private:
    PropertyReference m_reference;
    PoolHandle m_handle;
    bool m_isNode = false;
};

} // namespace KRN
