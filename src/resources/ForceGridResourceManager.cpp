#include "resources/ForceGridResourceManager.h"

namespace KRN {

void ForceGridResourceManager::shutdown() {}

} // namespace KRN
