#include "graphics/ShaderManager.h"

namespace KRN {

void ShaderManager::shutdown() {}

} // namespace KRN
