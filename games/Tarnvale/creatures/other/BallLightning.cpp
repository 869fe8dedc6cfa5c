/*
 * Registers a component that adds no data or behaviour of its own.
 */
#include "Tarnvale/creatures/other/BallLightning.h"

namespace KorrinGames {

KRN_REGISTER_COMPONENT(BallLightning)

} // namespace KorrinGames
