#include "stats/StatisticsManager.h"

namespace KRN {

void StatisticsManager::init() {}

void StatisticsManager::shutdown() {}

} // namespace KRN
