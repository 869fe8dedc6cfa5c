// The game-state manager: the order of a level load, requests during a load,
// the editor's camera across a reload, the load forms, sets, hot keys and
// gamepad pause.
#include "gameflow/FlowFixture.h"

#include "Korrin/Korrin.h"
#include "common/TestSupport.h"
#include "components/box2d/Box2dManager.h"
#include "componentsystem/ComponentClass.h"
#include "componentsystem/ComponentManager.h"
#include "core/EditMode.h"
#include "core/EventManager.h"
#include "core/NodeManager.h"
#include "core/tasks/TaskManager.h"
#include "gameflow/UniqueObjectManager.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "platform/window/InputEvents.h"

#include <cstring>
#include <filesystem>

namespace KRN::Test {

namespace {

std::vector<std::string>& record()
{
    static std::vector<std::string> entries;
    return entries;
}

constexpr const char* Heard[] = {"unloadLevel", "onStartLevelLevel", "ChangeLevel", "levelStarts",
                                 "levelStartsSynced"};

// Records the global events of level loads while its level runs, and its
// own stage 4. On a node named "quitter" it asks the application to quit
// while its level loads.
class FlowRecorder : public Component {
    KRN_COMPONENT(FlowRecorder, Component, 0)
public:
    struct Def : Component::Def {};
    void init(void* data, InitStage::Enum stage) override
    {
        Super::init(data, stage);
        if (stage == InitStage::SceneLoaded) {
            listen<0>();
            listen<1>();
            listen<2>();
            listen<3>();
            listen<4>();
            if (std::strcmp(owner()->name().c_str(), "quitter") == 0)
                MainLoop::setRunning(false);
        }
        if (stage == InitStage::LevelStarted)
            record().push_back("stage 4");
    }
    void update(UpdateStage::Enum) {}

private:
    template <int N>
    void heard(void*)
    {
        record().push_back(Heard[N]);
    }
    template <int N>
    void listen()
    {
        Event* event = the<EventManager>()->getEvent(Symbolize(Heard[N]));
        event->connectMethod<FlowRecorder, &FlowRecorder::heard<N>>(this);
        the<EventManager>()->addSubscriber(this, event);
    }
};

KRN_REGISTER_COMPONENT(FlowRecorder)

// A level whose own enter code asks for another level.
struct Impatient : LevelState {
    using LevelState::LevelState;
    void onEnter() override
    {
        LevelState::onEnter();
        Singleton<GameStateManager>::instance()->loadLevel(FindFixedSymbol("Level"), FindFixedSymbol("beta"));
    }
};

} // namespace

class StateFlow : public FlowTest {
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        record().clear();
        writeLevel("alpha", "Level", R"(<node name="house"><FlowRecorder/></node>)");
        writeLevel("beta", "Level", R"(<node name="shed"><FlowRecorder/></node>)");
        writeLevel("menu", "Menu", R"(<node name="board"/>)");
    }

    void TearDown() override
    {
        Korrin::setStepObserver(nullptr);
        MainLoop::setRunning(true);
        FlowTest::TearDown();
    }

    std::string current() const { return m_gameStates->currentStateName().c_str(); }
    void load(const char* kind, const char* level)
    {
        m_gameStates->loadLevel(FixedSymbolize(kind), FixedSymbolize(level));
    }
    static void key(Key::Code code, bool alt, bool control, bool shift)
    {
        InputEvents::OnKeyPressed.emit(code, alt, control, shift);
    }
    // How many level entries the log shows.
    static size_t entries()
    {
        const std::string text = log();
        size_t n = 0;
        for (size_t at = text.find(": Loading level "); at != std::string::npos; at = text.find(": Loading level ", at + 1))
            ++n;
        return n;
    }
};

