/*
 * Checks how text paths such as "root.world.player:Door(front)/angle" become references to live
 * objects, and how such paths are built and taken apart again. The fixture makes one small tree
 * and two further roots and gives each door its own angle, so the number read through a reference
 * tells which component was reached. The tests then look paths up from several starting nodes
 * through the shared PropertyReferenceManager, whose new references collect in the group "temp".
 * The NameUtils tests at the end need no scene and work on strings alone.
 */
#include "core/scene/SceneFixture.h"

#include "componentsystem/ComponentManager.h"
#include "core/NameUtils.h"

#include <cstring>
#include <string>

using namespace KRN;
using namespace KRN::Test;

namespace {

// level -> world -> player -> wing, and the roots "hud" and "ownerBird".
// world carries a Door; player a Door named "front" and a Gate; hud a Door.
class PropertyPathTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        // The base TearDown clears this singleton, so each test has to set it up again before any
        // lookup.
        Singleton<PropertyReferenceManager>::instance()->init();
        level = node("level");
        world = child(level, "world");
        player = child(world, "player");
        wing = child(player, "wing");
        ownerBird = node("ownerBird");
        hud = node("hud");
        levelDoor = add<Door>(level);
        worldDoor = add<Door>(world);
        frontDoor = add<Door>(player);
        // The name lets ":Door(front)" be tested beside plain ":Door", and lets "(back)" and
        // "(side)" miss although player has a Door.
        frontDoor->setName(Symbolize("front"));
        gate = add<Gate>(player);
        hudDoor = add<Door>(hud);
        birdDoor = add<Door>(ownerBird);
        // No two angles are alike: a lookup that ends at the wrong door reads a wrong number, not
        // just a wrong pointer.
        levelDoor->angle = 1.0f;
        worldDoor->angle = 2.0f;
        frontDoor->angle = 3.0f;
        gate->angle = 4.0f;
        hudDoor->angle = 5.0f;
        birdDoor->angle = 6.0f;
        player->setPosition(V2f(7.0f, 8.0f));
        // level, hud and ownerBird have no parent, so each gets its own call; the nodes below
        // level get none here.
        level->callInit(nullptr);
        hud->callInit(nullptr);
        ownerBird->callInit(nullptr);
    }

    PropertyReferenceManager& refs() { return *Singleton<PropertyReferenceManager>::instance(); }

    Node *level, *world, *player, *wing, *ownerBird, *hud;
    Door *levelDoor, *worldDoor, *frontDoor, *hudDoor, *birdDoor;
    Gate* gate;
};

} // namespace

TEST_F(PropertyPathTest, EachFormResolvesToTheLiveValue)
{
    // One lookup and what it must yield. The angle counts only in rows whose property is "angle";
    // elsewhere 0.0f is a filler, as in the row for bars, whose real value 4 is checked after the
    // loop.
    struct Case {
        Node* from;
        const char* path;
        void* object; // what the reference must point at
        const char* property;
        float angle; // the value read through it, for Door angles
    };
    const Case cases[] = {
        {player, ":Door/angle", frontDoor, "angle", 3.0f},
        {player, ":Door(front)/angle", frontDoor, "angle", 3.0f},
        {player, ":Gate/angle", gate, "angle", 4.0f},           // a base class's property
        {player, "owner:Gate/angle", gate, "angle", 4.0f},
        {wing, "parent:Gate/bars", gate, "bars", 0.0f},
        {wing, "parent.parent:Door/angle", worldDoor, "angle", 2.0f},
        {wing, "root:Door/angle", levelDoor, "angle", 1.0f},
        {wing, "root.world.player:Gate/angle", gate, "angle", 4.0f},
        {world, "owner.player:Door(front)/angle", frontDoor, "angle", 3.0f},
        {world, "ownerBird:Door/angle", birdDoor, "angle", 6.0f},   // a name, not the keyword
        {wing, ".hud:Door/angle", hudDoor, "angle", 5.0f},          // full name with a leading point
        {wing, "hud:Door/angle", hudDoor, "angle", 5.0f},           // and without
        {wing, ".level.world.player:Door(front)/angle", frontDoor, "angle", 3.0f},
        {wing, "root:Sprite/angle", level, "angle", 0.0f},          // the node lacks the class...
        {player, "/position", player, "position", 0.0f},            // ...and the node's own properties
        {player, "owner/position", player, "position", 0.0f},
        {level, "parent/position", level, "position", 0.0f},        // no parent: the node itself
        {player, ":Nothing/position", player, "position", 0.0f},    // an unknown class falls back too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        PropertyReference* r = refs().find(c.from, c.path);
        // Picks out the row "root:Sprite/angle". The root has no Sprite, so the lookup falls back
        // to the node, and the node has no angle either. The row "root:Door/angle" also ends at
        // the root but expects levelDoor, so it does not match here.
        if (c.object == level && std::string(c.property) == "angle") {
            EXPECT_EQ(r, nullptr); // "angle" is no property of a node
            continue;
        }
        // The lines below read through r, so a miss must end the test instead of being noted and
        // passed over.
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->object, c.object);
        EXPECT_EQ(r->property->name(), FixedSymbolize(c.property));
        if (std::string(c.property) == "angle") {
            EXPECT_FLOAT_EQ(r->get<float>(), c.angle);
        }
    }
    // The node property reads the live value and writes through the setter.
    PropertyReference* position = refs().find(player, "/position");
    EXPECT_EQ(position->get<V2f>(), V2f(7.0f, 8.0f));
    // SetUp put player at (7, 8). The fixture moves none of its ancestors, so after this write the
    // world position equals the local one, (1, 1).
    position->set(V2f(1.0f, 1.0f));
    EXPECT_EQ(player->worldPosition(), V2f(1.0f, 1.0f));
    PropertyReference* bars = refs().find(wing, "parent:Gate/bars");
    // 4 is the default of Gate; the fixture never sets bars.
    EXPECT_EQ(bars->get<int32_t>(), 4);
}

