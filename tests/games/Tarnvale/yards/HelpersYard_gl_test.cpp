// The helpersYard's cases, each on its yard level ("yard_helpersYard").
#include "games/Tarnvale/yards/YardLevel.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class HelpersYard : public YardLevel {};

} // namespace

// The helpers' yard: a second in, a hare drops onto the thorn bush, whose
// impacts hurt it through its damage on the collision event. The
// elder sleeps (dark blue) until the player comes near, then wakes (yellow)
// and looks round (white); three fireflies come out then and fly east, then
// west, mirrored, under their free flight. A stand-in AI bird grabs a rabbit. The flap hint pulses on the HUD until the tenth
// flap; the player's flap build-ups weigh it down.
TEST_F(HelpersYard, ItsHelpersYardHurtsTheHareWakesTheElderFliesTheFirefliesAndHintsTheFlap)
{
    loadYard("helpersYard");
    Node* player = NodeManager::getNode(Symbolize("thePlayer"));
    Node* elderNode = Node::find(FindSymbol("helpersYard.elder"));
    Node* hintNode = NodeManager::getNode(Symbolize("helpersFlapHint"));
    ASSERT_TRUE(player && elderNode && hintNode);
    ASSERT_NE(player->getComponent<KorrinGames::AntiButtonMashing>(), nullptr);
    ASSERT_NE(player->getComponent<KorrinGames::PlayerInput>(), nullptr);
    EXPECT_FALSE(player->getComponent<KorrinGames::PlayerInput>()->active()) << "the configurable input steers here";
    auto* elder = elderNode->getComponent<KorrinGames::Elder>();
    auto* hint = hintNode->getComponent<KorrinGames::FlapButtonHUD>();
    ASSERT_TRUE(elder && hint);
    EXPECT_STREQ(elder->currentStateName().c_str(), "sleep");
    EXPECT_FALSE(hint->active());

    // Frames of the game's loop, whose tick clock stamps the impacts.
    float brightest = 0.0f;
    auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            FrameDriver::frame();
            brightest = std::max(brightest, hintNode->getComponent<SpriteRenderer>()->blendColor().a);
        }
    };
    run(90);
    EXPECT_TRUE(hint->active());
    EXPECT_FLOAT_EQ(brightest, 1.0f) << "the hint pulsed";

    // The hare a second in, hurt by the bush.
    Node* hare = nullptr;
    std::vector<Component*> damages;
    ComponentManager::getComponents(damages, KorrinGames::DamageOnEvent::_info.type);
    for (Component* c : damages)
        if (c->owner()->getComponent<KorrinGames::Health>())
            hare = c->owner();
    ASSERT_NE(hare, nullptr);
    run(120);
    float hareHealth = 3.0f;
    hare->getPropertyValue("Health", "health", &hareHealth);
    EXPECT_LT(hareHealth, 3.0f) << "the bush hurt it";

    // The stand-in AI bird holds the rabbit, facing as it does.
    Node* carrier = Node::find(FindSymbol("helpersYard.carrier"));
    ASSERT_NE(carrier, nullptr);
    EXPECT_TRUE(carrier->getComponent<KorrinGames::Grabber>()->hasTarget());
    EXPECT_FALSE(carrier->getComponent<AnimationController>()->isFlipped());

    // The elder's colour on screen: asleep, awake, looking round (the beacon,
    // drawn at the view's edge, is switched off). Each picture is the next
    // frame of the running game: the game's pause would bring its menu,
    // whose background dims the level.
    if (Node* beacon = NodeManager::getNode(Symbolize("beacon")))
        beacon->setActive(false);
    auto look = [&] {
        drawFrameOn(V2f(4.0f, 4.0f), [&] { return elderNode->worldPosition(); });
        return std::array<int, 3>{channel(28, 28, 0), channel(28, 28, 1), channel(28, 28, 2)};
    };
    std::array<int, 3> seen = look();
    EXPECT_NEAR(seen[0], 51, 4);
    EXPECT_NEAR(seen[2], 128, 4);
    // In its trigger, clear of the pixel read on the elder.
    player->getComponent<Box2dBody>()->setModelPosition(V2f(-102.5f, -11.0f));
    run(5);
    EXPECT_STREQ(elder->currentStateName().c_str(), "wakeUp");
    seen = look();
    EXPECT_NEAR(seen[0], 255, 4);
    EXPECT_NEAR(seen[1], 217, 4);
    EXPECT_NEAR(seen[2], 77, 4);
    run(95);
    EXPECT_STREQ(elder->currentStateName().c_str(), "look");
    seen = look();
    EXPECT_NEAR(seen[2], 255, 4);

    // The fireflies came out as the player came near the elder.
    std::vector<Component*> flights;
    ComponentManager::getComponents(flights, KorrinGames::FreeFlyingMovement::_info.type);
    ASSERT_EQ(flights.size(), 3u);
    run(25);
    for (Component* c : flights) {
        Node* firefly = c->owner();
        const V2f v = firefly->getComponent<Box2dBody>()->velocity();
        EXPECT_NEAR(v.x, 1.5f, 0.05f);
        EXPECT_NEAR(v.y, 0.4f, 0.05f);
        EXPECT_EQ(firefly->scale().x, 1.0f);
    }
    run(150);
    for (Component* c : flights) {
        Node* firefly = c->owner();
        EXPECT_LT(firefly->getComponent<Box2dBody>()->velocity().x, -1.0f) << "turned west";
        EXPECT_EQ(firefly->scale().x, -1.0f) << "and mirrored";
        EXPECT_TRUE(firefly->getComponent<KorrinGames::OrientToVelocity>()->isFlipped());
    }

    // Ten flaps end the hint; flap build-ups in quick succession weigh the bird down.
    for (int i = 0; i < 10; ++i)
        the<EventManager>()->getEvent(player, "flapStarted")->emit(nullptr);
    run(1);
    EXPECT_TRUE(hint->done());
    EXPECT_FLOAT_EQ(hintNode->getComponent<SpriteRenderer>()->blendColor().a, 0.0f);
    Box2dBody* body = player->getComponent<Box2dBody>();
    const float base = body->savedGravityScale();
    the<EventManager>()->getEvent(player, "enterBuildupFlap")->emit(nullptr);
    the<EventManager>()->getEvent(player, "enterBuildupFlap")->emit(nullptr);
    // The first after a long pause adds 7/60, the second at once three times that.
    EXPECT_NEAR(body->gravityScale(), base + 7.0f / 60.0f + 0.35f, 1e-3f);
}
