#pragma once

#include "componentsystem/ComponentClass.h"
#include "memory/ObjectPool.h"

#include <vector>

namespace KorrinGames {

// Strengthens a creature's joints on demand: while active it sets, every
// tick, the maximum motor force of the revolute joints on the named nodes
// below its own node to `force`. It starts inactive once its joints are
// collected (init stage Created); level logic switches it on and off through
// "active". Switching it off leaves the joints at the last force written.
// The joints are held by handle: one whose node went is skipped.
class SuperMusclePower : public KRN::Component {
    KRN_COMPONENT(SuperMusclePower, KRN::Component, KRN::UpdateStage::TickLogic)
public:
    struct Def : KRN::Component::Def {
        std::vector<KRN::Symbol> muscleNodeNames; // node paths below the own node
        float force = 1000.0f;
    };

    static void declareProperties(KRN::ComponentProperties<SuperMusclePower>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void update(KRN::UpdateStage::Enum stage);

    const std::vector<KRN::PoolHandle>& joints() const { return m_joints; }

    std::vector<KRN::Symbol> muscleNodeNames;
    float force = 1000.0f;

private:
    std::vector<KRN::PoolHandle> m_joints;
};

} // namespace KorrinGames
