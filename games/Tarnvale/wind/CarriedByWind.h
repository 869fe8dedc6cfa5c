#pragma once

#include "componentsystem/ComponentClass.h"
#include "componentsystem/ComponentRef.h"
#include "math/Types.h"

namespace KRN {
class ForceGrid;
}

namespace KorrinGames {

// Lets the level's wind carry its node's body. Every tick it reads the wind
// (static plus dynamic force) of the grid on the node "forceGrid" where the
// node is, publishes it as "appliedForce" and pushes the body with four
// times that force, not scaled by the mass: heavy bodies drift less.
//
// The nearest cell is looked up at the node's own position (relative to
// its parent); with useInterpolatedForce the four cells around the body's
// position are blended. A node with a BirdFlyingMovement only publishes the
// force: the bird's movements read it and apply the wind their own way, so
// this class updates before theirs.
//
// Without a grid (no node "forceGrid", or a grid removed meanwhile) or a
// body the force reads (0, 0). An inactive component keeps its last force.
class CarriedByWind : public KRN::Component {
    KRN_COMPONENT(CarriedByWind, KRN::Component, KRN::UpdateStage::TickControl)
public:
    struct Def : KRN::Component::Def {
        bool useInterpolatedForce = false;
    };

    // The factor between the grid's force and the force on the body.
    static constexpr float ForceFactor = 4.0f;
    // A wind shorter than this counts as none.
    static constexpr float ZeroTolerance = 1e-6f;

    static void declareProperties(KRN::ComponentProperties<CarriedByWind>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void update(KRN::UpdateStage::Enum stage);

    KRN::V2f appliedForce() const { return m_appliedForce; }
    bool useInterpolatedForce() const { return m_useInterpolatedForce; }
    bool isBird() const { return m_isBird; }
    // Defined where the grid's class is complete: the reference casts to it.
    KRN::ForceGrid* grid() const;

private:
    KRN::V2f windHere(KRN::ForceGrid& grid, const KRN::V2f& bodyPosition) const;

    bool m_useInterpolatedForce = false;
    KRN::V2f m_appliedForce{0.0f, 0.0f};
    bool m_isBird = false;
    KRN::ComponentRef<KRN::ForceGrid> m_grid;
};

} // namespace KorrinGames
