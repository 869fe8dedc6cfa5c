#pragma once

// Levels played as the player plays them: the game started in play mode
// (the login user, a fresh save folder), frames of the game's own loop, and
// the player's keys given as window events through the event source. A
// walkthrough plays a recording from the level's start and checks every
// frame that camera1's view holds the player's bird, then that the next
// level loaded and that nothing raised a notice.
//
// Logic frames are not drawn; a case draws only the frames it reads back.
#include "Tarnvale/GameStructs.h"
#include "Tarnvale/levels/GameLevel.h"
#include "games/Tarnvale/DemoSupport.h"

#include <SFML/Window/Event.hpp>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace KRN::Test {

// The levels played under another kind than "Singleplayer".
struct LevelKind {
    const char* level;
    const char* kind;
};
inline constexpr LevelKind otherLevelKinds[] = {
    {"chase", "Chase"},
};
inline std::string levelKind(const std::string& level)
{
    for (const LevelKind& other : otherLevelKinds)
        if (level == other.level)
            return other.kind;
    return "Singleplayer";
}
// The game state a level runs as: "<kind>.<level>".
inline std::string levelState(const std::string& level) { return levelKind(level) + "." + level; }

// Keys held down for a stretch of frames; a recording is its stretches in order.
struct Held {
    int frames;
    std::vector<sf::Keyboard::Key> keys;
};
using Recording = std::vector<Held>;

// What a walkthrough saw.
struct WalkResult {
    int frames = 0;          // frames played
    int framesOutOfView = 0; // frames of the level in which the view did not hold the bird
    std::string firstOutOfView;
    std::string stateAtEnd;  // the game state once the recording (and the settling) ended
    int exitsTaken = 0;      // level ends ("levelEnds": an exit taken)
    std::vector<std::string> notices;
};

