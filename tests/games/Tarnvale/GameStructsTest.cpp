// The game's enums.
#include "Tarnvale/DefaultGame.h"
#include "Tarnvale/GameStructs.h"
#include "Tarnvale/GameSymbols.h"

#include "components/box2d/Box2dManager.h"
#include "core/Enum.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

using namespace KRN;

// Registers the game's enums with initStructs() and reads them back by numeric id, comparing
// labels and values with fixed tables and with the constants the code uses. The enums live in a
// registry that outlasts a test case, so the case that deletes the tags builds them again before
// it ends. Tags are joined from two sources: Enum::preMain() supplies the engine's labels and
// initStructs() adds the game's, in that order. The last cases check the default damage values and
// the names interned by init().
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
    // Apart from "none", the values run from 1 << 0 (player) to 1 << 10 (water), so categories can
    // be combined in one mask.
    const std::map<std::string, uint64_t> expected = {
        {"none", 0},       {"player", 1},   {"environment", 2}, {"grabber", 4},   {"creature", 8},
        {"shard", 16},     {"dynamic", 32}, {"altar", 64},      {"sliver", 128},  {"canopy", 256},
        {"destructor", 512}, {"water", 1024}};
    // Compares the whole map, so an added, renamed or lost label fails here as well as a changed
    // value.
    EXPECT_EQ(labels, expected);
    // The physics world reads them by name.
    EXPECT_EQ(Box2dManager::collisionCategory(FixedSymbolize("water")), 1024);
}

namespace {

// Copies the labels into a map keyed by text, which makes comparisons independent of registration
// order. The enum is dereferenced at once and must not be null.
std::map<std::string, uint64_t> gameStructsLabelsOf(const Enum* e)
{
    std::map<std::string, uint64_t> labels;
    for (const auto& [label, value] : e->labels())
        labels[label.c_str()] = value;
    return labels;
}

} // namespace

TEST(GameStructs, DamageKindsUnderId82)
{
    KorrinGames::DefaultGame().initStructs();
    const Enum* kinds = Enum::get(82);
    ASSERT_NE(kinds, nullptr);
    EXPECT_STREQ(kinds->name().c_str(), "DamageKind");
    // Kinds are consecutive numbers, not bits, so they must not be combined: Ballistic | Electric
    // is 1 | 2 = 3, which is Fire.
    const std::map<std::string, uint64_t> expected = {{"None", 0},    {"Ballistic", 1}, {"Electric", 2},
                                                      {"Fire", 3},    {"Kinetic", 4},   {"Scratch", 5},
                                                      {"Suffocation", 6}, {"Stun", 7}};
    EXPECT_EQ(gameStructsLabelsOf(kinds), expected);
    // Ties the name that data uses to the enumerator that code uses; renumbering one side alone
    // fails here.
    EXPECT_EQ(kinds->getValue(FixedSymbolize("Scratch")), uint64_t(KorrinGames::Damage::Scratch));
}

// The engine made "Tags" with its own labels; the game adds its labels and keeps those.
TEST(GameStructs, TheGameTagsJoinTheEngineTags)
{
    Enum::preMain();
    KorrinGames::DefaultGame().initStructs();
    const Enum* tags = Enum::get(77);
    ASSERT_NE(tags, nullptr);
    const std::map<std::string, uint64_t> labels = gameStructsLabelsOf(tags);
    // The map is keyed by text, so the sum of 43 also shows that no game label repeats an engine
    // label.
    EXPECT_EQ(labels.size(), 5u + 38u);
    // The cast comes before the shift because a plain int is too narrow to be shifted by 40.
    EXPECT_EQ(labels.at("grabbedAnchor"), uint64_t(1) << 40);
    EXPECT_EQ(labels.at("alive"), uint64_t(1) << 34);
    EXPECT_EQ(labels.at("alive"), KorrinGames::GameTags::alive);
    EXPECT_EQ(labels.at("shard"), KorrinGames::GameTags::shard);
    EXPECT_EQ(labels.at("player"), 1u);
    EXPECT_EQ(labels.at("softcollision"), uint64_t(1) << 63);
    EXPECT_EQ(labels.at("dontFlip"), uint64_t(1) << 59);
    uint64_t all = 0;
    for (const auto& [label, value] : labels) {
        // Subtracting 1 flips the lowest set bit and those below it: 8 & 7 is 0, but 12 & 11
        // leaves 8, so a value with two bits fails.
        EXPECT_EQ(value & (value - 1), 0u) << label << " is one bit";
        EXPECT_EQ(all & value, 0u) << label << " shares its bit";
        all |= value;
    }
    // These bits lie between or beside labelled ones and must stay free; a new tag placed on one
    // of them fails here.
    for (const unsigned unlabelled : {20u, 33u, 39u, 41u, 58u})
        EXPECT_EQ(all & (uint64_t(1) << unlabelled), 0u) << "bit " << unlabelled;
}

