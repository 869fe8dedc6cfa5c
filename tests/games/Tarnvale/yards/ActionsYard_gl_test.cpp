// The actionsYard's cases, each on its yard level ("yard_actionsYard").
#include "games/Tarnvale/yards/YardLevel.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class ActionsYard : public YardLevel {};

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
