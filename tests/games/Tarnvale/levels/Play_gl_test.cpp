// The game as a player goes through it: the title's list, the progress
// that carries across levels and runs, every level loading cleanly with
// real creatures, and each level's start as the player first sees it.
#include "common/TestSupport.h"
#include "components/ui/PropertyLabel.h"
#include "games/Tarnvale/Readouts.h"
#include "games/Tarnvale/levels/Walkthrough.h"

#include <cmath>
#include <set>

using namespace KRN;
using namespace KRN::Test;

namespace {

class Play : public LevelPlay {
protected:
    // Frames until the game state is `state` (at most two seconds).
    bool framesUntil(const std::string& state)
    {
        for (int i = 0; i < 120 && stateName() != state; ++i)
            frame();
        return stateName() == state;
    }
    static ListOption* option(const char* name)
    {
        Node* node = Node::find(Symbolize((std::string("titleMenu.") + name).c_str()));
        return node ? node->getComponent<ListOption>() : nullptr;
    }
    static std::string playTarget()
    {
        FixedSymbol level;
        if (Node* play = Node::find(Symbolize("titleMenu.play")))
            play->getPropertyValue("LoadLevel", "levelName", &level);
        return level.c_str();
    }
    static std::vector<std::string> reached()
    {
        std::vector<std::string> names;
        for (FixedSymbol level : KorrinGames::SingleplayerSession::progressData.reachedLevels)
            names.push_back(level.c_str());
        return names;
    }
};

using K = sf::Keyboard;
using Names = std::vector<std::string>;

} // namespace

// A first run: the title comes first and its PLAY starts the meadow; the
// meadow's exit leads to the pond, and both count as reached. Quit and start
// again: the game goes on in the pond; back on the title, PLAY leads to the
// pond and the list of levels holds the meadow and the pond.
TEST_F(Play, TitlePlayStartsTheMeadowAndTheNextRunGoesOnInTheLevelReached)
{
    startGame("Menu", "sp_startscreen");
    ASSERT_EQ(stateName(), "GameLevel.sp_startscreen");
    frame(); // the list takes input from the end of the first frame on
    EXPECT_EQ(playTarget(), "meadow") << "no progress yet";
    ASSERT_NE(option("levels"), nullptr);
    EXPECT_EQ(option("levels")->values(), Names{"MEADOW"});
    tap(K::Return);
    ASSERT_TRUE(framesUntil("Singleplayer.meadow")) << stateName();
    frame();
    Node* start = Node::find(Symbolize("start"));
    ASSERT_TRUE(bird() && start);
    EXPECT_LT(glm::length(bird()->worldPosition() - start->worldPosition()), 0.5f) << "at the meadow's start";
    EXPECT_EQ(reached(), Names{"meadow"});

    // Into the meadow's exit (the walkthroughs fly there).
    bird()->getComponent<Box2dBody>()->setModelPosition(Node::find(Symbolize("exit"))->worldPosition());
    ASSERT_TRUE(framesUntil("Singleplayer.pond")) << stateName();
    frames(2);
    EXPECT_EQ(reached(), (Names{"meadow", "pond"}));

    restartGame();
    EXPECT_EQ(stateName(), "Singleplayer.pond") << "the run goes on where the last one left";
    EXPECT_EQ(reached(), (Names{"meadow", "pond"}));
    start = Node::find(Symbolize("start"));
    ASSERT_TRUE(bird() && start);
    EXPECT_LT(glm::length(bird()->worldPosition() - start->worldPosition()), 0.5f) << "at the pond's start";

    Singleton<GameStateManager>::instance()->loadLevel(FixedSymbolize("Menu"), FixedSymbolize("sp_startscreen"));
    frame();
    EXPECT_EQ(playTarget(), "pond");
    EXPECT_EQ(option("levels")->values(), (Names{"MEADOW", "POND"}));
    tap(K::Return);
    EXPECT_TRUE(framesUntil("Singleplayer.pond")) << stateName();
}

