/*
 * Checks how achievements and scoreboards are declared, changed, ranked, saved and loaded. The
 * fixture starts an engine over a temporary package, puts a new statistics manager in place and
 * records the announcements of changed achievements in a list. The tests drive the manager by its
 * calls, or write the score file by hand and load it, and then compare values, ranks and file
 * text. An achievement must be registered before a load, since entries with unknown names are
 * dropped, while a board is made by the load itself. Tests that need empty tables again destroy
 * the singleton and fetch the pointer anew.
 */
#include "common/LevelSetup.h"
#include "common/TestSupport.h"
#include "core/EventManager.h"
#include "gameflow/PackageManager.h"
#include "gameflow/SaveFiles.h"
#include "platform/os/File.h"
#include "platform/os/Logger.h"
#include "platform/os/System.h"
#include "stats/StatisticsManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace KRN;
using namespace KRN::Test;

namespace {

FixedSymbol S(const char* text) { return FixedSymbolize(text); }

// Statistics over a package of their own, with a per-user folder of the
// test's own; ".achievementChanged" is recorded.
class StatsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = makeTempDir("stats");
        // The user folder is put in place before the engine starts, and TearDown takes it away
        // only after the engine has stopped.
        m_userFolder = std::make_unique<OwnUserFolder>(m_root);
        m_package = startLevelEngine(m_root);
        // Whatever manager exists by now is dropped, so that the tables start empty and the
        // pointer below belongs to a manager made for this test.
        Singleton<StatisticsManager>::destroyInstance();
        stats = the<StatisticsManager>();
        EventManager* events = the<EventManager>();
        // The connection keeps the address of this fixture object, which lives for one test only.
        // TearDown therefore clears the events.
        events->getEvent(events->createEventName(nullptr, ".achievementChanged"))
            ->connectMethod<StatsTest, &StatsTest::onChanged>(this);
    }
    void TearDown() override
    {
        Singleton<StatisticsManager>::destroyInstance();
        the<EventManager>()->clear();
        stopLevelEngine();
        // The user folder lies under m_root, so it is given up before the tree is removed.
        m_userFolder.reset();
        removeTree(m_root);
    }

    // The payload points to the symbol of the changed achievement. Its text is copied into a
    // string, so the list does not depend on the payload after the call.
    void onChanged(void* payload) { changes.push_back(static_cast<const FixedSymbol*>(payload)->c_str()); }

    // Takes the elements without their root. The file is read by the next init(), not when it is
    // written.
    void writeDefinitions(const std::string& body)
    {
        writeFile(m_root + "/data/Tarnvale/configuration/achievements.xml", "<root>" + body + "</root>");
    }
    // The file name is joined without a separator, so the sync folder has to end with one.
    std::string scoresPath() const { return std::string(m_package->syncFolder.c_str()) + "user.scores.xml"; }
    void writeScores(const std::string& body) { writeFile(scoresPath(), "<root>" + body + "</root>"); }
    // Reduces the entries to their scores in board order, so that a whole ranking can be compared
    // at once; playersOf does the same for the names.
    static std::vector<int> scoresOf(const std::vector<Scores::UserScore>& entries)
    {
        std::vector<int> values;
        for (const auto& e : entries)
            values.push_back(e.score);
        return values;
    }
    static std::vector<std::string> playersOf(const std::vector<Scores::UserScore>& entries)
    {
        std::vector<std::string> names;
        for (const auto& e : entries)
            names.push_back(e.player.c_str());
        return names;
    }

    StatisticsManager* stats = nullptr;
    std::vector<std::string> changes;
    // Used for its sync folder. The fixture does not delete it; stopLevelEngine ends the engine
    // that supplied it.
    Package* m_package = nullptr;
    std::string m_root;
    std::unique_ptr<OwnUserFolder> m_userFolder;
};

