#pragma once

#include "Tarnvale/wind/WindBrush.h"

#include <set>

namespace KorrinGames {

// A vane that turns its body into the painted (static) wind at its place
// and strengthens that wind in the cells its shape covered: each such cell
// builds a dynamic force along its own static wind. A cell without static
// wind stays listed and gets nothing.
//
// The turn: a torque (error - angular velocity * rotationInertia) *
// rotationSpeed, times the body's rotational inertia, where the error is
// the angle at which the body's up axis (0, 1) points along the wind minus
// the body's angle, wrapped into [-pi, pi].
class WindBooster : public WindBrush {
    KRN_COMPONENT(WindBooster, WindBrush, KRN::UpdateStage::FrameDraw)
public:
    struct Def : WindBrush::Def {
        float rotationSpeed = 150.0f;
        float rotationInertia = 0.8f;
        bool orient = true;
    };

    // How close the up axis turned by acos(d.y) must come to d to take the
    // counter-clockwise angle.
    static constexpr float AngleMatch = 0.01f;

    static void declareProperties(KRN::ComponentProperties<WindBooster>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void update(KRN::UpdateStage::Enum stage);

    // The body angle at which the up axis points along the wind; the
    // stored length may be stale, so d need not be a unit vector.
    static float targetAngle(KRN::V2f staticForce, float staticLength);

    const std::set<u32>& boostedPoints() const { return m_boostedPoints; }

    float rotationSpeed = 150.0f;
    float rotationInertia = 0.8f;
    bool orient = true;

private:
    void turn();

    std::set<u32> m_boostedPoints; // row-major cell indices
};

} // namespace KorrinGames
