/*
 * Registers the sliver dispenser with the component system; its behaviour is inherited.
 */
#include "Tarnvale/gameplay/orbs/SliverDispenser.h"

namespace KorrinGames {

KRN_REGISTER_COMPONENT(SliverDispenser)

} // namespace KorrinGames
