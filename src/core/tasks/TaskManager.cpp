#include "core/tasks/TaskManager.h"

namespace KRN {

void TaskManager::update() {}

} // namespace KRN
