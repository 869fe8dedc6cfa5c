#include "core/SceneManager.h"

namespace KRN {

void SceneManager::shutdown() {}

} // namespace KRN