TEST_F(StateFlow, ALoadRunsItsStepsInOrder)
{
    m_gameStates->loadGameStates();
    m_gameStates->loadStartLevel();
    Korrin::setStepObserver([](const char* step) {
        if (std::strstr(step, "::levelLoaded") || std::strstr(step, "UserBrightnessConfig::"))
            record().push_back(step);
    });
    // The user's brightness: unbound first, bound again once the render manager is done.
    const std::vector<std::string> tail = {"StatisticsManager::levelLoaded", "InputManager::levelLoaded",
                                           "RenderManager::levelLoaded", "UserBrightnessConfig::onLevelLoaded",
                                           "SavegameManager::levelLoaded"};

    play();
    record().clear();
    load("Level", "beta");
    std::vector<std::string> expected = {"UserBrightnessConfig::onLevelEnded", "unloadLevel", "onStartLevelLevel",
                                         "ChangeLevel", "stage 4", "levelStarts", "levelStartsSynced"};
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(record(), expected);

    // Edit mode: no "levelStartsSynced".
    m_saves->setUser(FixedSymbol());
    record().clear();
    load("Level", "alpha");
    expected = {"UserBrightnessConfig::onLevelEnded", "unloadLevel", "onStartLevelLevel", "ChangeLevel", "stage 4",
                "levelStarts"};
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(record(), expected);
    EXPECT_EQ(Singleton<SceneManager>::instance()->sceneState(), SceneManager::SceneRunning);
}

// A manager destroyed while its level runs (a test's or the game's end) takes
// the level's scene down with it, once: left loaded, the scene's components
// stayed connected to signals the next level's pools outlive.
TEST_F(StateFlow, ShuttingDownOrDestroyingTheManagerUnloadsTheRunningLevelOnce)
{
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "shut down twice");
        m_gameStates->loadGameStates();
        m_gameStates->loadStartLevel();
        play();
        ASSERT_EQ(Singleton<SceneManager>::instance()->sceneState(), SceneManager::SceneRunning);
        ASSERT_NE(NodeManager::getNode(Symbolize("house")), nullptr);
        if (destroy) {
            Singleton<GameStateManager>::destroyInstance();
            m_gameStates = Singleton<GameStateManager>::instance();
            m_gameStates->setGame(&m_game);
            m_gameStates->init();
        } else {
            m_gameStates->shutdown();
            m_gameStates->shutdown();
            EXPECT_EQ(m_gameStates->currentState(), nullptr);
            m_gameStates->init();
        }
        EXPECT_EQ(NodeManager::getNode(Symbolize("house")), nullptr);
        EXPECT_NE(Singleton<SceneManager>::instance()->sceneState(), SceneManager::SceneRunning);
    }
}

TEST_F(StateFlow, ARequestFromALevelsEnterCodeIsDropped)
{
    m_game.make = [](FixedSymbol name, FixedSymbol kind, const std::vector<FixedSymbol>& environments) {
        LevelState* state = std::strcmp(name.c_str(), "alpha") == 0 ? new Impatient(environments)
                                                                     : new LevelState(environments);
        state->setLevelName(name);
        state->setKind(kind);
        return state;
    };
    m_gameStates->loadGameStates();
    m_gameStates->changeState(m_gameStates->defaultState());
    EXPECT_EQ(current(), "Level.alpha");
    EXPECT_TRUE(m_gameStates->pendingLevel().empty());
    // And the next request is taken.
    load("Level", "beta");
    EXPECT_EQ(current(), "Level.beta");
}

TEST_F(StateFlow, AQuitDuringALoadLeavesItPendingAndLaterRequestsAreDropped)
{
    writeLevel("gamma", "Level", R"(<node name="quitter"><FlowRecorder/></node>)");
    m_gameStates->loadGameStates();
    m_gameStates->loadStartLevel();
    load("Level", "gamma");
    EXPECT_STREQ(m_gameStates->pendingLevel().c_str(), "Level.gamma");
    MainLoop::setRunning(true);
    load("Level", "beta");
    EXPECT_EQ(current(), "Level.gamma") << "dropped: a load is still pending";
}

