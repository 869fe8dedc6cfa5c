#include "Tarnvale/GameStructs.h"

#include "core/Enum.h"

namespace KorrinGames::Enums {

void init()
{
    KRN::Enum* categories = KRN::Enum::getOrCreate("CollisionCategory", 71);
    categories->add("none", 0)
        .add("player", 1)
        .add("environment", 2)
        .add("grabber", 4)
        .add("creature", 8)
        .add("shard", 16)
        .add("dynamic", 32)
        .add("altar", 64)
        .add("sliver", 128)
        .add("canopy", 256)
        .add("destructor", 512)
        .add("water", 1024);
}

} // namespace KorrinGames::Enums
