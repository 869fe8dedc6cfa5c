#include "graphics/FontManager.h"

namespace KRN {

void FontManager::init() {}
void FontManager::shutdown() {}

} // namespace KRN
