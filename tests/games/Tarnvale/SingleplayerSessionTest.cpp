// The single-player session: its player and character table, and its
// progress file saved, loaded and erased through the save-game manager.
#include "SessionFixture.h"

#include "Tarnvale/GameStructs.h"
#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/environment/Grabable.h"
#include "Tarnvale/player/PlayableCharacter.h"
#include "common/ComponentSupport.h"
#include "common/TestSupport.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "gameflow/GameStateManager.h"
#include "gameflow/LevelState.h"
#include "gameflow/SaveFiles.h"
#include "gameflow/SavegameManager.h"
#include "platform/os/File.h"

#include <tinyxml.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace KRN;
using KorrinGames::Grabable;
using KorrinGames::Grabber;
using KorrinGames::PlayableCharacter;
using KorrinGames::SingleplayerSession;
using KorrinGames::Test::SessionTest;

namespace {

namespace fs = std::filesystem;

using Progress = SingleplayerSession::ProgressData;

// Every field of the progress data, for comparing whole records.
std::string describeProgress(const Progress& p)
{
    // std::to_string prints six decimals for floats, so 42.5 becomes "42.500000", and flags print
    // as 0 or 1. With no last level the text ends in "last .", because the dot is added
    // regardless. The reached levels do not appear here; their test compares the list itself.
    return "position " + std::to_string(p.playerPosition.x) + " " + std::to_string(p.playerPosition.y) + ", health " +
           std::to_string(p.health) + ", lives " + std::to_string(p.lives) + ", coins " + std::to_string(p.coins) +
           ", forceField " + std::to_string(p.hasForceField) + ", finished " + std::to_string(p.hasFinishedGame) +
           ", last " + p.lastLevelKind.c_str() + "." + p.lastLevelName.c_str();
}

// Health, lives and coins differ from the defaults of 100, 0 and 0, so a field that is lost or
// reset shows up in a comparison. The fractions are exact in binary, so their six printed decimals
// are exact too. The last level stays empty, and tests that need one set it themselves.
Progress someProgress()
{
    Progress p;
    p.playerPosition = V2f(12.5f, -3.25f);
    p.health = 42.5f;
    p.lives = 3;
    p.coins = 17;
    p.hasForceField = true;
    p.hasFinishedGame = true;
    return p;
}

// Registers the level "alpha" of kind "Level" with the game-state manager.
void registerAlphaLevel()
{
    // The loading tests need a registered level, because a last level read from the file is kept
    // only when the game-state manager knows it; otherwise it loads as empty.
    auto* state = new LevelState({});
    state->setLevelName(FixedSymbolize("alpha"));
    state->setKind(FixedSymbolize("Level"));
    Singleton<GameStateManager>::instance()->registerLevel("alpha", state);
}

} // namespace

// Works on the bare table, without any node, so the ids can be checked apart from the lookups that
// need a live character.
TEST_F(SessionTest, OnlyPlayerZeroIsStoredAndSlotsAboveFourAnswerNothing)
{
    SingleplayerSession::setInputID(0, 5);
    EXPECT_EQ(SingleplayerSession::inputID(0), 5);
    EXPECT_EQ(SingleplayerSession::inputID(1), -1);
    EXPECT_EQ(SingleplayerSession::characterID(1), -1);
    EXPECT_EQ(SingleplayerSession::playerID(5), -1);
    EXPECT_EQ(SingleplayerSession::getPlayableCharacter(5), nullptr);
    EXPECT_EQ(SingleplayerSession::getPlayableCharacter(0), nullptr);

    // The previous character keeps its player; a slot above 4 touches no record.
    SingleplayerSession::setPlayerCharacter(0, 1);
    SingleplayerSession::setPlayerCharacter(0, 3);
    EXPECT_EQ(SingleplayerSession::characterID(0), 3);
    EXPECT_EQ(SingleplayerSession::playerID(1), 0);
    EXPECT_EQ(SingleplayerSession::playerID(3), 0);
    // The id 9 is stored as player 0's character although no slot has that number. The lookup of
    // the player's node then finds nothing and answers null.
    SingleplayerSession::setPlayerCharacter(0, 9);
    EXPECT_EQ(SingleplayerSession::characterID(0), 9);
    EXPECT_EQ(SingleplayerSession::getPlayerNode(), nullptr);

    // The list starts with two entries so that the check can tell a call that empties it from one
    // that leaves it alone.
    std::vector<PlayableCharacter*> list{nullptr, nullptr};
    SingleplayerSession::getPlayableCharacters(&list);
    EXPECT_TRUE(list.empty()) << "no players yet";

    // Slots 1 and 3 both answered 0 before this call, so the loop shows that clearing also reaches
    // a slot the player had already left.
    SingleplayerSession::clearSession();
    for (unsigned slot = 0; slot < 5; ++slot)
        EXPECT_EQ(SingleplayerSession::playerID(slot), -1) << slot;
}

