// The creatures observer over a real trigger area: the engine observer asks
// its rules for every node inside, so an ignored node is never the intruder.
#include "games/Tarnvale/environment/EnvironmentFixture.h"

#include "Tarnvale/GameStructs.h"
#include "Tarnvale/combat/Stunnable.h"
#include "Tarnvale/creatures/CreaturesObserver.h"
#include "Tarnvale/gameplay/Health.h"
#include "components/ai/WorldView.h"

namespace KorrinGames::Test {

namespace {

class CreaturesObserverTriggerTest : public EnvironmentTest {
protected:
    static KRN::Node* mouse(const char* name, float x, const char* more = "")
    {
        return load(std::string("<node name=\"") + name + "\" position=\"" + std::to_string(x) +
                    " 0\"><Box2dBody allowSleep=\"false\" gravityScale=\"0\"/><Path points=\"-1 -1, 1 -1, 1 1, -1 1\"/>"
                    "<Box2dFixture collisionCategory=\"dynamic\" collisionMask=\"creature\"/>"
                    "<Health healthMax=\"3\" health=\"3\"/>" +
                    more + "</node>");
    }
    static KRN::Node* owl(const char* name = "owl", const char* observer = "CreaturesObserver")
    {
        return load(std::string("<node name=\"") + name +
                    "\"><Box2dBody bodyType=\"static\"/><Path points=\"-15 -15, 15 -15, 15 15, -15 15\"/>"
                    "<Box2dFixture collisionCategory=\"creature\" collisionMask=\"dynamic\"/><Trigger name=\"sight\"/>"
                    "<WorldView/><" +
                    observer + " selectClosest=\"false\" useRaycastForVisibility=\"false\"/></node>");
    }
    static KRN::WorldView* view(const KRN::Node* node) { return node->getComponent<KRN::WorldView>(); }
};

} // namespace

TEST_F(CreaturesObserverTriggerTest, AnInvincibleNodeInsideIsPassedOverUntilItIsVincible)
{
    KRN::Node* owl = CreaturesObserverTriggerTest::owl();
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

// Nothing tells the observer that a stun is over but the "recover" or
// "revive" that ends it: a stunned node inside is noticed again in the pass of
// the tasks that follows, and never while it is stunned. A magpie, which
// chooses its own way, alike.
TEST_F(CreaturesObserverTriggerTest, AStunnedNodeInsideIsPassedOverUntilItsStunEnds)
{
    for (const char* observer : {"CreaturesObserver", "MagpieObserver"}) {
        for (const char* end : {"recover", "revive"}) {
            SCOPED_TRACE(std::string(observer) + " " + end);
            KRN::Node* watcher = owl("owl", observer);
            KRN::Node* dazed = mouse("dazed", 2.0f, "<Stunnable/>");
            Damage stun = Damage::defaultDescriptor();
            send(dazed, "stun", &stun);
            ASSERT_TRUE(dazed->getComponent<Stunnable>()->stunned());
            tick();
            KRN::ComponentManager::updateComponents(KRN::UpdateStage::FrameLogic);
            endFrame(1.0 / 60.0);
            auto* view = watcher->getComponent<KRN::WorldView>();
            EXPECT_EQ(view->intruder(), nullptr) << "stunned";
            send(dazed, end, nullptr);
            EXPECT_FALSE(dazed->getComponent<Stunnable>()->stunned());
            endFrame(0.0);
            EXPECT_EQ(view->intruder(), dazed) << "noticed again once it recovered";
            // Stunned again while it is the intruder, by a hit the node's own
            // events report: passed over, and back after its next recovery.
            send(dazed, "stun", &stun);
            dazed->getComponent<Health>()->setInvincible(false);
            EXPECT_EQ(view->intruder(), nullptr);
            send(dazed, end, nullptr);
            endFrame(0.0);
            EXPECT_EQ(view->intruder(), dazed);
            for (KRN::Node* n : {watcher, dazed})
                KRN::NodeManager::destroy(n, false);
            tick();
        }
    }
}

// Only an observer that still passes the stunned node over hears its stun
// end: one destroyed meanwhile is not called (its pool slot is poisoned in
// the sanitizer build), one moved on to another node does not choose again,
// and one that still sees the node chooses it, once.
TEST_F(CreaturesObserverTriggerTest, AStunsEndIsHeardOnlyByTheObserversThatPassedTheNodeOver)
{
    Damage stun = Damage::defaultDescriptor();
    for (const char* end : {"recover", "revive"}) {
        SCOPED_TRACE(end);
        KRN::Node* gone = owl("gone");
        KRN::Node* moved = owl("moved");
        KRN::Node* watcher = owl("watcher");
        KRN::Node* dazed = mouse("dazed", 2.0f, "<Stunnable/>");
        KRN::Node* calm = mouse("calm", 40.0f);
        send(dazed, "stun", &stun);
        tick();
        endFrame(1.0 / 60.0);
        for (KRN::Node* n : {gone, moved, watcher})
            ASSERT_EQ(view(n)->intruder(), nullptr) << n->name().c_str() << " passes it over";

        KRN::NodeManager::destroy(gone, false);
        bodyOf(moved)->setPosition(KRN::V2f(40.0f, 0.0f));
        tick();
        ASSERT_EQ(view(moved)->intruder(), calm) << "it left, the other came in";
        // Forgotten by hand, so that a choice made again would show.
        view(moved)->setIntruder(nullptr, nullptr);
        EnvironmentEars movedEars, watcherEars;
        movedEars.listen(moved, {"intruderChanged"});
        watcherEars.listen(watcher, {"intruderChanged"});

        send(dazed, end, nullptr);
        endFrame(0.0);
        endFrame(1.0 / 60.0);
        EXPECT_EQ(view(watcher)->intruder(), dazed);
        EXPECT_EQ(watcherEars.names.size(), 1u);
        EXPECT_EQ(view(moved)->intruder(), nullptr) << "not chosen again";
        EXPECT_TRUE(movedEars.names.empty());
        for (KRN::Node* n : {moved, watcher, dazed, calm})
            KRN::NodeManager::destroy(n, false);
        tick();
    }
}

} // namespace KorrinGames::Test