TEST_F(StatsTest, DefinitionsComeFromTheProjectFileAndAMissingFileIsLogged)
{
    // "plain" and "race" leave out their optional attributes to show the defaults: 0 for maxValue
    // and scope, 10 for the limit.
    writeDefinitions("<achievement name=\"wins\" description=\"Wins\" maxValue=\"3\" scope=\"2\"/>"
                     "<scoreboard name=\"race\"/><achievement name=\"plain\"/>"
                     "<scoreboard name=\"short\" limit=\"3\"/>");
    stats->init();
    ASSERT_EQ(stats->achievements().size(), 2u);
    const AchievementData& wins = stats->achievements().at(S("wins"));
    EXPECT_STREQ(wins.description.c_str(), "Wins");
    EXPECT_EQ(wins.maxValue, 3);
    EXPECT_EQ(wins.scope, 2);
    const AchievementData& plain = stats->achievements().at(S("plain"));
    EXPECT_EQ(plain.maxValue, 0);
    EXPECT_EQ(plain.scope, 0);
    EXPECT_EQ(stats->scoreboards().at(S("race")).limit, 10u);
    EXPECT_EQ(stats->scoreboards().at(S("short")).limit, 3u);

    File::remove((m_root + "/data/Tarnvale/configuration/achievements.xml").c_str());
    // A second init() replaces the definitions and does not add to them: with the file gone, the
    // two achievements read before are gone as well.
    stats->init();
    EXPECT_TRUE(stats->achievements().empty());
    EXPECT_NE(readFile(logger.path()).find("Didn't find '" + m_root + "/data/Tarnvale/configuration/achievements.xml'. Skipping"),
              std::string::npos);
}

TEST_F(StatsTest, ValuesNeverDropBySetButDoByAddAndEveryChangeIsAnnouncedOnce)
{
    // The last two arguments are the target value and the scope.
    stats->registerAchievement(S("kills"), S("Kills"), 10, 2);
    stats->setAchievementValue(S("kills"), 6);
    stats->setAchievementValue(S("kills"), 4); // lower: kept
    EXPECT_EQ(stats->achievementValue(S("kills")), 6);
    // Adding has no lower bound: 6 - 8 gives -2.
    stats->addAchievementValue(S("kills"), -8); // passes 0
    EXPECT_EQ(stats->achievementValue(S("kills")), -2);
    stats->clearAchievementValue(S("kills"));
    EXPECT_EQ(stats->achievementValue(S("kills")), 0);
    // Four calls, four announcements: two sets, one add and one clear. The set to 4 is among them
    // although it left the value at 6, so a listener cannot take an announcement as proof of a new
    // value.
    EXPECT_EQ(changes, (std::vector<std::string>{"kills", "kills", "kills", "kills"}));

    // Unknown names change nothing, read -1, and still announce.
    stats->addAchievementValue(S("nobody"), 3);
    // Since adding can take a known value below 0, a value of -1 alone does not prove that the
    // name is unknown.
    EXPECT_EQ(stats->achievementValue(S("nobody")), -1);
    EXPECT_EQ(stats->achievementMax(S("nobody")), -1);
    EXPECT_FALSE(stats->achievementReached(S("nobody")));
    EXPECT_EQ(changes.back(), "nobody");
}

TEST_F(StatsTest, ReachedNeedsATargetAndBitsStayBelow32WithoutAnnouncing)
{
    // "goal" is reached once its value is at least its target: 2 of 3 is not enough, 2 + 1 is.
    // "open" has the target 0, which means no target, so even 100 does not count as reached.
    stats->registerAchievement(S("goal"), S("Goal"), 3, 2);
    stats->registerAchievement(S("open"), S("Open"), 0, 2);
    stats->setAchievementValue(S("goal"), 2);
    EXPECT_FALSE(stats->achievementReached(S("goal")));
    stats->addAchievementValue(S("goal"), 1);
    EXPECT_TRUE(stats->achievementReached(S("goal")));
    stats->setAchievementValue(S("open"), 100);
    EXPECT_FALSE(stats->achievementReached(S("open")));

    // The calls above have announced their changes; the list is emptied so that the check at the
    // end covers the bit calls alone.
    changes.clear();
    stats->registerAchievement(S("bits"), S("Bits"), 0, 2);
    stats->setAchievementBit(S("bits"), 3);
    stats->setAchievementBit(S("bits"), 31);
    // The value has 32 bits, numbered 0 to 31. Bit 32 is ignored when set and reads as not set;
    // shifting a 32-bit number by 32 would be undefined in C++.
    stats->setAchievementBit(S("bits"), 32);
    EXPECT_TRUE(stats->achievementBitSet(S("bits"), 3));
    EXPECT_FALSE(stats->achievementBitSet(S("bits"), 4));
    EXPECT_TRUE(stats->achievementBitSet(S("bits"), 31));
    EXPECT_FALSE(stats->achievementBitSet(S("bits"), 32));
    // Bit 31 is the sign bit, so the value is negative as an int. The cast compares the bare bits,
    // here 0x80000008.
    EXPECT_EQ(uint32_t(stats->achievementValue(S("bits"))), (1u << 3) | (1u << 31));
    EXPECT_TRUE(changes.empty());
}

