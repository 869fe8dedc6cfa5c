#pragma once

#include "core/Singleton.h"

#include <string>

namespace KRN {

// The optional store client. There is no store client library on this
// platform: start-up reports that the store is not running and the game
// goes on without it.
class SteamClient {
public:
    void init();
    void update();
    void shutdown();
    bool initialised() const { return m_initialised; }
    std::string userName() const;

private:
    bool m_initialised = false;
};

} // namespace KRN