TEST_F(PropertyPathTest, PathsThatNameNothingGiveNoReference)
{
    // ":Door(back)/nothing" has to miss twice: no Door has that name, and the node tried in its
    // place has no property "nothing". With "/position" the same path does resolve, as the next
    // test shows.
    const char* misses[] = {
        "",                             // nothing
        ".nobody:Door/angle",           // a missing node
        ".level.world.ghost:Door/angle", // a missing child
        ":Door/angel",                  // a misspelt property
        ":Door(back)/nothing",          // a missing component, misspelt property
        "/nothing",                     // no such node property
        ":Door",                        // no property
    };
    // The size is compared again at the end: a failed lookup must not leave an entry in the group.
    const size_t before = refs().getPropertyReferenceMap(FixedSymbolize("temp"))->size();
    for (const char* path : misses)
        EXPECT_EQ(refs().find(player, path), nullptr) << path;
    EXPECT_EQ(refs().find(player, nullptr), nullptr);
    EXPECT_EQ(refs().getPropertyReferenceMap(FixedSymbolize("temp"))->size(), before);
}

TEST_F(PropertyPathTest, MissingNamedComponentFallsBackToTheNode)
{
    // No Door named "back": the node's own property of that name, if any.
    PropertyReference* r = refs().find(player, ":Door(back)/position");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->object, player);
}

TEST_F(PropertyPathTest, EveryFindMakesANewReferenceUntilTheGroupIsCleared)
{
    // The same path twice from the same node: results are not shared, so code that looks a path up
    // often makes the group grow until someone clears it.
    PropertyReference* a = refs().find(player, ":Door/angle");
    PropertyReference* b = refs().find(player, ":Door/angle");
    EXPECT_NE(a, b);
    // Read before the group is cleared, because a is not to be used after that. The property
    // itself is used again in the last check.
    PropertyBase* angle = a->property;
    EXPECT_EQ(refs().getPropertyReferenceMap(FixedSymbolize("temp"))->size(), 2u);
    refs().clearPropertyReferenceMap(FixedSymbolize("temp"));
    EXPECT_TRUE(refs().getPropertyReferenceMap(FixedSymbolize("temp"))->empty());
    // Clearing empties the one group named and leaves the others in place.
    EXPECT_TRUE(refs().hasGroup(FixedSymbolize("configuration")));
    // A group that does not exist is not made on demand: nothing is added and null comes back.
    EXPECT_EQ(refs().add(angle, nullptr, EmptySymbol, FixedSymbolize("nogroup")), nullptr);
}

TEST_F(PropertyPathTest, ComponentLookupByPathFindsTheNodeFirst)
{
    // The part after the slash plays no role in a component lookup, so a full property path may be
    // passed as it is.
    EXPECT_EQ(ComponentManager::getComponent(wing, "parent:Door(front)/angle", true), frontDoor);
    EXPECT_EQ(ComponentManager::getComponent(player, ":Door(front)", false), frontDoor);
    // Unlike refs().find(), this lookup has no fallback: a name that does not match gives null.
    EXPECT_EQ(ComponentManager::getComponent(player, ":Door(side)", false), nullptr);
    EXPECT_EQ(ComponentManager::getComponent(wing, ".nobody:Door", true), nullptr);
    // Without a class after a colon the path names no component, even though player's doors have
    // an angle.
    EXPECT_EQ(ComponentManager::getComponent(player, "/angle", false), nullptr);
}