TEST_F(StateFlow, EnteringTheSameLevelTwiceLogsConsecutiveNumbers)
{
    m_gameStates->loadGameStates();
    m_gameStates->loadStartLevel();
    m_gameStates->resetLevel();
    const std::string text = log();
    const size_t second = text.rfind(": Loading level Level.alpha of kind Level");
    ASSERT_NE(second, std::string::npos);
    const size_t lineStart = text.rfind('\n', second) + 1;
    const int n = std::stoi(text.substr(lineStart, second - lineStart));
    EXPECT_NE(text.find("\n" + std::to_string(n - 1) + ": Loading level Level.alpha of kind Level"), std::string::npos)
        << text;
}

TEST_F(StateFlow, ReloadingWithTheEditorShownKeepsTheEditorsCamera)
{
    m_gameStates->loadGameStates();
    m_gameStates->loadStartLevel();
    EditorService* editor = EditMode::editor();
    editor->setActive(true);
    Camera2D* director = Singleton<RenderManager>::instance()->directorsCam();
    ASSERT_NE(director, nullptr);
    director->setTargetPosition(V2f(7.0f, 8.0f), true);
    director->setZoom(2.0f, true);

    m_gameStates->resetLevel();
    EXPECT_TRUE(editor->active());
    director = Singleton<RenderManager>::instance()->directorsCam();
    EXPECT_EQ(director->position(), V2f(7.0f, 8.0f));
    EXPECT_EQ(director->targetPosition(), V2f(7.0f, 8.0f));
    EXPECT_FLOAT_EQ(director->zoom(), 2.0f);

    // Another level starts with its own view.
    load("Level", "beta");
    EXPECT_TRUE(editor->active());
    EXPECT_NE(Singleton<RenderManager>::instance()->directorsCam()->position(), V2f(7.0f, 8.0f));
    editor->setActive(false);
}

TEST_F(StateFlow, LoadFormsByIndexNextRandomAndSet)
{
    m_gameStates->loadGameStates();
    m_gameStates->loadStartLevel();
    ASSERT_EQ(m_gameStates->levelNames().size(), 3u);
    m_gameStates->loadLevel(unsigned(m_gameStates->levelNames().size()) + 1);
    EXPECT_EQ(current(), std::string(m_gameStates->levelName(1).c_str())) << "index modulo the count";

    load("Level", "alpha");
    m_gameStates->loadNextLevel();
    EXPECT_EQ(current(), "Level.beta");
    m_gameStates->loadNextLevel();
    EXPECT_EQ(current(), "Level.alpha") << "wraps within the kind";

    std::srand(3);
    for (int i = 0; i < 5; ++i) {
        const std::string before = current();
        m_gameStates->loadRandomLevel(false);
        EXPECT_NE(current(), before);
        EXPECT_EQ(m_gameStates->currentLevelKind(), FindFixedSymbol("Level"));
    }

    m_gameStates->addLevelToSet("menu", "Menu", "", "tour");
    m_gameStates->addLevelToSet("beta", "Level", "", "tour");
    m_gameStates->activateSet("tour");
    EXPECT_EQ(m_gameStates->numLevelsInSet(), 2u);
    m_gameStates->loadFirstLevelFromSet();
    EXPECT_EQ(current(), "Menu.menu");
    m_gameStates->loadNextLevelFromSet();
    EXPECT_EQ(current(), "Level.beta");
    EXPECT_EQ(m_gameStates->currentSetLevel(), 1u);
    // One past the last: the start level (outside edit mode, where the last
    // edited level would come first).
    play();
    m_gameStates->loadLevelFromSet(m_gameStates->numLevelsInSet());
    EXPECT_EQ(current(), "Level.alpha");
}

