#include "core/ConfigurationManager.h"

#include "platform/System.h"

#include <cstdlib>

namespace KRN {

void ConfigurationManager::init() { std::srand(static_cast<unsigned>(System::getTime())); }

void ConfigurationManager::shutdown() {}

} // namespace KRN
