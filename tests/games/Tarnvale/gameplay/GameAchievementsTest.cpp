// The game's own achievements over a running fake store: what each one
// watches on its home node and when it unlocks; with the store not running
// nothing unlocks and nothing fails.
#include "games/Tarnvale/GameFixture.h"
#include "games/Tarnvale/Holding.h"

#include "Tarnvale/GameStructs.h"
#include "Tarnvale/GameSymbols.h"
#include "Tarnvale/SingleplayerSession.h"
#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/environment/Grabable.h"
#include "Tarnvale/gameplay/GameAchievements.h"
#include "Tarnvale/player/PlayableCharacter.h"
#include "common/FakeStore.h"
#include "core/stateMachine/State.h"
#include "networking/SteamClient.h"
#include "stats/StatisticsManager.h"

#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

using namespace KRN;
using namespace KorrinGames;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class GameAchievementsTest : public KorrinGames::Test::GameTest {
protected:
    // The order matters. The fake store goes in before the client and the statistics are created
    // anew, so neither keeps state from an earlier test. The recorded calls are cleared last,
    // which leaves only what the test itself causes.
    void SetUp() override
    {
        GameTest::SetUp();
        Symbols::createGameSymbolDatabase(); // the state names, as the game's start-up makes them
        fake = KRN::Test::FakeStore::install();
        Singleton<SteamClient>::destroyInstance();
        Singleton<StatisticsManager>::destroyInstance();
        if (storeRunning()) {
            the<SteamClient>()->init();
            fake->sendStatsReceived();
            the<SteamClient>()->update();
        }
        fake->calls.clear();
    }
    // The client is shut down while the fake is still installed, so that anything it calls on the
    // way out still has a store to reach.
    void TearDown() override
    {
        SingleplayerSession::clearSession();
        the<SteamClient>()->shutdown();
        Singleton<SteamClient>::destroyInstance();
        KRN::Test::FakeStore::uninstall();
        Singleton<StatisticsManager>::destroyInstance();
        GameTest::TearDown();
    }
    // A virtual switch read from SetUp. The object is fully constructed by then, so a derived
    // fixture's answer counts; from the constructor the base version would be used.
    virtual bool storeRunning() const { return true; }

    // The achievements unlocked so far, in order.
    std::vector<std::string> unlocked() const { return fake->callsStartingWith("SetAchievement"); }
    // Runs only the post-physics stage. No simulation takes place, so nodes stay exactly where a
    // test puts them.
    static void tick() { ComponentManager::updateComponents(UpdateStage::TickPostPhysics); }
    // Changes the node's own y and keeps its x. For a child node this is the position within its
    // parent.
    static void moveTo(Node* node, float y) { node->setPosition(V2f(node->position().x, y)); }
    static Node* tagged(Node* node, uint64_t tags)
    {
        node->addTags(tags, false);
        return node;
    }

    // Set by SetUp and valid until TearDown uninstalls the store; the fixture does not delete it.
    KRN::Test::FakeStore* fake = nullptr;
};

TEST_F(GameAchievementsTest, TheEightClassesRegisterAsAchievementsWithTheirSavedSettings)
{
    for (const char* name : {"LynxTeaserAchievement", "DeepSeaDiverAchievement", "DawFightsBuzzardAchievement",
                             "AchievementOnEvent", "FeederAchievement", "BuzzardHitsLynxAchievement",
                             "SpawnedBuzzardKillsLynxAchievement", "CatchThrownRabbitAchievement"}) {
        SCOPED_TRACE(name);
        const ComponentInfo* info = ComponentManager::getInfo(FixedSymbolize(name));
        ASSERT_NE(info, nullptr);
        EXPECT_STREQ(info->parentName.c_str(), "Achievement");
        // These settings are looked up under each subclass's own name, so a class that failed to
        // take over the base's saved properties would be caught.
        for (const char* saved : {"event", "deactivateable", "id"})
            EXPECT_NE(ComponentManager::getComponentDefProperty(FixedSymbolize(name), saved), nullptr) << saved;
    }
    EXPECT_NE(ComponentManager::getComponentDefProperty(FixedSymbolize("DeepSeaDiverAchievement"), "depth"), nullptr);
}