// The game's class names the kind its state bears: "Menu" and "Hunt"
// levels become "GameLevel.<name>" and are still found by the kind their
// descriptor, the package and a set name.
TEST_F(StateFlow, ALevelIsFoundByItsDescriptorsKindWhenItsStateBearsAnother)
{
    writeLevel("hunt", "Hunt", R"(<node name="prey"/>)");
    m_package->startKind = FixedSymbolize("Menu");
    m_package->startLevel = FixedSymbolize("menu");
    m_game.make = [](FixedSymbol name, FixedSymbol kind, const std::vector<FixedSymbol>& environments) {
        auto* state = new LevelState(environments);
        state->setLevelName(name);
        state->setKind(std::strcmp(kind.c_str(), "Level") == 0 ? kind : FixedSymbolize("GameLevel"));
        return state;
    };
    play();
    m_gameStates->loadGameStates();
    m_gameStates->loadStartLevel();
    EXPECT_EQ(current(), "GameLevel.menu") << "the start level, not the fall-back's nothing";

    load("Hunt", "hunt");
    EXPECT_EQ(current(), "GameLevel.hunt");
    load("Level", "beta");
    load("GameLevel", "hunt");
    EXPECT_EQ(current(), "GameLevel.hunt") << "the registered name works too";

    m_gameStates->addLevelToSet("menu", "Menu", "", "tour");
    m_gameStates->activateSet("tour");
    m_gameStates->loadFirstLevelFromSet();
    EXPECT_EQ(current(), "GameLevel.menu");

    // Registering again keeps the one state per level.
    const size_t count = m_gameStates->levelNames().size();
    m_gameStates->registerLevel(FixedSymbolize("hunt"), FixedSymbolize("Hunt"), FixedSymbol());
    EXPECT_EQ(m_gameStates->levelNames().size(), count);
}

// The level's statistics label shows the frame rate, time scale, package
// and level in edit mode only.
TEST_F(StateFlow, TheStatisticsLabelShowsOnlyInEditMode)
{
    writeLevel("stats", "Level", R"(<node name="editModeStatsLabel"><BitmapFontLabel/></node>)");
    m_gameStates->loadGameStates();
    load("Level", "stats");
    Node* node = NodeManager::getNode(FindSymbol("editModeStatsLabel"));
    ASSERT_NE(node, nullptr);
    Component* label = node->getComponentByType(ComponentManager::getInfo(FixedSymbolize("BitmapFontLabel"))->type);
    ASSERT_NE(label, nullptr);
    LevelState* state = m_gameStates->level(FindFixedSymbol("Level.stats"));
    state->update();
    EXPECT_TRUE(label->active());
    std::string text;
    label->getProperty("text")->getString(label, text);
    EXPECT_NE(text.find("FPS"), std::string::npos) << text;
    EXPECT_NE(text.find(" - stats"), std::string::npos) << text;
    play();
    state->update();
    EXPECT_FALSE(label->active());
}

TEST_F(StateFlow, ADeferredLoadRunsWithTheTasksAtTheEndOfTheFrame)
{
    m_gameStates->loadGameStates();
    m_gameStates->loadStartLevel();
    m_gameStates->setPendingLevel(FixedSymbolize("Level.beta"));
    m_gameStates->setLoadLevelTask();
    EXPECT_EQ(current(), "Level.alpha");
    Singleton<TaskManager>::instance()->update();
    EXPECT_EQ(current(), "Level.beta");
    EXPECT_TRUE(m_gameStates->pendingLevel().empty());

    // A pending name that no state bears by then loads nothing.
    m_gameStates->setPendingLevel(FixedSymbolize("Level.gone"));
    m_gameStates->setLoadLevelTask();
    Singleton<TaskManager>::instance()->update();
    EXPECT_EQ(current(), "Level.beta");
    EXPECT_TRUE(m_gameStates->pendingLevel().empty());
}

