// Burnable: lighting, relighting, burning out on game time, putting out,
// activity, pause and destruction while burning.
#include "games/Tarnvale/GameFixture.h"

#include "Tarnvale/fire/BurnEffect.h"
#include "Tarnvale/fire/Burnable.h"
#include "Tarnvale/fire/Cresset.h"
#include "Tarnvale/fire/Torch.h"
#include "core/GameClock.h"

#include <string>
#include <vector>

namespace KorrinGames::Test {

// Lights, relights and puts out a Burnable on a node called "stick", checking its state together
// with the events it sends. makeBurnable loads the node, starts it and only then connects heard,
// so nothing sent during the start is recorded. runTo takes an absolute game time and gets there
// in a single frame, whose task pass carries out a burn-out that is due. Where a test sets no
// burningDuration, deadlines count from the default of 5 seconds.
class BurnableTest : public GameTest {
protected:
    // The attributes are pasted into the element as raw XML text. A second call replaces m_node
    // without destroying the earlier node, and heard then collects from both.
    Burnable* makeBurnable(const std::string& attributes = "")
    {
        m_node = load(("<node name=\"stick\"><Burnable " + attributes + "/></node>").c_str());
        start();
        heard.listen(m_node, {"onIgnition", "onReignition", "onExtinction"});
        return m_node->getComponent<Burnable>();
    }
    // Game time runs on to t (seconds), the due tasks with it.
    void runTo(double t) { endFrame(t - the<KRN::GameClock>()->gameTime()); }