TEST_F(GameAchievementsTest, ALynxUnlocksWhenLiftedMoreThanThirtyUnitsAboveItsLatestGrab)
{
    Node* lynx = tagged(load(R"(<node name="lynx"><LynxTeaserAchievement id="ACH_LYNX"/></node>)"), GameTags::alive);
    Node* player = tagged(load(R"(<node name="player"/>)"), GameTags::player);
    Node* other = load(R"(<node name="other"/>)");
    start();
    send(lynx, "onAttach", other);
    moveTo(lynx, 31.0f);
    tick();
    EXPECT_THAT(unlocked(), IsEmpty()) << "not held by the player";

    moveTo(lynx, 0.0f);
    // Grabbed at 0 and lifted to 20, then let go and grabbed again. At 50 the lynx is 50 above the
    // first grab but exactly 30 above the second, so silence proves both that the start is renewed
    // and that the limit itself does not count.
    send(lynx, "onAttach", player);
    moveTo(lynx, 20.0f);
    tick();
    send(lynx, "onDetach", player);
    send(lynx, "onAttach", player); // measured from here, 20
    moveTo(lynx, 50.0f);
    tick();
    EXPECT_THAT(unlocked(), IsEmpty()) << "exactly 30 above";
    send(lynx, "onDetach", player);
    moveTo(lynx, 60.0f);
    tick();
    EXPECT_THAT(unlocked(), IsEmpty()) << "let go";
    moveTo(lynx, 20.0f);
    send(lynx, "onAttach", player);
    lynx->removeTags(GameTags::alive, false);
    moveTo(lynx, 50.01f);
    tick();
    EXPECT_THAT(unlocked(), IsEmpty()) << "dead";
    // Nothing moves between the two ticks. The condition is evaluated again on each one, so at
    // 30.01 above the grab, restoring the tag is enough to unlock.
    lynx->addTags(GameTags::alive, false);
    tick();
    EXPECT_THAT(unlocked(), ElementsAre("SetAchievement ACH_LYNX"));
}

TEST_F(GameAchievementsTest, ADiverUnlocksStrictlyBelowItsDepthUnderTheLatestEntry)
{
    // The achievement sits on the child, while the alive tag and the water events belong to the
    // parent. The depth is measured from the child's own y.
    Node* diver = tagged(load(R"(<node name="diver" position="0 10"><node name="body">
                                 <DeepSeaDiverAchievement id="ACH_DIVER"/></node></node>)"),
                         GameTags::alive);
    Node* body = diver->getChild(Symbolize("body"), false);
    start();
    EXPECT_FLOAT_EQ(body->getComponent<DeepSeaDiverAchievement>()->depth, 65.0f);
    moveTo(body, 0.0f); // the body's own y, 0 in its parent
    send(diver, "waterEntered", nullptr);
    moveTo(body, -65.0f);
    tick();
    EXPECT_THAT(unlocked(), IsEmpty()) << "exactly at the depth";
    send(diver, "waterLeft", nullptr);
    moveTo(body, -80.0f);
    tick();
    EXPECT_THAT(unlocked(), IsEmpty()) << "out of the water";
    // The new entry is at -10, so -75 is exactly 65 below it and does not count yet. Measured from
    // the first entry at 0 it would already be 75 deep and would unlock.
    moveTo(body, -10.0f);
    send(diver, "waterEntered", nullptr);
    moveTo(body, -75.0f);
    tick();
    EXPECT_THAT(unlocked(), IsEmpty()) << "measured from the new entry";
    moveTo(body, -75.01f);
    tick();
    EXPECT_THAT(unlocked(), ElementsAre("SetAchievement ACH_DIVER"));
}

TEST_F(GameAchievementsTest, ANullDashHitUnlocksNothingInAnyClass)
{
    // AchievementOnEvent is left out because it needs no payload to unlock. The others share one
    // node that is both spawned and alive, so a missing tag is less likely to stop a class before
    // it looks at the null payload.
    const char* classes[] = {"LynxTeaserAchievement",      "DeepSeaDiverAchievement",
                             "DawFightsBuzzardAchievement", "FeederAchievement",
                             "BuzzardHitsLynxAchievement",  "SpawnedBuzzardKillsLynxAchievement",
                             "CatchThrownRabbitAchievement"};
    std::string xml = "<node name=\"bird\"><Grabber/><Grabable/>";
    for (const char* name : classes)
        xml += std::string("<") + name + " id=\"ACH_" + name + "\"/>";
    xml += "</node>";
    Node* bird = tagged(load(xml.c_str()), GameTags::spawned | GameTags::alive);
    start();
    send(bird, "dashHit", nullptr);
    tick();
    EXPECT_THAT(unlocked(), IsEmpty());
}