TEST_F(SessionTest, ACharacterTakesItsSlotAndColourAndAnIdOutsideTheSlotsIsRefusedWithItsNode)
{
    // A copy of the last slot's colour, compared again after the refusal, to show that the id 7
    // did not spill into the end of the table.
    const Color4f slot4 = SingleplayerSession::characterStats[4].color;
    EXPECT_EQ(slot4, Color4f(194.0f / 255.0f, 244.0f / 255.0f, 252.0f / 255.0f, 1.0f));

    // Made with node() and not player(), so that the test makes the registration call itself and
    // sees its result.
    Node* stray = node(R"(<node name="stray"><PlayableCharacter characterID="7" color="1 0 0 1"/></node>)");
    ASSERT_NE(stray, nullptr);
    EXPECT_FALSE(SingleplayerSession::registerPlayableCharacter(stray->getComponent<PlayableCharacter>()));
    const std::string log = logSince();
    EXPECT_NE(log.find("The playable character of node 'stray' has the characterID 7, outside 0 to 4; it is not "
                       "registered"),
              std::string::npos)
        << log;
    // The colour is refused with a message of its own, apart from the one about registration, so
    // both are looked for.
    EXPECT_NE(log.find("node 'stray' has the characterID 7, outside 0 to 4; its colour is not kept"), std::string::npos)
        << log;
    for (unsigned slot = 0; slot < 5; ++slot)
        EXPECT_EQ(SingleplayerSession::getPlayableCharacter(slot), nullptr) << slot;
    EXPECT_EQ(SingleplayerSession::characterStats[4].color, slot4);

    // The colour parts 0.5, 0.25 and 1 are exact as floats, so the comparison below can ask for
    // equality.
    Node* bird = player(R"(<node name="bird"><PlayableCharacter characterID="2" color="0.5 0.25 1 1"/></node>)");
    ASSERT_NE(bird, nullptr);
    EXPECT_EQ(SingleplayerSession::characterStats[2].color, Color4f(0.5f, 0.25f, 1.0f, 1.0f));
    EXPECT_EQ(SingleplayerSession::getPlayerNode(), bird);
    SingleplayerSession::sessionData.characterChoice = 2;
    std::vector<PlayableCharacter*> list;
    SingleplayerSession::getPlayableCharacters(&list);
    EXPECT_EQ(list, std::vector<PlayableCharacter*>{bird->getComponent<PlayableCharacter>()});

    // A character whose node is gone is no longer answered.
    NodeManager::destroy(bird, false);
    EXPECT_EQ(SingleplayerSession::getPlayableCharacter(2), nullptr);
    EXPECT_EQ(SingleplayerSession::getPlayerNode(), nullptr);
}

