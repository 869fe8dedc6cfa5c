#include "graphics/RenderManager.h"

namespace KRN {

void RenderManager::init() {}
void RenderManager::lock() {}
void RenderManager::unlock() {}
void RenderManager::predraw() {}
void RenderManager::draw() {}
void RenderManager::shutdown() {}

} // namespace KRN