class LevelPlay : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(GLTestContext::ensure(&error)) << error;
        manager = startDemoEngine(game);
        // No progress left by a case of another kind in this process.
        KorrinGames::SingleplayerSession::init();
        // 16:9, as the game's window.
        Singleton<RenderContext>::instance()->setWindowSize(V2u(64, 36));
        // The input as the game starts it, with the window's event pump.
        input()->init();
        removeProgress();
    }
    // Whatever the case's outcome, its level unloads before the engine stops,
    // and the next case starts with no progress and no keys down.
    void TearDown() override
    {
        input()->resetAllKeys();
        if (Singleton<GameStateManager>::exists())
            Singleton<GameStateManager>::instance()->shutdown();
        KorrinGames::SingleplayerSession::init();
        Singleton<SavegameManager>::destroyInstance();
        input()->shutdown();
        Singleton<InputManager>::destroyInstance();
        if (manager)
            stopEngine(manager);
        removeProgress();
    }
    // The login user's progress in each shipped package a case may start.
    static void removeProgress()
    {
        for (const char* package : {"master", "yards"})
            std::filesystem::remove_all(std::string(System::syncPath().c_str()) + package);
    }

    static InputManager* input() { return Singleton<InputManager>::instance(); }

    // The game as start-up starts it in play mode: the shipped package, the
    // login user's progress, then the start level, here `kind`.`level`
    // unless the progress names another. The random source is seeded first.
    // The package is the game's own unless named (the yards' "yards").
    GameStateManager* startGame(const char* kind, const char* level, unsigned seed = 1,
                                const char* package = nullptr)
    {
        PackageManager* packages = Singleton<PackageManager>::instance();
        packages->loadAll();
        Package* named = package ? packages->package(FixedSymbolize(package)) : nullptr;
        EXPECT_TRUE(named || !package) << "no package " << package;
        if (named)
            packages->activate(named, false);
        else
            packages->activateMaster(false);
        if (Package* active = packages->activePackage()) {
            active->startKind = FixedSymbolize(kind);
            active->startLevel = FixedSymbolize(level);
        }
        SavegameManager* saves = Singleton<SavegameManager>::instance();
        saves->setUser(FixedSymbolize(System::username().c_str()));
        GameStateManager* gameStates = Singleton<GameStateManager>::instance();
        gameStates->setGame(&game);
        gameStates->init();
        gameStates->loadGameStates();
        saves->loadProgress();
        std::srand(seed);
        gameStates->changeState(gameStates->defaultState());
        // As start-up: the clocks start once the first level has loaded.
        FrameDriver::restart();
        return gameStates;
    }
    GameStateManager* startInLevel(const char* level, unsigned seed = 1)
    {
        return startGame(levelKind(level).c_str(), level, seed);
    }

    // Quits the game (saving as a quit does) and starts it again as
    // start-up does: the start level is the one the progress names.
    GameStateManager* restartGame()
    {
        return quitAndStartAgain(game);
    }

    // The login user's progress in the game's package (or the named one), as
    // a save leaves it: the attributes of its root element.
    static void writeProgress(const std::string& attributes, const char* package = "master")
    {
        const std::string folder = std::string(System::syncPath().c_str()) + package;
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/user.progress.xml") << "<root " << attributes << " />";
    }

    static std::string stateName()
    {
        return Singleton<GameStateManager>::exists()
                   ? std::string(Singleton<GameStateManager>::instance()->currentStateName().c_str())
                   : std::string();
    }
    static Node* bird() { return KorrinGames::SingleplayerSession::getPlayerNode(); }
    Camera2D* camera() const { return manager->getCamera("camera1"); }

    static std::size_t noticeMark() { return Singleton<GUIManager>::instance()->noticeMark(); }
    // The texts given after the mark, once each.
    static std::vector<std::string> noticesSince(std::size_t mark)
    {
        std::vector<std::string> texts;
        for (const GUIManager::Notification& n : Singleton<GUIManager>::instance()->noticesSince(mark))
            texts.push_back(n.text);
        return texts;
    }

    // A window key event for the next frame's input.
    void key(sf::Keyboard::Key code, bool pressed)
    {
        m_queued.push_back(keyEvent(code, pressed));
        if (pressed)
            m_down.insert(code);
        else
            m_down.erase(code);
    }
    // From the next frame on exactly these keys are down.
    void hold(const std::vector<sf::Keyboard::Key>& keys)
    {
        const std::set<sf::Keyboard::Key> wanted(keys.begin(), keys.end());
        for (sf::Keyboard::Key down : std::set<sf::Keyboard::Key>(m_down))
            if (!wanted.count(down))
                key(down, false);
        for (sf::Keyboard::Key code : wanted)
            if (!m_down.count(code))
                key(code, true);
    }

    // Presses `code` alone for a frame, then lets it go for one.
    void tap(sf::Keyboard::Key code)
    {
        hold({code});
        frame();
        hold({});
        frame();
    }

    static bool paused() { return Singleton<Korrin>::instance()->paused(); }
    // The running level's menu machine's state.
    static std::string menuState()
    {
        KorrinGames::GameLevel* level = KorrinGames::GameLevel::current();
        return level ? std::string(level->menuMachine().currentStateName().c_str()) : std::string("no game level");
    }

    // The pointer as window events for the next frame's input, at a pixel
    // counted as pixels are read back (x from the left, y from the bottom);
    // the window's own events count y from the top. Left button only.
    void pointerTo(int x, int y) { m_queued.push_back(mouseMoveEvent(x, windowRow(y))); }
    void pointerButton(int x, int y, bool pressed)
    {
        m_queued.push_back(mouseButtonEvent(sf::Mouse::Left, x, windowRow(y), pressed));
    }
    // Moves there, presses and lets go.
    void click(int x, int y)
    {
        pointerTo(x, y);
        pointerButton(x, y, true);
        pointerButton(x, y, false);
    }
    static int windowRow(int y) { return int(Singleton<RenderContext>::instance()->windowSize().y) - 1 - y; }

    // One frame of the game's loop at 60 frames a second (the frame
    // driver's), its input update taking the queued window events. Drawn,
    // and left on screen to read back, only when `draw` is set.
    void frame(bool draw = false)
    {
        // The window's events are the ones queued here.
        if (Internal::EventSource* source = input()->eventSource())
            source->setEventQueue([this](sf::Event& event) {
                if (m_queued.empty())
                    return false;
                event = m_queued.front();
                m_queued.pop_front();
                return true;
            });
        input()->setThrottled(false);
        const double seconds =
            m_frameTimes.empty() ? FrameDriver::FRAME_DURATION : m_frameTimes[m_nextFrameTime++ % m_frameTimes.size()];
        FrameDriver::frame(seconds, draw);
        if (draw) {
            glFinish();
            Framebuffer::activatePrimary({0, 0, 64, 36});
        }
    }
    // From the next frame on the frames take these times of the wall clock
    // in turn, as a loaded machine gives them (empty: 1/60 s each).
    void frameTimes(std::vector<double> times)
    {
        m_frameTimes = std::move(times);
        m_nextFrameTime = 0;
    }
    // Frame times as a loaded machine gives them: 1/30, 1/60 and 1/120 s
    // mixed, the same mixture for the same seed.
    static std::vector<double> unevenFrameTimes(unsigned seed)
    {
        std::mt19937 random(seed);
        constexpr double times[] = {1.0 / 30.0, 1.0 / 60.0, 1.0 / 120.0};
        std::vector<double> mixed;
        for (int i = 0; i < 600; ++i)
            mixed.push_back(times[random() % 3]);
        return mixed;
    }
    void frames(int n)
    {
        for (int i = 0; i < n; ++i)
            frame();
    }
    // Frames for `seconds` of the wall clock whatever their times, or until
    // `done` holds (asked before each frame), if sooner.
    template <class Done>
    void playUntil(double seconds, Done done)
    {
        for (const double start = FrameDriver::now(); FrameDriver::now() - start < seconds - 1e-9 && !done();)
            frame();
    }
    void playFor(double seconds)
    {
        playUntil(seconds, [] { return false; });
    }

    // Where camera1's view puts the bird, from 0 (left, bottom) to 1 (right,
    // top) on each axis; false without bird or camera.
    bool birdInView(V2f* where) const
    {
        Node* player = bird();
        Camera2D* cam = camera();
        if (!player || !cam)
            return false;
        const AxisAlignedBox2<float>& view = cam->bounds();
        const V2f size = view.max - view.min;
        if (!(size.x > 0.0f && size.y > 0.0f))
            return false;
        *where = (player->worldPosition() - view.min) / size;
        return true;
    }
    bool birdInsideView(std::string* what) const
    {
        V2f where(-1.0f, -1.0f);
        const bool known = birdInView(&where);
        const bool inside = known && where.x >= 0.0f && where.x <= 1.0f && where.y >= 0.0f && where.y <= 1.0f;
        if (!inside && what) {
            const V2f at = bird() ? bird()->worldPosition() : V2f(0.0f);
            *what = stateName() + ": the bird at " + std::to_string(at.x) + ", " + std::to_string(at.y) +
                    " is at " + std::to_string(where.x) + ", " + std::to_string(where.y) + " of the view";
        }
        return inside;
    }

    // Plays the recording in the running level, then `settle` frames with no
    // key down. While a level with a bird runs and has not ended (its exit
    // taken), every frame the view must hold the bird; the frames of the
    // loading itself do not count. The new level's frames count again.
    WalkResult walk(const Recording& recording, int settle = 90)
    {
        struct Ending {
            bool ended = false;
            int count = 0;
            void on(void*)
            {
                ended = true;
                ++count;
            }
        } ending;
        Event* ends = Singleton<EventManager>::instance()->getEvent(Symbolize("levelEnds"));
        ends->connectMethod<Ending, &Ending::on>(&ending);
        WalkResult result;
        const std::size_t mark = noticeMark();
        std::string level = stateName();
        auto check = [&] {
            ++result.frames;
            const std::string now = stateName();
            if (now != level) {
                level = now;
                ending.ended = false;
                // A level switch goes through the global event manager
                // again: listen to the new level's end.
                ends = Singleton<EventManager>::instance()->getEvent(Symbolize("levelEnds"));
                ends->connectMethod<Ending, &Ending::on>(&ending);
                // The load ran last in the frame: the next frame's pre-draw
                // is the first to aim the camera at the new level's bird.
                return;
            }
            std::string what;
            // The credits and the title have no bird to keep in view.
            if (!ending.ended && bird() && !birdInsideView(&what)) {
                if (!result.framesOutOfView)
                    result.firstOutOfView = "frame " + std::to_string(result.frames) + ", " + what;
                ++result.framesOutOfView;
            }
        };
        for (const Held& held : recording) {
            hold(held.keys);
            for (int f = 0; f < held.frames; ++f) {
                frame();
                check();
            }
        }
        hold({});
        for (int f = 0; f < settle; ++f) {
            frame();
            check();
        }
        if (Singleton<EventManager>::exists())
            if (Event* last = Singleton<EventManager>::instance()->getEvent(Symbolize("levelEnds")))
                last->disconnect(&ending);
        result.stateAtEnd = stateName();
        result.exitsTaken = ending.count;
        result.notices = noticesSince(mark);
        return result;
    }

    // The whole check of a walkthrough: from the level's start the recording
    // takes the bird through the level's exit into the next level (state
    // `next`; left empty, the state the node "exit"'s LoadLevel leads to),
    // the view held it in every frame, and no notice came up.
    void expectWalkthrough(const char* level, const Recording& recording, std::string next = {})
    {
        const std::size_t mark = noticeMark();
        startInLevel(level);
        ASSERT_EQ(stateName(), levelState(level));
        ASSERT_NE(bird(), nullptr);
        ASSERT_NE(camera(), nullptr);
        Node* exit = Node::find(Symbolize("exit"));
        ASSERT_NE(exit, nullptr);
        if (next.empty()) {
            FixedSymbol kind, name;
            ASSERT_TRUE(exit->getPropertyValue("LoadLevel", "levelKind", &kind));
            ASSERT_TRUE(exit->getPropertyValue("LoadLevel", "levelName", &name));
            next = stateAfterExitTo(kind.c_str(), name.c_str());
        }
        const WalkResult result = walk(recording);
        const V2f at = bird() ? bird()->worldPosition() : V2f(0.0f);
        EXPECT_EQ(result.exitsTaken, 1);
        EXPECT_EQ(result.stateAtEnd, next)
            << "after " << result.frames << " frames, the bird at " << at.x << ", " << at.y;
        EXPECT_EQ(result.framesOutOfView, 0) << result.firstOutOfView;
        for (const std::string& notice : noticesSince(mark))
            ADD_FAILURE() << "notice: " << notice;
    }
    // The state a level exit to `kind`.`level` ends in: that level's when it
    // is registered, else the package's start level the loader falls back to.
    static std::string stateAfterExitTo(const char* kind, const char* level)
    {
        GameStateManager* gameStates = Singleton<GameStateManager>::instance();
        const FixedSymbol wanted = FixedSymbolize((std::string(kind) + "." + level).c_str());
        if (gameStates->level(wanted))
            return wanted.c_str();
        const Package* package = Singleton<PackageManager>::instance()->activePackage();
        return std::string(package->startKind.c_str()) + "." + package->startLevel.c_str();
    }

    // Starts the game in the level: it loads without a notice. Returns
    // every creature's movement classes (see creatureMovements below).
    std::map<std::string, std::vector<std::string>> expectLoadsWithoutNotice(const char* level);

    KorrinGames::DefaultGame game;
    RenderManager* manager = nullptr;