TEST_F(GameAchievementsTest, ADashThatLeavesALynxAliveUnlocksOnlyTheHit)
{
    // Two hitters tell the conditions apart: this one carries both achievements but is not tagged
    // as spawned, while the other is tagged and carries only the kill.
    Node* buzzard = load(R"(<node name="buzzard"><BuzzardHitsLynxAchievement id="MINE"/>
                            <SpawnedBuzzardKillsLynxAchievement/></node>)");
    Node* spawned = tagged(load(R"(<node name="spawned"><SpawnedBuzzardKillsLynxAchievement/></node>)"),
                           GameTags::spawned);
    Node* lynx = tagged(load(R"(<node name="lynx"/>)"), GameTags::lynx | GameTags::alive);
    Node* rock = load(R"(<node name="rock"/>)");
    start();
    EXPECT_EQ(buzzard->getComponent<BuzzardHitsLynxAchievement>()->id(), FixedSymbolize("ACH_BUZZARD_HITS_LYNX"))
        << "the data's id is replaced";
    // The rock has no lynx tag and unlocks nothing. The living lynx then gives the hit to the
    // first buzzard, but no kill to the spawned one.
    send(buzzard, "dashHit", rock);
    send(buzzard, "dashHit", lynx);
    send(spawned, "dashHit", lynx);
    EXPECT_THAT(unlocked(), ElementsAre("SetAchievement ACH_BUZZARD_HITS_LYNX"));
    fake->calls.clear();
    lynx->removeTags(GameTags::alive, false);
    send(buzzard, "dashHit", lynx);
    EXPECT_THAT(unlocked(), ElementsAre("SetAchievement ACH_BUZZARD_HITS_LYNX")) << "not spawned: only the hit";
    fake->calls.clear();
    send(spawned, "dashHit", lynx);
    EXPECT_THAT(unlocked(), ElementsAre("SetAchievement ACH_SPAWNED_BUZZARD_KILLS_LYNX"));
}

TEST_F(GameAchievementsTest, AnAchievementTheUserHasListensToNothing)
{
    fake->storeAchievements["OWNED"] = true;
    fake->storeAchievements["ACH_BUZZARD_HITS_LYNX"] = true;
    // The id is still "OWNED" after the start, whereas an achievement not yet earned has its id
    // replaced. The question whether the user has it is thus answered with the id from the data,
    // before any replacement.
    Node* buzzard = load(R"(<node name="buzzard"><BuzzardHitsLynxAchievement id="OWNED"/></node>)");
    Node* lynx = tagged(load(R"(<node name="lynx"/>)"), GameTags::lynx);
    start();
    EXPECT_EQ(buzzard->getComponent<BuzzardHitsLynxAchievement>()->id(), FixedSymbolize("OWNED"))
        << "the id from data decides, and stays";
    send(buzzard, "dashHit", lynx);
    EXPECT_THAT(unlocked(), IsEmpty());
}

