// The game's enums.
#include "Tarnvale/DefaultGame.h"

#include "components/box2d/Box2dManager.h"
#include "core/Enum.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace KRN;

TEST(GameStructs, CollisionCategoriesAreOneBitEachUnderId71)
{
    KorrinGames::DefaultGame game;
    game.initStructs();
    const Enum* categories = Enum::get(71);
    ASSERT_NE(categories, nullptr);
    EXPECT_STREQ(categories->name().c_str(), "CollisionCategory");
    std::map<std::string, uint64_t> labels;
    for (const auto& [label, value] : categories->labels())
        labels[label.c_str()] = value;
    const std::map<std::string, uint64_t> expected = {
        {"none", 0},       {"player", 1},   {"environment", 2}, {"grabber", 4},   {"creature", 8},
        {"shard", 16},     {"dynamic", 32}, {"altar", 64},      {"sliver", 128},  {"canopy", 256},
        {"destructor", 512}, {"water", 1024}};
    EXPECT_EQ(labels, expected);
    // The physics world reads them by name.
    EXPECT_EQ(Box2dManager::collisionCategory(FixedSymbolize("water")), 1024);
}