private:
    std::deque<sf::Event> m_queued;
    std::set<sf::Keyboard::Key> m_down;
    std::vector<double> m_frameTimes;
    std::size_t m_nextFrameTime = 0;
};

// Every creature of the running level (a node with the creature tag or a
// brain, or one with a movement of its own, the player's bird aside) and
// the classes that move it: its components whose class name ends in
// "Movement" or "Mover", or "none".
inline std::map<std::string, std::vector<std::string>> creatureMovements()
{
    auto endsWith = [](const std::string& text, const char* end) {
        const std::size_t n = std::strlen(end);
        return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
    };
    std::map<std::string, std::vector<std::string>> movements;
    const ObjectPool<Node>& pool = NodeManager::nodes();
    for (u32 k = 0; k < pool.count(); ++k) {
        Node* node = const_cast<Node*>(&pool[pool.usedIds()[k]]);
        if (node->getComponent<KorrinGames::PlayableCharacter>())
            continue;
        std::vector<std::string> classes;
        bool creature = node->hasAnyTags(KorrinGames::GameTags::creature) || node->getComponent<Brain>();
        for (const Component* component : node->components()) {
            const std::string name = component->className().c_str();
            if (endsWith(name, "Movement") || endsWith(name, "Mover")) {
                classes.push_back(name);
                creature = true;
            }
        }
        if (!creature)
            continue;
        if (classes.empty())
            classes.push_back("none");
        movements[node->fullName().c_str()] = classes;
    }
    return movements;
}

inline std::map<std::string, std::vector<std::string>> LevelPlay::expectLoadsWithoutNotice(const char* level)
{
    const std::size_t mark = noticeMark();
    startInLevel(level);
    EXPECT_EQ(stateName(), levelState(level));
    EXPECT_EQ(Singleton<SceneManager>::instance()->sceneState(), SceneManager::SceneRunning);
    frames(2);
    for (const std::string& notice : noticesSince(mark))
        ADD_FAILURE() << level << ": notice: " << notice;
    return creatureMovements();
}

} // namespace KRN::Test
