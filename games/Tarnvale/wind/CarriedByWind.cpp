/*
 * Samples the wind at a node once per tick, keeps the result for others to read and turns it into
 * a push on the node's body. init() prepares this in stages: the fields are reset, then the node
 * is tested for being a bird, then the grid is looked up. update() gets the force from windHere()
 * and stores it before deciding about a push, so the value is published even where nothing is
 * pushed.
 */
#include "Tarnvale/wind/CarriedByWind.h"

#include "components/box2d/Box2dBody.h"
#include "components/spatial/ForceGrid.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"

#include <glm/geometric.hpp>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(CarriedByWind)

KRN::ForceGrid* CarriedByWind::grid() const { return m_grid.get(); }

void CarriedByWind::declareProperties(KRN::ComponentProperties<CarriedByWind>& p)
{
    p.ro("appliedForce", &CarriedByWind::appliedForce);
    p.field("useInterpolatedForce", &CarriedByWind::m_useInterpolatedForce, &Def::useInterpolatedForce);
}

void CarriedByWind::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    KRN::Node* node = owner();
    switch (stage) {
    case KRN::InitStage::Allocated:
        m_appliedForce = KRN::V2f(0.0f, 0.0f);
        m_isBird = false;
        m_grid = {};
        break;
    case KRN::InitStage::Created:
        // By class name: the bird's flight lives in a folder above this one.
        m_isBird = node && KRN::ComponentManager::getComponent(KRN::FixedSymbolize("BirdFlyingMovement"),
                                                               node->components()) != nullptr;
        m_appliedForce = KRN::V2f(0.0f, 0.0f);
        break;
    case KRN::InitStage::SceneLoaded: {
        KRN::Node* gridNode = KRN::Node::find(KRN::Symbolize("forceGrid"));
        m_grid = gridNode ? static_cast<KRN::ForceGrid*>(gridNode->getComponentByType(KRN::ForceGrid::_info.type, false))
                          : nullptr;
        break;
    }
    default:
        break;
    }
}

KRN::V2f CarriedByWind::windHere(KRN::ForceGrid& grid, const KRN::V2f& bodyPosition) const
{
    // The blended force is returned as it is, without the tolerance test below, so it can be tiny
    // without being zero.
    if (m_useInterpolatedForce)
        return grid.getInterpolatedForceAt(bodyPosition, KRN::ForceType::combinedForce);
    KRN::ForceGrid::GridPoint* cell = nullptr;
    // Outside the grid there is no cell to read, so this has to return before the sum below.
    if (!grid.getGridPoint(owner()->position(), &cell))
        return KRN::V2f(0.0f, 0.0f);
    // A static (3, 0) and a dynamic (0, 4) give (3, 4), which update() turns into a push of (12,
    // 16).
    const KRN::V2f force = cell->staticForce + cell->dynamicForce;
    // A length of exactly the tolerance still counts as wind.
    return ZeroTolerance > glm::length(force) ? KRN::V2f(0.0f, 0.0f) : force;
}

void CarriedByWind::update(KRN::UpdateStage::Enum)
{
    KRN::Node* node = owner();
    KRN::Box2dBody* body = node ? node->getComponent<KRN::Box2dBody>() : nullptr;
    KRN::ForceGrid* grid = m_grid.get();
    if (!body || !grid) {
        // Clearing the force keeps readers from seeing the wind of an earlier tick.
        m_appliedForce = KRN::V2f(0.0f, 0.0f);
        return;
    }
    m_appliedForce = windHere(*grid, body->position());
    if (m_isBird)
        return;
    // A zero nearest-cell wind pushes nothing; an interpolated one always does.
    if (!m_useInterpolatedForce && m_appliedForce == KRN::V2f(0.0f, 0.0f))
        return;
    body->applyForceAtCenter(m_appliedForce * ForceFactor, false);
}

} // namespace KorrinGames