// The constants code tests tags and categories by are the enums' own bits.
TEST(GameStructs, TheNamedConstantsAreTheEnumsBits)
{
    Enum::preMain();
    KorrinGames::DefaultGame().initStructs();
    namespace T = KorrinGames::GameTags;
    namespace C = KorrinGames::GameCategories;
    const std::map<std::string, uint64_t> tags = gameStructsLabelsOf(Enum::get(77));
    const std::pair<const char*, uint64_t> tagTable[] = {
        {"creature", T::creature}, {"shard", T::shard},     {"alive", T::alive},       {"player", T::player},
        {"buzzard", T::buzzard},   {"daw", T::daw},         {"lynx", T::lynx},         {"stag", T::stag},
        {"rabbit", T::rabbit},     {"squirrel", T::squirrel}, {"spawned", T::spawned}, {"stunned", T::stunned},
        {"weapon", T::weapon},     {"mammal", T::mammal},   {"hasShard", T::hasShard}, {"grabbed", T::grabbed},
        {"grabbedAnchor", T::grabbedAnchor}, {"magpie", T::magpie}, {"bird", T::bird}, {"underwater", T::underwater}};
    // at() throws for a label the enum lacks, so a misspelt name cannot pass as a value of 0.
    for (const auto& [label, value] : tagTable)
        EXPECT_EQ(tags.at(label), value) << label;
    const std::map<std::string, uint64_t> categories = gameStructsLabelsOf(Enum::get(71));
    const std::pair<const char*, uint64_t> categoryTable[] = {
        {"player", C::player}, {"environment", C::environment}, {"grabber", C::grabber}, {"creature", C::creature},
        {"shard", C::shard},   {"dynamic", C::dynamic},         {"altar", C::altar},     {"sliver", C::sliver},
        {"canopy", C::canopy}, {"destructor", C::destructor},   {"water", C::water}};
    for (const auto& [label, value] : categoryTable)
        EXPECT_EQ(categories.at(label), value) << label;
}

TEST(GameStructs, TheGameMakesTheTagsWhenTheEngineHasNot)
{
    // Deleting the enum also takes it out of the registry: the one found below has only the game's
    // 38 labels, without the engine's 5. Deleting null does nothing, so the case needs no earlier
    // registration.
    delete Enum::get(77);
    KorrinGames::DefaultGame().initStructs();
    const Enum* tags = Enum::get(77);
    ASSERT_NE(tags, nullptr);
    EXPECT_STREQ(tags->name().c_str(), "Tags");
    EXPECT_EQ(tags->labels().size(), 38u);
    // Back as start-up leaves it.
    delete Enum::get(77);
    // Engine first, then game, so that later cases in the same process find the joined tags again.
    Enum::preMain();
    KorrinGames::DefaultGame().initStructs();
}

TEST(GameStructs, ADefaultDamageIsZeroButItsDampingFactors)
{
    const KorrinGames::Damage d = KorrinGames::Damage::defaultDescriptor();
    EXPECT_EQ(d.amount, 0.0f);
    EXPECT_EQ(d.kind, KorrinGames::Damage::None);
    EXPECT_EQ(d.impulse, V2f(0.0f, 0.0f));
    EXPECT_EQ(d.angularImpulse, 0.0f);
    // The factors start at 1, which leaves a product unchanged, where 0 would cancel it.
    EXPECT_EQ(d.linearDampingFactor, 1.0f);
    EXPECT_EQ(d.angularDampingFactor, 1.0f);
    EXPECT_EQ(d.recoverDuration, 0.0f);
    EXPECT_EQ(d.invincibleDuration, 0.0f);
}

TEST(GameStructs, TheGameInternsItsNamesAtInit)
{
    KorrinGames::DefaultGame().init();
    EXPECT_STREQ(Symbols::windFlight.c_str(), "windFlight");
    EXPECT_STREQ(Symbols::Singleplayer.c_str(), "Singleplayer");
    EXPECT_STREQ(Symbols::alive.c_str(), "alive");
    // From here on symbols are compared, not their text: looking the name up must lead to the very
    // symbol the game stored.
    EXPECT_EQ(Symbols::Credits, FindFixedSymbol("Credits")) << "interned as a fixed name";
    EXPECT_EQ(Symbols::underWater, FixedSymbolize("underWater"));
}
