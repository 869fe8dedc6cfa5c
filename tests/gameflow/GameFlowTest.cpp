// The part of game flow that brings a level up: packages, level states, the
// start state and the level's shipped progress.
#include "gameflow/LevelFixture.h"

#include "Korrin/Korrin.h"
#include "gameflow/KorrinGame.h"
#include "common/TestSupport.h"
#include "core/EventManager.h"
#include "core/NodeManager.h"
#include "gameflow/GameStateManager.h"
#include "gameflow/SavegameManager.h"
#include "platform/os/System.h"

#include <algorithm>
#include <regex>
#include <string>

namespace KRN::Test {

namespace {

// Makes plain level states, as the game does.
struct LevelGame : KorrinGame {
    void shutdown() override {}
    void preInit() override {}
    void init() override {}
    void initStructs() override {}
    LevelState* createLevelState(FixedSymbol name, FixedSymbol kind, FixedSymbol group) override
    {
        auto* state = new LevelState(Singleton<GameStateManager>::instance()->getEnvironmentGroup(group.c_str()));
        state->setLevelName(name);
        state->setKind(kind);
        return state;
    }
};

struct Counter {
    int calls = 0;
    void on(void*) { ++calls; }
};

} // namespace

class GameFlow : public LevelTest {
protected:
    void SetUp() override
    {
        LevelTest::SetUp();
        m_gameStates = Singleton<GameStateManager>::instance();
        m_gameStates->setGame(&m_game);
        m_gameStates->init();
        write("levels/alpha.desc.xml", R"(<root><kind value="Level"/><envs value="hills, coast"/></root>)");
        write("levels/beta.desc.xml", R"(<root><kind value="Menu"/><envs value="coast"/></root>)");
        write("levels/gamma.desc.xml", R"(<root><kind value="Level"/><envs value="../../x, hills"/></root>)");
        write("levels/nokind.desc.xml", R"(<root><envs value="hills"/></root>)");
        write("levels/unlisted.desc.xml", R"(<root><kind value="Level"/><envs value=""/></root>)");
        write("levels/alpha.objects.xml", R"(<root><node name="house"/></root>)");
        write("levels/beta.objects.xml", R"(<root><node name="menu"/></root>)");
        m_package->levels = {FixedSymbolize("alpha"), FixedSymbolize("beta"), FixedSymbolize("gamma"),
                             FixedSymbolize("nokind")};
    }

    void TearDown() override
    {
        m_gameStates->shutdown();
        Singleton<GameStateManager>::destroyInstance();
        LevelTest::TearDown();
    }

    LevelGame m_game;
    GameStateManager* m_gameStates = nullptr;
};

TEST_F(GameFlow, OneLevelStatePerListedLevelWithItsKindAndEnvironments)
{
    m_gameStates->loadGameStates();

    std::vector<std::string> names;
    for (FixedSymbol n : m_gameStates->levelNames())
        names.emplace_back(n.c_str());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Level.alpha", "Level.gamma", "Menu.beta"}));
    ASSERT_NE(m_gameStates->defaultState(), nullptr);
    EXPECT_STREQ(m_gameStates->defaultState()->name().c_str(), "splashScreen");

    LevelState* alpha = m_gameStates->level(FindFixedSymbol("Level.alpha"));
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->levelName(), FindFixedSymbol("alpha"));
    EXPECT_EQ(alpha->environments(), (std::vector<FixedSymbol>{FindFixedSymbol("hills"), FindFixedSymbol("coast")}));
    // An environment name that would leave its folder is left out.
    LevelState* gamma = m_gameStates->level(FindFixedSymbol("Level.gamma"));
    ASSERT_NE(gamma, nullptr);
    EXPECT_EQ(gamma->environments(), std::vector<FixedSymbol>{FindFixedSymbol("hills")});
    EXPECT_NE(log().find("environment name '../../x' is not a plain file name"), std::string::npos);
}

