// Slivers: thrown out as a hint and back, captured by altars, collected into
// the player's possession and given back by the dispenser.
#include "games/Tarnvale/gameplay/DispensibleFixture.h"

#include "Tarnvale/gameplay/Shard.h"
#include "Tarnvale/gameplay/orbs/Sliver.h"
#include "Tarnvale/gameplay/orbs/SliverContainer.h"
#include "Tarnvale/gameplay/orbs/SliverDispenser.h"
#include "components/flow/UniqueObject.h"
#include "core/TemplateManager.h"
#include "core/tasks/TaskManager.h"
#include "gameflow/UniqueObjectManager.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace KorrinGames::Test {

namespace {

// Follows a sliver through its whole life: thrown out by "dispensed", flying along a hint, then
// either returning to the player or being pulled in by an altar, and finally collected, stored or
// taken back by a save. Most checks turn on three pieces of state: the attractor, the flag for
// direct attraction, and the pending return task. Contacts happen in the game tick while returns
// and collections wait for the task pass, so the tests step both in that order. Consumed and
// stored identities live in the UniqueObjectManager, which is shared between tests and reset after
// each.
class SliverTest : public DispensibleTest {
protected:
    void SetUp() override
    {
        DispensibleTest::SetUp();
        TiXmlDocument document;
        // The mask names only the player. A throw widens it to altars as well, which is why a
        // sliver that was never dispensed is not caught by one. Gravity is off, so nothing but the
        // launch and the attraction moves it.
        document.Parse(R"(<root><node templateName="sliver" name="sliver"><UniqueObject/>
            <Box2dBody gravityScale="0" fixedRotation="true"/><Path points="0.2 0, 0 0.2, -0.2 0, 0 -0.2"/>
            <Box2dFixture name="environment" shapeType="circle" density="1" collisionCategory="environment,dynamic"
                collisionMask="player"/>
            <Sliver acceleration="0.25" maxSpeed="20"/></node></root>)");
        the<KRN::TemplateManager>()->parseScene(document.RootElement()->FirstChildElement(), KRN::FixedSymbolize("level"));
    }
    void TearDown() override
    {
        the<KRN::UniqueObjectManager>()->reset();
        DispensibleTest::TearDown();
        the<KRN::TemplateManager>()->clear();
    }

    static KRN::Node* sliverAt(const char* name, float x, float y)
    {
        // The ref builds the node from the template, so the name and position given here are all
        // that differs between slivers.
        return load(std::string("<node name=\"") + name + "\" ref=\"sliver\" position=\"" + std::to_string(x) + " " +
                    std::to_string(y) + "\"/>");
    }
    static Sliver* sliverOf(const KRN::Node* node) { return node->getComponent<Sliver>(); }
    static KRN::UniqueObjectInfo identityOf(const KRN::Node* node)
    {
        return node->getComponent<KRN::UniqueObject>()->info();
    }
    // A goal for the hint: a shard east of the bird.
    static void shardAt(float x) { load("<node name=\"goal\" position=\"" + std::to_string(x) + " 0\"><Shard/></node>"); }
    // An altar at x: its sensor "capture" (radius 3) pulls slivers in, the
    // trigger "core" (radius 1) stores them, both in the category "altar".
    static KRN::Node* altarAt(float x, unsigned capacity, bool withPath = true)
    {
        // The capture circle has no Trigger, only the core has one. Without the path node an altar
        // can still notice a sliver, but it has no point to pull it to.
        return load("<node name=\"altar\" position=\"" + std::to_string(x) +
                    R"( 0"><UniqueObject/><SliverContainer templateName="sliver" capacity=")" +
                    std::to_string(capacity) + R"("/><Box2dBody bodyType="static"/>
            <Box2dFixture name="capture" shapeType="circle" pathNode="captureRadius" sensor="true"
                collisionCategory="altar" collisionMask="dynamic"/>
            <Box2dFixture name="core" shapeType="circle" pathNode="coreRadius" sensor="true"
                collisionCategory="altar" collisionMask="dynamic"/>
            <Trigger fixture="core"/>
            <node name="captureRadius"><Path points="3 0, 0 3, -3 0, 0 -3"/></node>
            <node name="coreRadius"><Path points="1 0, 0 1, -1 0, 0 -1"/></node>)" +
                    (withPath ? R"(<node name="sliverCollisionPath"/>)" : "") + "</node>");
    }
    static void dispense(KRN::Node* sliver) { send(sliver, "dispensed", nullptr); }
    // A frame: a game tick, then the task pass of its 1/60 s.
    static void frame()
    {
        // The tick comes first, so a contact made in it is already known when the task pass of the
        // same frame runs.
        gameTick();
        endFrame(1.0 / 60.0);
    }
    // Frames until the condition holds (at most n).
    template <class F>
    static bool framesUntil(F done, int n = 300)
    {
        // The condition is tested before each frame, so no time passes if it holds already, and
        // once more after the last frame. The default of 300 frames is five seconds.
        for (int i = 0; i < n && !done(); ++i)
            frame();
        return done();
    }
    static bool capturedBy(const Sliver* s, const KRN::Node* altar)
    {
        // An altar attracts through one of its child nodes, so the attractor's parent is compared
        // and not the attractor. Direct attraction is the mark of a return to the player and rules
        // a capture out.
        return s->attractor() && s->attractor()->parent() == altar && !s->directAttraction();
    }
    static float degreesBetween(KRN::V2f a, KRN::V2f b)
    {
        // The cross product over the dot product gives the signed angle, and abs drops the side,
        // so the result lies between 0 and 180. For (1, 0) and (0, 1) the cross is 1 and the dot
        // 0, which gives 90. The divisor is the radians in one degree.
        return std::abs(std::atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y)) / 0.017453292f;
    }
};

} // namespace

