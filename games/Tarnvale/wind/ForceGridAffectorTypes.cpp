// The force-grid affectors register here, in one place; their place among
// the engine's affectors within FrameAffect is set by the update order table.
#include "Tarnvale/wind/ForceGridAffectors.h"

namespace KRN {

KRN_REGISTER_COMPONENT(ForceGridAffector)
KRN_REGISTER_COMPONENT(ForceGridMover)
KRN_REGISTER_COMPONENT(ForceGridScaler)
KRN_REGISTER_COMPONENT(ForceGridPusher)

} // namespace KRN