// Runs a table of saves. With a live player, its position, health and "hasForceField" store take
// the place of the stored values; whatever the player lacks is written from the stored record.
// Lives and coins come from the stored record in every case.
TEST_F(SessionTest, SavingWritesTheAttributesInTheirOrderWithIncalsOnlyWhenSet)
{
    // The attributes member is the complete expected list, so an extra, absent or misplaced
    // attribute fails the case.
    struct Case {
        const char* what;
        const char* player; // the player node, or null
        bool forceField;    // expected; a live player's store says it, the stored flag says the opposite
        bool finished;
        const char* position;
        const char* health;
        std::vector<std::string> attributes;
    };
    const std::vector<std::string> plain{"playerPosition", "health", "lives", "coins", "lastLevelName",
                                         "lastLevelKind", "reachedLevels"};
    // The two optional attributes have fixed places: "incals" directly after "coins", and
    // "hasFinishedGame" between "lastLevelKind" and "reachedLevels". A clear flag is left out
    // altogether, not written as "false".
    const std::vector<std::string> both{"playerPosition", "health", "lives", "coins", "incals",
                                        "lastLevelName", "lastLevelKind", "hasFinishedGame", "reachedLevels"};
    const Case cases[] = {
        {"stored values, flags clear", nullptr, false, false, "12.500000 -3.250000", "42.500000", plain},
        {"stored values, flags set", nullptr, true, true, "12.500000 -3.250000", "42.500000", both},
        {"live player, flags clear",
         R"(<node name="thePlayer" position="-4 6.5"><PlayableCharacter/><Health healthMax="100"/>
                <StoreBool name="hasForceField" value="false"/></node>)",
         false, false, "-4.000000 6.500000", "37.250000", plain},
        {"live player, flags set",
         R"(<node name="thePlayer" position="-4 6.5"><PlayableCharacter/><Health healthMax="100"/>
                <StoreBool name="hasForceField" value="true"/></node>)",
         true, true, "-4.000000 6.500000", "37.250000", both},
        // Without the health and the store, their stored values are written.
        {"live player, nothing but its position", R"(<node name="thePlayer" position="1 2"><PlayableCharacter/></node>)",
         true, false, "1.000000 2.000000", "42.500000",
         {"playerPosition", "health", "lives", "coins", "incals", "lastLevelName", "lastLevelKind", "reachedLevels"}},
    };
    for (const Case& c : cases) {
        // The previous case's player has to be gone before the next save, or its live values would
        // be written in cases that expect the stored ones.
        KRN::Test::releaseComponents();
        SingleplayerSession::init();
        Progress stored = someProgress();
        // Where the player has a store, the stored flag is set to the opposite of the expected
        // one, so the right output can come only from the store. With the store at true, for
        // example, the record says false and "incals" must still be written. Without a store the
        // record holds the expected flag itself.
        const bool liveStore = c.player && std::string(c.player).find("StoreBool") != std::string::npos;
        stored.hasForceField = liveStore ? !c.forceField : c.forceField;
        stored.hasFinishedGame = c.finished;
        SingleplayerSession::progressData = stored;
        if (c.player) {
            Node* live = player(c.player);
            ASSERT_NE(live, nullptr) << c.what;
            // Health starts full at a level's load; the player was hurt since.
            const float hurt = 37.25f;
            // 37.25 differs from both the stored 42.5 and the full 100, so the written health
            // tells which source was used. The last case has no Health component, and its expected
            // 42.5 shows that this call has no effect on the save there.
            live->setPropertyValue("Health", "health", &hurt);
        }
        ASSERT_TRUE(SingleplayerSession::onSaveProgress()) << c.what;
        EXPECT_EQ(progressAttributes(), c.attributes) << c.what;

        TiXmlDocument document;
        document.Parse(readProgress().c_str());
        const TiXmlElement* root = document.FirstChildElement("root");
        ASSERT_NE(root, nullptr) << c.what;
        EXPECT_EQ(root->FirstChild(), nullptr) << "no children";
        EXPECT_STREQ(root->Attribute("playerPosition"), c.position) << c.what;
        EXPECT_STREQ(root->Attribute("health"), c.health) << c.what;
        EXPECT_STREQ(root->Attribute("lives"), "3");
        EXPECT_STREQ(root->Attribute("coins"), "17");
        // The last level is taken from the running level and not from the stored record, so it is
        // empty here.
        EXPECT_STREQ(root->Attribute("lastLevelName"), "") << "no level runs";
        // Only the set flag needs a look at its value; that a clear one is absent follows from the
        // attribute list compared above.
        if (c.forceField) {
            EXPECT_STREQ(root->Attribute("incals"), "true");
        }
        if (c.finished) {
            EXPECT_STREQ(root->Attribute("hasFinishedGame"), "true");
        }
        // The live values are kept as progress too.
        EXPECT_EQ(SingleplayerSession::progressData.hasForceField, c.forceField) << c.what;
        // std::to_string gives the same six decimals as the file, so one expected text such as
        // "37.250000" serves for both.
        EXPECT_EQ(std::to_string(SingleplayerSession::progressData.health), c.health) << c.what;
    }
    EXPECT_EQ(readProgress().find('\t'), std::string::npos) << "attributes only, no indented children";
}

