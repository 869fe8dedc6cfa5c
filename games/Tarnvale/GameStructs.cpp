/*
 * Gives the engine's enum registry the game's labels for damage kinds, collision categories and
 * node tags, and supplies a default hit descriptor. init() fetches or creates each enum by name
 * and number, then adds label and value pairs to it. Damage kinds are plain numbers from 0 to 7,
 * while categories and tags are single bits that can be combined in a mask.
 */
#include "Tarnvale/GameStructs.h"

#include "core/Enum.h"

namespace KorrinGames {

Damage Damage::defaultDescriptor() { return Damage{}; }

} // namespace KorrinGames

namespace KorrinGames::Enums {

void init()
{
    KRN::Enum::getOrCreate("DamageKind", 82)
        ->add("None", Damage::None)
        .add("Ballistic", Damage::Ballistic)
        .add("Electric", Damage::Electric)
        .add("Fire", Damage::Fire)
        .add("Kinetic", Damage::Kinetic)
        .add("Scratch", Damage::Scratch)
        .add("Suffocation", Damage::Suffocation)
        .add("Stun", Damage::Stun);

    KRN::Enum* categories = KRN::Enum::getOrCreate("CollisionCategory", 71);
    categories->add("none", 0)
        .add("player", GameCategories::player)
        .add("environment", GameCategories::environment)
        .add("grabber", GameCategories::grabber)
        .add("creature", GameCategories::creature)
        .add("shard", GameCategories::shard)
        .add("dynamic", GameCategories::dynamic)
        .add("altar", GameCategories::altar)
        .add("sliver", GameCategories::sliver)
        .add("canopy", GameCategories::canopy)
        .add("destructor", GameCategories::destructor)
        .add("water", GameCategories::water);

    // The engine made "Tags" with its labels in bits 59 to 63; those stay.
    static constexpr struct {
        // The values repeat the bits of GameTags by hand, so a bit changed in one place must
        // change in the other: "creature" is 13 in both. Bits 20, 33 and 39 carry no label here.
        const char* label;
        unsigned bit;
    } gameTags[] = {
        {"player", 0},     {"robin", 1},      {"buzzard", 2},    {"daw", 3},          {"lynx", 4},
        {"stag", 5},       {"rabbit", 6},     {"fox", 7},        {"bat", 8},          {"insects", 9},
        {"squirrel", 10},  {"magpie", 11},    {"fish", 12},      {"creature", 13},    {"mammal", 14},
        {"baby", 15},      {"male", 16},      {"female", 17},    {"bird", 18},        {"spawned", 19},
        {"ripable", 21},   {"rooted", 22},    {"uprooted", 23},  {"canopy", 24},      {"weapon", 25},
        {"rock", 26},      {"heavyRock", 27}, {"egg", 28},       {"statue", 29},      {"shard", 30},
        {"hasShard", 31},  {"orb", 32},       {"alive", 34},     {"underwater", 35},  {"stunned", 36},
        {"grabbed", 37},   {"unreachable", 38}, {"grabbedAnchor", 40},
    };
    // The 64-bit 1 matters from bit 32 up, where shifting a 32-bit int would be undefined: "orb"
    // becomes 4294967296.
    KRN::Enum* tags = KRN::Enum::getOrCreate("Tags", 77);
    for (const auto& tag : gameTags)
        tags->add(tag.label, uint64_t(1) << tag.bit);
}

} // namespace KorrinGames::Enums
