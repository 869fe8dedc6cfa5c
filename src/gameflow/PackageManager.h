#pragma once

#include "base/Singleton.h"
#include "base/Symbol.h"

#include <cstdint>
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
    // The author's login name; empty for shipped packages.
    FixedSymbol username;
    // The author's store account id; 0 when unknown.
    uint32_t steamId = 0;
    // The game's version and build that wrote the package.
    FixedSymbol gameVersion;
    FixedSymbol buildNumber;
    FixedSymbol dataFolder;
    FixedSymbol globalFolder;
    FixedSymbol syncFolder;
    FixedSymbol startLevel;
    FixedSymbol startKind;
    FixedSymbol lastEditedLevelName;
    FixedSymbol lastEditedLevelKind;
    std::vector<FixedSymbol> levels;
    // Shipped with the game: its files are the game's own data, and its
    // progress goes with the shipped packages' erase.
    bool core = false;
    // Belongs to the current user and may be changed and saved.
    bool editable = false;
    // The workshop item id; 0 when none.
    uint64_t workshopId = 0;
};

// The project's packages and the active one.
//
// Shipped packages are "packages/<name>.package.xml" in the project data
// folder ("master" must be among them). User and workshop packages are the
// folders of the per-user "packages/", each with an "info.xml". The per-user
// "packages.xml" remembers the last active and last edited package and each
// package's last edited level across runs.
//
// Files from the per-user folder are outside input: one that is malformed is
// logged by name and skipped, never fatal, and names read from them become
// plain names before they name a file.
class PackageManager {
public:
    // Discovers every package: the shipped ones (a missing "master" is
    // fatal), the subscribed workshop packages and the user's own, then reads
    // "packages.xml".
    void loadAll();
    // Reads the user package "<per-user packages/><name>/info.xml" into the
    // map; a known name keeps its entry. Null when the name is not a plain
    // name or the file is missing or malformed (logged).
    Package* load(FixedSymbol name);
    // Loads every folder of the per-user "packages/" and refreshes the
    // editor's package list.
    void onUserPackagesSynced();
    // A workshop item changed: its progress is erased.
    void onUserPackageUpdated(FixedSymbol name);
    // Adds a package; a name already known keeps its entry, which is
    // returned. A name that is not a plain file name is refused (null).
    // The package's sync folder is made when it has none.
    Package* addPackage(const Package& package);
    // Saves the active package when it is editable, makes the package active
    // and remembers it as last active (not master, not in edit mode) or last
    // edited (editable, in edit mode). With load: the game states are
    // rebuilt, the save user's progress loads (not in edit mode) and the
    // start level loads.
    void activate(Package* package, bool load);
    // Nothing for an unknown name (logged).
    void activate(FixedSymbol name, bool load);
    void activateMaster(bool load);
    // An editable package's "info.xml" gets its level list and ids. Nothing
    // for another package or a missing or malformed file.
    void save(Package* package);
    // A copy of the source package (project files, environments, animations,
    // global level files, its levels and level templates) as the user's own
    // package "target" with the given friendly name. Null when a name is not
    // a plain name or the source is unknown.
    Package* copy(FixedSymbol source, FixedSymbol target, const char* friendlyName);
    // copy of the active package to a new name "<user>_<time in hex>".
    Package* copyActive(const char* friendlyName);
    // Forgets every package (tests, shut-down).
    void clear();

    const std::map<FixedSymbol, Package>& packages() const { return m_packages; }
    // What a player is offered (the title's EDITOR panel, the editor's
    // package list): master and the packages not shipped with the game, the
    // user's own and subscribed ones. The other shipped packages hold the
    // test levels; tests activate them by name.
    bool offered(const Package& package) const { return !package.core || &package == m_master; }
    std::vector<const Package*> offeredPackages() const;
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
    // "packages.xml": the last active and edited packages, the last edited levels.
    void loadMetaInfo();

    std::map<FixedSymbol, Package> m_packages;
    Package* m_active = nullptr;
    Package* m_master = nullptr;
    Package* m_lastActive = nullptr;
    Package* m_lastEdited = nullptr;
};

} // namespace KRN