// Carrying needs two things at once: a target tagged as a shard, and a grabber that is pulling or
// holding.
TEST_F(SessionTest, ThePlayerCarriesAShardWhileItsGrabberPullsOrHoldsOne)
{
    EXPECT_FALSE(SingleplayerSession::isPlayerCarryingShard()) << "no player";
    Node* bird = player(R"(<node name="thePlayer"><PlayableCharacter/><Grabber/></node>)");
    Node* shard = node(R"(<node name="shard"><Grabable/></node>)");
    Node* rock = node(R"(<node name="rock"><Grabable/></node>)");
    ASSERT_TRUE(bird && shard && rock);
    // The tag is the only thing besides the name that sets the shard apart from the rock, so the
    // rock's case shows that the tag decides.
    shard->addTags(KorrinGames::GameTags::shard, false);
    auto* grabber = bird->getComponent<Grabber>();
    struct Case {
        Node* target;
        Grabber::GrabState state;
        bool carrying;
    };
    // Idle comes after Holding with the shard still as the target, which shows that a target alone
    // is not enough. Reaching does not count yet either.
    const Case cases[] = {{shard, Grabber::Reaching, false}, {shard, Grabber::Pulling, true},
                          {shard, Grabber::Holding, true},   {shard, Grabber::Idle, false},
                          {rock, Grabber::Holding, false}};
    for (const Case& c : cases) {
        grabber->setTargetGrabable(c.target->getComponent<Grabable>());
        grabber->setGrabState(c.state);
        EXPECT_EQ(SingleplayerSession::isPlayerCarryingShard(), c.carrying)
            << c.target->name().c_str() << " in state " << int(c.state);
    }
    // player() hands player 0 over to slot 1, so the question is now put to a character that has
    // no Grabber, and the answer must be false and not a failure.
    Node* plain = player(R"(<node name="other"><PlayableCharacter characterID="1"/></node>)");
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(SingleplayerSession::isPlayerCarryingShard()) << "a player without a Grabber";
}