TEST_F(StateFlow, WithoutLevelsTheIndexFormsAndRandomLoadsLoadNothing)
{
    m_package->levels.clear();
    m_gameStates->loadGameStates();
    ASSERT_TRUE(m_gameStates->levelNames().empty());
    m_gameStates->loadLevel(4u);
    m_gameStates->resetLevel();
    m_gameStates->loadRandomLevel(FixedSymbolize("Level"), true);
    m_gameStates->loadRandomLevel(true);
    EXPECT_EQ(m_gameStates->currentState(), nullptr);
    EXPECT_NE(log().find("There are no levels: reloading the level loads nothing"), std::string::npos) << log();
    EXPECT_NE(log().find("There are no levels of kind Level: a random level loads nothing"), std::string::npos);
}

TEST_F(StateFlow, TheRandomCustomSetStopsWhenEveryMultiplayerLevelIsInIt)
{
    m_gameStates->loadGameStates();
    m_gameStates->addLevelToSet("alpha", "Level", "", "Multiplayer");
    m_gameStates->addLevelToSet("beta", "Level", "", "Multiplayer");
    std::srand(11);
    m_gameStates->randomizeCustomSet();
    const auto& custom = m_gameStates->getSet("RANDOM").levels;
    ASSERT_EQ(custom.size(), 2u) << "five draws, two levels to draw";
    EXPECT_NE(custom[0].name, custom[1].name);
    m_gameStates->addRandomLevelToCustomSet();
    EXPECT_EQ(m_gameStates->getSet("RANDOM").levels.size(), 2u);
}

TEST_F(StateFlow, OneHintPerLoad)
{
    write("configuration/hints.xml", R"(<root><hint kind="Level" hint="one"/><hint kind="Level" hint="two"/>
        <hint kind="Level" hint="three"/></root>)");
    m_gameStates->init();
    m_gameStates->loadGameStates();
    m_gameStates->loadStartLevel();
    const FixedSymbol hint = m_gameStates->getRandomHint(FindFixedSymbol("Level"));
    EXPECT_FALSE(hint.empty());
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(m_gameStates->getRandomHint(FindFixedSymbol("Level")), hint);
}

// ---- Hot keys

TEST_F(StateFlow, RestartKeyOnlyWithTheEditorHiddenAndStatsResetKeyOnlyWithItShown)
{
    m_gameStates->loadGameStates();
    m_gameStates->loadStartLevel();
    EditorService* editor = EditMode::editor();
    const size_t before = entries();

    editor->setActive(true);
    key(Key::N, false, true, true);
    EXPECT_TRUE(m_saves->user().empty()) << "Ctrl+Shift+N with the editor shown: nothing";
    editor->setActive(false);
    key(Key::R, true, true, true);
    EXPECT_EQ(entries(), before) << "Ctrl+Alt+Shift+R with the editor hidden: nothing";

    writeFile(syncFolder() + "user.alpha.sync.xml", "<root/>");
    key(Key::N, false, true, true);
    EXPECT_FALSE(m_saves->user().empty()) << "a new game has a save user";
    EXPECT_FALSE(std::filesystem::exists(syncFolder() + "user.alpha.sync.xml")) << "and no progress";
    EXPECT_EQ(entries(), before + 1);
    EXPECT_EQ(current(), "Level.alpha");
}

TEST_F(StateFlow, TimeScaleKeysStayWithinZeroAndTen)
{
    m_gameStates->loadGameStates();
    m_gameStates->loadStartLevel();
    Korrin* korrin = Singleton<Korrin>::instance();
    korrin->setTimeScale(9.95f);
    key(Key::PLUS, false, false, false);
    EXPECT_FLOAT_EQ(korrin->timeScale(), 10.0f);
    key(Key::PLUS, false, false, false);
    EXPECT_FLOAT_EQ(korrin->timeScale(), 10.0f);
    korrin->setTimeScale(0.05f);
    key(Key::MINUS, false, false, false);
    EXPECT_FLOAT_EQ(korrin->timeScale(), 0.0f);
    key(Key::NUM0, false, false, false);
    EXPECT_FLOAT_EQ(korrin->timeScale(), 1.0f);

    // Not with the editor shown, and not outside edit mode.
    EditMode::editor()->setActive(true);
    key(Key::MINUS, false, false, false);
    EXPECT_FLOAT_EQ(korrin->timeScale(), 1.0f);
    EditMode::editor()->setActive(false);
    play();
    key(Key::MINUS, false, false, false);
    EXPECT_FLOAT_EQ(korrin->timeScale(), 1.0f);
}

