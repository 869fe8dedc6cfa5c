#include "Tarnvale/wind/CarriedByWind.h"

namespace KorrinGames {

KRN_REGISTER_COMPONENT(CarriedByWind)

void CarriedByWind::declareProperties(KRN::ComponentProperties<CarriedByWind>& p)
{
    p.ro("appliedForce", &CarriedByWind::appliedForce);
}

void CarriedByWind::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == KRN::InitStage::Allocated)
        m_appliedForce = KRN::V2f(0.0f, 0.0f);
}

} // namespace KorrinGames
