/*
 * Defines an empty init(), so calling it changes nothing yet.
 */
#include "components/rendering/UserBrightnessConfig.h"

namespace KRN {

void UserBrightnessConfig::init() {}

} // namespace KRN
