/*
 * Holds the one out-of-line body, empty because there are no records.
 */
#include "core/gameManagement/UniqueObjectManager.h"

namespace KRN {

void UniqueObjectManager::init() {}

} // namespace KRN
