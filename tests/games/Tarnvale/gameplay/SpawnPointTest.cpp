// Spawn points over real Burnables: the start point chosen and lit at load,
// the current one following the ignitions.
#include "games/Tarnvale/GameFixture.h"

#include "Tarnvale/fire/Burnable.h"
#include "Tarnvale/gameplay/SpawnPoint.h"

#include <array>
#include <string>

namespace KorrinGames::Test {

// loadThree fills `nodes` and `points` with matching indices, and the other helpers take such an
// index. The list of spawn points and the current one are static in SpawnPoint, so they are shared
// by whatever points exist at the time, not kept per test object.
class SpawnPointTest : public GameTest {
protected:
    // Three spawn points loaded in order and brought to SceneLoaded, as a
    // level load does; `burnables` and `marks` per point.
    void loadThree(const std::array<const char*, 3>& burnables, const std::array<bool, 3>& marks)
    {
        // The state is set before the first node is made, and start() runs only after the last, so
        // all three points exist by then.
        Singleton<KRN::SceneManager>::instance()->setSceneState(KRN::SceneManager::SceneLoading);
        for (int i = 0; i < 3; ++i) {
            const std::string xml = "<node name=\"brazier" + std::to_string(i) + "\">" + burnables[size_t(i)] +
                                    "<SpawnPoint isStartPoint=\"" + (marks[size_t(i)] ? "true" : "false") +
                                    "\"/></node>";
            nodes[size_t(i)] = load(xml.c_str());
            points[size_t(i)] = nodes[size_t(i)]->getComponent<SpawnPoint>();
        }
        start();
    }
    // Without arguments no point is marked, so the first one is chosen, lit and current. The later
    // tests start from that state.
    void loadThree(const std::array<bool, 3>& marks = {false, false, false})
    {
        const char* burnable = R"(<Burnable burningDuration="0"/>)";
        loadThree({burnable, burnable, burnable}, marks);
    }
    // A point without a Burnable counts as not burning, which one of the load cases needs. light()
    // and putOut() make no such check and may be called only for points that have one.
    bool burning(int i) const
    {
        const Burnable* fire = nodes[size_t(i)]->getComponent<Burnable>();
        return fire && fire->isBurning();
    }
    void light(int i) { nodes[size_t(i)]->getComponent<Burnable>()->setBurning(true); }
    void putOut(int i) { nodes[size_t(i)]->getComponent<Burnable>()->extinguish(); }

