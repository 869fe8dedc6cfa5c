// A player's restart of the meadow: the game starts as its main starts it,
// without its window, and enters the meadow; each iteration then asks the game
// states to reload the current level, which unloads the meadow and loads it
// again, as the restart key and a respawn do. One frame is played, untimed,
// between two restarts, as a player plays the level before restarting it.
#include "GLBenchSupport.h"
#include "TempFolder.h"
#include "Korrin/Korrin.h"
#include "Tarnvale/DefaultGame.h"
#include "audio/SoundManager.h"
#include "core/NodeManager.h"
#include "gameflow/GameStateManager.h"
#include "memory/HeapPolicy.h"
#include "platform/os/File.h"
#include "platform/os/System.h"
#include "platform/window/RenderContext.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

using namespace KRN;

namespace {

const char* const MeadowState = "Singleplayer.meadow";

// The game's per-user folder (options, saves, log) goes to a folder of its
// own in TMPDIR that goes with the process: the bench never touches the
// player's files. A restart saves the player's progress, each file flushed to
// its disk: with TMPDIR=/dev/shm the figure leaves out the disk's flushes.
Bench::TempFolder g_userFolder;

std::unique_ptr<sf::Window> g_context;
KorrinGames::DefaultGame* g_game = nullptr;
GameStateManager* g_states = nullptr;
u32 g_meadowNodes = 0;
std::string g_startError;

bool inTheMeadow() { return std::strcmp(g_states->currentStateName().c_str(), MeadowState) == 0; }

// The game's start-up without its window or a sound device, on a hidden
// window's GL context (under xvfb-run where there is no display); then the
// meadow.
bool startInTheMeadow()
{
    static bool done = false;
    if (done)
        return g_startError.empty();
    done = true;
    if (g_userFolder.make("restart").empty()) {
        g_startError = "no temporary folder for the per-user files";
        return false;
    }
    setenv("XDG_DATA_HOME", g_userFolder.path().c_str(), 1);

    g_context.reset(Bench::openHiddenWindow(64, 64, "Korrin restart benchmark", g_startError));
    if (!g_context)
        return false;
    // What the game's run does before its start-up, the signal handlers aside.
    System::keepFreedMemory();
    g_game = new KorrinGames::DefaultGame;
    g_states = the<GameStateManager>();
    g_states->setGame(g_game);
    the<Korrin>()->setGame(g_game);
    the<RenderContext>()->setHeadless(true);
    SoundManager::setOutput(Mixer::OutputKind::Offline);
    the<Korrin>()->init();

    g_states->loadLevel(FixedSymbolize(MeadowState));
    if (!inTheMeadow()) {
        g_startError = std::string("the game did not enter ") + MeadowState;
        return false;
    }
    g_meadowNodes = NodeManager::numNodes();
    if (g_meadowNodes == 0)
        g_startError = "the meadow loaded no nodes";
    return g_startError.empty();
}

void MeadowRestart(benchmark::State& state)
{
    if (!startInTheMeadow()) {
        state.SkipWithError(g_startError.c_str());
        return;
    }
    Korrin* korrin = the<Korrin>();
    // A node more in the level before each restart: a restart that unloaded
    // nothing would keep it.
    const FixedSymbol scope = FixedSymbolize("level");
    NodeManager::create("restartMarker", scope);
    for (auto _ : state) {
        g_states->resetLevel();
        state.PauseTiming();
        const bool whole = inTheMeadow() && NodeManager::numNodes() == g_meadowNodes;
        korrin->update();
        NodeManager::create("restartMarker", scope);
        state.ResumeTiming();
        if (!whole) {
            state.SkipWithError("the restart did not bring back the whole meadow");
            break;
        }
    }
    state.counters["nodes"] = double(g_meadowNodes);
}
BENCHMARK(MeadowRestart)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // As the game's main: before anything allocates.
    HeapPolicy::mergeFreedBlocksAtOnce();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_game) {
        the<Korrin>()->shutdown();
        delete g_game;
    }
    g_context.reset();
    return 0;
}
