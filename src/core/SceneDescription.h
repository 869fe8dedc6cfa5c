#pragma once

#include "base/Symbol.h"

#include <string>
#include <vector>

namespace KRN {

// What game flow tells the scene manager about a scene to load or save: the
// level's names and what it needs of the active package and the save user,
// read when the level is entered or saved. The scene keeps a copy of the one
// it loaded for later reloads, until the object it was made from is gone.
struct SceneDescription {
    // False for the global and project files alone (a save while no level
    // is current).
    bool hasLevel = false;
    // The level's name in its scene-file names.
    FixedSymbol levelName;
    // The environments whose scene files the level reads, in order.
    std::vector<FixedSymbol> environments;
    // What the level's force-grid files are named after, and the suffix that
    // level classes may add to it.
    std::string forceGridLevel;
    FixedSymbol forceGridSuffix;

    // The active package's data and global folders, each ending with a slash.
    std::string dataFolder;
    std::string globalFolder;
    // The package is not one shipped with the game: its files are outside
    // input.
    bool userData = false;
    // The package may be edited, so the editor's save may write into it.
    bool editable = false;
    // A save user is set: the level is played with saved progress, and the
    // editor may not save it.
    bool saveUser = false;

    // The object the description was made from (the level state); the scene
    // forgets its copy when that object goes (SceneManager::forgetScene).
    const void* owner = nullptr;
};

} // namespace KRN
