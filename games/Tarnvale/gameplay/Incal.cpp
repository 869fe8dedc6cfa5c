/*
 * Registers the Incal component, which needs no other code here.
 */
#include "Tarnvale/gameplay/Incal.h"

namespace KorrinGames {

KRN_REGISTER_COMPONENT(Incal)

} // namespace KorrinGames
