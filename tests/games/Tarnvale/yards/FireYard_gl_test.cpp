// The fireYard's cases, each on its yard level ("yard_fireYard").
#include "games/Tarnvale/yards/YardLevel.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class FireYard : public YardLevel {};

} // namespace

TEST_F(FireYard, ItsStormStrikesAndHurtsAndItsTorchLightsTheStickThatLightsTheCressetThatLightsTheBird)
{
    std::srand(5);
    loadYard("fireYard");
    auto node = [](const char* name) { return NodeManager::getNode(Symbolize(name)); };
    auto burning = [&](const char* name) {
        bool on = false;
        node(name)->getPropertyValue("Burnable", "isBurning", &on);
        return on;
    };
    for (const char* name : {"fireYard.storm", "fireYard.torch", "fireYard.stick", "fireYard.cresset", "fireYard.bird",
                             "fireYardSky", "thePlayer"})
        ASSERT_NE(node(name), nullptr) << name;
    Node* player = node("thePlayer");
    auto health = [&] {
        float value = -1.0f;
        player->getPropertyValue("Health", "health", &value);
        return value;
    };
    const float healthBefore = health();

    Korrin* korrin = Singleton<Korrin>::instance();
    TaskManager* tasks = Singleton<TaskManager>::instance();
    ActionManager* actions = Singleton<ActionManager>::instance();
    double t = the<GameClock>()->gameTime();
    bool torchLit = false, stickLit = false, cressetLit = false, birdLit = false, birdDark = false;
    bool cressetOutAfterBird = false, birdRecovered = false;
    int strikes = 0; // ticks of fire phases
    PoolHandle followed;
    float skyLow = 1.0f, skyHigh = 0.0f;
    SpriteRenderer* birdSprite = node("fireYard.bird")->getComponent<SpriteRenderer>();
    auto* storm = node("fireYard.storm")->getComponent<KorrinGames::LightningArea>();
    ASSERT_EQ(storm->bolts().size(), 3u);
    SpriteRenderer* sky = node("fireYardSky")->getComponent<SpriteRenderer>();
    for (int frame = 0; frame < 60 * 25; ++frame) {
        t += 1.0 / 60.0;
        korrin->setDt(1.0 / 60.0);
        korrin->setCurrentTime(t);
        for (int i = 0; i < 3; ++i)
            fullTick();
        ComponentManager::updateComponents(UpdateStage::FrameLogic);
        ComponentManager::updateComponents(UpdateStage::FrameAnimate);
        NodeManager::update();
        ComponentManager::updateComponents(UpdateStage::FrameDraw);
        actions->advance(1.0f / 60.0f, 1.0f / 60.0f);
        tasks->update();
        torchLit = torchLit || burning("fireYard.torch");
        stickLit = stickLit || burning("fireYard.stick");
        cressetLit = cressetLit || burning("fireYard.cresset");
        if (burning("fireYard.bird")) {
            birdLit = true;
            birdDark = birdDark || birdSprite->blendColor().r < 0.11f;
            cressetOutAfterBird = cressetOutAfterBird || !burning("fireYard.cresset");
        } else if (birdLit) {
            birdRecovered = birdRecovered || birdSprite->blendColor() == Color4f(1.0f, 1.0f, 1.0f, 1.0f);
        }
        // The player steps to where each bolt is about to strike.
        for (PoolHandle h : storm->bolts()) {
            auto* bolt = Node::get(h)->getComponent<KorrinGames::Lightning>();
            if (bolt->busy() && bolt->strikeAction() != followed) {
                followed = bolt->strikeAction();
                player->getComponent<Box2dBody>()->setModelPosition(
                    Node::get(h)->getChildByPath("graphics.impact")->worldPosition());
                player->getComponent<Box2dBody>()->setVelocity(V2f(0.0f, 0.0f));
            }
            strikes += bolt->active();
        }
        skyLow = std::min(skyLow, sky->blendColor().a);
        skyHigh = std::max(skyHigh, sky->blendColor().a);
    }
    EXPECT_TRUE(torchLit);
    EXPECT_TRUE(stickLit);
    EXPECT_TRUE(cressetLit);
    EXPECT_TRUE(birdLit);
    EXPECT_TRUE(birdDark);
    EXPECT_TRUE(cressetOutAfterBird);
    EXPECT_TRUE(birdRecovered);
    EXPECT_GT(strikes, 0);
    EXPECT_LT(health(), healthBefore);
    EXPECT_EQ(skyLow, 0.0f);
    EXPECT_GT(skyHigh, 0.2f);
}
