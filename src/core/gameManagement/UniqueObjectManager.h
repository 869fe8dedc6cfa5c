#pragma once

#include "core/Singleton.h"

namespace KRN {

// The memory of unique objects kept across levels. Not built yet: its records
// come with game flow.
class UniqueObjectManager {
public:
    // Resets the records.
    void init();
    void shutdown() {}
};

} // namespace KRN
