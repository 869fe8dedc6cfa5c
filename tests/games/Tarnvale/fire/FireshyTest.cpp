// Fire-shy creatures: the beacon's fear, the fear of touching a burning
// torch through a real contact wired by an EventMux, and their lifetimes.
#include "games/Tarnvale/environment/EnvironmentFixture.h"

#include "Tarnvale/fire/Burnable.h"
#include "Tarnvale/fire/Fireshy.h"
#include "Tarnvale/fire/Torch.h"

#include <string>
#include <vector>

namespace KorrinGames::Test {

class FireshyTest : public EnvironmentTest {
protected:
    // The root node "beacon": a torch without a body.
    static KRN::Node* beacon(bool lit)
    {
        KRN::Node* node = load(R"(<node name="beacon"><Burnable burningDuration="0"/><Torch/></node>)");
        node->getComponent<Burnable>()->setBurning(lit);
        return node;
    }
    // A solid fire place of that class at (0, 0), 1 across.
    static KRN::Node* fire(const char* className, bool lit)
    {
        KRN::Node* node = load(std::string(R"(<node name="brazier"><Box2dBody bodyType="static"/>
            <Path points="-0.5 -0.5, 0.5 -0.5, 0.5 0.5, -0.5 0.5"/>
            <Box2dFixture collisionCategory="environment" collisionMask="creature"/>
            <Burnable burningDuration="0"/><)") + className + "/></node>");
        node->getComponent<Burnable>()->setBurning(lit);
        return node;
    }
    // The creature at (0, 5), its fixture's begin contacts forwarded as
    // "onCollision"; `fly` false leaves the FlyToPosition out.
    KRN::Node* crow(const std::string& fireshy = "", bool fly = true)
    {
        KRN::Node* node = load(R"(<node name="crow" position="0 5"><Box2dBody gravityScale="0"/>
            <Path points="-0.3 -0.3, 0.3 -0.3, 0.3 0.3, -0.3 0.3"/>
            <Box2dFixture density="1" collisionCategory="creature" collisionMask="environment" useBeginContactEvent="true"/>
            <EventMux event="onBeginContact" sendEvents="onCollision"/>)" +
                               std::string(fly ? R"(<FlyToPosition useRouter="false" usePathFinder="false"/>)" : "") +
                               "<Fireshy " + fireshy + "/></node>"); // 30, 0.1 and 3 by default
        touches.onHear = [this](const std::string&, void*) { touchedAt = the<KRN::GameClock>()->gameTime(); };
        touches.listen(node, {"onCollision"});
        watched = node;
        return node;
    }
    // Now; between ticks it is what the flight read in the last one.
    static float distance(KRN::Node* crow)
    {
        float d = -1.0f;
        crow->getPropertyValue("FlyToPosition", "waitingDistance", &d);
        return d;
    }
    // Frames of 1/60 s: three ticks each, then the frame's tasks. A fear that
    // ends in the task pass is taken up again in the next tick's TickEarly,
    // before the flight reads the distance: `seen` is what it reads.
    void frames(int n)
    {
        for (int f = 0; f < n; ++f) {
            for (int tick = 0; tick < 3; ++tick) {
                KRN::ComponentManager::updateComponents(KRN::UpdateStage::TickEarly);
                if (watched)
                    seen = distance(watched);
                step();
                postPhysics();
            }
            endFrame(1.0 / 60.0);
        }
    }
    static double now() { return the<KRN::GameClock>()->gameTime(); }
    // Frames until the game time reaches t; deadlines in the float clock of
    // the tasks may round to the frame after.
    void runTo(double t)
    {
        while (now() < t + 1e-4)
            frames(1);
    }
    // The creature bumps into the fire place in the next frame and is taken
    // away again after it.
    void brush(KRN::Node* crow)
    {
        bodyOf(crow)->setModelPosition(KRN::V2f(0.0f, 0.75f));
        bodyOf(crow)->setVelocity(KRN::V2f(0.0f, -5.0f));
        frames(1);
        bodyOf(crow)->setModelPosition(KRN::V2f(0.0f, 5.0f));
        bodyOf(crow)->setVelocity(KRN::V2f(0.0f, 0.0f));
    }

