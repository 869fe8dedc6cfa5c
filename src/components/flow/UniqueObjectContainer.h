#pragma once

#include "componentsystem/ComponentClass.h"

namespace KRN {

class UniqueObject;

// A place that accepts unique objects of one template up to its capacity and
// remembers them for good (a pedestal receiving shards): the registry keeps
// the stored identities under the container's own identity, so the
// container is as full when the level is loaded again, and other levels can
// ask how many it holds.
//
// Its node carries a UniqueObject, listed before the container (the
// container registers under the identity as it stands at its own init), and
// reports entering nodes with the node event "onEnter" (an unnamed trigger
// area). Each entering object is removed from the world at the end of the
// frame, stored or not: a level-file object is only deactivated in edit
// mode, so the edited level keeps it. Events on its node: "consumed" (the
// object) after each store of its template, "consumerFilled" (the container)
// when a store leaves it full. A full container ignores entering objects.
//
// Game containers derive from it and replace storeObject.
class UniqueObjectContainer : public Component {
    KRN_COMPONENT(UniqueObjectContainer, Component, 0)
public:
    struct Def : Component::Def {
        Symbol templateName;
        uint32_t capacity = 10;
    };

    static void declareProperties(ComponentProperties<UniqueObjectContainer>& p);
    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum) {}

    Symbol templateName() const { return m_templateName; }
    // From Created on, a non-empty name registers its storage.
    void setTemplateName(Symbol name);
    uint32_t capacity() const { return m_capacity; }
    void setCapacity(uint32_t capacity) { m_capacity = capacity; }
    // The stored objects of its template (0 without an identity).
    unsigned numStoredObjects() const;
    bool full() const { return numStoredObjects() >= m_capacity; }
    // An object of its template stored in any container.
    bool isStored(UniqueObject* object) const;
    // The UniqueObject of its node; null without one.
    UniqueObject* uniqueObject() const;

    // Stores an object of its template and announces it.
    virtual void storeObject(UniqueObject* object);
    // The handler of "onEnter".
    void onEnter(void* enteringNode);

private:
    Symbol m_templateName;
    uint32_t m_capacity = 10;
    PoolHandle m_object;
};

} // namespace KRN