TEST_F(GameFlow, EnteringTheStartStateLoadsAndStartsTheStartLevel)
{
    m_gameStates->loadGameStates();
    Counter starts;
    // Events do not survive the unload of a level: connected before this
    // test's first load.
    Event* event = Singleton<EventManager>::instance()->getEvent(Symbolize("levelStarts"));
    event->connectMethod<Counter, &Counter::on>(&starts);

    m_gameStates->changeState(m_gameStates->defaultState());
    EXPECT_STREQ(m_gameStates->currentStateName().c_str(), "Level.alpha");
    EXPECT_EQ(Singleton<SceneManager>::instance()->sceneState(), SceneManager::SceneRunning);
    const SceneDescription* current = Singleton<SceneManager>::instance()->currentScene();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->owner, m_gameStates->level(FindFixedSymbol("Level.alpha")));
    Node* house = NodeManager::getNode(FindSymbol("house"));
    ASSERT_NE(house, nullptr);
    EXPECT_EQ(house->initStage(), int(InitStage::LevelStarted));
    EXPECT_EQ(starts.calls, 1);
    // The log numbers the level entries of the whole process, whatever
    // loaded before this test.
    std::smatch entry;
    const std::string first = log();
    ASSERT_TRUE(std::regex_search(first, entry, std::regex("(\\d+): Loading level Level\\.alpha of kind Level")))
        << first;
    const int number = std::stoi(entry[1].str());
    EXPECT_NE(first.find("------------- Loading took "), std::string::npos);

    // Another level: the first one's scene is gone, the new one's is there.
    Singleton<Korrin>::instance()->setSkipFrame(false);
    m_gameStates->loadLevel(FindFixedSymbol("Menu"), FindFixedSymbol("beta"));
    EXPECT_TRUE(Singleton<Korrin>::instance()->skipFrame()) << "the frame that loads a level ends after its input";
    EXPECT_STREQ(m_gameStates->currentStateName().c_str(), "Menu.beta");
    EXPECT_EQ(NodeManager::getNode(FindSymbol("house")), nullptr);
    EXPECT_NE(NodeManager::getNode(FindSymbol("menu")), nullptr);
    EXPECT_NE(log().find(std::to_string(number + 1) + ": Loading level Menu.beta of kind Menu"), std::string::npos)
        << log();
}

TEST_F(GameFlow, ALevelNoStateBearsFallsBackToTheStartLevel)
{
    m_gameStates->loadGameStates();
    m_gameStates->loadLevel(FixedSymbolize("Level"), FixedSymbolize("nowhere"));
    EXPECT_STREQ(m_gameStates->currentStateName().c_str(), "Level.alpha");

    // In edit mode the last edited level comes first: the load just made it alpha.
    EXPECT_STREQ(m_package->lastEditedLevelName.c_str(), "alpha");

    // Without a start level state, nothing loads and the log says why.
    m_package->lastEditedLevelName = m_package->lastEditedLevelKind = FixedSymbol();
    m_package->startLevel = FixedSymbolize("nokind");
    m_gameStates->loadGameStates();
    m_gameStates->loadStartLevel();
    EXPECT_EQ(m_gameStates->currentState(), nullptr);
    EXPECT_NE(log().find("The start level Level.nokind of package testPackage has no state"), std::string::npos);
}

TEST_F(GameFlow, LeavingALevelStateUnloadsItsScene)
{
    m_gameStates->loadGameStates();
    m_gameStates->loadStartLevel();
    ASSERT_GT(NodeManager::numNodes(), 0u);
    m_gameStates->shutdown();
    EXPECT_EQ(NodeManager::numNodes(), 0u);
    EXPECT_EQ(Singleton<SceneManager>::instance()->sceneState(), SceneManager::SceneUnloading);
}

