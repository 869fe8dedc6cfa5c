#include "graphics/TextureManager.h"

namespace KRN {

void TextureManager::init() {}
void TextureManager::shutdown() {}

} // namespace KRN
