// Loading the save user's "scores.xml" with one long board (a player's file
// after thousands of finished runs), against adding the same scores one by
// one as loading once did, which sorted the board after every score.
#include "base/Initializer.h"
#include "base/Singleton.h"
#include "gameflow/PackageManager.h"
#include "platform/os/File.h"
#include "stats/StatisticsManager.h"

#include "TempFolder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace KRN;

namespace {

Bench::TempFolder g_folder;
std::string g_root;

void setUpPackage()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    Initializer::Initialize();
    g_root = g_folder.make("scores");
    Package p;
    p.name = FixedSymbolize("bench");
    p.syncFolder = FixedSymbolize((g_root + "/").c_str());
    p.core = true;
    PackageManager* packages = Singleton<PackageManager>::instance();
    packages->activate(packages->addPackage(p), false);
}

// Scores from 0 to 999 by 500 players: many ties, some duplicates.
std::vector<std::pair<std::string, int>> makeScores(int count)
{
    std::srand(7);
    std::vector<std::pair<std::string, int>> scores;
    for (int i = 0; i < count; ++i)
        scores.emplace_back("player" + std::to_string(std::rand() % 500), std::rand() % 1000);
    return scores;
}

// A file as a save writes it, without a "limit": the board loads as its best 10.
void writeScoresFile(int count)
{
    std::string text = "<root>\n\t<scoreboard name=\"race.1\">\n";
    char line[128];
    for (const auto& [player, score] : makeScores(count)) {
        std::snprintf(line, sizeof line, "\t\t<score player=\"%s\" score=\"%d\" />\n", player.c_str(), score);
        text += line;
    }
    text += "\t</scoreboard>\n</root>\n";
    const std::string path = StatisticsManager::scoresPath();
    File::save(path.c_str(), text.data(), int(text.size()));
}

void BM_LoadScores(benchmark::State& state)
{
    setUpPackage();
    writeScoresFile(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        Singleton<StatisticsManager>::destroyInstance();
        StatisticsManager* stats = Singleton<StatisticsManager>::instance();
        state.ResumeTiming();
        stats->load();
        benchmark::DoNotOptimize(stats->scoreboards().size());
    }
    state.SetComplexityN(state.range(0));
    Singleton<StatisticsManager>::destroyInstance();
}
BENCHMARK(BM_LoadScores)->Arg(1000)->Arg(4000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

// The cost loading had: each score appended and the board sorted again.
void BM_AddScoresOneByOne(benchmark::State& state)
{
    setUpPackage();
    const auto scores = makeScores(int(state.range(0)));
    std::vector<FixedSymbol> players;
    for (const auto& [player, score] : scores)
        players.push_back(FixedSymbolize(player.c_str()));
    const FixedSymbol board = FixedSymbolize("race.1");
    for (auto _ : state) {
        state.PauseTiming();
        Singleton<StatisticsManager>::destroyInstance();
        StatisticsManager* stats = Singleton<StatisticsManager>::instance();
        stats->registerScoreboard(board, 10, Scores::BiggerIsBetter);
        state.ResumeTiming();
        for (size_t i = 0; i < scores.size(); ++i)
            stats->addScore(players[i], scores[i].second, board);
        stats->limitScoreboard(board, 10);
    }
    state.SetComplexityN(state.range(0));
    Singleton<StatisticsManager>::destroyInstance();
}
BENCHMARK(BM_AddScoresOneByOne)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace
