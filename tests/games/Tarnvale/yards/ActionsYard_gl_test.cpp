// The actionsYard's cases, each on its yard level ("yard_actionsYard").
#include "games/Tarnvale/yards/YardLevel.h"

#include "Tarnvale/combat/Stunnable.h"

#include <tinyxml.h>

#include <algorithm>
#include <string>

using namespace KRN;
using namespace KRN::Test;

namespace {

class ActionsYard : public YardLevel {
protected:
    // The root node as the editor's save writes it into its scope's file
    // and the next load of the level makes it from there: the live one goes
    // and one made from what was written takes its name.
    static Node* savedAndLoadedAgain(Node* node)
    {
        const FixedSymbol scope = node->scope();
        const std::string name = node->name().c_str();
        TiXmlElement root("root");
        NodeManager::saveToXml(&root, scope, false);
        const TiXmlElement* written = root.FirstChildElement("node");
        while (written && (!written->Attribute("name") || written->Attribute("name") != name))
            written = written->NextSiblingElement("node");
        EXPECT_NE(written, nullptr) << name << " saved";
        if (!written)
            return nullptr;
        NodeManager::destroy(node, true);
        return NodeManager::createFromXml(written, scope);
    }
};

} // namespace

// The actions yard: the kite picks up a crate in its routine; the owl shows
// one idle pose at a time; the nest lays only while its owner is alarmed by
// the player below it; the shrike dashes at the player it sees; the kite
// seizes the player and bites it 2 s into its alarm, and holds it on.
TEST_F(ActionsYard, ItsKiteCarriesCratesItsNestLaysWhileAlarmedItsShrikeDashesAndItsKiteSeizesAndBitesThePlayer)
{
    loadYard("actionsYard");
    Node* kite = NodeManager::getNode(Symbolize("actionsKite"));
    Node* shrike = NodeManager::getNode(Symbolize("actionsShrike"));
    Node* nest = NodeManager::getNode(Symbolize("actionsNest"));
    Node* owl = NodeManager::getNode(Symbolize("actionsOwl"));
    Node* player = NodeManager::getNode(Symbolize("thePlayer"));
    ASSERT_TRUE(kite && shrike && nest && owl && player);
    auto run = [](int frames) { FrameDriver::frames(frames); };
    auto mood = [](Node* n) {
        if (auto* brain = n->getComponent<KorrinGames::GameBrain>())
            return std::string(brain->currentStateName().c_str());
        return std::string(n->getComponent<KorrinGames::CreatureBrain>()->currentStateName().c_str());
    };
    auto* body = player->getComponent<Box2dBody>();
    auto place = [&](V2f at) {
        body->setModelPosition(at);
        body->setVelocity(V2f(0.0f, 0.0f));
    };
    const V2f away(-5.0f, 30.0f);
    place(away);

    // Routine: a crate comes into the kite's claws as it hops between its marks.
    const KorrinGames::Grabable* crates[] = {
        NodeManager::getNode(Symbolize("actionsCrateWest"))->getComponent<KorrinGames::Grabable>(),
        NodeManager::getNode(Symbolize("actionsCrateEast"))->getComponent<KorrinGames::Grabable>()};
    auto carrying = [&] { return crates[0]->isGrabbedBy(kite) || crates[1]->isGrabbedBy(kite); };
    int frames = 0;
    for (; frames < 240 && !carrying(); frames += 10)
        run(10);
    EXPECT_TRUE(carrying()) << "a crate picked up";
    EXPECT_EQ(mood(kite), "routine");

    // One pose of the owl shows: the one picked.
    const int picked = owl->getComponent<KorrinGames::PickIdleAnimationBehaviour>()->picked();
    EXPECT_GE(picked, 1);
    EXPECT_LE(picked, 3);
    for (int pose = 1; pose <= 3; ++pose) {
        Node* sprite = NodeManager::getNode(Symbolize(("actionsOwl.pose" + std::to_string(pose)).c_str()));
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getComponent<SpriteRenderer>()->visible(), pose == picked) << pose;
    }

    // The nest lays only while the player below alarms its owner.
    const auto* eggs = nest->getComponent<KRN::Spawner>();
    ActionManager* actions = Singleton<ActionManager>::instance();
    EXPECT_EQ(actions->getAction(eggs->clock()), nullptr) << "not laying in its routine";
    place(V2f(231.0f, -11.0f));
    run(75);
    EXPECT_EQ(mood(nest), "alarm");
    EXPECT_EQ(eggs->spawnedNodes().size(), 2u) << "one at once, one a second later";
    place(away);
    run(6); // a removed clock goes at the next frame's actions
    EXPECT_EQ(mood(nest), "routine");
    EXPECT_EQ(actions->getAction(eggs->clock()), nullptr);

    // The shrike flies at the player it sees and dashes. Its behaviour offers
    // a dash for one tick every 1.5 to 2.5 s, taken only in the air and when
    // no flap ends that tick: the player hangs in the air within its reach
    // (a falling one draws the shrike down to the ground) and several offers
    // come, whatever the draws of the other yards' creatures.
    auto* machine = shrike->getComponent<KorrinGames::BirdStateMachine>();
    for (frames = 0; frames < 480 && !machine->isInState(Symbolize("dash")); ++frames) {
        place(V2f(233.0f, 0.0f)); // open air in its reach, clear of branch, nest and ground
        run(1);
    }
    EXPECT_TRUE(machine->isInState(Symbolize("dash")));
    EXPECT_EQ(mood(shrike), "alarm");
    place(away);

    // The kite seizes the player next to it, bites it 2 s into its alarm
    // and holds it on.
    const auto* health = player->getComponent<KorrinGames::Health>();
    const float before = health->health();
    const auto* held = player->getComponent<KorrinGames::Grabable>();
    place(kite->worldPosition() + V2f(1.0f, 1.0f));
    for (frames = 0; frames < 60 && !held->isGrabbedBy(kite); ++frames)
        run(1);
    ASSERT_TRUE(held->isGrabbedBy(kite)) << "seized";
    EXPECT_EQ(mood(kite), "alarm");
    EXPECT_FALSE(carrying()) << "the crate dropped for it";
    for (frames = 0; frames < 150 && health->health() == before; ++frames)
        run(1);
    EXPECT_FLOAT_EQ(health->health(), before - 20.0f) << "one bite";
    EXPECT_TRUE(health->alive());
    run(10);
    EXPECT_TRUE(held->isGrabbedBy(kite)) << "a bite it survives leaves it held";
}

