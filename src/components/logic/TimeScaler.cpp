#include "components/logic/TimeScaler.h"

#include "core/GameClock.h"

namespace KRN {

void TimeScaler::declareProperties(ComponentProperties<TimeScaler>& p)
{
    p.field("factor", &TimeScaler::m_factor, &Def::factor);
}

// The application's one-frame request, through the clock it forwards to.
void TimeScaler::update(UpdateStage::Enum) { Singleton<GameClock>::instance()->requestTimeScaleFactor(m_factor); }

KRN_REGISTER_COMPONENT(TimeScaler)

} // namespace KRN
