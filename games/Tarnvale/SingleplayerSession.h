#pragma once

#include "base/Symbol.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"

#include <cstdint>
#include <string>
#include <vector>

namespace KRN {
class Node;
}

namespace KorrinGames {

class PlayableCharacter;

// The game's process-wide record of who plays and what the player has
// achieved: the playable characters of the current level and which player
// drives which, the progress that outlives a level, the state a level exit
// carries into the next level, and the progress file that keeps the
// progress per save user and package.
//
// One player (player 0) and five character slots (0 to 4). Every slot index
// that comes from data is checked before it indexes a table: a character id
// outside 0..4 is refused with a log line naming the node.
//
// The progress file is the active package's "user.progress.xml", one element
// "root" whose attributes hold the values. It is written and read through
// SaveFiles: replaced in one step, a damaged file set aside for its backup.
// A value read from it that is not a finite number is refused on its own;
// the other values still load.
class SingleplayerSession {
public:
    static constexpr unsigned NumCharacters = 5;

    struct ProgressData {
        KRN::V2f playerPosition{0.0f, 0.0f};
        float health = 100.0f;
        int32_t lives = 0;
        uint32_t coins = 0;
        bool hasForceField = false; // "incals" in the file
        bool hasFinishedGame = false;
        KRN::FixedSymbol lastLevelName;
        KRN::FixedSymbol lastLevelKind;
        // The themed levels the player has entered, in the order reached
        // ("reachedLevels" in the file, names joined by commas).
        std::vector<KRN::FixedSymbol> reachedLevels;
    };

    struct CharacterStats {
        KRN::Color4f color{1.0f, 1.0f, 1.0f, 1.0f};
        int32_t playerID = -1; // -1: nobody drives the character
    };

    struct PlayerStats {
        uint32_t characterID = 0;
        uint32_t inputID = 0;
    };

    struct SessionData {
        uint32_t numPlayers = 0;
        uint32_t characterChoice = 0;
    };

    // What a level exit hands to the next level's respawn, used once.
    struct LevelTransitionInfo {
        KRN::FixedSymbol targetTriggerName; // empty: no transition pending
        uint8_t health = 100;
        KRN::V2f velocity{0.0f, 0.0f};
        KRN::V2f carriedOffset{0.0f, 0.0f};
        KRN::V2f grabAnchor{0.0f, 0.0f};
        KRN::FixedSymbol grabbedPartPath;
        KRN::V2f mouseDirection{0.0f, 0.0f};
    };

    static ProgressData progressData;
    static CharacterStats characterStats[NumCharacters];
    static PlayerStats playerStats;
    static SessionData sessionData;

    // Run by every start-up and shut-down of the process (a start-up hook):
    // init resets the session and connects the progress file to the
    // save-game manager's signals, shutdown disconnects it.
    static void init();
    static void shutdown();

    // The character table emptied, nobody driving, the choice 0 and the
    // transition record reset.
    static void clearGame();
    static void reset() { clearGame(); }
    // As clearGame, but the transition record stays.
    static void clearSession();

    static void resetLevelTransitionInfo();
    static void setLevelTransitionInfo(const LevelTransitionInfo& info) { s_levelTransitionInfo = info; }
    static LevelTransitionInfo levelTransitionInfo() { return s_levelTransitionInfo; }

    // Files the component under its "characterID". False, logged with the
    // node, for an id outside 0..4.
    static bool registerPlayableCharacter(PlayableCharacter* character);
    // Stores a character's colour (from its PlayableCharacter); false, logged
    // with the node, for an id outside 0..4.
    static bool setCharacterColor(uint32_t character, KRN::Color4f color, const KRN::Node* node);
    // Player 0 drives `character`; the previous character keeps its playerID.
    static void setPlayerCharacter(unsigned player, unsigned character);
    static void setInputID(unsigned player, unsigned id);
    // -1 for a slot above 4.
    static int playerID(unsigned character);
    // Player 0's values; -1 for any other player.
    static int characterID(unsigned player);
    static int inputID(unsigned player);
    // Null for a slot above 4, an empty slot or a component that is gone.
    static PlayableCharacter* getPlayableCharacter(unsigned character);
    // The node of the character player 0 drives, or null.
    static KRN::Node* getPlayerNode();
    // One entry per player: the component of the slot `characterChoice`.
    static void getPlayableCharacters(std::vector<PlayableCharacter*>* out);
    // Whether the player's Grabber holds or pulls a shard; false without a
    // registered player or without a Grabber on its node.
    static bool isPlayerCarryingShard();

    // Records a themed level as reached (once).
    static void reachLevel(KRN::FixedSymbol level);
    static bool hasReached(KRN::FixedSymbol level);
    // The single-player level a player goes on with: the progress's last
    // level when the player reached it, else the level reached last, else
    // `first`.
    static KRN::FixedSymbol continueLevel(KRN::FixedSymbol first);
    // The level a progress file names in place of one that was split up
    // ("demo" became "meadow"); the name itself otherwise.
    static std::string renamedLevel(const std::string& name);

    // The progress file. onSaveProgress returns false (logged) when the file
    // could not be written; the earlier file then stays.
    static bool onSaveProgress();
    static void onLoadProgress();
    static void onEraseProgress();
    // The active package's "user.progress.xml"; empty without a save folder.
    static std::string progressFilePath();
    // Whether progress was read from a file since start-up or the last erase.
    static bool progressLoaded() { return s_progressLoaded; }

private:
    static inline KRN::PoolHandle s_playableCharacters[NumCharacters];
    static LevelTransitionInfo s_levelTransitionInfo;
    static inline bool s_progressLoaded = false;
};

// Out of the class: the records' member initialisers must be complete first.
inline SingleplayerSession::ProgressData SingleplayerSession::progressData;
inline SingleplayerSession::CharacterStats SingleplayerSession::characterStats[NumCharacters];
inline SingleplayerSession::PlayerStats SingleplayerSession::playerStats;
inline SingleplayerSession::SessionData SingleplayerSession::sessionData;
inline SingleplayerSession::LevelTransitionInfo SingleplayerSession::s_levelTransitionInfo;

} // namespace KorrinGames
