/*
 * Defines the manager's per-frame and clean-up entry points with empty bodies.
 */
#include "core/actions/ActionManager.h"

namespace KRN {

void ActionManager::init() {}

void ActionManager::update() {}

void ActionManager::killAll() {}

} // namespace KRN