    EnvironmentEars touches;
    double touchedAt = -1.0;
    KRN::Node* watched = nullptr;
    float seen = -1.0f;
};

TEST_F(FireshyTest, ABurningBeaconFrightensWithinTheFirstTickAndItsFearEndsAtMostAFearLaterWhenItGoesOut)
{
    KRN::Node* light = beacon(true);
    KRN::Node* bird = crow();
    EXPECT_EQ(bird->getComponent<Fireshy>()->beacon(), light->getComponent<Torch>());
    EXPECT_EQ(distance(bird), 0.0f);
    KRN::ComponentManager::updateComponents(KRN::UpdateStage::TickEarly);
    EXPECT_EQ(distance(bird), 30.0f);
    for (int f = 0; f < 60; ++f) {
        frames(1);
        ASSERT_EQ(seen, 30.0f) << "frame " << f;
    }
    const double t = now();
    light->getComponent<Burnable>()->extinguish();
    runTo(t + 0.1);
    EXPECT_EQ(distance(bird), 0.0f);
    frames(60);
    EXPECT_EQ(distance(bird), 0.0f);
}

TEST_F(FireshyTest, ARealContactWithABurningTorchFrightensForFireFleeTime)
{
    fire("Torch", true);
    KRN::Node* bird = crow();
    brush(bird);
    ASSERT_GE(touchedAt, 0.0) << "the contact came through the EventMux";
    EXPECT_EQ(distance(bird), 30.0f);
    runTo(touchedAt + 2.95);
    EXPECT_EQ(distance(bird), 30.0f);
    runTo(touchedAt + 3.0);
    EXPECT_EQ(distance(bird), 0.0f);
}

TEST_F(FireshyTest, WhatFrightensAndWhatIsIgnored)
{
    enum Source { Beacon, DrawnBeacon, LitTorch, UnlitTorch, LitCresset };
    struct Case {
        const char* what;
        Source source;
        const char* fireshy; // attributes
        float distance;      // half a second later
    };
    const Case cases[] = {
        {"a burning beacon", Beacon, "", 30.0f},
        {"fearFleeTime 0: the beacon is ignored", Beacon, R"(fearFleeTime="0")", 0.0f},
        {"a \"beacon\" that is only drawn, no torch", DrawnBeacon, "", 0.0f},
        {"no beacon node: touches still count", LitTorch, "", 30.0f},
        {"fireFleeTime 0: touches are ignored", LitTorch, R"(fireFleeTime="0")", 0.0f},
        {"an unlit torch", UnlitTorch, "", 0.0f},
        {"a burning cresset counts", LitCresset, "", 30.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        touchedAt = -1.0;
        if (c.source == Beacon)
            beacon(true);
        else if (c.source == DrawnBeacon)
            load(R"(<node name="beacon"><SpriteRenderer needsCamera="false"/></node>)");
        else
            fire(c.source == LitCresset ? "Cresset" : "Torch", c.source != UnlitTorch);
        KRN::Node* bird = crow(c.fireshy);
        if (c.source == DrawnBeacon) {
            EXPECT_EQ(bird->getComponent<Fireshy>()->beacon(), nullptr);
        }
        if (c.source != Beacon && c.source != DrawnBeacon) {
            brush(bird);
            EXPECT_GE(touchedAt, 0.0);
        }
        frames(30);
        EXPECT_EQ(seen, c.distance);
    }
}

TEST_F(FireshyTest, ATouchDuringABeaconFearRunsFireFleeTimeFromTheTouch)
{
    KRN::Node* light = beacon(true);
    fire("Torch", true);
    KRN::Node* bird = crow();
    frames(30);
    ASSERT_EQ(seen, 30.0f);
    brush(bird);
    ASSERT_GE(touchedAt, 0.0);
    light->getComponent<Burnable>()->extinguish();
    runTo(touchedAt + 2.95);
    EXPECT_EQ(distance(bird), 30.0f);
    runTo(touchedAt + 3.0);
    EXPECT_EQ(distance(bird), 0.0f);
}

TEST_F(FireshyTest, WithoutFlyToPositionOrBodyNothingHappens)
{
    // No FlyToPosition: frightened all the same, nothing to write.
    beacon(true);
    fire("Torch", true);
    KRN::Node* bird = crow("", false);
    brush(bird);
    EXPECT_GE(touchedAt, 0.0);
    frames(10);
    EXPECT_TRUE(bird->getComponent<Fireshy>()->afraid());
    watched = nullptr;
    KRN::NodeManager::destroy(bird, false);

    // No body of its own: a child's contacts forwarded to it are ignored.
    TearDown();
    SetUp();
    touchedAt = -1.0;
    fire("Torch", true);
    KRN::Node* shy = load(R"(<node name="shy"><FlyToPosition useRouter="false" usePathFinder="false"/>
        <Fireshy/><node name="wing" position="0 5"><Box2dBody gravityScale="0"/>
        <Path points="-0.3 -0.3, 0.3 -0.3, 0.3 0.3, -0.3 0.3"/>
        <Box2dFixture density="1" collisionCategory="creature" collisionMask="environment" useBeginContactEvent="true"/>
        <EventMux event="onBeginContact" sendEvents="parent.onCollision"/></node></node>)");
    touches.listen(shy, {"onCollision"});
    brush(shy->getChild(KRN::Symbolize("wing"), false));
    EXPECT_GE(touchedAt, 0.0) << "the contact reached it";
    frames(10);
    EXPECT_EQ(distance(shy), 0.0f);
    EXPECT_FALSE(shy->getComponent<Fireshy>()->afraid());
}

TEST_F(FireshyTest, RemovedWhileAfraidItsCalmDownTaskGoesWithIt)
{
    fire("Torch", true);
    KRN::Node* bird = crow();
    brush(bird);
    const KRN::PoolHandle calmDown = bird->getComponent<Fireshy>()->calmDownTask();
    ASSERT_TRUE(the<KRN::TaskManager>()->isPending(calmDown));
    watched = nullptr;
    KRN::NodeManager::destroy(bird, false);
    EXPECT_FALSE(the<KRN::TaskManager>()->isPending(calmDown));
    frames(240);
    EXPECT_FALSE(the<KRN::TaskManager>()->isValid(calmDown));
}

TEST_F(FireshyTest, ARemovedBeaconCountsAsNone)
{
    KRN::Node* light = beacon(true);
    KRN::Node* bird = crow();
    frames(10);
    ASSERT_EQ(seen, 30.0f);
    KRN::NodeManager::destroy(light, false);
    EXPECT_EQ(bird->getComponent<Fireshy>()->beacon(), nullptr);
    frames(12);
    EXPECT_EQ(seen, 0.0f);
    // Whatever takes the beacon's slots now is not it.
    beacon(true);
    frames(30);
    EXPECT_EQ(seen, 0.0f);
}

TEST_F(FireshyTest, RegistersItsPropertiesInOrderWithTheirDefaults)
{
    EXPECT_EQ(classPropertyNames("Fireshy"),
              (std::vector<std::string>{"fireDistance", "fearFleeTime", "fireFleeTime"}));
    const Fireshy::Def def;
    EXPECT_EQ(def.fireDistance, 30.0f);
    EXPECT_EQ(def.fearFleeTime, 0.1f);
    EXPECT_EQ(def.fireFleeTime, 3.0f);
}

} // namespace KorrinGames::Test
