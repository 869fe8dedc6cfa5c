#include "Tarnvale/wind/WindDrawer.h"

#include "components/box2d/Box2dBody.h"
#include "core/Node.h"

#include <glm/geometric.hpp>
#include <vector>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(WindDrawer)

void WindDrawer::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == KRN::InitStage::Allocated)
        m_drawnPoints.clear();
}

KRN::V2f WindDrawer::direction()
{
    const KRN::Box2dBody* b = checkedBody("no Box2dBody on its node; it writes along (1, 0)");
    const KRN::V2f v = b ? b->velocity() : KRN::V2f(0.0f, 0.0f);
    const float speed = glm::length(v);
    return speed > ZeroTolerance ? v / speed : KRN::V2f(1.0f, 0.0f);
}

void WindDrawer::update(KRN::UpdateStage::Enum)
{
    if (!owner())
        return;
    const KRN::V2f along = direction();
    // An entry keeps the direction of the frame that listed it.
    cover([this, along](u32 index) { m_drawnPoints.emplace(index, along); });
    KRN::ForceGrid* g = writableGrid();
    if (!g)
        return;
    std::vector<KRN::ForceGrid::GridPoint>& cells = g->cells();
    for (auto it = m_drawnPoints.begin(); it != m_drawnPoints.end();) {
        if (it->first >= cells.size()) {
            it = m_drawnPoints.erase(it);
            continue;
        }
        it = affectDynamicForce(&cells[it->first], it->second) ? m_drawnPoints.erase(it) : std::next(it);
    }
}

} // namespace KorrinGames