// The bird where a player meets the two birds, in one load, the shrike as
// the editor's save left it. Dropped into the shrike's sight (its branch
// sees 8 units round, the ground below lies 9 down), it stands at
// (237, -12): the shrike flies at it and dashes from
// close by, and again after its pause once the bird is back on its feet.
// Then it stands by the kite at (212, -11): the kite seizes it and bites on
// its interval while it holds it; hurt, the kite lets go and the bird flies
// off; seized again, it is let go before the bite that kills.
TEST_F(ActionsYard, TheShrikeStrikesAgainAfterEachPauseAndTheKiteBitesOnItsIntervalAndLetsGo)
{
    loadYard("actionsYard");
    Node* kite = nodeNamed("actionsKite");
    // What keeps the shrike off the bird's back is data a save keeps.
    Node* shrike = savedAndLoadedAgain(nodeNamed("actionsShrike"));
    Node* player = nodeNamed("thePlayer");
    ASSERT_TRUE(kite && shrike && player);
    ASSERT_EQ(nodeNamed("actionsShrike"), shrike);
    auto* health = player->getComponent<KorrinGames::Health>();
    const auto* held = player->getComponent<KorrinGames::Grabable>();
    auto* body = player->getComponent<Box2dBody>();
    GameClock* clock = the<GameClock>();
    // The game times of the hits and bites the bird takes, by their kind.
    struct Hit {
        double time;
        KorrinGames::Damage::Type kind;
        bool heldByKite;
        float push;
    };
    std::vector<Hit> hits;
    YardEars ears;
    std::vector<void*> dashed; // what the shrike's dashes met
    ears.onHear = [&](const std::string& name, void* payload) {
        if (name == "damaged")
            hits.push_back({clock->gameTime(), static_cast<KorrinGames::Damage*>(payload)->kind,
                            held->isGrabbedBy(kite), glm::length(static_cast<KorrinGames::Damage*>(payload)->impulse)});
        else
            dashed.push_back(payload);
    };
    ears.listen(player, "damaged");
    ears.listen(shrike, "dashHit");
    auto count = [&](KorrinGames::Damage::Type kind) {
        return int(std::count_if(hits.begin(), hits.end(), [kind](const Hit& h) { return h.kind == kind; }));
    };

    // The shrike: two dashes that meet the bird, the second one a pause
    // later. Each pushes it as the thorn bush does (0.05, 20 units a second
    // for the bird's stun); what its rig still carries of its fall adds a
    // little in the frames after.
    placeBird(V2f(237.0f, -6.0f));
    int frames = 0, sinceHit = 100;
    std::size_t hitsSeen = 0;
    float fastest = 0.0f;
    {
        StepWatch watch([&](const std::string& step) {
            if (step == "Box2dManager::update" && sinceHit < 6)
                fastest = std::max(fastest, glm::length(body->velocity()));
        });
        for (; frames < 660 && (count(KorrinGames::Damage::Ballistic) < 2 || sinceHit < 6); ++frames) {
            FrameDriver::frame();
            sinceHit = hits.size() != hitsSeen ? 0 : sinceHit + 1;
            hitsSeen = hits.size();
        }
    }
    ASSERT_EQ(count(KorrinGames::Damage::Ballistic), 2) << "two hits in " << frames << " frames";
    EXPECT_EQ(dashed, std::vector<void*>(2, player));
    EXPECT_GE(hits[1].time - hits[0].time, 1.5) << "its pause after a dash";
    EXPECT_FLOAT_EQ(health->health(), 80.0f) << "10 a dash";
    EXPECT_NEAR(hits[0].push, 0.05f, 1e-6f);
    EXPECT_NEAR(hits[1].push, 0.05f, 1e-6f);
    EXPECT_LT(fastest, 30.0f);

    // The kite: seized, bitten every 2 s while held. The bird comes once
    // its stun is over: the kite does not see a stunned bird.
    const auto* stunnable = player->getComponent<KorrinGames::Stunnable>();
    for (frames = 0; frames < 120 && stunnable->stunned(); ++frames)
        FrameDriver::frame();
    placeBird(V2f(212.0f, -11.0f));
    auto seize = [&] {
        for (int f = 0; f < 60 && !held->isGrabbedBy(kite); ++f)
            FrameDriver::frame();
        return held->isGrabbedBy(kite);
    };
    ASSERT_TRUE(seize()) << "seized";
    // Held, the bird struggles as a player would: Space, E and Q, each a
    // few frames, none of them frees it; the kite stays alarmed all along.
    ears.listen(kite, "exitAlarm");
    const Key::Code keys[] = {Key::SPACE, Key::E, grabKey()};
    bool heldThroughout = true;
    for (frames = 0; frames < 400 && count(KorrinGames::Damage::Kinetic) < 2; ++frames) {
        if (frames % 10 < 6)
            InputManager::setKeyDown(keys[frames / 10 % 3], frames % 10 == 0);
        FrameDriver::frame();
        heldThroughout = heldThroughout && held->isGrabbedBy(kite);
    }
    for (Key::Code key : keys)
        InputManager::setKeyDown(key, false);
    EXPECT_EQ(ears.count("exitAlarm"), 0) << "its bites do not blind it";
    ASSERT_EQ(count(KorrinGames::Damage::Kinetic), 2) << "two bites";
    EXPECT_TRUE(heldThroughout);
    const Hit& first = hits[2];
    const Hit& second = hits[3];
    EXPECT_TRUE(first.heldByKite && second.heldByKite);
    EXPECT_NEAR(second.time - first.time, 2.0, 1.0 / 60.0 + 1e-6) << "its interval";
    EXPECT_FLOAT_EQ(health->health(), 40.0f);

    // The way out: a hit that hurts the holder (as a shrike's dash would)
    // makes it let go, and the bird walks off while the kite comes to.
    KorrinGames::Damage hurt = KorrinGames::Damage::defaultDescriptor();
    hurt.kind = KorrinGames::Damage::Ballistic;
    hurt.amount = 1.0f;
    hurt.recoverDuration = 1.0f;
    the<EventManager>()->emitNodeEvent(kite, "damage", &hurt);
    EXPECT_FALSE(held->isGrabbedBy(kite)) << "let go at once";
    const V2f from = body->position();
    holdKey(Key::LEFT, true);
    bool free = true;
    for (int f = 0; f < 60; ++f) {
        FrameDriver::frame();
        free = free && !held->isGrabbed();
    }
    holdKey(Key::LEFT, false);
    EXPECT_TRUE(free);
    EXPECT_LT(body->position().x, from.x - 2.0f) << "it walked off";
    EXPECT_FLOAT_EQ(health->health(), 40.0f) << "no bite meanwhile";

    // Seized again when the kite is itself again: the next bite leaves 20,
    // and the one after, which would kill, comes after the kite let go.
    for (frames = 0; frames < 300 && !held->isGrabbedBy(kite); ++frames)
        FrameDriver::frame();
    ASSERT_TRUE(held->isGrabbedBy(kite)) << "seized again";
    // Frames as a loaded machine gives them, a tick a frame among them.
    const double times[] = {1.0 / 30.0, 1.0 / 180.0, 1.0 / 120.0, 1.0 / 60.0};
    for (frames = 0; frames < 1200 && count(KorrinGames::Damage::Kinetic) < 4; ++frames)
        FrameDriver::frame(times[frames % 4]);
    ASSERT_EQ(count(KorrinGames::Damage::Kinetic), 4);
    const Hit& last = hits.back();
    EXPECT_TRUE(hits[hits.size() - 2].heldByKite) << "a bite it survives: held";
    EXPECT_NEAR(last.time - hits[hits.size() - 2].time, 2.0, 1.0 / 30.0 + 1e-6);
    EXPECT_FALSE(last.heldByKite) << "let go before the bite that kills";
    EXPECT_FALSE(held->isGrabbed());
    EXPECT_FALSE(health->alive());
}
