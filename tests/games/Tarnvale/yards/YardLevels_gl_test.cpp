// Every yard level: it loads without a notice, its world frame holds every
// body of its yard, its path grid covers the frame and every creature that a
// pilot steers moves on its species' own movement. A yard's draws do not
// depend on the yards loaded before it, and a case that stops mid-level
// leaves nothing behind for the next.
#include "common/TestSupport.h"
#include "games/Tarnvale/ShippedPackages.h"
#include "games/Tarnvale/Readouts.h"
#include "games/Tarnvale/yards/YardLevel.h"

#include "components/flow/AchievementLabel.h"

#include <gtest/gtest-spi.h>

#include <filesystem>
#include <set>

using namespace KRN;
using namespace KRN::Test;

namespace {

// The yards that have a level: the yard levels the yards' package lists
// ("yard_<yard>", or two yards, "yard_<yard>_<yard>").
std::vector<std::string> yardsWithALevel()
{
    std::vector<std::string> yards;
    for (const std::string& level : KRN::Test::shippedPackageLevels(YardLevel::yardPackage))
        if (KRN::Test::isYardLevel(level))
            yards.push_back(level.substr(std::string("yard_").size()));
    std::sort(yards.begin(), yards.end());
    return yards;
}

// The notices a yard raises on purpose as it loads, in order; every other
// yard raises none.
std::vector<std::string> expectedNotices(const std::string& yard)
{
    if (yard == "screenYard")
        return {"template VanishedSign not found (reqested by straySign)"};
    return {};
}

class EveryYardLevel : public YardLevel, public ::testing::WithParamInterface<std::string> {};

bool inside(V2f p, const V4f& frame)
{
    return p.x >= frame.x && p.y >= frame.y && p.x <= frame.x + frame.z && p.y <= frame.y + frame.w;
}

// A creature steered by a pilot walks, flies or swims on a movement of its
// own, not on one that sets its body's velocity; an AI bird that grabs turns
// its body itself (the last joint on its node is the grabber's rope).
void expectRealMovements()
{
    const ObjectPool<Node>& nodes = NodeManager::nodes();
    for (u32 k = 0; k < nodes.count(); ++k) {
        const Node* node = &nodes[nodes.usedIds()[k]];
        if (!node->getComponent<PilotBase>())
            continue;
        const bool walks = node->getComponent<KorrinGames::MammalMovement>() || node->getComponent<KorrinGames::Biped>();
        const bool flies = node->getComponent<KorrinGames::BirdFlyingMovement>() != nullptr;
        const bool swims = node->getComponent<KorrinGames::FishMovement>() != nullptr;
        EXPECT_TRUE(walks || flies || swims) << node->fullName().c_str() << " has no movement of its own";
        if (!flies || !node->getComponent<KorrinGames::Grabber>() || node->getComponent<KorrinGames::PlayableCharacter>())
            continue;
        bool animateJoint = true;
        EXPECT_TRUE(node->getPropertyValue("PhysicsAnimator", "animateJoint", &animateJoint));
        EXPECT_FALSE(animateJoint) << node->fullName().c_str() << " drives its grabber's rope";
    }
}

} // namespace