TEST_F(SessionTest, ASavedFileLoadsBackAfterAnErase)
{
    registerAlphaLevel();
    Progress saved = someProgress();
    saved.lastLevelName = FixedSymbolize("alpha");
    saved.lastLevelKind = FixedSymbolize("Level");
    SingleplayerSession::progressData = saved;
    ASSERT_TRUE(SingleplayerSession::onSaveProgress());
    // Written as the running level; no level runs here, so put it in by hand.
    TiXmlDocument document;
    // Parsing and printing the saved file again leaves the other attributes as the session wrote
    // them, so the load below still tests its own output.
    document.Parse(readProgress().c_str());
    document.FirstChildElement()->SetAttribute("lastLevelName", "alpha");
    document.FirstChildElement()->SetAttribute("lastLevelKind", "Level");
    TiXmlPrinter printer;
    document.Accept(&printer);
    KRN::Test::writeFile(progressPath(), printer.Str());

    // Emits the event alone and does not call eraseProgress, because the manager's erase also
    // empties the save folder and the file is needed for the load below. The session must answer
    // through its connection, as it does for the load event.
    SavegameManager::eraseProgressEvent.emit();
    EXPECT_EQ(describeProgress(SingleplayerSession::progressData), describeProgress(Progress()));
    EXPECT_FALSE(SingleplayerSession::progressLoaded());

    SavegameManager::loadProgressEvent.emit();
    EXPECT_EQ(describeProgress(SingleplayerSession::progressData), describeProgress(saved));
    EXPECT_TRUE(SingleplayerSession::progressLoaded());
    // Loading hands the last level to the save-game manager as well, so the two hold the same name
    // and kind.
    EXPECT_STREQ(Singleton<SavegameManager>::instance()->lastLevelName().c_str(), "alpha");
    EXPECT_STREQ(Singleton<SavegameManager>::instance()->lastLevelKind().c_str(), "Level");
}

// The levels reached: kept in the order reached, each once, written joined
// by commas and read back without the names of levels that are gone; a
// progress that names the demo goes on in the meadow. The level a player
// goes on with: the last level when it was reached, else the one reached
// last, else the first level.
TEST_F(SessionTest, TheReachedLevelsAreKeptInOrderAndChooseTheLevelToGoOnWith)
{
    GameStateManager* states = Singleton<GameStateManager>::instance();
    for (const char* name : {"meadow", "pond", "workshop"}) {
        auto* state = new LevelState({});
        state->setLevelName(FixedSymbolize(name));
        state->setKind(FixedSymbolize("Singleplayer"));
        states->registerLevel(name, state);
    }
    // A chase is played through like the others, under its own kind.
    auto* chaseState = new LevelState({});
    chaseState->setLevelName(FixedSymbolize("chase"));
    chaseState->setKind(FixedSymbolize("Chase"));
    states->registerLevel("chase", chaseState);
    const FixedSymbol meadow = FixedSymbolize("meadow"), pond = FixedSymbolize("pond"),
                      first = FixedSymbolize("first"), chase = FixedSymbolize("chase");
    // "first" is not registered as a level: continueLevel gives its argument back unchanged when
    // there is nothing else to choose.
    EXPECT_EQ(SingleplayerSession::continueLevel(first), first) << "nothing reached";
    SingleplayerSession::reachLevel(meadow);
    SingleplayerSession::reachLevel(pond);
    // Reaching the meadow again neither adds a second entry nor moves it to the end, so the pond
    // still counts as the level reached last.
    SingleplayerSession::reachLevel(meadow);
    EXPECT_EQ(SingleplayerSession::progressData.reachedLevels, (std::vector<FixedSymbol>{meadow, pond}));
    EXPECT_EQ(SingleplayerSession::continueLevel(first), pond) << "the level reached last";
    ASSERT_TRUE(SingleplayerSession::onSaveProgress());
    EXPECT_NE(readProgress().find("reachedLevels=\"meadow,pond\""), std::string::npos) << readProgress();

    struct Case {
        const char* attributes;
        std::vector<FixedSymbol> reached;
        FixedSymbol goOn;
    };
    // The workshop is a known level but not among the reached ones, so the pond, last in the list,
    // is chosen. From "pond,cave,pond,,meadow" the unregistered cave, the second pond and the
    // empty name drop out, which leaves pond and meadow. The demo becomes the meadow, which then
    // counts as reached even without a list. The meadow under the kind "Menu" is not taken as the
    // last level, so the chase wins as the one reached last.
    const Case cases[] = {
        {R"(lastLevelName="meadow" lastLevelKind="Singleplayer" reachedLevels="meadow,pond")", {meadow, pond}, meadow},
        {R"(lastLevelName="workshop" lastLevelKind="Singleplayer" reachedLevels="meadow,pond")", {meadow, pond}, pond},
        {R"(reachedLevels="pond,cave,pond,,meadow")", {pond, meadow}, meadow},
        {R"(lastLevelName="demo" lastLevelKind="Singleplayer")", {meadow}, meadow},
        {R"(lastLevelName="chase" lastLevelKind="Chase" reachedLevels="chase,meadow")", {chase, meadow}, chase},
        {R"(lastLevelName="meadow" lastLevelKind="Menu" reachedLevels="meadow,chase")", {meadow, chase}, chase},
        {R"(lives="2")", {}, first},
    };
    for (const Case& c : cases) {
        // Resets the session so that levels reached in one case cannot turn up in the next.
        SingleplayerSession::init();
        writeProgress(c.attributes);
        SingleplayerSession::onLoadProgress();
        EXPECT_EQ(SingleplayerSession::progressData.reachedLevels, c.reached) << c.attributes;
        EXPECT_EQ(SingleplayerSession::continueLevel(first), c.goOn) << c.attributes;
    }
    // The last case names no last level, so the load has left the manager's name empty.
    EXPECT_STREQ(Singleton<SavegameManager>::instance()->lastLevelName().c_str(), "");
    // The demo's replacement must reach the save-game manager too, and not only the session's
    // list.
    writeProgress(R"(lastLevelName="demo" lastLevelKind="Singleplayer")");
    SingleplayerSession::onLoadProgress();
    EXPECT_STREQ(Singleton<SavegameManager>::instance()->lastLevelName().c_str(), "meadow");
}

