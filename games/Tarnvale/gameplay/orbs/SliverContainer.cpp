/*
 * Registers the sliver container with the component system; its behaviour is inherited.
 */
#include "Tarnvale/gameplay/orbs/SliverContainer.h"

namespace KorrinGames {

KRN_REGISTER_COMPONENT(SliverContainer)

} // namespace KorrinGames