TEST_F(GameFlow, TheLevelsSyncFileIsItsProgressWhenThereIsNoSaveUser)
{
    write("levels/alpha.sync.xml", R"(<root><node name="chest" persistent="true"/></root>)");
    m_gameStates->loadGameStates();
    LevelState* alpha = m_gameStates->level(FindFixedSymbol("Level.alpha"));
    SavegameManager* saves = Singleton<SavegameManager>::instance();

    m_gameStates->loadStartLevel();
    Node* chest = NodeManager::getNode(FindSymbol("chest"));
    ASSERT_NE(chest, nullptr);
    EXPECT_EQ(chest->scope(), SceneManager::levelScope());
    // Shipped progress is not the user's: nothing came from a save.
    EXPECT_FALSE(saves->userProgressLoaded());
    EXPECT_FALSE(chest->loadedFromDump());

    // A level without one restores nothing.
    LevelState other({});
    other.setLevelName(FixedSymbolize("beta"));
    EXPECT_FALSE(saves->loadLevelProgress(describeScene(&other)));
    EXPECT_TRUE(saves->loadLevelProgress(describeScene(alpha)));
    EXPECT_FALSE(saves->userProgressLoaded());
}

TEST_F(GameFlow, ShippedPackagesAreFoundAndMasterIsActivated)
{
    PackageManager* packages = Singleton<PackageManager>::instance();
    packages->clear();
    write("packages/master.package.xml", R"(<root friendlyName="Main" startKind="Level" startLevel="alpha" levels="alpha, beta"/>)");
    write("packages/extra.package.xml", R"(<root friendlyName="More" startKind="Menu" startLevel="beta" levels="beta"/>)");
    write("packages/notes.txt", "not a package");
    packages->loadAll();
    packages->activateMaster(false);

    ASSERT_NE(packages->master(), nullptr);
    EXPECT_EQ(packages->activePackage(), packages->master());
    EXPECT_TRUE(packages->isCorePackageActive());
    EXPECT_FALSE(packages->isEditablePackageActive());
    EXPECT_EQ(packages->master()->levels, (std::vector<FixedSymbol>{FindFixedSymbol("alpha"), FindFixedSymbol("beta")}));
    EXPECT_EQ(packages->currentDataFolder(), System::projectResourcePath());
    EXPECT_EQ(packages->currentGlobalFolder(), System::globalResourcePath());
    ASSERT_NE(packages->package(FindFixedSymbol("extra")), nullptr);
    EXPECT_STREQ(packages->package(FindFixedSymbol("extra"))->friendlyName.c_str(), "More");

    // With load, the states are built and the start level loads.
    packages->activate(FindFixedSymbol("master"), true);
    EXPECT_STREQ(m_gameStates->currentStateName().c_str(), "Level.alpha");
}

TEST_F(GameFlow, AMissingMasterPackageIsFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Singleton<PackageManager>::instance()->clear();
    write("packages/other.package.xml", R"(<root startLevel="alpha"/>)");
    EXPECT_DEATH(Singleton<PackageManager>::instance()->loadAll(), "master package \\(.*packages/master.package.xml\\) "
                                                                   "is missing or corrupt!");
}

TEST_F(GameFlow, PackageNamesThatAreNotPlainNamesAreRefused)
{
    Package bad;
    bad.name = FixedSymbolize("../evil");
    EXPECT_EQ(Singleton<PackageManager>::instance()->addPackage(bad), nullptr);
    bad.name = FixedSymbolize("a/b");
    EXPECT_EQ(Singleton<PackageManager>::instance()->addPackage(bad), nullptr);
}

TEST_F(GameFlow, EditModeRemembersTheLastEditedLevelOfAnEditablePackage)
{
    m_gameStates->loadGameStates();
    Singleton<PackageManager>::instance()->activate(m_package, false);
    m_gameStates->loadStartLevel();
    const std::string meta = readFile(PackageManager::metaInfoPath());
    EXPECT_NE(meta.find("lastEditedPackage=\"testPackage\""), std::string::npos) << meta;
    EXPECT_NE(meta.find("<ptestPackage lastEditedLevelName=\"alpha\" lastEditedLevelKind=\"Level\""),
              std::string::npos)
        << meta;
}

} // namespace KRN::Test
