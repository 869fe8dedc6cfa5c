#include "graphics/TextureAtlasManager.h"

namespace KRN {

void TextureAtlasManager::shutdown() {}

} // namespace KRN
