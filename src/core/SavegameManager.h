#pragma once

#include "core/Singleton.h"
#include "core/Symbol.h"

namespace KRN {

// Progress per save user. So far it holds the save user, which decides edit
// mode (no user); save files, backups and the version gate come with game
// flow.
class SavegameManager {
public:
    // The save user becomes System::username().
    void init();
    void shutdown() {}

    // The empty symbol means no save user: edit mode.
    FixedSymbol user() const { return m_user; }
    void setUser(FixedSymbol user) { m_user = user; }

    // Whether the current level's saved progress was restored from a file
    // (set by the progress loader); nodes read it to know that they came
    // from a save game.
    bool levelProgressLoaded() const { return m_levelProgressLoaded; }
    void setLevelProgressLoaded(bool loaded) { m_levelProgressLoaded = loaded; }

private:
    FixedSymbol m_user;
    bool m_levelProgressLoaded = false;
};

} // namespace KRN
