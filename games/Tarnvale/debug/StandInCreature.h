#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"

namespace KorrinGames {

// A stopgap until the creature brains land: while its WorldView sees the
// intruder, the node's Navigate heads for it; otherwise, once the navigator
// is done, it goes on to the next way point of the chain (the first
// neighbour of the way point it last went to, starting at the one nearest
// it). With the debug stage on it draws the sight ray to the intruder, green
// while visible, red while not.
class StandInCreature : public KRN::Component {
    KRN_COMPONENT(StandInCreature, KRN::Component, KRN::UpdateStage::TickLogic | KRN::UpdateStage::DebugDraw)
public:
    struct Def : KRN::Component::Def {};

    void init(void* data, KRN::InitStage::Enum stage) override;
    void update(KRN::UpdateStage::Enum stage);

    // The way point it heads for or last reached, or null.
    KRN::Component* currentWayPoint() const;

private:
    void nextWayPoint();

    KRN::PoolHandle m_wayPoint;
    bool m_chasing = false;
};

} // namespace KorrinGames