    std::array<KRN::Node*, 3> nodes{};
    std::array<SpawnPoint*, 3> points{};
};

TEST_F(SpawnPointTest, ItsPropertiesAndTheirSavedTwin)
{
    EXPECT_EQ(propertiesWithSavedMark("SpawnPoint"), (std::vector<std::string>{"isStartPoint", "isActivated-"}));
    // The Def holds what a level can set. Activation is missing from it, as it is something that
    // happens during play.
    EXPECT_EQ(propertiesWithSavedMark("SpawnPoint::Def"), (std::vector<std::string>{"isStartPoint"}));
    EXPECT_FALSE(SpawnPoint::Def().isStartPoint);
}

// Per case: the Burnables, the marks; then per point lit, activated, start point, and which is current.
TEST_F(SpawnPointTest, TheStartPointIsChosenAndLitAtLoad)
{
    const char* fire = R"(<Burnable burningDuration="0"/>)";
    const char* inactive = R"(<Burnable burningDuration="0" active="false"/>)";
    struct Case {
        const char* what;
        std::array<const char*, 3> burnables;
        std::array<bool, 3> marks;
        std::array<bool, 3> lit, activated, startPoint;
        int current; // -1: none
    };
    // In the second case the first point is chosen and lit although only the second is marked. The
    // marked one is lit as well and becomes current, so `lit` has two entries but `current` is 1.
    // The last case shows that a start point can be current with no fire: nothing is lit or
    // activated, yet `current` is 0.
    const Case cases[] = {
        {"none marked: the first", {fire, fire, fire}, {false, false, false}, {true, false, false},
         {true, false, false}, {true, false, false}, 0},
        {"only the second marked: both lit, the second current", {fire, fire, fire}, {false, true, false},
         {true, true, false}, {true, true, false}, {true, true, false}, 1},
        {"the first without a Burnable: chosen but unlit, the third marked", {"", fire, fire}, {false, false, true},
         {false, false, true}, {false, false, true}, {true, false, true}, 2},
        {"the first's Burnable inactive", {inactive, fire, fire}, {false, false, false}, {false, false, false},
         {false, false, false}, {true, false, false}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        loadThree(c.burnables, c.marks);
        // The list keeps the order of loading, which is what makes "the first" well defined when
        // no point is marked.
        ASSERT_EQ(SpawnPoint::list(), (std::vector<SpawnPoint*>{points[0], points[1], points[2]}));
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(burning(i), c.lit[size_t(i)]);
            EXPECT_EQ(points[size_t(i)]->isActivated(), c.activated[size_t(i)]);
            EXPECT_EQ(points[size_t(i)]->isStartPoint(), c.startPoint[size_t(i)]);
        }
        EXPECT_EQ(SpawnPoint::current(), c.current < 0 ? nullptr : points[size_t(c.current)]);
        // All three go before the next case loads its own. The checks below make sure that neither
        // the list nor the current point carries over.
        for (KRN::Node* node : nodes)
            KRN::NodeManager::destroy(node, false);
        EXPECT_TRUE(SpawnPoint::list().empty());
        EXPECT_EQ(SpawnPoint::current(), nullptr);
    }
}

TEST_F(SpawnPointTest, TheChosenStartPointIsSavedAsOne)
{
    loadThree();
    bool start = false;
    // Every mark was false in the XML, so a true here can only come from the choice made at load.
    ASSERT_TRUE(nodes[0]->getPropertyValue("SpawnPoint", "isStartPoint", &start));
    EXPECT_TRUE(start);
    TiXmlElement parent("node");
    ASSERT_TRUE(points[0]->saveToXml(&parent, true));
    // The choice is written out like a mark made in the level, so a later load of this XML would
    // find the point marked.
    EXPECT_STREQ(parent.FirstChildElement("SpawnPoint")->Attribute("isStartPoint"), "true");
}

// The current point moves from 0 to 2 and then to 1. Relighting 0 or 2 in between does not move it
// back, because only a point's first ignition counts.
TEST_F(SpawnPointTest, TheLastFirstIgnitionIsCurrentAndRelightingChangesNothing)
{
    loadThree();
    light(2);
    EXPECT_TRUE(points[2]->isActivated());
    EXPECT_EQ(SpawnPoint::current(), points[2]);
    // The first burnt out and is lit again: its first ignition counted already.
    putOut(0);
    light(0);
    EXPECT_EQ(SpawnPoint::current(), points[2]);
    light(1);
    EXPECT_EQ(SpawnPoint::current(), points[1]);
    putOut(2);
    light(2);
    EXPECT_EQ(SpawnPoint::current(), points[1]);
    EXPECT_FALSE(points[1]->isStartPoint()) << "a point lit later is no start point";
}

TEST_F(SpawnPointTest, DeletingOneEmptiesTheListForAll)
{
    loadThree();
    // Destroying a single point clears the whole list, not just its own entry, and the current
    // point with it, although points 0 and 2 still exist.
    KRN::NodeManager::destroy(nodes[1], false);
    EXPECT_TRUE(SpawnPoint::list().empty());
    EXPECT_EQ(SpawnPoint::current(), nullptr);
    light(2);
    // Activation belongs to the point itself and still works; only becoming current depends on the
    // list.
    EXPECT_TRUE(points[2]->isActivated());
    EXPECT_EQ(SpawnPoint::current(), nullptr) << "it cannot be found in the list";
}

} // namespace KorrinGames::Test
