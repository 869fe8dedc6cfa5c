#include "componentsystem/ComponentManager.h"

namespace KRN {

void ComponentManager::init() {}

void ComponentManager::shutdown() {}

void ComponentManager::updateComponents(UpdateStage::Enum) {}

} // namespace KRN