TEST_F(StateFlow, EditModeKeysFlipTheirSwitchesAndReloadSaveAndPlayKeysSwitchTheUser)
{
    m_gameStates->loadGameStates();
    m_gameStates->loadStartLevel();
    Korrin* korrin = Singleton<Korrin>::instance();
    const size_t before = entries();

    key(Key::F3, false, false, false);
    key(Key::F4, false, false, false);
    key(Key::F5, false, false, false);
    EXPECT_TRUE(Box2dManager::drawShapes() && Box2dManager::drawJoints() && Box2dManager::drawCenterOfMass());
    key(Key::F3, false, false, false);
    EXPECT_FALSE(Box2dManager::drawShapes());
    key(Key::F1, false, false, false);
    key(Key::F6, false, false, false);
    EXPECT_TRUE(korrin->debugStageActive() && korrin->debugStageExtraActive());
    key(Key::F1, false, false, false);
    key(Key::F6, false, false, false);
    key(Key::E, false, true, false);
    EXPECT_TRUE(EditMode::editor()->active());
    key(Key::E, false, true, false);
    key(Key::P, false, true, false);
    EXPECT_TRUE(korrin->paused());
    key(Key::P, false, true, false);
    EXPECT_FALSE(korrin->paused());
    key(Key::R, false, true, false);
    EXPECT_EQ(entries(), before + 1) << "Ctrl+R reloads in edit mode";

    // Ctrl+Shift+L: the save user back and the saved level; Ctrl+Shift+X: edit mode and a reload.
    key(Key::L, false, true, true);
    EXPECT_FALSE(m_saves->user().empty());
    EXPECT_EQ(entries(), before + 2);
    key(Key::F4, false, false, false);
    EXPECT_TRUE(Box2dManager::drawJoints()) << "edit-mode keys do nothing outside edit mode";
    key(Key::X, false, true, true);
    EXPECT_TRUE(m_saves->user().empty());
    EXPECT_EQ(entries(), before + 3);
    Box2dManager::setDrawJoints(false);
    Box2dManager::setDrawCenterOfMass(false);
}

// Switching the editor on and off keeps the player's progress: edit mode
// empties the unique-object registry at its reload, and Ctrl+Shift+L reads
// the registry back before it loads the checkpoint's level, so the next save
// writes what the player had.
TEST_F(StateFlow, EditModeAndBackKeepsThePlayersUniqueObjectsAndCheckpoint)
{
    m_gameStates->loadGameStates();
    play();
    m_gameStates->loadStartLevel();
    ASSERT_EQ(current(), "Level.alpha");
    UniqueObjectManager* registry = Singleton<UniqueObjectManager>::instance();
    const auto identity = [](const char* level, const char* path, const char* templateName) {
        return UniqueObjectInfo(FixedSymbolize(level), FixedSymbolize(path), FixedSymbolize(templateName));
    };
    const UniqueObjectInfo shard = identity("Level.alpha", "shard1", "shard");
    const UniqueObjectInfo pedestal = identity("Level.alpha", "pedestal", "");
    const UniqueObjectInfo gem = identity("Level.alpha", "gem1", "gem");
    registry->consumeObject(shard);
    registry->registerTemplateStorage("gem", pedestal);
    registry->storeTemplateObject(pedestal, gem);
    registry->setCheckpoint(identity("Level.beta", "flag", ""));
    ASSERT_TRUE(m_saves->saveProgress(nullptr));

    key(Key::X, false, true, true);
    ASSERT_TRUE(m_saves->user().empty());
    EXPECT_FALSE(registry->isObjectConsumed(shard)) << "edit mode starts from the shipped state";
    key(Key::L, false, true, true);
    EXPECT_EQ(current(), "Level.beta") << "the checkpoint's level";
    EXPECT_TRUE(registry->isObjectConsumed(shard));
    EXPECT_EQ(registry->numStoredTemplateObjects(pedestal, "gem"), 1u);
    EXPECT_EQ(registry->checkpoint(), identity("Level.beta", "flag", ""));

    ASSERT_TRUE(m_saves->saveProgress(nullptr));
    const std::string saved = readFile(syncFolder() + "user.uo.xml");
    for (const char* kept : {"<checkpoint levelName=\"Level.beta\" path=\"flag\"", "path=\"shard1\"",
                             "path=\"gem1\""})
        EXPECT_NE(saved.find(kept), std::string::npos) << kept << "\n" << saved;
}

