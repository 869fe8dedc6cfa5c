#include "graphics/AnimationManager.h"

namespace KRN {

void AnimationManager::init() {}
void AnimationManager::shutdown() {}

} // namespace KRN
