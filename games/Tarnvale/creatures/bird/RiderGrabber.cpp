#include "Tarnvale/creatures/bird/RiderGrabber.h"

namespace KorrinGames {

KRN_REGISTER_COMPONENT(RiderGrabber)

} // namespace KorrinGames
