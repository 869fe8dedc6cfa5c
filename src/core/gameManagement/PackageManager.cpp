#include "core/gameManagement/PackageManager.h"

namespace KRN {

void PackageManager::loadAll() {}

void PackageManager::activateMaster(bool) {}

} // namespace KRN
