/*
 * Steers a body into the static wind and builds dynamic wind in the cells its shape has passed
 * over. On each update, turn applies the torque, cover adds the cells under the shape to
 * m_boostedPoints, and the loop pushes each listed cell until affectDynamicForce reports full
 * strength. A cell thus stays listed after the vane has moved on.
 */
#include "Tarnvale/wind/WindBooster.h"

#include "components/box2d/Box2dBody.h"
#include "core/Node.h"
#include "math/Math.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(WindBooster)

void WindBooster::declareProperties(KRN::ComponentProperties<WindBooster>& p)
{
    p.field("rotationSpeed", &WindBooster::rotationSpeed, &Def::rotationSpeed, "step=1 min=0");
    p.field("rotationInertia", &WindBooster::rotationInertia, &Def::rotationInertia, "step=0.05 min=0 max=1");
    p.field("orient", &WindBooster::orient, &Def::orient);
}

void WindBooster::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == KRN::InitStage::Allocated)
        m_boostedPoints.clear();
}

float WindBooster::targetAngle(KRN::V2f staticForce, float staticLength)
{
    const KRN::V2f d = staticForce / staticLength;
    // Clamped: a stale length can put d.y beyond 1.
    const float a = std::acos(std::clamp(d.y, -1.0f, 1.0f));
    // acos gives no sign, so the counter-clockwise turn is tried against d: wind (-1, 0) matches
    // and gives +pi/2, wind (1, 0) does not and gives -pi/2. staticLength must not be 0; turn
    // checks that.
    const bool counterClockwise = std::fabs(d.x + std::sin(a)) < AngleMatch && std::fabs(d.y - std::cos(a)) < AngleMatch;
    return counterClockwise ? a : -a;
}

void WindBooster::turn()
{
    KRN::Box2dBody* b = checkedBody("no Box2dBody on its node; it does not turn");
    KRN::ForceGrid* g = grid();
    KRN::ForceGrid::GridPoint* cell = nullptr;
    if (!b || !g || !g->getGridPoint(owner()->position(), &cell) || !(cell->staticStrength > 0.0f))
        return;
    // Unwrapping picks the shorter way round: a target of 3 and a body angle of -3 differ by 6,
    // which becomes about -0.28.
    const float error = KRN::Math<float>::UnwrapRadian(targetAngle(cell->staticForce, cell->staticStrength) - b->angle());
    b->applyTorque((error - b->angularVelocity() * rotationInertia) * rotationSpeed, true);
}

void WindBooster::update(KRN::UpdateStage::Enum)
{
    if (!owner())
        return;
    if (orient)
        turn();
    cover([this](u32 index) { m_boostedPoints.insert(index); });
    KRN::ForceGrid* g = writableGrid();
    if (!g)
        return;
    std::vector<KRN::ForceGrid::GridPoint>& cells = g->cells();
    for (auto it = m_boostedPoints.begin(); it != m_boostedPoints.end();) {
        if (*it >= cells.size()) {
            it = m_boostedPoints.erase(it);
            continue;
        }
        KRN::ForceGrid::GridPoint& cell = cells[*it];
        // The strength test comes first, so a cell without static wind is never divided by zero.
        const bool handedOver =
            !(cell.staticStrength < ZeroTolerance) && affectDynamicForce(&cell, cell.staticForce / cell.staticStrength);
        it = handedOver ? m_boostedPoints.erase(it) : std::next(it);
    }
}

} // namespace KorrinGames
