/*
 * Registers the component and binds its water strength and local point to their Def defaults as
 * properties.
 */
#include "Tarnvale/environment/InfluencedByWater.h"

namespace KorrinGames {

KRN_REGISTER_COMPONENT(InfluencedByWater)

void InfluencedByWater::declareProperties(KRN::ComponentProperties<InfluencedByWater>& p)
{
    p.field("influence", &InfluencedByWater::influence, &Def::influence);
    p.field("localOffset", &InfluencedByWater::localOffset, &Def::localOffset);
}

} // namespace KorrinGames
