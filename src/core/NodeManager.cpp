#include "core/NodeManager.h"

namespace KRN {

void NodeManager::update() {}

} // namespace KRN