TEST_F(SliverTest, TheClassAndItsSavedValues)
{
    EXPECT_STREQ(Sliver::_info.parentName.c_str(), "Dispensible");
    EXPECT_STREQ(SliverDispenser::_info.parentName.c_str(), "DispenseUniqueObjectOnEvent");
    // The three values differ from the defaults checked at the end, so finding them in the XML
    // shows that they were read from the scene and written back.
    KRN::Node* node = makeItem(0.0f, 0.0f, R"(dispenseTimeout="2" emissionSpeed="7" emissionVariance="1")", "player",
                               "Sliver", "<UniqueObject/>");
    TiXmlElement parent("node");
    ASSERT_TRUE(sliverOf(node)->saveToXml(&parent, true));
    const TiXmlElement* written = parent.FirstChildElement("Sliver");
    ASSERT_NE(written, nullptr);
    EXPECT_STREQ(written->Attribute("dispenseTimeout"), "2.0");
    EXPECT_STREQ(written->Attribute("emissionSpeed"), "7.0");
    EXPECT_STREQ(written->Attribute("emissionVariance"), "1.0");
    const Sliver::Def def;
    // The flight tests use a template that leaves these three out, so their 0.8 seconds, speed of
    // 50 and spread of 5 degrees come from here.
    EXPECT_FLOAT_EQ(def.dispenseTimeout, 0.8f);
    EXPECT_FLOAT_EQ(def.emissionSpeed, 50.0f);
    EXPECT_FLOAT_EQ(def.emissionVariance, 5.0f);
}

