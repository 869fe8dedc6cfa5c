#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"

namespace KorrinGames {

// Lets the wind carry its node's body. So far it only holds the force it
// applied last, which the bird's flight reads to let the wind push and turn
// the bird; nothing applies wind yet, so it stays (0, 0) unless set.
class CarriedByWind : public KRN::Component {
    KRN_COMPONENT(CarriedByWind, KRN::Component, 0)
public:
    static void declareProperties(KRN::ComponentProperties<CarriedByWind>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;

    KRN::V2f appliedForce() const { return m_appliedForce; }
    void setAppliedForce(KRN::V2f force) { m_appliedForce = force; }

private:
    KRN::V2f m_appliedForce{0.0f, 0.0f};
};

} // namespace KorrinGames