// Lines and the saved file follow the order of declaration, whatever the
// order of the names' interned addresses; a name declared again keeps its place.
TEST_F(StatsTest, TheSummaryAndTheFileListAchievementsInTheOrderTheyWereDeclared)
{
    // The names are interned in alphabetical order first and declared in another order below, so
    // that a table sorted by the symbols' addresses is likely to give itself away.
    for (const char* name : {"orderA", "orderB", "orderC", "orderD"})
        S(name);
    for (const char* name : {"orderC", "orderA", "orderD", "orderB"})
        stats->registerAchievement(S(name), S(name), 0, 2);
    // The new declaration changes the target from 0 to 3, which shows as "0/3", but the line stays
    // in second place.
    stats->registerAchievement(S("orderA"), S("orderA"), 3, 2);
    EXPECT_EQ(stats->achievementText(), "orderC 0\norderA 0/3\norderD 0\norderB 0\n");
    ASSERT_TRUE(stats->save());
    const std::string saved = readFile(scoresPath());
    std::vector<std::size_t> at;
    for (const char* name : {"orderC", "orderA", "orderD", "orderB"}) {
        at.push_back(saved.find(std::string("name=\"") + name + "\""));
        // A missing name has to stop the test here: npos is the largest value of its type, so a
        // missing last name would still pass as sorted.
        ASSERT_NE(at.back(), std::string::npos) << name << "\n" << saved;
    }
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << saved;
}

TEST_F(StatsTest, TheSummaryListsPermanentAchievementsOnly)
{
    // The scopes run from 0 to 3 here, and only the achievements with 2 and 3 get a line. With a
    // target the line reads "2/5", without one just the value.
    stats->registerAchievement(S("target"), S("Feathers"), 5, 2);
    stats->registerAchievement(S("open"), S("Flights"), 0, 3);
    stats->registerAchievement(S("session"), S("Session"), 5, 0);
    stats->registerAchievement(S("game"), S("Game"), 5, 1);
    stats->setAchievementValue(S("target"), 2);
    stats->setAchievementValue(S("open"), 7);
    EXPECT_EQ(stats->achievementText(), "Feathers 2/5\nFlights 7\n");
}

TEST_F(StatsTest, ScopesDecideWhatSurvivesALoadAndAnErase)
{
    // One achievement for each of the scopes 0, 1 and 2. A load skips scope 0, so "session" stays
    // at 0 although the file says 7; stopGame() clears scope 1 and leaves scope 2 alone.
    stats->registerAchievement(S("session"), S("s"), 0, 0);
    stats->registerAchievement(S("game"), S("g"), 0, 1);
    stats->registerAchievement(S("forever"), S("f"), 0, 2);
    writeScores("<achievement name=\"session\" currentValue=\"7\"/><achievement name=\"game\" currentValue=\"8\"/>"
                "<achievement name=\"forever\" currentValue=\"9\"/><achievement name=\"unknown\" currentValue=\"4\"/>");
    stats->load();
    EXPECT_EQ(stats->achievementValue(S("session")), 0);
    EXPECT_EQ(stats->achievementValue(S("game")), 8);
    EXPECT_EQ(stats->achievementValue(S("forever")), 9);
    // An entry for an unregistered name does not create the achievement.
    EXPECT_EQ(stats->achievementValue(S("unknown")), -1);
    stats->stopGame();
    EXPECT_EQ(stats->achievementValue(S("game")), 0);
    EXPECT_EQ(stats->achievementValue(S("forever")), 9);
}

