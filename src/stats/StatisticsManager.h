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
    // A level is about to unload; there are no running statistics to close yet.
    void levelUnloading() {}
};

} // namespace KRN