TEST_F(GameAchievementsTest, AThrownRabbitCountsOnlyWhenAPlayerCatchesIt)
{
    Node* rabbit = load(R"(<node name="rabbit"><Grabable/><CatchThrownRabbitAchievement/></node>)");
    Node* player = tagged(load(R"(<node name="player"><Grabber/></node>)"), GameTags::player);
    Node* fox = load(R"(<node name="fox"><Grabber/></node>)");
    start();
    auto* achievement = rabbit->getComponent<CatchThrownRabbitAchievement>();
    auto* grabable = rabbit->getComponent<Grabable>();
    // Puts the scene into a known state: both possible holders let go, the list is emptied, and
    // only then are the given holders added. Without the reset, holders from an earlier step would
    // still count in a later one.
    auto heldBy = [&](std::initializer_list<Node*> holders) {
        for (Node* n : {player, fox})
            KorrinGames::Test::letGoUnheard(n);
        grabable->grabbers.clear();
        for (Node* n : holders)
            KorrinGames::Test::holdBy(n, grabable);
    };
    // Only their names matter here. On entering the fall the payload is the state before it, and
    // "grabbed" makes it a throw. On leaving the fall it is the state that follows.
    State grabbed("grabbed");
    State jump("jump");
    State ground("ground");

    send(rabbit, "enterFall", &jump);
    EXPECT_FALSE(achievement->thrown) << "a jump is no throw";
    heldBy({player});
    send(rabbit, "enterGrabbed", &ground);
    EXPECT_THAT(unlocked(), IsEmpty());

    send(rabbit, "enterFall", &grabbed);
    EXPECT_TRUE(achievement->thrown);
    // Leaving the fall towards "grabbed" keeps the throw, because the catch is judged only
    // afterwards in enterGrabbed. Leaving it towards any other state, such as the ground below,
    // ends the throw.
    send(rabbit, "exitFall", &grabbed);
    heldBy({fox});
    send(rabbit, "enterGrabbed", &ground);
    EXPECT_THAT(unlocked(), IsEmpty()) << "caught by a fox";
    EXPECT_TRUE(achievement->thrown) << "kept while held";
    send(rabbit, "exitFall", &ground);
    EXPECT_FALSE(achievement->thrown) << "landed";

    send(rabbit, "enterFall", &grabbed);
    // The player is taken out of its own grab but stays in the rabbit's list. Being listed is not
    // enough, then: the player's grabber must really be holding.
    heldBy({fox, player});
    KorrinGames::Test::letGoUnheard(player);
    send(rabbit, "enterGrabbed", &ground);
    EXPECT_THAT(unlocked(), IsEmpty()) << "the player let go, though still listed";
    heldBy({fox, player});
    send(rabbit, "enterGrabbed", &ground);
    EXPECT_THAT(unlocked(), ElementsAre("SetAchievement ACH_CATCH_THROWN_RABBIT"));
}

TEST_F(GameAchievementsTest, DawsAndBuzzardsUnlockByGrabOrByHit)
{
    Node* daw = load(R"(<node name="daw"><Grabber/><DawFightsBuzzardAchievement id="ACH_DAW"/></node>)");
    Node* buzzard = tagged(load(R"(<node name="buzzard"><Grabable/></node>)"), GameTags::buzzard);
    Node* otherDaw = tagged(load(R"(<node name="otherDaw"/>)"), GameTags::daw);
    start();
    auto* grabber = daw->getComponent<Grabber>();
    // The event carries no payload, so the achievement reads what was caught from the grabber.
    // Target and state must both be set before the event is sent.
    grabber->setTargetGrabable(buzzard->getComponent<Grabable>());
    grabber->setGrabState(Grabber::Holding);
    send(daw, "targetGrabbed", nullptr);
    EXPECT_THAT(unlocked(), IsEmpty()) << "a dead buzzard";
    buzzard->addTags(GameTags::alive, false);
    send(daw, "targetGrabbed", nullptr);
    // The other daw has no alive tag, yet the hit unlocks, so that requirement belongs to the grab
    // alone. The repeated unlock also shows that the first one does not end the listening.
    send(daw, "dashHit", otherDaw);
    EXPECT_THAT(unlocked(), ElementsAre("SetAchievement ACH_DAW", "SetAchievement ACH_DAW"));
}

