#pragma once

#include "core/Singleton.h"

namespace KRN {

// Achievement values and local scoreboards. Not built yet: statistics, their
// configuration and scoreboards come with game flow.
class StatisticsManager {
public:
    // Loads the statistics configuration.
    void init();
    // Nothing to connect.
    void connect() {}
    void shutdown();
};

} // namespace KRN