TEST_F(SliverTest, ADispensedSliverFliesAlongTheHintWithTheBirdsMotionAndReturns)
{
    struct Case {
        const char* what;
        bool goal;
        bool dead;
    };
    const Case cases[] = {
        {"alive, goal east", true, false},
        {"alive, no goal left", false, false},
        {"dead", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the previous case's nodes. A shard left over would otherwise still be a goal in
        // the case that must have none.
        KRN::Test::releaseComponents();
        KRN::Node* player = makePlayer(100.0f);
        bodyOf(player)->setVelocity(KRN::V2f(3.0f, 0.0f));
        if (c.goal)
            shardAt(10.0f);
        if (c.dead)
            player->getComponent<Health>()->kill();
        KRN::Node* node = sliverAt("thrown", 0.0f, 5.0f);
        Sliver* s = sliverOf(node);
        ASSERT_FALSE(s->wasDispensed());
        // The first random number after the seed is read here, and the same seed is set again so
        // that the throw draws that very number. This holds only while the throw's direction is
        // the first thing drawn from rand.
        std::srand(7);
        const float r = float(double(std::rand()) / 2147483647.0);
        std::srand(7);
        dispense(node);
        EXPECT_TRUE(s->wasDispensed());
        const KRN::V2f v = bodyOf(node)->velocity();
        if (c.dead) {
            // With a dead bird the number is spread over the full circle, and the bird's speed of
            // 3 is not added.
            const float a = r * 360.0f * 0.017453292f;
            EXPECT_NEAR(v.x, 50.0f * std::cos(a), 1e-3f);
            EXPECT_NEAR(v.y, 50.0f * std::sin(a), 1e-3f);
        } else {
            // A living bird's own velocity is added to the throw, so it is taken off again before
            // the emission speed is compared.
            const KRN::V2f own = v - KRN::V2f(3.0f, 0.0f);
            EXPECT_NEAR(glm::length(own), 50.0f, 1e-3f);
            EXPECT_EQ(fixtureOf(node)->collisionMaskBits(), GameCategories::player | GameCategories::altar);
            if (c.goal) {
                // The spread of 5 degrees goes to both sides of the hint: r = 0 gives -5, r = 0.5
                // gives 0 and r = 1 gives 5. The hint points due east although the goal at (10, 0)
                // lies below the sliver at (0, 5), so it is not measured from the sliver.
                const float a = (10.0f * r - 5.0f) * 0.017453292f;
                EXPECT_LE(degreesBetween(own, KRN::V2f(1.0f, 0.0f)), 5.0f + 1e-3f);
                EXPECT_NEAR(own.x, 50.0f * std::cos(a), 1e-3f);
                EXPECT_NEAR(own.y, 50.0f * std::sin(a), 1e-3f);
            }
        }
        // The return is due after 0.8 seconds. This pass ends at 0.79, just before it, and the
        // next one reaches 0.81.
        endFrame(0.79);
        EXPECT_EQ(s->attractor(), nullptr) << "still flying out";
        endFrame(0.02);
        if (c.dead) {
            EXPECT_EQ(s->attractor(), nullptr) << "no return";
            EXPECT_FALSE(the<KRN::TaskManager>()->isPending(s->returnTask()));
        } else {
            EXPECT_EQ(s->attractor(), player);
            EXPECT_TRUE(s->directAttraction());
        }
    }
}

TEST_F(SliverTest, AnAltarPullsASliverToItsPathStoresItAndSendsTheOneItDidNotStoreBack)
{
    KRN::Node* player = makePlayer(100.0f);
    shardAt(30.0f);
    // The capture circle reaches from x = 5 to 11 and the core from 7 to 9. Both slivers start at
    // 3.5, outside the two, and the shard beyond the altar makes the hint throw them into it.
    KRN::Node* altar = altarAt(8.0f, 1);
    auto* container = altar->getComponent<SliverContainer>();
    KRN::Node* first = sliverAt("first", 3.5f, 0.0f);
    KRN::Node* second = sliverAt("second", 3.5f, 0.0f);
    const KRN::PoolHandle firstHandle = first->handle;
    Sliver* a = sliverOf(first);
    Sliver* b = sliverOf(second);
    std::srand(3);
    dispense(first);
    // Frames are run only until the capture, so that the pull can be checked before the sliver
    // reaches the core and is gone.
    ASSERT_TRUE(framesUntil([&] { return capturedBy(a, altar); }));
    EXPECT_STREQ(a->attractor()->name().c_str(), "sliverCollisionPath");
    EXPECT_FALSE(the<KRN::TaskManager>()->isPending(a->returnTask())) << "return cancelled";
    EXPECT_EQ(fixtureOf(first)->allowedCategories() & GameCategories::player, 0) << "the bird passes through it";
    dispense(second);
    ASSERT_TRUE(framesUntil([&] { return capturedBy(b, altar); }));
    // The rest of the test depends on both being held at once while there is room for one. Had the
    // first been stored earlier, the second would have come to an altar that was already full.
    ASSERT_NE(KRN::NodeManager::getNode(firstHandle), nullptr) << "the first is not stored yet";

    // Must be read before the frames below, since storing destroys the node.
    const KRN::UniqueObjectInfo firstIdentity = identityOf(first);
    ASSERT_TRUE(framesUntil([&] { return KRN::NodeManager::getNode(firstHandle) == nullptr; }));
    EXPECT_EQ(container->numStoredObjects(), 1u);
    EXPECT_TRUE(the<KRN::UniqueObjectManager>()->isObjectTemplateStored(firstIdentity));
    // One more frame gives the altar's message that it is full time to reach the second sliver.
    frame();
    EXPECT_EQ(b->attractor(), player) << "the altar filled without it";
    EXPECT_TRUE(b->directAttraction());
}

TEST_F(SliverTest, AFullAltarHoldsASliverItCapturesAndOneWithoutPathLetsItDriftUntilItFills)
{
    makePlayer(100.0f);
    shardAt(30.0f);
    {
        SCOPED_TRACE("full");
        // A capacity of 0 makes the altar full from the start. It never becomes full while the
        // sliver is there, so nothing arrives to send the sliver back.
        KRN::Node* altar = altarAt(8.0f, 0);
        KRN::Node* node = sliverAt("late", 3.5f, 0.0f);
        Sliver* s = sliverOf(node);
        dispense(node);
        ASSERT_TRUE(framesUntil([&] { return capturedBy(s, altar); }));
        // Pulled back and forth through the altar, never stored nor sent back.
        float nearest = 100.0f;
        // Four seconds are far longer than the 0.8 of a return, so a return that had not been
        // cancelled would show. The nearest distance proves that the sliver really entered the
        // core's radius and was still not stored.
        for (int i = 0; i < 240; ++i) {
            frame();
            nearest = std::min(nearest, glm::distance(node->position(), altar->position()));
        }
        EXPECT_TRUE(capturedBy(s, altar)) << "it stays at the altar";
        EXPECT_LT(nearest, 1.0f);
        EXPECT_EQ(altar->getComponent<SliverContainer>()->numStoredObjects(), 0u);
        // The altar must go before the next part, which puts another in the same place.
        KRN::NodeManager::destroy(node, false);
        KRN::NodeManager::destroy(altar, false);
    }
    {
        SCOPED_TRACE("no path");
        KRN::Node* altar = altarAt(8.0f, 1, false);
        // Off the altar's core, which would store it.
        KRN::Node* node = sliverAt("drifter", 3.5f, 2.5f);
        Sliver* s = sliverOf(node);
        dispense(node);
        // Captured: its return is called off well before it was due.
        KRN::TaskManager* tasks = the<KRN::TaskManager>();
        // Twenty frames are a third of a second, while the return is due after 0.8. A task that is
        // no longer pending by then was cancelled and did not simply run.
        ASSERT_TRUE(framesUntil([&] { return !tasks->isPending(s->returnTask()); }, 20));
        EXPECT_EQ(s->attractor(), nullptr);
        const KRN::V2f v = bodyOf(node)->velocity();
        frame();
        EXPECT_NEAR(glm::distance(bodyOf(node)->velocity(), v), 0.0f, 1e-3f) << "it drifts";
        // Filled by another object: "consumerFilled" sends it back.
        KRN::Node* other = sliverAt("other", -20.0f, 0.0f);
        // The altar has room for one, so storing this object by hand fills it. The sliver reacts
        // in the task pass that follows, which needs no time to pass.
        altar->getComponent<SliverContainer>()->storeObject(other->getComponent<KRN::UniqueObject>());
        endFrame(0.0);
        EXPECT_EQ(s->attractor(), SingleplayerSession::getPlayerNode());
        EXPECT_TRUE(s->directAttraction());
    }
}

TEST_F(SliverTest, ACollectedSliverIsTheCollectorsAndTheDispenserGivesItBack)
{
    KRN::Node* player = makePlayer(100.0f);
    KRN::Node* node = sliverAt("lying", 2.0f, 0.0f);
    Sliver* s = sliverOf(node);
    const KRN::PoolHandle h = node->handle;
    const KRN::UniqueObjectInfo identity = identityOf(node);
    std::vector<std::string> order;
    std::vector<void*> payloads;
    EnvironmentEars onPlayer, onSliver;
    // Both listeners write into the same two lists, so the order between events on the player and
    // events on the sliver can be checked.
    onPlayer.onHear = [&](const std::string& name, void* p) {
        order.push_back("player " + name);
        payloads.push_back(p);
    };
    onSliver.onHear = [&](const std::string& name, void* p) {
        order.push_back("sliver " + name);
        payloads.push_back(p);
    };
    onPlayer.listen(player, {"sliverCollected"});
    onSliver.listen(node, {"dispensibleCollected", "sliverCollected"});
    for (int i = 0; i < 120 && fixtureOf(node)->active(); ++i)
        gameTick();
    ASSERT_FALSE(fixtureOf(node)->active());
    // The contact only announces the collection and switches the fixture off. Consuming the
    // identity, telling the player and destroying the node all wait for the task pass.
    EXPECT_EQ(order, std::vector<std::string>{"sliver dispensibleCollected"}) << "only the contact so far";
    EXPECT_FALSE(the<KRN::UniqueObjectManager>()->isObjectConsumed(identity));
    endFrame(0.0);
    EXPECT_EQ(order, (std::vector<std::string>{"sliver dispensibleCollected", "player sliverCollected",
                                               "sliver sliverCollected"}));
    // The contact event carries the collector's node, while both later events carry the Sliver
    // component. The pointers are compared as addresses only, because the component is gone by
    // now.
    EXPECT_EQ(payloads, (std::vector<void*>{player, s, s}));
    EXPECT_TRUE(the<KRN::UniqueObjectManager>()->isObjectConsumed(identity));
    EXPECT_EQ(KRN::NodeManager::getNode(h), nullptr);

    KRN::Node* dispenser =
        load(R"(<node name="dispenser" position="-3 1"><SliverDispenser event="give" templateName="sliver"/></node>)");
    send(dispenser, "give", nullptr);
    // The restored sliver is a new node, so the old handle does not find it. It is looked up by
    // the path kept in its identity, which it must take up again. It lies at the dispenser's
    // position and not where it was collected.
    KRN::Node* back = KRN::NodeManager::getNode(identity.path.c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(identityOf(back), identity);
    EXPECT_EQ(back->worldPosition(), KRN::V2f(-3.0f, 1.0f));
    EXPECT_TRUE(sliverOf(back)->wasDispensed());
    EXPECT_FALSE(the<KRN::UniqueObjectManager>()->isObjectConsumed(identity));
}

TEST_F(SliverTest, ASaveTakesAThrownSliverBackAtOnceAndOnlySettlesALyingOne)
{
    makePlayer(100.0f);
    KRN::Node* thrown = sliverAt("thrown", 0.0f, 6.0f);
    KRN::Node* lying = sliverAt("lying", 0.0f, -8.0f);
    bodyOf(lying)->setVelocity(KRN::V2f(1.0f, 0.0f));
    const KRN::PoolHandle h = thrown->handle;
    const KRN::UniqueObjectInfo identity = identityOf(thrown);
    KRN::UniqueObjectManager* registry = the<KRN::UniqueObjectManager>();
    // The count is compared with its value before the save, so the test does not depend on an
    // empty registry.
    const unsigned consumed = registry->numConsumedObjects("sliver");
    dispense(thrown);
    // No frame is run between the throw and the checks, so what they find was done inside this
    // emit. A save has to see the thrown sliver as the player's already.
    the<KRN::EventManager>()->getEvent(KRN::Symbolize("userDataSaved"))->emit(nullptr);
    EXPECT_EQ(KRN::NodeManager::getNode(h), nullptr) << "gone at once";
    EXPECT_EQ(registry->numConsumedObjects("sliver"), consumed + 1);
    EXPECT_TRUE(registry->isObjectConsumed(identity));
    EXPECT_FALSE(registry->isObjectConsumed(identityOf(lying)));
    // A sliver that was never thrown is not the player's, so the save leaves it in the level and
    // only stops its movement.
    EXPECT_EQ(bodyOf(lying)->velocity(), KRN::V2f(0.0f, 0.0f));
    // One second passes the moment when the thrown sliver's return was due. The node is gone, so a
    // return left waiting must not touch it.
    endFrame(1.0);
}

TEST_F(SliverTest, AGonePlayerOrAFilledAltarNeverReachesAGoneSliver)
{
    {
        SCOPED_TRACE("player destroyed with a return pending");
        KRN::Node* player = makePlayer(100.0f);
        KRN::Node* node = sliverAt("thrown", 0.0f, 6.0f);
        dispense(node);
        ASSERT_TRUE(the<KRN::TaskManager>()->isPending(sliverOf(node)->returnTask()));
        // The player goes while the return still waits. When it comes due in the next pass, the
        // sliver has to find that there is nobody to return to and stay without an attractor.
        KRN::NodeManager::destroy(player, false);
        endFrame(1.0);
        EXPECT_EQ(sliverOf(node)->attractor(), nullptr);
        KRN::NodeManager::destroy(node, false);
    }
    {
        SCOPED_TRACE("stored before its altar fills");
        makePlayer(100.0f);
        KRN::Node* altar = altarAt(30.0f, 2);
        auto* container = altar->getComponent<SliverContainer>();
        KRN::Node* first = sliverAt("first", 26.0f, 0.0f);
        KRN::Node* second = sliverAt("second", 26.0f, 2.0f);
        // The altar has room for two, so storing the first does not fill it. It fills with the
        // second, when the first has already been destroyed and must no longer be listening.
        const KRN::PoolHandle h = first->handle;
        send(first, "environment_onBeginContact", nullptr); // harmless without a contact
        dispense(first);
        ASSERT_TRUE(framesUntil([&] { return KRN::NodeManager::getNode(h) == nullptr; }));
        EXPECT_EQ(container->numStoredObjects(), 1u);
        dispense(second);
        const KRN::PoolHandle h2 = second->handle;
        ASSERT_TRUE(framesUntil([&] { return KRN::NodeManager::getNode(h2) == nullptr; }));
        EXPECT_EQ(container->numStoredObjects(), 2u) << "filled after the first had gone";
    }
}

TEST_F(SliverTest, WithoutPlayerOrIdentityOneNoticeAndTheSafeBehaviour)
{
    {
        SCOPED_TRACE("no player");
        KRN::Node* node = sliverAt("alone", 0.0f, 0.0f);
        const size_t before = noticesAbout("Sliver");
        dispense(node);
        EXPECT_EQ(noticesAbout("Sliver"), before + 1);
        // With no player there is no hint and no motion to add, so the speed is exactly the
        // emission speed.
        EXPECT_NEAR(glm::length(bodyOf(node)->velocity()), 50.0f, 1e-3f) << "as for a dead player";
        dispense(node);
        EXPECT_EQ(noticesAbout("Sliver"), before + 1) << "told once, not at every dispense";
        // A return needs somebody to return to, so none is scheduled after either throw.
        EXPECT_FALSE(the<KRN::TaskManager>()->isPending(sliverOf(node)->returnTask()));
    }
    {
        SCOPED_TRACE("no identity");
        makePlayer(100.0f);
        const size_t before = noticesAbout("Sliver");
        KRN::Node* node = makeItem(2.0f, 0.0f, "", "player", "Sliver");
        // The notice comes when the sliver is set up, before anyone has touched it, and the
        // collection below goes ahead without an identity.
        EXPECT_EQ(noticesAbout("Sliver"), before + 1);
        const KRN::PoolHandle h = node->handle;
        for (int i = 0; i < 120 && fixtureOf(node)->active(); ++i)
            gameTick();
        endFrame(0.0);
        EXPECT_EQ(KRN::NodeManager::getNode(h), nullptr) << "collected all the same";
        // Without an identity there is nothing to record, so the registry stays empty although the
        // sliver was collected.
        EXPECT_TRUE(the<KRN::UniqueObjectManager>()->consumedObjects().empty());
    }
}

} // namespace KorrinGames::Test
