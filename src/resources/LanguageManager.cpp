#include "resources/LanguageManager.h"

namespace KRN {

void LanguageManager::shutdown() {}

} // namespace KRN
