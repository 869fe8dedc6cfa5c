#pragma once

#include "base/Singleton.h"
#include "base/Symbol.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace KRN {

namespace Scores {

// BiggerIsBetter: higher scores rank first; any other value ranks lower
// scores first.
enum ScoreboardOrder : int32_t { BiggerIsBetter = 0, SmallIsBeautiful = 1 };

struct UserScore {
    FixedSymbol player;
    int32_t score = 0;
};

struct sScoreboard {
    FixedSymbol name;
    ScoreboardOrder order = BiggerIsBetter;
    // Kept sorted by every operation that adds to or reads the board.
    std::vector<UserScore> scores;
    // Recorded with the board; only loading "scores.xml" cuts a board to it.
    uint32_t limit = 10;
};

} // namespace Scores

struct AchievementData {
    FixedSymbol name;
    FixedSymbol description;
    // 0 or less: no target, never reached.
    int32_t maxValue = 0;
    // 0 per session, 1 per game, 2 or more permanent.
    int32_t scope = 0;
    // The bit operations use it as 32 flags.
    int32_t currentValue = 0;
};

// The player's achievement values and the local scoreboards.
//
// Definitions come from the project's "configuration/achievements.xml"
// (read once at start-up); values and scores live in the save user's
// "scores.xml" in the active package's sync folder, read when a save user is
// set and written with every progress save through the save-file reader and
// writer, so a damaged file is kept aside and its backup read. The scope of
// an achievement decides how long its value lives: per session (zeroed on
// every load), per game (zeroed when progress is erased) or permanent.
//
// Every change of a value sends the global event ".achievementChanged" with
// a pointer to the achievement's name (valid during the call). Unknown names
// never fail: they change nothing and read -1.
class StatisticsManager {
public:
    using Achievements = std::map<FixedSymbol, AchievementData>;
    using Scoreboards = std::map<FixedSymbol, Scores::sScoreboard>;

    // Achievements.
    void registerAchievement(FixedSymbol name, FixedSymbol description, int maxValue, int scope);
    // Never lowers the value.
    void setAchievementValue(FixedSymbol name, int value);
    // The delta may be negative, also below 0.
    void addAchievementValue(FixedSymbol name, int delta);
    void clearAchievementValue(FixedSymbol name);
    // Bits 0 to 31; sends no event.
    void setAchievementBit(FixedSymbol name, unsigned bit);
    bool achievementBitSet(FixedSymbol name, unsigned bit) const;
    bool achievementReached(FixedSymbol name) const;
    int achievementValue(FixedSymbol name) const;
    int achievementMax(FixedSymbol name) const;
    // One line per permanent achievement: "<description> <value>/<max>", or
    // "<description> <value>" without a target.
    std::string achievementText() const;
    // Zeroes every per-session / per-game value.
    void stopSession();
    void stopGame();

    // Scoreboards. Adding creates an unknown board (BiggerIsBetter); setScore
    // adds as well, it never replaces a player's entry. Both return the
    // 0-based position of the new entry after sorting.
    void registerScoreboard(FixedSymbol name, unsigned limit, Scores::ScoreboardOrder order);
    int addScore(FixedSymbol player, int score, FixedSymbol board);
    int setScore(FixedSymbol player, int score, FixedSymbol board) { return addScore(player, score, board); }
    void sortScoreboard(FixedSymbol board);
    void limitScoreboard(FixedSymbol board, unsigned long count);
    std::vector<Scores::UserScore> getScores(FixedSymbol board);
    void getScores(std::vector<Scores::UserScore>* out, unsigned long count, FixedSymbol board);
    // The best score, -1 for an empty board; an unknown board is made
    // (limit 10, BiggerIsBetter).
    int getBestLocalScore(FixedSymbol board, Scores::UserScore* best = nullptr);
    // The 1-based rank of the player's best entry; -1 without one.
    int getRank(FixedSymbol player, FixedSymbol board);

    // Life cycle.
    // Reads the definitions.
    void init();
    void connect() {}
    void shutdown() {}
    void levelLoaded() {}
    void levelUnloading() {}
    // Reads the save user's "scores.xml" (values merge by maximum, boards
    // keep their best entries), then ends the session.
    void load();
    // Writes "scores.xml" when there is anything to write; false when the
    // file could not be written (logged, the old file stays).
    bool save();
    // Deletes "scores.xml"; the values in memory stay.
    void removeUser();

    const Achievements& achievements() const { return m_achievements; }
    const Scoreboards& scoreboards() const { return m_scoreboards; }
    // The save user's "scores.xml" in the active package's sync folder.
    static std::string scoresPath();

private:
    AchievementData* find(FixedSymbol name);
    const AchievementData* find(FixedSymbol name) const;
    Scores::sScoreboard* board(FixedSymbol name);
    static void sort(Scores::sScoreboard& board);
    static void changed(FixedSymbol name);

    Achievements m_achievements;
    // The names in the order they were first declared: what the player reads
    // and the saved file follow it, not the interned names' addresses.
    std::vector<FixedSymbol> m_achievementOrder;
    Scoreboards m_scoreboards;
};

} // namespace KRN
