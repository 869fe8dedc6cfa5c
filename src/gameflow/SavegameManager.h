#pragma once

#include "base/Signal.h"
#include "base/Singleton.h"
#include "base/Symbol.h"
#include "core/EventManager.h"

#include <string>

class TiXmlElement;

namespace KRN {

class Node;
struct Package;
struct SceneDescription;

// The player's progress, kept in the active package's sync folder under the
// prefix "user." (the save user's name is not part of the file names):
//
//     user.<level>.sync.xml     the level's persistent root nodes
//     user.transcending.xml     the one node that travels from level to level
//     user.uo.xml, user.scores.xml   unique objects and scoreboards (their managers)
//     backup/                   a copy of each of these, taken before each save
//
// The save user decides the mode: with a user progress is saved and
// restored; the empty user is edit mode, in which levels start from the
// package's shipped sync files ("levels/<level>.sync.xml") and only the
// version entries are saved.
//
// Every file goes through SaveFiles: replaced in one step, and a damaged one
// is kept aside and its backup read. At start-up a version gate erases the
// progress of the shipped packages when the game that saved it is outside
// the version file's compatible range.
class SavegameManager {
public:
    // For the game's own progress data. A listener to the save signal that
    // could not write its file sets the flag false (it never sets it true),
    // and saveProgress then answers false.
    static inline Signal0<void> loadProgressEvent;
    static inline Signal1<void, bool&> saveProgressEvent;
    static inline Signal0<void> eraseProgressEvent;

    // Reads "progress"/"resetOnStart", sets the user to System::username(),
    // runs the version gate (erasing the shipped packages' progress when it
    // says so or resetOnStart is set) and loads the user's progress.
    void init();
    void shutdown() {}

    // The empty symbol means no save user: edit mode. A user's scoreboards load.
    FixedSymbol user() const { return m_user; }
    void setUser(FixedSymbol user);

    // The saved version within [compatible, current] keeps the progress;
    // no saved version keeps it silently. Logs the decision otherwise.
    static bool checkVersion();
    // Empties the sync folder of every shipped package.
    static bool eraseCorePackageProgress();
    // The unique objects load; false without a user.
    bool loadProgress();
    // The state name of the level of the last checkpoint; empty without one.
    FixedSymbol loadCheckpoint() const;
    // At the end of every level load: saving is allowed again and the level
    // can block it with "blockSaveProgress" / "unblockSaveProgress".
    void levelLoaded();
    // Writes the version entries; with a user and saving allowed also the
    // transcending node (or drops its file when null), the backup copies,
    // the game's progress (saveProgressEvent), the level file, unique
    // objects and scoreboards, in that order. False when a file could not be
    // written (logged; the old file stays).
    bool saveProgress(Node* transcendingNode);
    // The transcending file: removed for null, otherwise replaced by the
    // node's tree. The node is marked deleted so the level file leaves it
    // out; children no joint holds to it any more stay in the level.
    bool saveTranscendingNode(Node* node);
    // Appends the persistent, not deleted root nodes of the scope.
    static void saveUserSyncData(TiXmlElement* root, FixedSymbol scope);
    // Before the level's nodes exist: without a save user the unique
    // objects start over, so the level's containers register afresh.
    void resetLevelProgress();
    // After the level's nodes exist: the user's level file and the
    // transcending node, else (and always in edit mode) the package's
    // shipped sync file. True when a file was read; nothing is read for a
    // scene without a level.
    bool loadLevelProgress(const SceneDescription& level);
    // The player's nodes: each takes the place of the root node of the same
    // full name that the level's files made (it never stands beside it); a
    // node that does not fit the pools whole is left out with a log line
    // and the level's node stays.
    static void loadUserSyncData(const TiXmlElement* first, FixedSymbol scope);
    // The package's shipped nodes, made as they are.
    static void loadSyncData(const TiXmlElement* first, FixedSymbol scope);
    // Empties a package's sync folder; for null or the active package the
    // game's progress data and consumed unique objects go too.
    void eraseProgress(Package* package);
    // Erases the active package's progress and forgets the user's unique
    // objects and scoreboards.
    void resetUser();
    // The active package's sync folder followed by "user.".
    static std::string userDataPathPrefix();

    // Whether the current level's user file was read; nodes read it
    // (NodeServices::savedProgress) to know that a persistent level node
    // came from a save.
    bool userProgressLoaded() const { return m_userProgressLoaded; }
    bool saveAllowed() const { return m_saveAllowed; }

    // The level the game starts or restarts with, from the game's progress file.
    FixedSymbol lastLevelName() const { return m_lastLevelName; }
    FixedSymbol lastLevelKind() const { return m_lastLevelKind; }
    void setLastLevel(FixedSymbol name, FixedSymbol kind)
    {
        m_lastLevelName = name;
        m_lastLevelKind = kind;
    }

private:
    void blockSaveProgress(void*) { m_saveAllowed = false; }
    void unblockSaveProgress(void*) { m_saveAllowed = true; }
    // Copies each file directly in the sync folder into "backup"; removes
    // temporary files left by an interrupted write.
    static void backUp(const std::string& syncFolder);

    FixedSymbol m_user;
    FixedSymbol m_lastLevelName;
    FixedSymbol m_lastLevelKind;
    bool m_saveAllowed = true;
    bool m_userProgressLoaded = false;
};

} // namespace KRN
