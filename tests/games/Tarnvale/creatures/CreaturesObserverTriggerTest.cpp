// The creatures observer over a real trigger area: the engine observer asks
// its rules for every node inside, so an ignored node is never the intruder.
#include "games/Tarnvale/environment/EnvironmentFixture.h"

#include "Tarnvale/creatures/CreaturesObserver.h"
#include "Tarnvale/gameplay/Health.h"
#include "components/ai/WorldView.h"

namespace KorrinGames::Test {

namespace {

class CreaturesObserverTriggerTest : public EnvironmentTest {
protected:
    static KRN::Node* mouse(const char* name, float x)
    {
        return load(std::string("<node name=\"") + name + "\" position=\"" + std::to_string(x) +
                    " 0\"><Box2dBody allowSleep=\"false\" gravityScale=\"0\"/><Path points=\"-1 -1, 1 -1, 1 1, -1 1\"/>"
                    "<Box2dFixture collisionCategory=\"dynamic\" collisionMask=\"creature\"/>"
                    "<Health healthMax=\"3\" health=\"3\"/></node>");
    }
};

} // namespace

TEST_F(CreaturesObserverTriggerTest, AnInvincibleNodeInsideIsPassedOverUntilItIsVincible)
{
    KRN::Node* owl =
        load("<node name=\"owl\"><Box2dBody bodyType=\"static\"/><Path points=\"-15 -15, 15 -15, 15 15, -15 15\"/>"
             "<Box2dFixture collisionCategory=\"creature\" collisionMask=\"dynamic\"/><Trigger name=\"sight\"/>"
             "<WorldView/><CreaturesObserver selectClosest=\"false\" useRaycastForVisibility=\"false\"/></node>");
    KRN::Node* shielded = mouse("shielded", 2.0f);
    shielded->getComponent<Health>()->setInvincible(true);
    tick(); // inside first
    KRN::Node* plain = mouse("plain", 5.0f);
    tick();
    KRN::ComponentManager::updateComponents(KRN::UpdateStage::FrameLogic);
    auto* view = owl->getComponent<KRN::WorldView>();
    EXPECT_EQ(view->intruder(), plain);
    shielded->getComponent<Health>()->setInvincible(false);
    EXPECT_EQ(view->intruder(), shielded) << "noticed again, first inside";
}

} // namespace KorrinGames::Test
