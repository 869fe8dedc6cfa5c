#include "Korrin/Korrin.h"
#include "Tarnvale/DefaultGame.h"
#include "core/gameManagement/GameStateManager.h"

int main(int argc, char** argv)
{
    KorrinGames::DefaultGame game;
    Singleton<KRN::GameStateManager>::instance()->setGame(&game);
    return Singleton<KRN::Korrin>::instance()->run(&game, argc, argv);
}