TEST_F(StatsTest, LoadingMergesValuesByTheLargest)
{
    stats->registerAchievement(S("high"), S("h"), 0, 2);
    stats->registerAchievement(S("low"), S("l"), 0, 2);
    // One value lies above the one in the file and one below it: the larger of 20 and 5 keeps
    // memory's 20, the larger of 1 and 5 takes the file's 5. An old file can therefore not undo
    // progress.
    stats->setAchievementValue(S("high"), 20);
    stats->setAchievementValue(S("low"), 1);
    writeScores("<achievement name=\"high\" currentValue=\"5\"/><achievement name=\"low\" currentValue=\"5\"/>");
    stats->load();
    EXPECT_EQ(stats->achievementValue(S("high")), 20);
    EXPECT_EQ(stats->achievementValue(S("low")), 5);
}

TEST_F(StatsTest, ABoardOfFifteenLoadsAsItsBestTen)
{
    // The scores are written in rising order, 10 to 150, to a board nobody has registered. The
    // load makes the board with the default limit of 10, sorts it and drops 50 down to 10.
    std::string board = "<scoreboard name=\"race\">";
    for (int i = 1; i <= 15; ++i)
        board += "<score player=\"p" + std::to_string(i) + "\" score=\"" + std::to_string(i * 10) + "\"/>";
    writeScores(board + "</scoreboard>");
    stats->load();
    EXPECT_EQ(scoresOf(stats->getScores(S("race"))),
              (std::vector<int>{150, 140, 130, 120, 110, 100, 90, 80, 70, 60}));
}