// The title's list of levels: Down to the slider, Right to the pond, Return
// loads it; WORKSHOP is on the list whatever was reached.
TEST_F(Play, TheTitlesListOfLevelsLoadsTheOneChosen)
{
    startGame("Menu", "sp_startscreen");
    KorrinGames::SingleplayerSession::reachLevel(FixedSymbolize("pond"));
    Singleton<GameStateManager>::instance()->loadLevel(FixedSymbolize("Menu"), FixedSymbolize("sp_startscreen"));
    frame();
    ASSERT_NE(option("levels"), nullptr);
    EXPECT_EQ(option("levels")->values(), Names{"POND"});
    EXPECT_EQ(playTarget(), "pond");
    ASSERT_NE(option("workshop"), nullptr);
    tap(K::Down);
    frames(15);
    tap(K::Down);
    frames(15);
    auto* list = Node::find(Symbolize("titleMenu.list"))->getComponent<List>();
    EXPECT_EQ(list->activeNotch, 2);
    tap(K::Return);
    EXPECT_TRUE(framesUntil("Singleplayer.workshop")) << stateName();
}

// The title's WORKSHOP slider: Right to BALL GAME and Return start the ball
// game; Up pushes the player's paddle up, and it keeps going once let go;
// Down turns it; Escape goes back to the workshop.
TEST_F(Play, TheTitlesWorkshopSliderStartsTheBallGamePlayedByKeysAndEscapeLeavesForTheWorkshop)
{
    startGame("Menu", "sp_startscreen");
    frame();
    ASSERT_NE(option("workshop"), nullptr);
    EXPECT_EQ(option("workshop")->values(), (Names{"WORKSHOP", "BALL GAME"}));
    tap(K::Down);
    frames(15);
    tap(K::Down);
    frames(15);
    tap(K::Right);
    frames(15);
    tap(K::Return);
    ASSERT_TRUE(framesUntil("Level.pong")) << stateName();
    frames(5);
    Node* paddle = Node::find(Symbolize("playerPaddle"));
    ASSERT_NE(paddle, nullptr);
    const float start = paddle->worldPosition().y;
    tap(K::Up);
    frames(20);
    EXPECT_GT(paddle->worldPosition().y, start + 2.0f) << "up, and on after the key is let go";
    const float high = paddle->worldPosition().y;
    tap(K::Down);
    frames(20);
    EXPECT_LT(paddle->worldPosition().y, high - 2.0f) << "down";
    tap(K::Escape);
    EXPECT_TRUE(framesUntil("Singleplayer.workshop")) << stateName();
}