TEST_F(PropertyPathTest, LongNamesResolveWholeOrNotAtAll)
{
    // mid's full name is 511 bytes long: a path cut there would name mid.
    Node* top = node("t");
    // 1 letter for "t", 1 for the point and 509 for this name make 511. ".kid" brings the next
    // node to 515 and ".tip" the one below it to 519.
    Node* mid = child(top, std::string(509, 'm').c_str());
    Node* kid = child(mid, "kid");
    Node* tip = child(kid, "tip");
    // Both mid and kid carry a Door, so a path cut at 511 would still find one, only the wrong
    // one. That is why the checks below compare the object and not just the success.
    Door* midDoor = add<Door>(mid);
    Door* kidDoor = add<Door>(kid);
    top->callInit(nullptr);
    // Everything after this rests on that exact length, so the test stops here if full names are
    // ever put together differently.
    ASSERT_EQ(std::strlen(mid->fullName().c_str()), 511u);
    EXPECT_EQ(Node::find(kid, Symbolize("owner:Door/angle")), kid);
    for (auto [from, path] : {std::pair{kid, "owner:Door/angle"}, std::pair{tip, "parent:Door/angle"}}) {
        PropertyReference* r = refs().find(from, path);
        ASSERT_NE(r, nullptr) << path;
        EXPECT_EQ(r->object, kidDoor) << path;
    }
    // From kid the parent is mid, so here midDoor is the right answer; it can be reached, and the
    // loop above did not miss it for want of a Door.
    EXPECT_EQ(refs().find(kid, "parent:Door/angle")->object, midDoor);

    // Longer than a path may expand, or a node part longer than a name can
    // be: nothing is found, and the editor hears of it.
    const std::string tooLong = "owner." + std::string(1100, 'x') + "." + std::string(1100, 'y') + ":Door/angle";
    // The path above has 6 + 1100 + 1 + 1100 + 11 = 2218 characters, this one only 6 + 600 + 11 =
    // 617, so it tries a long node part in a path of moderate length.
    const std::string tooDeep = "owner." + std::string(600, 'x') + ":Door/angle";
    for (const std::string& path : {tooLong, tooDeep}) {
        const size_t before = noticeMark();
        EXPECT_EQ(refs().find(kid, path.c_str()), nullptr);
        EXPECT_EQ(Node::find(kid, path.c_str()), nullptr);
        EXPECT_EQ(ComponentManager::getComponent(kid, path.c_str(), true), nullptr);
        // Three lookups, three notices: each of them reports the path by itself, once.
        EXPECT_EQ(noticeMark(), before + 3) << path.size();
    }
}

TEST_F(PropertyPathTest, PathsAreBuiltFromLiveObjects)
{
    // Built paths start at the root without a leading point, and a component without a name gets
    // no parentheses.
    EXPECT_EQ(NameUtils::getComponentPath(gate), "level.world.player:Gate");
    EXPECT_EQ(NameUtils::getComponentPath(frontDoor), "level.world.player:Door(front)");
    EXPECT_EQ(NameUtils::getPropertyPath(frontDoor, "angle"), "level.world.player:Door(front)/angle");
    EXPECT_EQ(NameUtils::getNodePropertyPath(wing, "position"), "level.world.player.wing/position");
    EXPECT_EQ(NameUtils::newNodePath(wing), wing->fullName());
}

TEST(NameUtilsTest, TakesPathsApart)
{
    // The parts expected from one path; a part that is absent comes back as an empty string. The
    // node part loses its leading point, while the component part keeps it.
    struct Case {
        const char* path;
        const char* node;
        const char* cls;
        const char* name;
        const char* component;
        const char* property;
    };
    const Case cases[] = {
        {".thePlayer:DamageDirector/damage", "thePlayer", "DamageDirector", "", ".thePlayer:DamageDirector", "damage"},
        {".thePlayer:SpawnOnEvent(spawnHealthDebug)/spawn", "thePlayer", "SpawnOnEvent", "spawnHealthDebug",
         ".thePlayer:SpawnOnEvent", "spawn"},
        {"root:SliverContainer/numStoredObjects", "root", "SliverContainer", "", "root:SliverContainer",
         "numStoredObjects"},
        {"a.b/position", "a.b", "", "", "a.b", "position"},
        {"a.b", "a.b", "", "", "a.b", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(NameUtils::getNodePath(c.path), c.node);
        EXPECT_EQ(NameUtils::getComponentClassname(c.path), c.cls);
        EXPECT_EQ(NameUtils::getComponentName(c.path), c.name);
        // Given text, this drops the name in parentheses:
        // ".thePlayer:SpawnOnEvent(spawnHealthDebug)/spawn" gives ".thePlayer:SpawnOnEvent". Given
        // a live component, as in the test above, it keeps "(front)".
        EXPECT_EQ(NameUtils::getComponentPath(c.path), c.component);
        EXPECT_EQ(NameUtils::getPropertyName(c.path), c.property);
    }
}

TEST(NameUtilsTest, ValidNamesAndPaths)
{
    // The empty string passes both checks, so callers that need a name must test for emptiness
    // themselves.
    EXPECT_TRUE(NameUtils::isValidName(""));
    EXPECT_TRUE(NameUtils::isValidName("tree_01-a.b"));
    EXPECT_FALSE(NameUtils::isValidName("tree 1"));
    // The slash separates the property and is accepted in a path but not in a name; a point is
    // accepted in both.
    EXPECT_FALSE(NameUtils::isValidName("a/b"));
    EXPECT_TRUE(NameUtils::isValidPath(""));
    EXPECT_TRUE(NameUtils::isValidPath(".a.b:Door(front)/angle"));
    EXPECT_FALSE(NameUtils::isValidPath(".a b:Door/angle"));
    EXPECT_FALSE(NameUtils::isValidPath("a;b"));
}
