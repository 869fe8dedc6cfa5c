#pragma once

#include "componentsystem/UpdateStage.h"

namespace KRN {

// The component type registry and the per-stage update dispatch (static
// operations). Not built yet: component classes, their pools and the
// registry come with the component model. Until then no class is registered,
// so start-up has no parent types to resolve and no stage has work.
class ComponentManager {
public:
    // Resolves parent types and collects the renderer pools.
    static void init();
    // Deletes the pools and empties the registries.
    static void shutdown();
    // Runs one stage for every registered class, in registration order.
    static void updateComponents(UpdateStage::Enum stage);
};

} // namespace KRN