// The ball game left to itself: the ball leaves the centre at once with the
// velocity its level declares (12, 7), bounces off the top and bottom walls
// and off the opponent's paddle, which chases it. The game keeps no score:
// a ball past the player's idle paddle bounces off the wall behind it and
// comes back into the court, at the same speed.
TEST_F(Play, TheBallGamesBallLeavesTheCentreBouncesOffWallsAndPaddleAndComesBackPastAPaddle)
{
    startGame("Level", "pong");
    ASSERT_EQ(stateName(), "Level.pong");
    Node* ball = Node::find(Symbolize("ball"));
    Node* opponent = Node::find(Symbolize("opponentPaddle"));
    ASSERT_TRUE(ball && opponent);
    Box2dBody* body = ball->getComponent<Box2dBody>();
    ASSERT_NE(body, nullptr);
    frame();
    EXPECT_NEAR(body->velocity().x, 12.0f, 0.01f);
    EXPECT_NEAR(body->velocity().y, 7.0f, 0.01f);
    EXPECT_GT(body->position().x, 0.1f) << "off the centre in the first frame";

    // Where the ball turned: its x or y velocity changing sign.
    std::vector<V2f> turnsX, turnsY;
    std::vector<float> opponentAtTurn;
    V2f last = body->velocity();
    for (int i = 0; i < 420 && (turnsX.size() < 2 || turnsY.size() < 2); ++i) {
        frame();
        const V2f v = body->velocity();
        if ((v.x > 0.0f) != (last.x > 0.0f)) {
            turnsX.push_back(body->position());
            opponentAtTurn.push_back(opponent->worldPosition().y);
        }
        if ((v.y > 0.0f) != (last.y > 0.0f))
            turnsY.push_back(body->position());
        last = v;
    }
    // Off the top wall (inner face at 13, the ball's radius 0.5), then the bottom one.
    ASSERT_GE(turnsY.size(), 2u);
    EXPECT_NEAR(turnsY[0].y, 12.5f, 0.3f);
    EXPECT_NEAR(turnsY[1].y, -12.5f, 0.3f);
    // Off the opponent's paddle (face at 21.7) within its height; then past
    // the player's paddle (at -22, left at 0) off the west wall (face at
    // -26) and back into the court towards the east.
    ASSERT_GE(turnsX.size(), 2u);
    EXPECT_NEAR(turnsX[0].x, 21.2f, 0.4f);
    EXPECT_LT(std::fabs(turnsX[0].y - opponentAtTurn[0]), 2.5f) << "on the paddle";
    EXPECT_NEAR(turnsX[1].x, -25.5f, 0.4f);
    EXPECT_GT(std::fabs(turnsX[1].y), 2.5f) << "past the player's paddle";
    frames(30);
    EXPECT_GT(body->velocity().x, 0.0f);
    EXPECT_GT(body->position().x, -21.0f) << "back in the court";
    EXPECT_NEAR(body->velocityLength(), std::sqrt(12.0f * 12.0f + 7.0f * 7.0f), 0.5f) << "bounces lose nothing";
}

// A chase reached is on the title's list and PLAY's aim, and loads as a
// chase: Down to the slider, Right to it, Return.
TEST_F(Play, AChaseReachedLoadsFromTheTitleUnderItsOwnKind)
{
    startGame("Menu", "sp_startscreen");
    KorrinGames::SingleplayerSession::reachLevel(FixedSymbolize("meadow"));
    KorrinGames::SingleplayerSession::reachLevel(FixedSymbolize("chase"));
    Singleton<GameStateManager>::instance()->loadLevel(FixedSymbolize("Menu"), FixedSymbolize("sp_startscreen"));
    frame();
    ASSERT_NE(option("levels"), nullptr);
    EXPECT_EQ(option("levels")->values(), (Names{"MEADOW", "CHASE"}));
    EXPECT_EQ(playTarget(), "chase");
    tap(K::Down);
    frames(15);
    tap(K::Right);
    frames(15);
    tap(K::Return);
    EXPECT_TRUE(framesUntil("Chase.chase")) << stateName();
}

// A place saved in the pond puts the bird there in the pond only: the
// meadow, chosen on the title's list of levels, starts the bird at the
// meadow's start (it used to take the pond's place into any level).
TEST_F(Play, APlaceSavedInOneLevelIsNotTakenIntoAnother)
{
    writeProgress("playerPosition=\"3 4\" health=\"100\" lives=\"3\" coins=\"0\" lastLevelName=\"pond\" "
                  "lastLevelKind=\"Singleplayer\" reachedLevels=\"meadow,pond\"");
    startGame("Menu", "sp_startscreen");
    ASSERT_EQ(stateName(), "Singleplayer.pond");
    ASSERT_NE(bird(), nullptr);
    EXPECT_LT(glm::length(bird()->worldPosition() - V2f(3.0f, 4.0f)), 0.5f) << "the pond's saved place";

    Singleton<GameStateManager>::instance()->loadLevel(FixedSymbolize("Menu"), FixedSymbolize("sp_startscreen"));
    frame();
    ASSERT_NE(option("levels"), nullptr);
    EXPECT_EQ(option("levels")->values(), (Names{"MEADOW", "POND"}));
    tap(K::Down);
    frames(15);
    EXPECT_EQ(option("levels")->sliderValue(), 0) << "MEADOW";
    tap(K::Return);
    ASSERT_TRUE(framesUntil("Singleplayer.meadow")) << stateName();
    frame();
    Node* start = Node::find(Symbolize("start"));
    ASSERT_TRUE(bird() && start);
    EXPECT_LT(glm::length(bird()->worldPosition() - start->worldPosition()), 0.5f);
}

