// The fox's hole aiming, shard counting, sitting and tuning values, with
// real triggers in a physics world.
#include "games/Tarnvale/creatures/mammal/MammalFixture.h"

#include "Tarnvale/creatures/mammal/Fox.h"
#include "Tarnvale/creatures/mammal/FoxHole.h"

#include <string>
#include <vector>

namespace KorrinGames::Test {

namespace {

// Checks the fox from outside: the helpers load holes, loose boxes and a fox from XML, and the
// tests read the results back as named properties or through the components. The aiming and
// counting tests load their holes before the fox, since a hole loaded after it is left out of its
// count. Counting also needs ticks, because overlaps with a trigger only arise in physics steps.
// The sitting and notice border tests drive the fox with node events instead.
class FoxTest : public MammalTest {
protected:
    // A fox hole at x with a 4 x 4 sensor trigger, or without a trigger.
    static KRN::Node* hole(const char* name, float x, bool withTrigger = true)
    {
        // The filters match both ways: the sensor accepts "dynamic", the category of the shard
        // boxes, and they accept "environment". The fox is a "creature", so it does not count as
        // being inside a hole.
        const std::string trigger = withTrigger ? R"(<Box2dBody bodyType="static"/>
            <Path points="-2 -2, 2 -2, 2 2, -2 2"/>
            <Box2dFixture sensor="true" collisionCategory="environment" collisionMask="dynamic"/><Trigger/>)"
                                                : "";
        return load(std::string("<node name=\"") + name + "\" position=\"" + std::to_string(x) + " 0\">" + trigger +
                    "<FoxHole/></node>");
    }
    // A small loose box at (x, y), floating.
    static KRN::Node* shard(const char* name, float x, float y)
    {
        // Without gravity the box stays where it is placed, so a test can tell from x alone which
        // trigger it lies in.
        return load(std::string("<node name=\"") + name + "\" position=\"" + std::to_string(x) + " " +
                    std::to_string(y) + R"("><Box2dBody gravityScale="0"/>
            <Path points="-0.2 -0.2, 0.2 -0.2, 0.2 0.2, -0.2 0.2"/>
            <Box2dFixture density="1" collisionCategory="dynamic" collisionMask="environment"/></node>)");
    }
    static KRN::Node* foxAt(float x, const std::string& extra = "")
    {
        // The extra text lands inside the Fox tag, so it has to be written as attributes.
        return load(std::string("<node name=\"fox\" position=\"") + std::to_string(x) + R"( 0">
            <Box2dBody gravityScale="0"/><Path points="-1 -0.5, 1 -0.5, 1 0.5, -1 0.5"/>
            <Box2dFixture density="1" collisionCategory="creature" collisionMask="environment"/>
            <node name="noticebordertrigger"/><Fox )" + extra + "/></node>");
    }
    static std::string aimed(KRN::Node* fox)
    {
        KRN::Symbol name;
        EXPECT_TRUE(fox->getPropertyValue("Fox", "aimedBush", &name));
        return name.c_str();
    }
    static int shards(KRN::Node* fox)
    {
        // Starts at -1, so a failed read cannot pass for a count of zero.
        int count = -1;
        EXPECT_TRUE(fox->getPropertyValue("Fox", "numberOfShards", &count));
        return count;
    }
};

} // namespace

