#pragma once

#include "components/logic/SpawnerBase.h"

namespace KRN {

// Spawns "amount" nodes at the contact point of each collision that the
// CollisionEvent component on its node reports (the only one when
// "collisionEventComponent" is empty, else the one of that name); with
// "once" only for the first. Without exactly one such component it warns
// once per binding and spawns nothing.
class SpawnAtCollision : public SpawnerBase {
    KRN_COMPONENT(SpawnAtCollision, SpawnerBase, 0)
public:
    struct Def : SpawnerBase::Def {
        Symbol collisionEventComponent;
        bool once = false;
        bool done = false;
    };

    static void declareProperties(ComponentProperties<SpawnAtCollision>& p);

    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum) {}

    Symbol collisionEventComponent() const { return m_collisionEventComponent; }
    // Stores the name and, from Created on, connects to that component's event.
    void setCollisionEventComponent(Symbol name);
    // payload: the CollisionEvent's Contact record.
    void onCollisionEvent(void* payload);

    bool done() const { return m_done; }

private:
    Symbol m_collisionEventComponent;
    bool m_once = false;
    bool m_done = false;
};

} // namespace KRN