TEST_F(GameAchievementsTest, AFeederUnlocksWhenItGrabsWhatThePlayerHolds)
{
    Node* player = tagged(load(R"(<node name="player"><Grabber/><PlayableCharacter characterID="0"/>
                                  <Grabable/></node>)"),
                          GameTags::player);
    // The feeder's achievement finds the player's grabber through the session, so the character
    // has to be registered before the scene starts.
    ASSERT_TRUE(SingleplayerSession::registerPlayableCharacter(player->getComponent<PlayableCharacter>()));
    Node* feeder = load(R"(<node name="feeder"><Grabber/><FeederAchievement id="ACH_FEED"/></node>)");
    Node* worm = load(R"(<node name="worm"><Grabable/></node>)");
    // The mouse has a second grabable on its tail, so the player and the feeder can hold different
    // parts of the same animal.
    Node* mouse = tagged(load(R"(<node name="mouse"><node name="tail"><Grabable/></node><Grabable/></node>)"),
                         GameTags::stunned);
    start();
    auto* grabber = feeder->getComponent<Grabber>();
    EXPECT_EQ(feeder->getComponent<FeederAchievement>()->playerGrabber(), player->getComponent<Grabber>());
    // Sets only the holder's side. It does not enter the holder in the grabable's own list, which
    // is why the worm's case uses holdBy for the player.
    auto grab = [&](Grabber* who, Node* what) {
        who->setTargetGrabable(what->getComponent<Grabable>());
        who->setGrabState(Grabber::Holding);
    };
    struct Case {
        const char* what;
        std::function<void()> arrange;
        bool unlocks;
    };
    // The cases build on each other and must run in this order. The player's hold on the worm
    // lasts until the fourth case ends it, and in the last case the feeder still has the mouse as
    // its target, so its idle state alone prevents the unlock.
    const std::vector<Case> cases = {
        {"the player", [&] { grab(grabber, player); }, false},
        {"a worm nobody holds", [&] { grab(grabber, worm); }, false},
        {"a worm the player holds",
         [&] {
             worm->getComponent<Grabable>()->grabbers.clear();
             KorrinGames::Test::holdBy(player, worm->getComponent<Grabable>());
             grab(grabber, worm);
         },
         true},
        {"a stunned mouse the player does not hold",
         [&] {
             player->getComponent<Grabber>()->setGrabState(Grabber::Idle);
             grab(grabber, mouse);
         },
         false},
        {"a stunned mouse whose tail the player holds",
         [&] {
             grab(player->getComponent<Grabber>(), mouse->getChild(Symbolize("tail"), false));
             grab(grabber, mouse);
         },
         true},
        {"nothing",
         [&] { grabber->setGrabState(Grabber::Idle); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake->calls.clear();
        c.arrange();
        send(feeder, "targetGrabbed", nullptr);
        EXPECT_EQ(unlocked().size(), c.unlocks ? 1u : 0u);
    }
}

TEST_F(GameAchievementsTest, AnAchievementOnEventUnlocksOnEveryEmission)
{
    // The user already has this achievement, and still each emission unlocks it again. This class
    // does not stop listening for that reason, unlike the one with the id "OWNED" above.
    fake->storeAchievements["ACH_EVENT"] = true;
    Node* n = load(R"(<node name="n"><AchievementOnEvent event="done" id="ACH_EVENT"/></node>)");
    start();
    send(n, "done", nullptr);
    send(n, "done", nullptr);
    EXPECT_THAT(unlocked(), ElementsAre("SetAchievement ACH_EVENT", "SetAchievement ACH_EVENT"));
}

// The same scenes with the store never started.
class GameAchievementWithoutStoreTest : public GameAchievementsTest {
protected:
    // SetUp then skips starting the client and delivering the statistics, while the fake store
    // stays installed and would record any call that got through.
    bool storeRunning() const override { return false; }
};

TEST_F(GameAchievementWithoutStoreTest, NothingUnlocksAndEveryoneKeepsListening)
{
    Node* buzzard = tagged(load(R"(<node name="buzzard"><BuzzardHitsLynxAchievement/>
                                   <SpawnedBuzzardKillsLynxAchievement/><AchievementOnEvent event="done" id="X"/>
                                   </node>)"),
                           GameTags::spawned);
    Node* diver = tagged(load(R"(<node name="diver"><DeepSeaDiverAchievement id="D"/></node>)"), GameTags::alive);
    Node* lynx = tagged(load(R"(<node name="lynx"/>)"), GameTags::lynx);
    start();
    EXPECT_FALSE(the<SteamClient>()->initialised());
    send(buzzard, "dashHit", lynx);
    send(buzzard, "done", nullptr);
    send(diver, "waterEntered", nullptr);
    // 100 below the entry at 0 is well past the default depth of 65, so with a running store this
    // would unlock.
    moveTo(diver, -100.0f);
    tick();
    tick();
    EXPECT_TRUE(diver->getComponent<DeepSeaDiverAchievement>()->inWater) << "still listening";
    // The whole record is checked, not just the unlocks: no call of any kind may have reached the
    // store.
    EXPECT_THAT(fake->calls, IsEmpty());
}

} // namespace
