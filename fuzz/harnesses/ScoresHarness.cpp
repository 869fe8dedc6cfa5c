// The save user's "scores.xml", read when a save user is set and written with
// every save. Loading keeps each board sorted and cut to its limit; what a
// save writes must read back as itself, its boards cut to their best 10 (the
// file carries no limit).
#include "harnesses/Engine.h"
#include "harnesses/Harness.h"

#include "base/Singleton.h"
#include "platform/os/File.h"
#include "stats/StatisticsManager.h"

#include <cstring>

namespace KRN::Fuzz {

namespace {

// A fresh manager with the definitions the game would have read: the
// project's own, one achievement of each scope, and a board of each order.
StatisticsManager* freshScoresStatistics()
{
    Singleton<StatisticsManager>::destroyInstance();
    StatisticsManager* stats = Singleton<StatisticsManager>::instance();
    stats->registerAchievement(FixedSymbolize("levelsStarted"), FixedSymbolize("Levels started"), 0, 2);
    stats->registerAchievement(FixedSymbolize("session"), FixedSymbolize("Session"), 5, 0);
    stats->registerAchievement(FixedSymbolize("game"), FixedSymbolize("Game"), 3, 1);
    stats->registerScoreboard(FixedSymbolize("Level.demo.0"), 10, Scores::BiggerIsBetter);
    stats->registerScoreboard(FixedSymbolize("Level.demo.1"), 10, Scores::SmallIsBeautiful);
    return stats;
}

std::string describeScores(const std::vector<Scores::UserScore>& scores)
{
    std::string text;
    for (const Scores::UserScore& s : scores)
        text += std::string(" ") + s.player.c_str() + "=" + std::to_string(s.score);
    return text;
}

// Every board in its order; the scope-0 values ended with the load.
std::string checkLoadedScores(StatisticsManager* stats)
{
    std::string failure;
    for (const auto& [name, board] : stats->scoreboards())
        for (size_t i = 1; i < board.scores.size(); ++i) {
            const Scores::UserScore& a = board.scores[i - 1];
            const Scores::UserScore& b = board.scores[i];
            const bool bigger = board.order == Scores::BiggerIsBetter;
            const bool inOrder = a.score != b.score ? (bigger ? a.score > b.score : a.score < b.score)
                                                    : std::strcmp(a.player.c_str(), b.player.c_str()) <= 0;
            if (!inOrder) {
                failure += std::string("the board ") + name.c_str() + " is out of order:" + describeScores(board.scores) +
                           "\n";
                break;
            }
        }
    for (const auto& [name, data] : stats->achievements())
        if (data.scope == 0 && data.currentValue != 0)
            failure += std::string("the session value ") + name.c_str() + " survived the load\n";
    return failure;
}

std::string runScores(const uint8_t* data, size_t size)
{
    startEngine();
    // Damaged files are set aside beside the file and backups read from
    // below it: every input starts without any of them.
    const std::string path = StatisticsManager::scoresPath();
    removeSaveFile(path);
    if (size)
        File::save(path.c_str(), data, int(size));

    StatisticsManager* stats = freshScoresStatistics();
    stats->load();
    std::string failure = checkLoadedScores(stats);
    const StatisticsManager::Scoreboards first = stats->scoreboards();
    stats->save();
    const std::string saved = readFileBytes(path);

    stats = freshScoresStatistics();
    stats->load();
    failure += checkLoadedScores(stats);
    for (const auto& [name, board] : first) {
        std::vector<Scores::UserScore> best = board.scores;
        if (best.size() > 10)
            best.resize(10);
        const std::vector<Scores::UserScore> again = stats->getScores(name);
        if (describeScores(again) != describeScores(best))
            failure += std::string("the board ") + name.c_str() + " read back as" + describeScores(again) +
                       "\ninstead of" + describeScores(best) + "\n";
    }
    stats->save();
    const std::string savedAgain = readFileBytes(path);
    // A load and a save depend on nothing but the file and the definitions:
    // when the second save wrote what the first did, a third round would
    // only read and write the same bytes again.
    if (savedAgain != saved) {
        stats = freshScoresStatistics();
        stats->load();
        stats->save();
        if (const std::string third = readFileBytes(path); third != savedAgain)
            failure += "the scores changed on the way through their file:\n--- saved\n" + savedAgain +
                       "--- saved again\n" + third;
    }
    if (!failure.empty())
        failure += "--- first save\n" + saved;
    Singleton<StatisticsManager>::destroyInstance();
    removeSaveFile(path);
    return failure;
}

RegisterHarness scoresHarness("scores", runScores);

} // namespace

} // namespace KRN::Fuzz