    KRN::Node* m_node = nullptr;
    HeardEvents heard;
};

TEST_F(BurnableTest, LitAtZeroGoesOutAtFiveAndRelitAtThreeAtEight)
{
    Burnable* b = makeBurnable();
    int source = 0;
    b->burn(&source);
    EXPECT_TRUE(b->isBurning());
    runTo(4.99);
    EXPECT_TRUE(b->isBurning());
    runTo(5.0);
    EXPECT_FALSE(b->isBurning());
    EXPECT_EQ(heard.names, (std::vector<std::string>{"onIgnition", "onExtinction"}));
    // The ignition carries the source handed to burn, while the extinction carries the burnable
    // itself.
    EXPECT_EQ(heard.payloads[0], &source);
    EXPECT_EQ(heard.payloads[1], b);

    heard.clear();
    // Lit at 10 the fire would end at 15; relit at 13 it ends at 13 + 5 = 18. The check at 17.99
    // therefore lies well past the first deadline and proves that relighting moved it.
    runTo(10.0);
    b->burn(&source);
    runTo(13.0);
    b->burn(&source);
    runTo(17.99);
    EXPECT_TRUE(b->isBurning());
    runTo(18.0);
    EXPECT_FALSE(b->isBurning());
    EXPECT_EQ(heard.names, (std::vector<std::string>{"onIgnition", "onReignition", "onExtinction"}));
}

TEST_F(BurnableTest, IgnitionHandlersSeeTheObjectNotYetBurning)
{
    Burnable* b = makeBurnable();
    // Asks for the state from inside the handlers, which is the only place where the order of
    // sending and switching shows.
    struct Probe {
        Burnable* b;
        std::vector<bool> seen;
        void on(void*) { seen.push_back(b->isBurning()); }
    } probe{b, {}};
    for (const char* name : {"onIgnition", "onExtinction"})
        the<KRN::EventManager>()->getEvent(m_node, name)->connectMethod<Probe, &Probe::on>(&probe);
    b->setBurning(true);
    b->setBurning(false);
    // The ignition is sent before the flag goes up and the extinction after it has come down, so a
    // handler reads false both times.
    EXPECT_EQ(probe.seen, (std::vector<bool>{false, false}));
}

TEST_F(BurnableTest, DurationZeroBurnsUntilPutOutAndASecondExtinguishSendsNothing)
{
    Burnable* b = makeBurnable("burningDuration=\"0\"");
    b->setBurning(true);
    runTo(1000.0);
    EXPECT_TRUE(b->isBurning());
    b->extinguish();
    // Two further attempts follow on a fire that is already out, one by method and one through the
    // property. The expected list still holds a single extinction.
    b->extinguish();
    bool off = false;
    m_node->setPropertyValue("Burnable", "isBurning", &off);
    EXPECT_FALSE(b->isBurning());
    EXPECT_EQ(heard.names, (std::vector<std::string>{"onIgnition", "onExtinction"}));
}

TEST_F(BurnableTest, InactiveIsNotLitButABurningOneStillBurnsOut)
{
    Burnable* b = makeBurnable();
    b->setActive(false);
    b->burn(nullptr);
    EXPECT_FALSE(b->isBurning());
    EXPECT_TRUE(heard.names.empty());

    b->setActive(true);
    // Lit at 0, since no game time has passed yet. Had the call at 2 relit it, the fire would last
    // until 7 and an onReignition would be in the list; instead it ends at 5.
    b->burn(nullptr);
    runTo(2.0);
    b->setActive(false);
    b->burn(nullptr); // no relighting while inactive
    runTo(5.0);
    EXPECT_FALSE(b->isBurning());
    EXPECT_EQ(heard.names, (std::vector<std::string>{"onIgnition", "onExtinction"}));
}

TEST_F(BurnableTest, NoBurnOutWhilePaused)
{
    Burnable* b = makeBurnable();
    b->burn(nullptr);
    runTo(4.0);
    // Paused: frames pass, game time does not.
    for (int i = 0; i < 100; ++i)
        endFrame(0.0);
    EXPECT_TRUE(b->isBurning());
    // One second was left at 4.0, and the hundred empty frames must not have used up any of it.
    runTo(5.0);
    EXPECT_FALSE(b->isBurning());
}

TEST_F(BurnableTest, DestroyedWhileBurningLeavesNoTaskBehind)
{
    Burnable* b = makeBurnable();
    b->burn(nullptr);
    // Tasks of other objects may be counted as well, so only the difference of one is compared
    // after the removal.
    const unsigned before = the<KRN::TaskManager>()->numScheduled();
    EXPECT_GE(before, 1u);
    KRN::NodeManager::destroy(m_node, false);
    EXPECT_EQ(the<KRN::TaskManager>()->numScheduled(), before - 1);
    // A new burnable takes the freed slot; the old burn-out must not reach it.
    Burnable* next = makeBurnable("burningDuration=\"100\"");
    next->burn(nullptr);
    // 50 is past the first stick's deadline at 5 and short of the new one's at 100, so only a
    // leftover task could have put this fire out.
    runTo(50.0);
    EXPECT_TRUE(next->isBurning());
}

TEST_F(BurnableTest, ANodeCarriedIntoTheNextLevelStillBurnsOut)
{
    Burnable* b = makeBurnable();
    // A level unload kills every task; the next load brings the node to SceneLoaded again.
    the<KRN::TaskManager>()->killAll();
    endFrame(0.0);
    start();
    // The burnable was made before the tasks were killed, so burning out now depends on what the
    // second start set up.
    b->burn(nullptr);
    runTo(the<KRN::GameClock>()->gameTime() + 5.0);
    EXPECT_FALSE(b->isBurning());
}

TEST_F(BurnableTest, ADefAppliedAtRunTimeLightsOrPutsOut)
{
    Burnable* b = makeBurnable();
    Burnable::Def def;
    def.isBurning = true;
    def.burningDuration = 2.0f;
    // The new duration has to count for the fire lit by the same call: it ends at 2, not at the
    // default 5.
    b->fromDef(&def, false);
    EXPECT_TRUE(b->isBurning());
    runTo(2.0);
    EXPECT_FALSE(b->isBurning());
    Burnable::Def saved;
    // What is written back is the present state, so isBurning is false although the applied def
    // said true.
    b->toDef(&saved);
    EXPECT_FALSE(saved.isBurning);
    EXPECT_FLOAT_EQ(saved.burningDuration, 2.0f);
}

TEST_F(BurnableTest, TheFireClassesRegisterTheirPropertiesInOrderWithTheirDefaults)
{
    using Names = std::vector<std::string>;
    EXPECT_EQ(propertiesWithSavedMark("Burnable"), (Names{"burningDuration", "extinguishOutOfFire", "isBurning-"}));
    EXPECT_EQ(propertiesWithSavedMark("BurnEffect"), (Names{"groupWhileOnFire"}));
    EXPECT_EQ(propertiesWithSavedMark("Torch"), (Names{"isBurning-", "burnedBlendColor", "startSmokeFX", "startFireFX",
                                                "startGlowFX", "startStartUpFX"}));
    // Only properties a class adds itself are listed. A cresset still takes a torch's attributes,
    // through the parent named below.
    EXPECT_TRUE(propertiesWithSavedMark("Cresset").empty());
    EXPECT_TRUE(propertiesWithSavedMark("Candle").empty());
    EXPECT_STREQ(Cresset::_info.literalParentName, "Torch");
    const Torch::Def torch;
    EXPECT_EQ(torch.burnedBlendColor, KRN::V4f(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(torch.startSmokeFX, 0.7f);
    EXPECT_EQ(torch.startFireFX, 1.0f);
    EXPECT_EQ(torch.startGlowFX, 0.9f);
    EXPECT_EQ(torch.startStartUpFX, 0.5f);
    EXPECT_EQ(Burnable::Def().burningDuration, 5.0f);
    EXPECT_EQ(BurnEffect::Def().groupWhileOnFire, KRN::Symbolize("dead"));
    // The burning state is not read from a scene file.
    KRN::Node* node = load(R"(<node name="stick"><Burnable isBurning="true"/><Torch isBurning="true"/></node>)");
    start();
    EXPECT_FALSE(node->getComponent<Burnable>()->isBurning());
    EXPECT_FALSE(node->getComponent<Torch>()->isBurning());
}

} // namespace KorrinGames::Test