// An absent field and a refused one are different. Without their attributes, coins go to 0, the
// flags to false and the last level to empty, while position, health and lives keep what they had.
// A refused value leaves its field as it was, so coins of "-1" stay at 17.
TEST_F(SessionTest, LoadingTakesEachFieldOnItsOwnAndRefusesWhatIsNotAFiniteNumber)
{
    registerAlphaLevel();
    // The expected text is that of the whole record, so a refusal that also disturbs a
    // neighbouring field fails the case.
    struct Case {
        const char* attributes;
        const char* expected; // describeProgress of the result, from someProgress() before loading
        const char* logged;   // a refusal the log shows, or null
    };
    // A refused field does not stop the others: with health "-inf", the position 7 8 and the 2
    // lives are still taken. "1e39" is a finite number as text but larger than a float can hold,
    // so it is refused like infinity. A position with one number instead of two is not taken
    // either. The flags accept neither "yes" nor "TRUE" as true.
    const Case cases[] = {
        {R"(playerPosition="1 2" health="50" lives="4" coins="9" incals="true" hasFinishedGame="true")",
         "position 1.000000 2.000000, health 50.000000, lives 4, coins 9, forceField 1, finished 1, last .", nullptr},
        {R"(coins="")", "position 12.500000 -3.250000, health 42.500000, lives 3, coins 0, forceField 0, finished 0, last .",
         nullptr},
        {R"(incals="yes" hasFinishedGame="TRUE")",
         "position 12.500000 -3.250000, health 42.500000, lives 3, coins 0, forceField 0, finished 0, last .", nullptr},
        {R"(playerPosition="nan 2" health="5")",
         "position 12.500000 -3.250000, health 5.000000, lives 3, coins 0, forceField 0, finished 0, last .",
         "the value 'nan 2' of \"playerPosition\" is refused"},
        {R"(playerPosition="1 inf")",
         "position 12.500000 -3.250000, health 42.500000, lives 3, coins 0, forceField 0, finished 0, last .",
         "the value '1 inf' of \"playerPosition\" is refused"},
        {R"(playerPosition="7 8" health="-inf" lives="2")",
         "position 7.000000 8.000000, health 42.500000, lives 2, coins 0, forceField 0, finished 0, last .",
         "the value '-inf' of \"health\" is refused"},
        {R"(health="1e39" playerPosition="3")",
         "position 12.500000 -3.250000, health 42.500000, lives 3, coins 0, forceField 0, finished 0, last .",
         "the value '1e39' of \"health\" is refused"},
        {R"(lives="many" coins="-1")",
         "position 12.500000 -3.250000, health 42.500000, lives 3, coins 17, forceField 0, finished 0, last .",
         "the value 'many' of \"lives\" is refused"},
        {R"(lastLevelName="alpha" lastLevelKind="Level")",
         "position 12.500000 -3.250000, health 42.500000, lives 3, coins 0, forceField 0, finished 0, last Level.alpha",
         nullptr},
        // A name that is interned but no level, and a kind nobody registered.
        {R"(lastLevelName="health" lastLevelKind="NoSuchKindEver")",
         "position 12.500000 -3.250000, health 42.500000, lives 3, coins 0, forceField 0, finished 0, last .", nullptr},
    };
    for (const Case& c : cases) {
        // Each case starts from the same filled record, with "alpha" in both the session and the
        // manager, so that a load which ought to clear the last level has something to clear.
        SingleplayerSession::progressData = someProgress();
        SingleplayerSession::progressData.lastLevelName = FixedSymbolize("alpha");
        Singleton<SavegameManager>::instance()->setLastLevel(FixedSymbolize("alpha"), FixedSymbolize("Level"));
        writeProgress(c.attributes);
        SingleplayerSession::onLoadProgress();
        EXPECT_EQ(describeProgress(SingleplayerSession::progressData), c.expected) << c.attributes;
        EXPECT_EQ(Singleton<SavegameManager>::instance()->lastLevelName(),
                  SingleplayerSession::progressData.lastLevelName)
            << c.attributes;
        if (c.logged) {
            // logSince() returns the log of the whole test, earlier cases included. Each expected
            // message quotes a value that no other case uses, so a match can only come from its
            // own case.
            EXPECT_NE(logSince().find(c.logged), std::string::npos) << c.attributes;
        }
    }
}

