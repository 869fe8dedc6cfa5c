#include "graphics/MaterialManager.h"

namespace KRN {

void MaterialManager::shutdown() {}

} // namespace KRN
