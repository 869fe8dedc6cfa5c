#pragma once

#include <vector>

namespace KRN::UpdateOrder {

// The engine's component classes that update, in the order they update
// within each stage (see ComponentManager::addUpdateOrder). A class takes its
// place here when it is written: before the classes whose update reads what
// it writes, after those whose values it overrides.
const std::vector<const char*>& engine();

} // namespace KRN::UpdateOrder