TEST_F(SessionTest, AnUnknownLastLevelLoadsEmptySoARestartTakesTheStartLevel)
{
    writeProgress(R"(lastLevelName="levelThatWasRemoved" lastLevelKind="Level")");
    // No level is registered in this test. The manager is given a name and a kind first, so that
    // finding both empty afterwards shows that the load replaced them.
    Singleton<SavegameManager>::instance()->setLastLevel(FixedSymbolize("alpha"), FixedSymbolize("Level"));
    SingleplayerSession::onLoadProgress();
    EXPECT_TRUE(SingleplayerSession::progressData.lastLevelName.empty());
    // The start level comes from the package when the save-game manager has none.
    EXPECT_TRUE(Singleton<SavegameManager>::instance()->lastLevelName().empty());
    EXPECT_TRUE(Singleton<SavegameManager>::instance()->lastLevelKind().empty()) << "no level of kind Level exists";
}

TEST_F(SessionTest, EraseRestoresTheDefaultsAndForgetsTheLastLevel)
{
    registerAlphaLevel();
    SingleplayerSession::progressData = someProgress();
    Singleton<SavegameManager>::instance()->setLastLevel(FixedSymbolize("alpha"), FixedSymbolize("Level"));
    // A load has to succeed first, because only then can the erase be seen to take
    // progressLoaded() back to false.
    writeProgress(R"(lives="1")");
    SingleplayerSession::onLoadProgress();
    ASSERT_TRUE(SingleplayerSession::progressLoaded());

    // Goes through the manager, unlike a bare emit of the event, so both sides are covered: the
    // session's record returns to its defaults and the file disappears.
    Singleton<SavegameManager>::instance()->eraseProgress(nullptr);
    const Progress& p = SingleplayerSession::progressData;
    EXPECT_EQ(p.health, 100.0f);
    EXPECT_EQ(p.lives, 0);
    EXPECT_EQ(p.coins, 0u);
    EXPECT_EQ(describeProgress(p), describeProgress(Progress()));
    EXPECT_FALSE(SingleplayerSession::progressLoaded());
    EXPECT_TRUE(Singleton<SavegameManager>::instance()->lastLevelName().empty());
    EXPECT_TRUE(Singleton<SavegameManager>::instance()->lastLevelKind().empty());
    EXPECT_FALSE(fs::exists(progressPath())) << "the manager empties the save folder";
}