// ---- Gamepads

TEST_F(StateFlow, StartPausesOutsideMenusWhileGamepadPauseIsOn)
{
    m_gameStates->loadGameStates();
    m_gameStates->loadStartLevel();
    Korrin* korrin = Singleton<Korrin>::instance();
    EXPECT_FALSE(m_gameStates->gamepadPauseEnabled()) << "every load switches it off";
    InputEvents::OnGamepadButtonReleasedWithDuration.emit(2, Joy::Start);
    EXPECT_FALSE(korrin->paused());

    m_gameStates->setGamepadPauseEnabled(true);
    InputEvents::OnGamepadButtonReleasedWithDuration.emit(2, Joy::Select);
    EXPECT_FALSE(korrin->paused());
    InputEvents::OnGamepadButtonReleasedWithDuration.emit(2, Joy::Start);
    EXPECT_TRUE(korrin->paused());
    EXPECT_EQ(m_gameStates->pausingGamepad(), 2);
    korrin->setPaused(false);

    Singleton<EventManager>::instance()->getEvent(Symbolize("gamepadUnplugged"))->emit(nullptr);
    EXPECT_TRUE(korrin->paused());
    EXPECT_EQ(m_gameStates->pausingGamepad(), -1);
    korrin->setPaused(false);

    load("Menu", "menu");
    m_gameStates->setGamepadPauseEnabled(true);
    InputEvents::OnGamepadButtonReleasedWithDuration.emit(0, Joy::Start);
    Singleton<EventManager>::instance()->getEvent(Symbolize("gamepadUnplugged"))->emit(nullptr);
    EXPECT_FALSE(korrin->paused()) << "not in a menu";
}

// The game states pause through the application: the game hears of every
// change ("pauseToggled") with the application object as payload.
TEST_F(StateFlow, PausesFromTheGameStatesTellTheGame)
{
    m_gameStates->loadGameStates();
    m_gameStates->loadStartLevel();
    Korrin* korrin = Singleton<Korrin>::instance();
    struct Heard {
        std::vector<void*> payloads;
        void on(void* payload) { payloads.push_back(payload); }
    } heard;
    Event* toggled = Singleton<EventManager>::instance()->getEvent(Symbolize("pauseToggled"));
    toggled->connectMethod<Heard, &Heard::on>(&heard);

    m_gameStates->setGamepadPauseEnabled(true);
    InputEvents::OnGamepadButtonReleasedWithDuration.emit(2, Joy::Start);
    key(Key::P, false, true, false);
    m_gameStates->setGamepadPauseEnabled(true);
    Singleton<EventManager>::instance()->getEvent(Symbolize("gamepadUnplugged"))->emit(nullptr);
    key(Key::P, false, true, false);
    toggled->disconnect(&heard);

    EXPECT_FALSE(korrin->paused());
    EXPECT_EQ(heard.payloads, std::vector<void*>(4, korrin)) << "Start, Ctrl+P, an unplugged gamepad, Ctrl+P";
}

} // namespace KRN::Test