// Loading sorts each board once instead of once per score; what it yields
// must stay what adding the scores one by one, then cutting to the limit,
// yielded: ties by player name, duplicates kept, the limit cutting through a
// tie, a known board keeping its order and entries, a board listed twice.
TEST_F(StatsTest, ABoardLoadsAsItsScoresAddedOneByOneThenCut)
{
    struct Score {
        const char* player; // null: no attribute
        const char* score;
    };
    struct Case {
        const char* what;
        Scores::ScoreboardOrder knownOrder; // of the board registered before the load
        std::vector<Score> known;           // its entries then
        bool knownBoard;                    // false: the load makes the board
        const char* limit;                  // null: no attribute
        std::vector<std::vector<Score>> elements; // one "scoreboard" element each
    };
    // Six of the ten entries have 3 points, two have 5 and "bob" has 1; "eve" has no score and
    // counts as 0. "amy" occurs twice with the same score, so a load that merged duplicates would
    // be noticed.
    const std::vector<Score> ties = {{"zed", "3"}, {"amy", "3"}, {"mia", "5"}, {"amy", "3"}, {"bob", "1"},
                                     {"cat", "3"}, {"bob", "3"}, {"dan", "5"}, {nullptr, "3"}, {"eve", nullptr}};
    // With limit 4, for example, the board keeps "dan" and "mia" with 5 points, the entry without
    // a player and one of the two "amy" entries, so the cut falls inside the group of equal
    // scores.
    const std::vector<Case> cases = {
        {"ties cut by the default limit", Scores::BiggerIsBetter, {}, false, nullptr, {ties, ties}},
        {"limit inside a tie", Scores::BiggerIsBetter, {}, false, "4", {ties}},
        {"limit above the count", Scores::BiggerIsBetter, {}, false, "50", {ties}},
        {"limit 0", Scores::BiggerIsBetter, {}, false, "0", {ties}},
        {"negative limit", Scores::BiggerIsBetter, {}, false, "-3", {ties}},
        {"known board, smaller first", Scores::SmallIsBeautiful, {{"amy", "2"}, {"old", "3"}}, true, "6", {ties}},
        {"board listed twice", Scores::BiggerIsBetter, {}, false, "3", {ties, {{"top", "9"}, {"amy", "3"}}}},
        {"no scores", Scores::SmallIsBeautiful, {{"old", "4"}}, true, "2", {{}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both boards must start empty for each case. The old pointer is dead once the singleton
        // is destroyed, so it is fetched again.
        Singleton<StatisticsManager>::destroyInstance();
        stats = the<StatisticsManager>();
        const int limitValue = c.limit ? std::atoi(c.limit) : 10;
        // A negative limit keeps no entry. It is turned into 0 here, because the conversion to
        // unsigned would make a huge limit out of -3.
        const unsigned long cut = limitValue < 0 ? 0ul : static_cast<unsigned long>(limitValue);
        // The expected board, built as loading used to build it.
        stats->registerScoreboard(S("expected"), unsigned(limitValue),
                                  c.knownBoard ? c.knownOrder : Scores::BiggerIsBetter);
        if (c.knownBoard) {
            // "race" is registered with limit 10 whatever the case says. The limit in the file has
            // to take over during the load, while the order and the entries stay.
            stats->registerScoreboard(S("race"), 10, c.knownOrder);
            for (const Score& k : c.known) {
                stats->addScore(S(k.player), std::atoi(k.score), S("race"));
                stats->addScore(S(k.player), std::atoi(k.score), S("expected"));
            }
        }
        std::string body;
        // One loop builds both sides: each score goes into the XML for "race" and by addScore into
        // "expected", so the two cannot drift apart.
        for (const std::vector<Score>& element : c.elements) {
            body += std::string("<scoreboard name=\"race\"") + (c.limit ? std::string(" limit=\"") + c.limit + "\"" : "") +
                    ">";
            for (const Score& e : element) {
                body += "<score";
                if (e.player)
                    body += std::string(" player=\"") + e.player + "\"";
                if (e.score)
                    body += std::string(" score=\"") + e.score + "\"";
                body += "/>";
                // A missing player stands for an empty name and a missing score for 0, as the load
                // is expected to read them.
                stats->addScore(S(e.player ? e.player : ""), e.score ? std::atoi(e.score) : 0, S("expected"));
            }
            body += "</scoreboard>";
            // The cut comes after each element, not once at the end, since a board listed twice is
            // cut twice. With limit 3 the first element leaves 5, 5 and 3; the second adds 9 and
            // 3, and the board ends as 9, 5, 5.
            stats->limitScoreboard(S("expected"), cut);
        }
        writeScores(body);
        stats->load();
        const Scores::sScoreboard& loaded = stats->scoreboards().at(S("race"));
        const Scores::sScoreboard& expected = stats->scoreboards().at(S("expected"));
        EXPECT_EQ(playersOf(loaded.scores), playersOf(expected.scores));
        EXPECT_EQ(scoresOf(loaded.scores), scoresOf(expected.scores));
        // The elements in the file carry no order, so a known board must keep its own and a new
        // one gets BiggerIsBetter.
        EXPECT_EQ(loaded.order, expected.order);
    }
    // The first case by hand: the best ten of both copies, ties by name.
    Singleton<StatisticsManager>::destroyInstance();
    stats = the<StatisticsManager>();
    std::string body = "<scoreboard name=\"race\">";
    // Both copies go into a single element here, 20 scores in all. The four fives come first, then
    // the first six of the twelve threes by name: two without a player and four of "amy".
    for (int copy = 0; copy < 2; ++copy)
        for (const Score& e : ties)
            body += std::string("<score") + (e.player ? std::string(" player=\"") + e.player + "\"" : "") +
                    (e.score ? std::string(" score=\"") + e.score + "\"" : "") + "/>";
    writeScores(body + "</scoreboard>");
    stats->load();
    const auto entries = stats->getScores(S("race"));
    EXPECT_EQ(playersOf(entries),
              (std::vector<std::string>{"dan", "dan", "mia", "mia", "", "", "amy", "amy", "amy", "amy"}));
    EXPECT_EQ(scoresOf(entries), (std::vector<int>{5, 5, 5, 5, 3, 3, 3, 3, 3, 3}));
}

TEST_F(StatsTest, EqualScoresRankByPlayerNameUnderBothOrders)
{
    struct Case {
        Scores::ScoreboardOrder order;
        std::vector<int> scores;
    };
    // The same board is registered again for the second order. As exactly four scores are expected
    // both times, registering must also empty the board.
    for (const Case& c : {Case{Scores::BiggerIsBetter, {5, 3, 3, 1}}, Case{Scores::SmallIsBeautiful, {1, 3, 3, 5}}}) {
        SCOPED_TRACE(int(c.order));
        stats->registerScoreboard(S("board"), 10, c.order);
        stats->addScore(S("zed"), 3, S("board"));
        stats->addScore(S("amy"), 3, S("board"));
        stats->addScore(S("mia"), 5, S("board"));
        stats->addScore(S("bob"), 1, S("board"));
        const auto entries = stats->getScores(S("board"));
        EXPECT_EQ(scoresOf(entries), c.scores);
        // The two threes take the middle places under either order, and "amy" comes before "zed"
        // although added later. Ranks count from 1, so "zed" at index 2 has rank 3.
        EXPECT_EQ(entries[1].player, S("amy"));
        EXPECT_EQ(entries[2].player, S("zed"));
        EXPECT_EQ(stats->getRank(S("zed"), S("board")), 3);
    }
}

TEST_F(StatsTest, UnknownBoardsAnswerMinusOneAndAddingAppends)
{
    EXPECT_EQ(stats->getRank(S("user"), S("none")), -1);
    EXPECT_TRUE(stats->getScores(S("none")).empty());
    // Asking for the best score has a side effect: the board exists afterwards, though without
    // entries, and a rank in it is still -1.
    EXPECT_EQ(stats->getBestLocalScore(S("none")), -1); // made now
    EXPECT_EQ(stats->scoreboards().count(S("none")), 1u);
    EXPECT_EQ(stats->getRank(S("user"), S("none")), -1);

    // The result is the place of the new entry counted from 0, unlike getRank, which counts from
    // 1.
    EXPECT_EQ(stats->addScore(S("ada"), 50, S("fresh")), 0);
    // setScore does not replace the 50 of the same player: the board holds 70, 50 and 50 after the
    // next call. That second 50 goes to place 1, right behind the 70.
    EXPECT_EQ(stats->setScore(S("ada"), 70, S("fresh")), 0);
    EXPECT_EQ(stats->addScore(S("ada"), 50, S("fresh")), 1);
    EXPECT_EQ(scoresOf(stats->getScores(S("fresh"))), (std::vector<int>{70, 50, 50}));
    // A player with several entries is ranked by the best one.
    EXPECT_EQ(stats->getRank(S("ada"), S("fresh")), 1);
    EXPECT_EQ(stats->getRank(S("bob"), S("fresh")), -1);
    Scores::UserScore best;
    EXPECT_EQ(stats->getBestLocalScore(S("fresh"), &best), 70);
    EXPECT_EQ(best.player, S("ada"));

    std::vector<Scores::UserScore> two;
    stats->getScores(&two, 2, S("fresh"));
    EXPECT_EQ(scoresOf(two), (std::vector<int>{70, 50}));
    stats->limitScoreboard(S("fresh"), 1);
    EXPECT_EQ(scoresOf(stats->getScores(S("fresh"))), (std::vector<int>{70}));
}

TEST_F(StatsTest, SavingWritesValuesAndSortedBoardsThatReadBack)
{
    stats->registerAchievement(S("forever"), S("f"), 0, 2);
    stats->setAchievementValue(S("forever"), 4);
    stats->registerScoreboard(S("race"), 3, Scores::BiggerIsBetter);
    stats->addScore(S("bob"), 2, S("race"));
    stats->addScore(S("ada"), 9, S("race"));
    ASSERT_TRUE(stats->save());
    // The exact text is compared: the file has names, values and entries, but no targets, scopes
    // or limits. "bob" was added first, yet "ada" is written first with 9 points.
    EXPECT_EQ(readFile(scoresPath()), "<root>\n"
                                      "\t<achievement name=\"forever\" currentValue=\"4\" />\n"
                                      "\t<scoreboard name=\"race\">\n"
                                      "\t\t<score player=\"ada\" score=\"9\" />\n"
                                      "\t\t<score player=\"bob\" score=\"2\" />\n"
                                      "\t</scoreboard>\n"
                                      "</root>\n");

    Singleton<StatisticsManager>::destroyInstance();
    stats = the<StatisticsManager>();
    // The achievement has to be declared again before the load, or its entry would be skipped as
    // unknown. The board needs no such step.
    stats->registerAchievement(S("forever"), S("f"), 0, 2);
    stats->load();
    EXPECT_EQ(stats->achievementValue(S("forever")), 4);
    EXPECT_EQ(playersOf(stats->getScores(S("race"))), (std::vector<std::string>{"ada", "bob"}));
}

TEST_F(StatsTest, EmptyTablesLeaveTheFileAndRemovingTheUserDeletesIt)
{
    writeScores("<achievement name=\"old\" currentValue=\"3\"/>");
    const std::string before = readFile(scoresPath());
    // Nothing is registered, so there is nothing to write. The call still reports success and must
    // leave the existing file as it is, or a manager without definitions would wipe a player's
    // scores.
    EXPECT_TRUE(stats->save());
    EXPECT_EQ(readFile(scoresPath()), before);

    stats->registerAchievement(S("kept"), S("k"), 0, 2);
    stats->setAchievementValue(S("kept"), 2);
    // Only the file goes. The values stay in memory, and the next save writes them out again.
    stats->removeUser();
    EXPECT_FALSE(File::exists(scoresPath().c_str()));
    EXPECT_EQ(stats->achievementValue(S("kept")), 2);
    ASSERT_TRUE(stats->save());
    EXPECT_NE(readFile(scoresPath()).find("name=\"kept\" currentValue=\"2\""), std::string::npos);
}

TEST_F(StatsTest, ADamagedFileIsKeptAsideAndItsBackupRead)
{
    stats->registerAchievement(S("forever"), S("f"), 0, 2);
    // The backup is complete and holds 6, while the main file breaks off in the middle of an
    // attribute. The load must move that file aside unchanged and take the value from the backup.
    writeFile(SaveFiles::backupPath(scoresPath()), "<root><achievement name=\"forever\" currentValue=\"6\"/></root>");
    writeFile(scoresPath(), "<root><achievement name=\"forever\" currentVal");
    stats->load();
    EXPECT_EQ(stats->achievementValue(S("forever")), 6);
    EXPECT_EQ(readFile(scoresPath() + ".damaged"), "<root><achievement name=\"forever\" currentVal");

    // Without any backup the damaged file is still kept aside, never emptied.
    File::remove(SaveFiles::backupPath(scoresPath()).c_str());
    writeFile(scoresPath(), "\x01\x02 not xml");
    stats->load();
    // The first damaged copy still exists, so the second gets a number and does not overwrite it.
    EXPECT_EQ(readFile(scoresPath() + ".damaged.2"), "\x01\x02 not xml");
    // Neither file gives a value this time, and the 6 from the load before stays in memory.
    EXPECT_EQ(stats->achievementValue(S("forever")), 6);
    // Loading writes nothing: the next save makes the file anew.
    EXPECT_FALSE(File::exists(scoresPath().c_str()));
    // With no score file left at all, a load must not create one either.
    stats->load();
    EXPECT_FALSE(File::exists(scoresPath().c_str()));
}

TEST_F(StatsTest, AFailedWriteIsReportedAndTheValuesStay)
{
    stats->registerAchievement(S("forever"), S("f"), 0, 2);
    stats->setAchievementValue(S("forever"), 3);
    // Without its folder the file cannot be written. save() has to say so by its result, and
    // memory keeps the 3 for a later attempt.
    removeTree(m_package->syncFolder.c_str());
    EXPECT_FALSE(stats->save());
    EXPECT_EQ(stats->achievementValue(S("forever")), 3);
}

} // namespace
