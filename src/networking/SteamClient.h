#pragma once

#include "core/Singleton.h"

#include <cstdint>
#include <string>

namespace KRN {

// The optional store client. There is no store client library on this
// platform: start-up reports that the store is not running and the game
// goes on without it; every operation then answers as without a store.
// The store layer behind it comes with its own issue.
class SteamClient {
public:
    void init();
    void update();
    void shutdown();
    bool initialised() const { return m_initialised; }
    // The persona name; empty while the store is not running.
    std::string userName() const;
    // The store's account id of the user; 0 while the store is not running.
    uint32_t userId() const { return 0; }
    // Downloads the subscribed workshop packages into the per-user
    // "packages/" folder; nothing while the store is not running.
    void syncSubscribedPackages() {}
    // Resets every statistic and achievement at the store; nothing while the
    // store is not running.
    void resetAllStats() {}

private:
    bool m_initialised = false;
};

} // namespace KRN