TEST_P(EveryYardLevel, LoadsWithoutNoticeItsFrameHoldsTheYardAndItsGridCoversTheFrame)
{
    const std::string yard = GetParam();
    const std::size_t noticesBefore = Singleton<GUIManager>::instance()->noticeMark();
    // A yard level runs under the kind its descriptor names.
    const std::string desc =
        KRN::Test::readFile(KRN::Test::sourceDir() + "/data/Tarnvale/levels/yard_" + yard + ".desc.xml");
    const std::string kind = desc.find("<kind value=\"Chase\"") != std::string::npos ? "Chase" : "Singleplayer";
    loadYard(yard, 1, kind.c_str());
    ASSERT_EQ(std::string(gameStates->currentStateName().c_str()), kind + ".yard_" + yard);
    EXPECT_EQ(Singleton<SceneManager>::instance()->sceneState(), SceneManager::SceneRunning);
    std::vector<std::string> raised;
    for (const GUIManager::Notification& n : Singleton<GUIManager>::instance()->noticesSince(noticesBefore))
        raised.push_back(n.text);
    EXPECT_EQ(raised, expectedNotices(yard));
    EXPECT_EQ(Singleton<GUIManager>::instance()->noticeMark(), noticesBefore + raised.size()) << "each given once";

    Camera2D* camera = manager->firstActiveCam();
    ASSERT_NE(camera, nullptr);
    const V4f frame = camera->worldFrame();
    EXPECT_LT(frame.z, 1000.0f) << "a frame of its own, not the unbounded one";
    // A level of two yards ("homesYard_flightbehYard") holds both.
    std::set<FixedSymbol> scopes;
    for (std::size_t from = 0, to = 0; from <= yard.size(); from = to + 1) {
        to = std::min(yard.find('_', from), yard.size());
        scopes.insert(FixedSymbolize(yard.substr(from, to - from).c_str()));
    }
    const ObjectPool<Node>& nodes = NodeManager::nodes();
    int bodies = 0;
    for (u32 k = 0; k < nodes.count(); ++k) {
        Node* node = const_cast<Node*>(&nodes[nodes.usedIds()[k]]);
        if (!scopes.count(node->scope()) || node->isOnUILayer() || !node->getComponent<Box2dBody>())
            continue;
        ++bodies;
        EXPECT_TRUE(inside(node->worldPosition(), frame))
            << node->fullName().c_str() << " at " << node->worldPosition().x << ", " << node->worldPosition().y;
    }
    RecordProperty("bodies", bodies);
    expectRealMovements();

    Node* grid = NodeManager::getNode(Symbolize("navGrid"));
    ASSERT_NE(grid, nullptr);
    auto* cells = grid->getComponent<CollisionGrid>();
    ASSERT_NE(cells, nullptr);
    const float size = cells->cellSize();
    EXPECT_GE(float(cells->gridWidth()) * size, frame.z);
    EXPECT_GE(float(cells->gridHeight()) * size, frame.w);
    const V2f first = cells->worldPoint(V2u(0, 0));
    EXPECT_NEAR(first.x - 0.5f * size, frame.x, 0.01f);
    EXPECT_NEAR(first.y - 0.5f * size, frame.y, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Yards, EveryYardLevel, ::testing::ValuesIn(yardsWithALevel()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

namespace {

// A readout a yard level writes for its cases.
struct YardReadout {
    const char* yard;
    const char* node;
    const char* text; // the start of what it shows
};

void PrintTo(const YardReadout& readout, std::ostream* os) { *os << readout.yard << " " << readout.node; }

const YardReadout yardReadouts[] = {
    {"hudYard", "hudYardReadouts.sliverCount", "0/10"},
    {"hudYard", "hudYardReadouts.version", ""}, // its entry is written when progress is saved
    {"pedestalYard", "pedestalHud.storedShards", "pedestal: 0"},
    {"waterYard", "healthGauge.caption", "health"},
    {"creaturesYard", "creaturesHud.stoatState", "stoat: "},
    {"mammalbrainsYard", "mammalbrainsHud.lynxState", "lynx: "},
    {"flightYard", "flightYard.birdState", "bird: "},
};

class YardReadoutShown : public YardLevel, public ::testing::WithParamInterface<YardReadout> {};

} // namespace

// The yard levels keep their readouts, drawn from their start, and the
// check of the levels of play tells each from the game's own.
TEST_P(YardReadoutShown, TheYardLevelDrawsItAndItIsNoneOfTheGamesOwn)
{
    const YardReadout expected = GetParam();
    loadYard(expected.yard);
    FrameDriver::frame(); // the value displays write their text in a frame
    int shown = 0;
    for (const Readout& readout : shownReadouts()) {
        if (readout.node != expected.node)
            continue;
        ++shown;
        EXPECT_EQ(readout.text.rfind(expected.text, 0), 0u) << readout;
        EXPECT_FALSE(readout.forThePlayer) << readout;
    }
    EXPECT_EQ(shown, 1);
}

INSTANTIATE_TEST_SUITE_P(Readouts, YardReadoutShown, ::testing::ValuesIn(yardReadouts));

namespace {

class YardIsolation : public YardLevel {
protected:
    // The flight yard roamer's first ten legs, as its random flight draws them.
    std::vector<V2f> roamersFirstLegs()
    {
        Node* roamer = NodeManager::getNode(Symbolize("flightbehRoamer"));
        Node* player = NodeManager::getNode(Symbolize("thePlayer"));
        EXPECT_TRUE(roamer && player);
        if (!roamer || !player)
            return {};
        auto* flight = roamer->getComponent<KorrinGames::FlyToPosition>();
        std::vector<V2f> legs;
        for (int frame = 0; frame < 60 * 90 && legs.size() < 10; ++frame) {
            // Far from the roamer's sight, whatever the player does.
            player->getComponent<Box2dBody>()->setModelPosition(V2f(-5.0f, 30.0f));
            FrameDriver::frame();
            if (legs.empty() || legs.back() != flight->target())
                legs.push_back(flight->target());
        }
        return legs;
    }
};

} // namespace

TEST_F(YardIsolation, AYardDrawsTheSameAfterAnotherYardWasLoadedAndPlayed)
{
    loadYard("flightbehYard");
    const std::vector<V2f> first = roamersFirstLegs();
    // How many of its ten legs the roamer flies in the 90 s depends on the
    // draws before it (every SoundEvent of the player draws at its load):
    // enough to compare.
    ASSERT_GE(first.size(), 5u);
    std::set<std::pair<float, float>> distinct;
    for (V2f leg : first)
        distinct.insert({leg.x, leg.y});
    EXPECT_GE(distinct.size(), 3u) << "legs drawn at random";

    // The fish yard's fish draw on every stroke and turn.
    switchToYard("fishYard");
    FrameDriver::frames(300);
    switchToYard("flightbehYard");
    // From a fresh start of the clocks, as the first load had.
    FrameDriver::restart();
    EXPECT_EQ(roamersFirstLegs(), first);
}

namespace {

// A case that stops in the middle of its level, as a failed assertion does.
class StopsMidLevel : public YardLevel {
protected:
    static StopsMidLevel* running;
    static void playAndStop()
    {
        running->loadYard("spawnYard");
        FrameDriver::frames(30);
        ASSERT_TRUE(false) << "stopped mid-level";
    }
    static std::size_t liveLabels()
    {
        std::vector<Component*> labels;
        ComponentManager::getComponents(labels, AchievementLabel::_info.type);
        return labels.size();
    }
};
StopsMidLevel* StopsMidLevel::running = nullptr;

} // namespace

// Its teardown unloads the level whatever the outcome: none of its labels is
// left connected for the next level's achievement changes to reach.
TEST_F(StopsMidLevel, TheNextLevelLoadsAndCountsAchievementsAfterACaseThatStoppedMidLevel)
{
    running = this;
    EXPECT_FATAL_FAILURE(playAndStop(), "stopped mid-level");
    ASSERT_GT(liveLabels(), 0u) << "the menus' statistics panel has its label";
    TearDown();
    EXPECT_EQ(liveLabels(), 0u);

    SetUp();
    loadYard("fireYard");
    FrameDriver::frames(10);
    ASSERT_EQ(liveLabels(), 1u);
    StatisticsManager* stats = Singleton<StatisticsManager>::instance();
    stats->addAchievementValue(FixedSymbolize("levelsStarted"), 1);
    std::vector<Component*> labels;
    ComponentManager::getComponents(labels, AchievementLabel::_info.type);
    EXPECT_EQ(static_cast<AchievementLabel*>(labels[0])->text(), TranslateLabelText(stats->achievementText()));
}
