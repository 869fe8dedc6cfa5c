#pragma once

#include "core/Singleton.h"
#include "core/Symbol.h"

namespace KRN {

class LevelState;

// Progress per save user. Built so far: the save user, which decides edit
// mode (no user), and restoring a level's shipped progress, its sync file.
// The user's own progress files, backups and the version gate come with
// game flow.
class SavegameManager {
public:
    // The save user becomes System::username().
    void init();
    void shutdown() {}

    // The empty symbol means no save user: edit mode.
    FixedSymbol user() const { return m_user; }
    void setUser(FixedSymbol user) { m_user = user; }

    // Restores the level's saved progress: the root nodes of the level's
    // "levels/<level>.sync.xml" in the active package's data folder are
    // created in the scope "level". A save user's own progress files are not
    // written by this build yet, so no user has any and the level's file is
    // read for every user. Returns whether a file was read.
    bool loadLevelProgress(const LevelState* level);
    // Erases the save-game progress state.
    void resetUser();

    // Whether the current level's saved progress was restored from a file
    // (cleared at each attempt); nodes read it to know that they came from a
    // save game.
    bool levelProgressLoaded() const { return m_levelProgressLoaded; }
    void setLevelProgressLoaded(bool loaded) { m_levelProgressLoaded = loaded; }

private:
    FixedSymbol m_user;
    bool m_levelProgressLoaded = false;
};

} // namespace KRN
