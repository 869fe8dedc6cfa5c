#pragma once

#include "core/Singleton.h"
#include "core/Symbol.h"

#include <map>
#include <string>
#include <vector>

namespace KRN {

// A complete set of game content: a data folder with the project and level
// files, a global folder, a sync folder for the player's progress, a start
// level and the list of its levels. All folders end with a slash.
struct Package {
    FixedSymbol name;
    FixedSymbol friendlyName;
    FixedSymbol dataFolder;
    FixedSymbol globalFolder;
    FixedSymbol syncFolder;
    FixedSymbol startLevel;
    FixedSymbol startKind;
    FixedSymbol lastEditedLevelName;
    FixedSymbol lastEditedLevelKind;
    std::vector<FixedSymbol> levels;
    // Shipped with the game: its files are the game's own data.
    bool core = false;
    // Belongs to the current user and may be changed and saved.
    bool editable = false;
};

// The project's packages and the active one.
//
// Built so far: the shipped packages ("packages/<name>.package.xml" in the
// project data folder, "master" among them), activation, the active
// package's folders and the per-user "packages.xml" bookkeeping. User and
// workshop packages, copying and saving packages come with game flow.
class PackageManager {
public:
    // Reads the shipped package descriptions; a missing "master" is fatal.
    void loadAll();
    // Adds a package (loadAll's shipped ones, and packages found elsewhere);
    // a name already known keeps its entry, which is returned. A name that is
    // not a plain file name is refused (null).
    Package* addPackage(const Package& package);
    // Makes the package active; with load the game states are rebuilt and
    // the start level loads.
    void activate(Package* package, bool load);
    // Nothing for an unknown name (logged).
    void activate(FixedSymbol name, bool load);
    void activateMaster(bool load);
    // Forgets every package (tests, shut-down).
    void clear();

    Package* package(FixedSymbol name);
    Package* activePackage() const { return m_active; }
    Package* master() const { return m_master; }
    Package* lastActivePackage() const { return m_lastActive; }
    Package* lastEditedPackage() const { return m_lastEdited; }
    bool isMasterActive() const { return m_active && m_active == m_master; }
    bool isEditablePackageActive() const { return m_active && m_active->editable; }
    // The active package's own files are the game's shipped data.
    bool isCorePackageActive() const { return !m_active || m_active->core; }
    // The active package's folders; without one, the application's project
    // and global resource folders.
    FixedSymbol currentDataFolder() const;
    FixedSymbol currentGlobalFolder() const;
    FixedSymbol currentSyncFolder() const;

    // Rewrites "packages.xml" in the per-user folder: the last active and
    // last edited packages and, in edit mode when the active package is the
    // last edited one, its last edited level.
    void saveMetaInfo();
    void onQuit() { saveMetaInfo(); }

    // "packages.xml" in the per-user folder; empty when there is none.
    static std::string metaInfoPath();

private:
    std::map<FixedSymbol, Package> m_packages;
    Package* m_active = nullptr;
    Package* m_master = nullptr;
    Package* m_lastActive = nullptr;
    Package* m_lastEdited = nullptr;
};

} // namespace KRN
