#include "Korrin/Korrin.h"
#include "Tarnvale/DefaultGame.h"
#include "gameflow/GameStateManager.h"
#include "memory/HeapPolicy.h"
#include "memory/Poison.h"

KRN_LEAK_CHECK_READS_POISONED_POOLS

int main(int argc, char** argv)
{
    // Before anything allocates: levels free their small blocks by the ten thousand.
    KRN::HeapPolicy::mergeFreedBlocksAtOnce();
    KorrinGames::DefaultGame game;
    Singleton<KRN::GameStateManager>::instance()->setGame(&game);
    return Singleton<KRN::Korrin>::instance()->run(&game, argc, argv);
}