// A progress file from before the demo was split names the demo: the game
// starts in the meadow, which counts as reached.
TEST_F(Play, AProgressThatNamesTheDemoStartsTheMeadow)
{
    writeProgress("playerPosition=\"3 4\" health=\"80\" lives=\"3\" coins=\"12\" lastLevelName=\"demo\" "
                  "lastLevelKind=\"Singleplayer\"");
    startGame("Menu", "sp_startscreen");
    EXPECT_EQ(stateName(), "Singleplayer.meadow");
    EXPECT_EQ(reached(), Names{"meadow"});
    EXPECT_EQ(KorrinGames::SingleplayerSession::progressData.lives, 3);
    EXPECT_EQ(KorrinGames::SingleplayerSession::progressData.coins, 12u);
}

namespace {

// The levels a player plays: every level of kind "Singleplayer" or "Chase" in the
// data but the yard levels.
std::vector<std::string> playLevels()
{
    std::vector<std::string> levels;
    const std::string suffix = ".desc.xml";
    for (const auto& entry : std::filesystem::directory_iterator(KRN::Test::sourceDir() + "/data/Tarnvale/levels")) {
        const std::string file = entry.path().filename().string();
        if (file.rfind("yard_", 0) == 0 || file.size() <= suffix.size() ||
            file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string desc = KRN::Test::readFile(entry.path().string());
        if (desc.find("<kind value=\"Singleplayer\"") == std::string::npos &&
            desc.find("<kind value=\"Chase\"") == std::string::npos)
            continue;
        levels.push_back(file.substr(0, file.size() - suffix.size()));
    }
    std::sort(levels.begin(), levels.end());
    return levels;
}

class EveryLevel : public LevelPlay, public ::testing::WithParamInterface<std::string> {};

} // namespace

// Loaded as the game loads it, without a notice; every creature moves by a
// movement of its own kind, none by the stand-in mover.
TEST_P(EveryLevel, LoadsWithoutANoticeAndNoCreatureMovesByAStandIn)
{
    const auto movements = expectLoadsWithoutNotice(GetParam().c_str());
    for (const auto& [node, classes] : movements)
        for (const std::string& movement : classes)
            EXPECT_NE(movement, "StandInCreatureMover") << node;
    RecordProperty("creatures", int(movements.size()));
}

INSTANTIATE_TEST_SUITE_P(Levels, EveryLevel, ::testing::ValuesIn(playLevels()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

namespace {

class LevelStart : public LevelPlay, public ::testing::WithParamInterface<const char*> {};

} // namespace

// A level's start as the player first sees it, a second and a half in: the
// bird in the middle third of the view (in a chase the flail the camera
// follows, the bird in view), drawn there in its colour; no dark specks
// (the wind streams' motes drew black ones); no debug drawing and no
// readout a yard writes for its cases; the HUD with health, lives, slivers
// and coins.
TEST_P(LevelStart, ShowsTheBirdInTheMiddleThirdWithoutSpecksOrDebugDrawing)
{
    startInLevel(GetParam());
    ASSERT_NE(bird(), nullptr);
    frames(90);
    // Every label and counter drawn is one the game gives the player, none
    // a readout a yard writes for its cases (but in the workshop, the
    // showroom of the yards); among them the HUD's health, slivers and
    // coins, and a heart for each life.
    std::set<std::string> drawn;
    for (const Readout& readout : shownReadouts()) {
        EXPECT_TRUE(readout.forThePlayer || std::string(GetParam()) == "workshop") << readout;
        drawn.insert(readout.node);
    }
    for (const char* part : {"modeHUD.HUD.health", "modeHUD.HUD.slivers.label", "modeHUD.HUD.coins.label"})
        EXPECT_TRUE(drawn.count(part)) << part;
    int hearts = 0;
    for (Node* heart : Node::find(Symbolize("modeHUD.HUD.lives"))->children())
        hearts += nodeShown(heart);
    EXPECT_EQ(hearts, KorrinGames::SingleplayerSession::progressData.lives);

    // The HUD, in pixels for real windows, covers most of this small one
    // (its own cases look at it in windows of players' sizes).
    Node* hud = Node::find(Symbolize("modeHUD.HUD"));
    ASSERT_NE(hud, nullptr);
    hud->setActive(false);
    frame(true);
    V2f where(-1.0f);
    ASSERT_TRUE(birdInView(&where));
    V2f followed = where;
    if (levelKind(GetParam()) == "Chase") {
        Node* flail = Node::find(Symbolize("flail"));
        ASSERT_NE(flail, nullptr);
        const AxisAlignedBox2<float>& view = camera()->bounds();
        followed = (flail->worldPosition() - view.min) / (view.max - view.min);
        EXPECT_TRUE(where.x >= 0.0f && where.x <= 1.0f && where.y >= 0.0f && where.y <= 1.0f);
    }
    EXPECT_GT(followed.x, 1.0f / 3.0f);
    EXPECT_LT(followed.x, 2.0f / 3.0f);
    EXPECT_GT(followed.y, 1.0f / 3.0f);
    EXPECT_LT(followed.y, 2.0f / 3.0f);

    // The bird's orange (1, 0.73, 0) near where the view puts it.
    const int bx = int(where.x * 64.0f), by = int(where.y * 36.0f);
    bool orange = false;
    for (int y = std::max(0, by - 2); y <= std::min(35, by + 2); ++y)
        for (int x = std::max(0, bx - 2); x <= std::min(63, bx + 2); ++x)
            orange = orange || (channel(x, y, 0) > 200 && channel(x, y, 1) > 120 && channel(x, y, 1) < 215 &&
                                channel(x, y, 2) < 90);
    EXPECT_TRUE(orange) << "no bird drawn about pixel " << bx << ", " << by;
    // Dark pixels with the wind streams and without them: the streams add none.
    auto darkPixels = [] {
        int dark = 0;
        for (int y = 0; y < 36; ++y)
            for (int x = 0; x < 64; ++x)
                dark += std::max({channel(x, y, 0), channel(x, y, 1), channel(x, y, 2)}) < 30;
        return dark;
    };
    const int dark = darkPixels();
    Node* streams = Node::find(Symbolize("windStreams"));
    if (streams) {
        // Both pictures of the same moment: two frames of the loop with the
        // game clock stopped, so nothing but the streams differs.
        GameClock* clock = Singleton<GameClock>::instance();
        clock->setPaused(true);
        frame(true);
        const int withStreams = darkPixels();
        streams->setActive(false);
        frame(true);
        EXPECT_EQ(withStreams, darkPixels()) << "dark specks from the wind streams";
        streams->setActive(true);
        clock->setPaused(false);
    }
    EXPECT_LE(dark, 64) << "a level drawn mostly dark";
    // No red debug line (the bird's aim at the mouse) across the picture.
    int red = 0;
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 64; ++x)
            red += channel(x, y, 0) > 200 && channel(x, y, 1) < 40 && channel(x, y, 2) < 40;
    EXPECT_EQ(red, 0);

    // In play the debug stage is off, and no label shows a creature's or
    // the bird's state.
    EXPECT_FALSE(Singleton<Korrin>::instance()->editMode());
    EXPECT_FALSE(Singleton<Korrin>::instance()->debugStageActive());
    std::vector<Component*> labels;
    ComponentManager::getComponents(labels, PropertyLabel::_info.type);
    for (Component* c : labels) {
        auto* label = static_cast<PropertyLabel*>(c);
        for (Symbol path : label->properties()) {
            if (std::string(path.c_str()).find("currentState") != std::string::npos) {
                EXPECT_FALSE(label->active() && label->owner()->active()) << label->owner()->fullName().c_str();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelStart, ::testing::Values("meadow", "pond", "workshop", "forest", "cliffs", "hazards",
                                                                "wind", "ruins", "ice", "chase"));