TEST_F(FoxTest, TheFoxAimsAtTheNearestHoleWithinAThousandUnits)
{
    // Holes are named by load order. The limit itself is out of reach: 1000 gives no aim, 999
    // does. With -35, 30, 30 the last two tie and "hole1" wins.
    struct Case {
        std::vector<float> holes;
        const char* expected;
    } cases[] = {
        {{30.0f, 40.0f}, "hole0"},
        {{40.0f, 30.0f}, "hole1"},
        {{-35.0f, 30.0f, 30.0f}, "hole1"}, // of equal distances the earlier
        {{1000.0f}, ""},
        {{999.0f}, "hole0"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        std::vector<KRN::Node*> nodes;
        for (size_t i = 0; i < c.holes.size(); ++i)
            nodes.push_back(hole(("hole" + std::to_string(i)).c_str(), c.holes[i]));
        // No tick runs between this load and the read below, so the aim has to be available
        // without one.
        KRN::Node* fox = foxAt(0.0f);
        EXPECT_EQ(aimed(fox), c.expected);
        KRN::Symbol shard;
        ASSERT_TRUE(fox->getPropertyValue("Fox", "aimedShard", &shard));
        EXPECT_TRUE(shard.empty());
        // The next case must not find this one's holes, or a leftover nearer one would win.
        KRN::NodeManager::destroy(fox, false);
        for (KRN::Node* n : nodes)
            KRN::NodeManager::destroy(n, false);
    }
}

// The count sums the nodes inside every known hole's trigger; a hole with no
// trigger counts nothing, one destroyed later and one made later not at all.
TEST_F(FoxTest, TheShardCountSumsTheHolesItKnows)
{
    KRN::Node* west = hole("west", -10.0f);
    KRN::Node* east = hole("east", 10.0f);
    KRN::Node* bare = hole("bare", 20.0f, false);
    KRN::Node* fox = foxAt(0.0f);
    KRN::Node* late = hole("late", 30.0f);
    // West spans x from -12 to -8 and holds a and b, east spans 8 to 12 and holds c. That gives 2
    // + 1 = 3; d lies in the late hole, e at the one without a trigger.
    shard("a", -10.5f, 0.0f);
    shard("b", -9.5f, 0.5f);
    shard("c", 10.0f, 0.0f);
    shard("d", 30.0f, 0.0f);
    shard("e", 20.0f, 0.0f);
    ticks(3);
    // Shows that d really is inside the late hole, so the 3 below means that the fox leaves that
    // hole out.
    ASSERT_EQ(late->getComponent<FoxHole>()->numberInside(), 1);
    EXPECT_EQ(bare->getComponent<FoxHole>()->numberInside(), 0);
    EXPECT_EQ(shards(fox), 3);
    // West and east are both 10 away, and west was loaded first.
    EXPECT_EQ(aimed(fox), "west");
    EXPECT_EQ(fox->getComponent<Fox>()->holes().size(), 3u);

    KRN::NodeManager::destroy(west, false);
    ticks(1);
    EXPECT_EQ(shards(fox), 1) << "the destroyed hole is not counted";
    // East is still within reach, but the aim does not move on to it.
    EXPECT_EQ(aimed(fox), "") << "nor aimed at";
    EXPECT_EQ(fox->getComponent<Fox>()->holes().size(), 2u);
    (void)east;
}

TEST_F(FoxTest, SittingFreezesTheBodyAndGettingUpFreesIt)
{
    KRN::Node* fox = foxAt(0.0f);
    KRN::Box2dBody* body = bodyOf(fox);
    KRN::EventManager* events = the<KRN::EventManager>();
    events->emitNodeEvent(fox, "enterSitdown", nullptr);
    // Checked without a tick in between: the body type changes while the event is being emitted.
    EXPECT_EQ(body->body()->GetType(), b2_staticBody);
    body->body()->ApplyForceToCenter(b2Vec2(1000.0f, 0.0f), true);
    ticks(10);
    EXPECT_FLOAT_EQ(body->position().x, 0.0f) << "forces do not move it";
    events->emitNodeEvent(fox, "exitSitup", nullptr);
    EXPECT_EQ(body->body()->GetType(), b2_dynamicBody);
    // The push has to be repeated, since Box2D drops a force applied to a static body rather than
    // keeping it for later.
    body->body()->ApplyForceToCenter(b2Vec2(1000.0f, 0.0f), true);
    ticks(10);
    EXPECT_GT(body->position().x, 0.0f);
}

// The tuning values are saved in order; the fox is active whatever its data
// says, and "playerIsNear" stays false; the notice border's leave clears it.
TEST_F(FoxTest, TuningValuesAreSavedAndTheFoxActivatesItself)
{
    // Comparing whole vectors pins the order too, so adding, renaming or moving a property fails
    // here.
    EXPECT_EQ(classPropertyNames("Fox"),
              (std::vector<std::string>{"respawnDelay", "hiddenInBushDistance", "minShardOutsideBushDistance",
                                        "foxSitDistance", "jumpAngleRestriction", "jumpDistance", "aimedBush",
                                        "aimedShard", "numberOfShards", "playerIsNear"}));
    KRN::Node* fox = foxAt(0.0f, R"(active="false" respawnDelay="4" jumpAngleRestriction="10 70")");
    Fox* f = fox->getComponent<Fox>();
    EXPECT_TRUE(f->active());
    EXPECT_FLOAT_EQ(f->respawnDelay, 4.0f);
    EXPECT_FLOAT_EQ(f->jumpAngleRestriction.y, 70.0f);
    // Not set in the XML above, so this is the default.
    EXPECT_FLOAT_EQ(f->jumpDistance, 15.0f);
    KRN::EventManager* events = the<KRN::EventManager>();
    events->emitNodeEvent(fox, "noticeborderTrigger_onEnter", nullptr);
    EXPECT_FALSE(f->playerIsNear());
    // The leave event goes to the child node that foxAt adds, the enter event above to the fox
    // itself.
    events->emitNodeEvent(fox->getChild(KRN::Symbolize("noticebordertrigger"), false), "onLeave", nullptr);
    EXPECT_FALSE(f->playerIsNear());
}

} // namespace KorrinGames::Test