// Goes through three states of the file: absent, damaged without a backup, and damaged with one.
// Only the last ends in new values.
TEST_F(SessionTest, AMissingFileIsSkippedAndADamagedOneChangesNothing)
{
    SingleplayerSession::progressData = someProgress();
    SingleplayerSession::onLoadProgress();
    EXPECT_NE(logSince().find("skipping missing file '" + progressPath() + "'"), std::string::npos);
    EXPECT_FALSE(SingleplayerSession::progressLoaded());

    // The attributes before the break are readable by themselves, yet health 3 and lives 9 must
    // not get through: a file that does not parse is refused as a whole.
    KRN::Test::writeFile(progressPath(), R"(<root playerPosition="1 1" health="3" lives="9" coins=)");
    SingleplayerSession::onLoadProgress();
    EXPECT_EQ(describeProgress(SingleplayerSession::progressData), describeProgress(someProgress()));
    // Neither the absent file nor the damaged one counts as a load.
    EXPECT_FALSE(SingleplayerSession::progressLoaded());
    EXPECT_FALSE(fs::exists(progressPath()));
    EXPECT_TRUE(fs::exists(progressPath() + ".damaged")) << "set aside, not lost";

    // With a good backup, the backup is read in the damaged file's place.
    KRN::Test::writeFile(progressPath(), "not xml at all");
    KRN::Test::writeFile(SaveFiles::backupPath(progressPath()), R"(<root lives="6" coins="2"/>)");
    SingleplayerSession::onLoadProgress();
    EXPECT_EQ(SingleplayerSession::progressData.lives, 6);
    EXPECT_EQ(SingleplayerSession::progressData.coins, 2u);
    // The first damaged file still holds the plain ".damaged" name, so the second gets a number
    // and does not overwrite it.
    EXPECT_TRUE(fs::exists(progressPath() + ".damaged.2"));
}

TEST_F(SessionTest, AFailedWriteKeepsTheOldFileAndMakesTheProgressSaveFalse)
{
    SingleplayerSession::progressData = someProgress();
    SavegameManager* saves = Singleton<SavegameManager>::instance();
    // This save must succeed first, as it leaves the file with 3 lives that the failed saves below
    // have to preserve.
    ASSERT_TRUE(saves->saveProgress(nullptr));
    const std::string before = readProgress();
    ASSERT_NE(before.find("lives=\"3\""), std::string::npos) << "the manager's save wrote the session's file";

    // A directory at the temporary path keeps the save from creating its temporary file there. The
    // real file is replaced only after that step, so it stays as it was.
    fs::create_directory(File::atomicTempPath(progressPath().c_str()));
    SingleplayerSession::progressData.lives = 8;
    EXPECT_FALSE(SingleplayerSession::onSaveProgress());
    // The manager passes the session's failure on as its own result, so a caller of saveProgress
    // learns that the progress was not written.
    EXPECT_FALSE(saves->saveProgress(nullptr));
    EXPECT_EQ(readProgress(), before);
    EXPECT_NE(logSince().find("Cannot write save file '" + progressPath() + "'"), std::string::npos);

    // Without a save user (edit mode) nothing is written and nothing fails.
    saves->setUser(FixedSymbol());
    // The directory still blocks the temporary path, so a true result here means that no write was
    // attempted.
    EXPECT_TRUE(saves->saveProgress(nullptr));
}
