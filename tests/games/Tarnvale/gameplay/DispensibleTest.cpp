// The dispensible collectible: its ejection, its collision filters while it
// is thrown, the contacts that attract and collect it, its homing flight, its
// removal, its settling for a save, and the things that go away under it.
#include "games/Tarnvale/gameplay/DispensibleFixture.h"

#include "components/logic/NodeFilter.h"

#include <cmath>
#include <cstdlib>

namespace KorrinGames::Test {

namespace {

// Records which of the overridable operations the events reach. Like every
// class of the family it has its own pool, which runs the flight.
class DispensibleProbe : public Dispensible {
    KRN_COMPONENT(DispensibleProbe, Dispensible, KRN::UpdateStage::TickLogic)
public:
    // Each override records its name before it calls the base, so the list keeps the order in
    // which calls are entered. An attraction started from inside a contact therefore stands after
    // that "contact" entry.
    void onSpawned(void* spawner) override
    {
        calls.push_back("spawned");
        Dispensible::onSpawned(spawner);
    }
    void onCollected(KRN::Node* collector) override
    {
        // A null collector gets a text of its own. Both texts begin with "collected", so a prefix
        // test recognises either one.
        calls.push_back(collector ? "collected" : "collected by nobody");
        Dispensible::onCollected(collector);
    }
    void onBeginContact(void* contact) override
    {
        calls.push_back("contact");
        Dispensible::onBeginContact(contact);
    }
    void onSync(void* payload) override
    {
        calls.push_back("sync");
        Dispensible::onSync(payload);
    }
    void prepareAttraction(KRN::Node* target, bool direct) override
    {
        calls.push_back(direct ? "direct attraction" : "steered attraction");
        Dispensible::prepareAttraction(target, direct);
    }
    // Static, so all probes share it and it can still be read after an item is destroyed. Nothing
    // empties it by itself: a test has to clear it before the part it wants to observe.
    static inline std::vector<std::string> calls;
};
KRN_REGISTER_COMPONENT(DispensibleProbe)

constexpr uint16_t kEnvironmentAndDynamic = GameCategories::environment | GameCategories::dynamic;

// One std::rand() call scaled to the range 0 to 1. The tests use it to work out beforehand what
// the component will draw, so it must consume exactly one call per value and scale it as the
// component does.
double drawn() { return double(std::rand()) / 2147483647.0; }

} // namespace

TEST_F(DispensibleTest, RegistersItsNineValuesLiveAndSavedWithTheirDefaults)
{
    const std::vector<std::string> names{"acceleration",       "maxSpeed",        "forceFactor",
                                         "gravityScale",       "spawnTimeout",    "spawnerSpeedFactor",
                                         "spawnSpeedRange",    "ignoreFullyHealed", "ignoreLives"};
    // Vectors are compared, so the order of the names counts, and an extra or missing property
    // fails as well as a renamed one.
    EXPECT_EQ(classPropertyNames("Dispensible"), names);
    EXPECT_EQ(classPropertyNames("Dispensible::Def"), names);
    EXPECT_STREQ(DispensibleProbe::_info.parentName.c_str(), "Dispensible");

    // Three values come from the XML and must arrive in the component. The values left out show
    // their defaults. The default of spawnSpeedRange, which is overridden here, is read from a
    // fresh Def at the end instead.
    KRN::Node* item = makeItem(0, 0, R"(maxSpeed="12" spawnSpeedRange="1 2" ignoreFullyHealed="true")");
    const Dispensible* d = dispensibleOf(item);
    EXPECT_FLOAT_EQ(d->acceleration(), 0.8f);
    EXPECT_FLOAT_EQ(d->maxSpeed(), 12.0f);
    EXPECT_FLOAT_EQ(d->forceFactor(), 3.0f);
    EXPECT_FLOAT_EQ(d->gravityScale(), 0.1f);
    EXPECT_FLOAT_EQ(d->spawnTimeout(), 1.0f);
    EXPECT_FLOAT_EQ(d->spawnerSpeedFactor(), 40.0f);
    EXPECT_EQ(d->spawnSpeedRange(), KRN::V2f(1.0f, 2.0f));
    EXPECT_TRUE(d->ignoreFullyHealed());
    EXPECT_FALSE(d->ignoreLives());
    EXPECT_EQ(Dispensible::Def().spawnSpeedRange, KRN::V2f(10.0f, 30.0f));
    // Only an attraction switches the flight on.
    EXPECT_FALSE(d->active());
}

// The angle is drawn first, then the speed; a moving spawner slows the item.
TEST_F(DispensibleTest, EjectionDrawsAngleThenSpeedSlowedByTheSpawnersBody)
{
    // The expected share is 1 - speed / factor, not below zero. A spawner at 20 with factor 40
    // leaves 1 - 0.5 = 0.5 of the drawn speed. At 60 the formula would give -0.5 and throw the
    // item backwards, so 0 is expected. Factor 0 cannot be divided by and also gives 0.
    struct Case {
        const char* what;
        bool spawnerBody;
        float spawnerSpeed;
        float factor;
        float share; // of the base speed
    };
    const Case cases[] = {
        {"no body", false, 0.0f, 40.0f, 1.0f},    {"at 20 of 40", true, 20.0f, 40.0f, 0.5f},
        {"at 40 of 40", true, 40.0f, 40.0f, 0.0f}, {"above the factor", true, 60.0f, 40.0f, 0.0f},
        {"factor 0", true, 5.0f, 0.0f, 0.0f},      {"at rest", true, 0.0f, 40.0f, 1.0f},
    };
    // Incremented before use, so the six cases run with seeds 4 to 9 and a match cannot come from
    // one lucky draw.
    unsigned seed = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KRN::Node* spawner = load(c.spawnerBody ? R"(<node name="spawner"><Box2dBody gravityScale="0"/></node>)"
                                                : R"(<node name="spawner"/>)");
        if (c.spawnerBody)
            bodyOf(spawner)->setVelocity(KRN::V2f(0.0f, c.spawnerSpeed));
        KRN::Node* item = makeItem(0, 0, "spawnerSpeedFactor=\"" + std::to_string(c.factor) + "\"");

        // The generator is seeded twice with the same value: first to predict the two draws here,
        // then to let the ejection make the same ones. Another std::rand() call between the second
        // seeding and the event would shift the sequence and break the comparison.
        std::srand(++seed);
        // A draw from 0 to 1 becomes -180 to 180 degrees, then radians. A draw of 0.75 gives 270 -
        // 180 = 90 degrees, straight up. This must come before the speed's draw, or the two values
        // would be swapped.
        const double angle = (drawn() * 360.0 - 180.0) * 0.017453292;
        // The item keeps the default spawnSpeedRange of 10 to 30, so a draw of 0.5 gives a base
        // speed of 20.
        const double base = 10.0 + 20.0 * drawn();
        std::srand(seed);
        send(item, "spawned", spawner);
        const KRN::V2f v = bodyOf(item)->velocity();
        EXPECT_NEAR(v.x, std::cos(angle) * base * c.share, 1e-3);
        EXPECT_NEAR(v.y, std::sin(angle) * base * c.share, 1e-3);
        // The bounds of the range hold just for an unslowed item. A moving spawner may bring the
        // speed below 10, down to zero.
        if (!c.spawnerBody) {
            EXPECT_GE(glm::length(v), 10.0f - 1e-3f);
            EXPECT_LE(glm::length(v), 30.0f + 1e-3f);
        }
        KRN::NodeManager::destroy(item, false);
        KRN::NodeManager::destroy(spawner, false);
    }
}

TEST_F(DispensibleTest, EjectionSettingsLastTheTimeoutFromTheLatestEjection)
{
    // A zero speed range makes the ejection leave the item where it is, so that only its settings
    // and its timer are under test.
    KRN::Node* item = makeItem(0, 0, R"(spawnSpeedRange="0 0")");
    Dispensible* d = dispensibleOf(item);
    KRN::Box2dFixture* f = fixtureOf(item);
    KRN::TaskManager* tasks = the<KRN::TaskManager>();
    const uint16_t passThrough = GameCategories::player | GameCategories::sliver;

    send(item, "dispensed", nullptr); // a dispensed item is ejected the same way
    EXPECT_FLOAT_EQ(bodyOf(item)->gravityScale(), 0.1f);
    EXPECT_EQ(f->collisionMaskBits(), GameCategories::player | kEnvironmentAndDynamic);
    EXPECT_EQ(f->allowedCategories() & passThrough, 0);
    // The first ejection's second is cut short here at 0.6. Without a restart it would end during
    // the next 0.6, at 1.0 in total. With one, 0.4 is left after that step, and the final 0.5
    // brings the second ejection to 1.1, past its timeout.
    endFrame(0.6);
    send(item, "spawned", nullptr);
    EXPECT_NEAR(tasks->timeUntilCompletion(d->emissionTask()), 1.0f, 1e-4f);
    endFrame(0.6);
    EXPECT_TRUE(tasks->isPending(d->emissionTask())) << "restarted by the second ejection";
    EXPECT_FLOAT_EQ(bodyOf(item)->gravityScale(), 0.1f);
    EXPECT_EQ(f->allowedCategories() & passThrough, 0);
    endFrame(0.5);
    EXPECT_FALSE(tasks->isPending(d->emissionTask()));
    // The handle stays valid after the task has finished, so being finished and being gone are
    // different states. Use isPending to ask whether an ejection is still running.
    EXPECT_TRUE(tasks->isValid(d->emissionTask())) << "one task, used again";
    EXPECT_FLOAT_EQ(bodyOf(item)->gravityScale(), 0.0f);
    EXPECT_EQ(f->allowedCategories(), 0xffff);
    // The mask waits for the first sleep.
    EXPECT_EQ(f->collisionMaskBits(), GameCategories::player | kEnvironmentAndDynamic);
}

// For the ejection's second the items pass through the player's body and
// sensor and through slivers; then they meet.
TEST_F(DispensibleTest, ThrownItemsPassThroughPlayerAndSliversUntilTheTimeoutEnds)
{
    KRN::Node* player = makePlayer();
    // The sliver's outline reaches 0.2 from its centre at 1.8, so its near edge is at 1.6, right
    // beside the item at 1.5. The items' templates include slivers in their mask, so it is the
    // ejection's filter that keeps them apart.
    KRN::Node* sliver = load(R"(<node name="sliver" position="1.8 0"><Box2dBody gravityScale="0" allowSleep="false"/>
        <Path points="0.2 0, 0 0.2, -0.2 0, 0 -0.2"/>
        <Box2dFixture shapeType="circle" density="1" collisionCategory="sliver" collisionMask="environment,dynamic"/></node>)");
    KRN::Node* inTheBody = makeItem(0.0f, 0.0f, "", "player,sliver");
    KRN::Node* inTheRadius = makeItem(1.5f, 0.0f, "", "player,sliver");
    // Taken while the item surely exists. It may be collected and destroyed before the last check,
    // after which its pointer must not be used.
    const KRN::PoolHandle inTheBodyHandle = inTheBody->handle;
    Dispensible* d = dispensibleOf(inTheRadius);
    for (KRN::Node* item : {inTheBody, inTheRadius})
        dispensibleOf(item)->emit(KRN::V2f(0.0f, 0.0f), true);
    int frame = 0;
    // 59 frames of 1/60 s are about 0.983 s, just short of the one-second timeout. Each frame runs
    // three ticks, so physics and task time advance together.
    for (; frame < 59; ++frame) {
        gameTicks(3);
        endFrame(1.0 / 60.0);
        for (KRN::Node* item : {inTheBody, inTheRadius}) {
            ASSERT_FALSE(touching(item, player)) << frame;
            ASSERT_FALSE(touching(item, sliver)) << frame;
            ASSERT_EQ(dispensibleOf(item)->attractor(), nullptr) << frame;
        }
    }
    // The summed frame times need not reach one second exactly on the sixtieth frame, so up to
    // three more frames are allowed. The limit also ends the loop if the task never completes, and
    // the assertion after it then reports that.
    while (the<KRN::TaskManager>()->isPending(d->emissionTask()) && frame < 62) {
        gameTicks(3);
        endFrame(1.0 / 60.0);
        ++frame;
    }
    ASSERT_FALSE(the<KRN::TaskManager>()->isPending(d->emissionTask()));
    EXPECT_FLOAT_EQ(bodyOf(inTheRadius)->gravityScale(), 0.0f);
    EXPECT_EQ(fixtureOf(inTheRadius)->allowedCategories(), 0xffff);
    // The next step makes the contacts, the one after brings them in.
    gameTicks(2);
    EXPECT_TRUE(touching(inTheRadius, sliver));
    EXPECT_EQ(d->attractor(), player) << "the sensor's contact came";
    // The one in the bird's body met it too (and may be collected at once).
    endFrame(0.0);
    // The validity test comes first and short-circuits: once the item has been collected,
    // touching() is not called with its dangling pointer.
    EXPECT_TRUE(!KRN::NodeManager::isValid(inTheBodyHandle) || touching(inTheBody, player));
}

TEST_F(DispensibleTest, FirstSleepRestoresTheTemplatesMaskAndOnlyTheFirst)
{
    KRN::Node* item = makeItem(0, 0);
    KRN::Box2dFixture* f = fixtureOf(item);
    dispensibleOf(item)->emit(KRN::V2f(0.0f, 0.0f), true);
    // The widened mask has to hold in each tick in which the body is still awake. The limit of 400
    // ticks keeps a body that never sleeps from hanging the test.
    int ticks = 0;
    while (bodyOf(item)->awake() && ticks < 400) {
        EXPECT_EQ(f->collisionMaskBits(), GameCategories::player | kEnvironmentAndDynamic);
        gameTick();
        ++ticks;
    }
    ASSERT_FALSE(bodyOf(item)->awake());
    EXPECT_EQ(f->collisionMaskBits(), GameCategories::player);

    // A category that is not in the template marks the mask. If the second sleep restored the
    // template again, the creature bit would be lost and the last check would fail.
    f->overrideCollisionMask(GameCategories::creature, KRN::Override::Add);
    bodyOf(item)->setAwake(true);
    // The body must be seen awake after some ticks. Otherwise the following loop could end at once
    // and the old sleep would pass for the second one.
    gameTicks(2);
    ASSERT_TRUE(bodyOf(item)->awake());
    for (ticks = 0; bodyOf(item)->awake() && ticks < 400; ++ticks)
        gameTick();
    ASSERT_FALSE(bodyOf(item)->awake());
    EXPECT_EQ(f->collisionMaskBits(), GameCategories::player | GameCategories::creature);
}

// An item inside the pick-up radius, clear of the bird's body, after one tick.
TEST_F(DispensibleTest, ThePlayersSensorAttractsUnlessSomethingVetoes)
{
    struct Case {
        const char* what;
        float health;
        bool dead;
        const char* itemAttributes;
        const char* playerExtra;
        bool attracted;
    };
    const Case cases[] = {
        {"hurt", 50.0f, false, "", "", true},
        {"at full health", 100.0f, false, "", "", true},
        {"dead", 50.0f, true, "", "", false},
        {"a filter on the sensor that rejects the item", 50.0f, false, "",
         R"(<NodeFilter name="pickup" nodes="orb" exclude="true"/>)", false},
        {"a filter on the sensor that lets it pass", 50.0f, false, "",
         R"(<NodeFilter name="pickup" nodes="somethingElse" exclude="true"/>)", true},
        {"ignoreFullyHealed at full health", 100.0f, false, R"(ignoreFullyHealed="true")", "", false},
        {"ignoreFullyHealed hurt", 99.0f, false, R"(ignoreFullyHealed="true")", "", true},
        {"ignoreLives", 100.0f, false, R"(ignoreLives="true")", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KRN::Node* player = makePlayer(c.health, c.playerExtra);
        if (c.dead)
            player->getComponent<Health>()->kill();
        // The template's mask already contains environment and dynamic. An attraction narrows it
        // to the player alone while a vetoed item keeps all three, so the mask shows which way the
        // decision went.
        KRN::Node* item = makeItem(2.0f, 0.0f, c.itemAttributes, "player,environment,dynamic");
        Dispensible* d = dispensibleOf(item);
        gameTick();
        // Checked first because a missing attractor proves a veto only if the contact took place.
        // An item out of reach would have none either.
        ASSERT_TRUE(touching(item, player)) << "the sensor's contact";
        EXPECT_EQ(d->attractor(), c.attracted ? player : nullptr);
        EXPECT_EQ(d->active(), c.attracted);
        // Reads as "attracted implies direct": the flag is not checked in the vetoed cases.
        EXPECT_TRUE(d->directAttraction() || !c.attracted);
        if (c.attracted) {
            EXPECT_FLOAT_EQ(bodyOf(item)->linearDamping(), 0.0f);
            EXPECT_EQ(fixtureOf(item)->collisionMaskBits(), GameCategories::player);
        } else {
            EXPECT_EQ(fixtureOf(item)->collisionMaskBits(), GameCategories::player | kEnvironmentAndDynamic);
        }
        KRN::NodeManager::destroy(item, false);
        KRN::NodeManager::destroy(player, false);
    }
}

// The bird has two solid circles in one place: the item is collected once.
TEST_F(DispensibleTest, TheBirdsBodyCollectsAnAttractedItemOnceWhichGoesInTheTaskPass)
{
    KRN::Node* player = makePlayer(
        50.0f, R"(<Box2dFixture name="second" shapeType="circle" collisionCategory="player" collisionMask="environment"/>)");
    KRN::Node* item = makeItem(2.0f, 0.0f);
    EnvironmentEars heard;
    heard.listen(item, {"dispensibleCollected"});
    const KRN::PoolHandle itemHandle = item->handle;
    int ticks = 0;
    // No frame is ended inside the loop, so the event is seen while the item still exists. The
    // removal waits for the task pass.
    while (heard.names.empty() && ticks < 120) {
        gameTick();
        ++ticks;
    }
    ASSERT_EQ(heard.names.size(), 1u);
    EXPECT_EQ(heard.payloads[0], player);
    EXPECT_FALSE(fixtureOf(item)->active()) << "off at once";
    // Three more ticks give the second circle time to report its own contact. The switched-off
    // fixture is what keeps that from becoming a second collection.
    gameTicks(3);
    EXPECT_EQ(heard.names.size(), 1u) << "collected once";
    EXPECT_TRUE(KRN::NodeManager::isValid(itemHandle)) << "until the task pass";
    endFrame(0.0);
    EXPECT_FALSE(KRN::NodeManager::isValid(itemHandle));
}

// Items already flying keep flying to a bird that died, which never collects them.
TEST_F(DispensibleTest, ADeadBirdNeverCollects)
{
    KRN::Node* player = makePlayer();
    KRN::Node* item = makeItem(2.0f, 0.0f);
    EnvironmentEars heard;
    heard.listen(item, {"dispensibleCollected"});
    // The bird has to be alive for this tick, because a dead one attracts nothing. It is killed
    // only after the attraction has been confirmed.
    gameTick();
    ASSERT_EQ(dispensibleOf(item)->attractor(), player);
    player->getComponent<Health>()->kill();
    ASSERT_FALSE(player->hasAnyTags(GameTags::alive));
    bool touchedTheBody = false;
    for (int i = 0; i < 120; ++i) {
        gameTick();
        // The result is latched because the item may pass through the body and be far away again
        // by the last tick. Without proof that they met, the absence of a collection would mean
        // nothing.
        touchedTheBody = touchedTheBody || glm::length(bodyOf(item)->position()) < 0.75f;
    }
    EXPECT_TRUE(touchedTheBody);
    EXPECT_TRUE(heard.names.empty());
    EXPECT_EQ(dispensibleOf(item)->attractor(), player);
    EXPECT_TRUE(fixtureOf(item)->active());
}

// With ignoreFullyHealed a healthy bird flies through the item; once hurt,
// the next time the item comes into its radius, it flies to the bird.
TEST_F(DispensibleTest, AHealthyBirdPassesThroughAnItemThatIgnoresItThenAHurtOneAttractsIt)
{
    KRN::Node* player = makePlayer(100.0f);
    KRN::Node* item = makeItem(4.0f, 0.0f, R"(ignoreFullyHealed="true")");
    Dispensible* d = dispensibleOf(item);
    bodyOf(item)->setVelocity(KRN::V2f(-6.0f, 0.0f));
    gameTicks(240); // 8 units: through the bird and out of its radius
    EXPECT_LT(bodyOf(item)->position().x, -3.5f);
    EXPECT_NEAR(bodyOf(item)->velocity().x, -6.0f, 1e-3f) << "nothing pushed it";
    EXPECT_NEAR(bodyOf(player)->velocity().x, 0.0f, 1e-4f) << "nor the bird";
    EXPECT_EQ(d->attractor(), nullptr);

    setHealth(player, 90.0f);
    // The item has ended near -4, outside the radius, and is sent back. Coasting for 30 ticks at 6
    // units a second covers one unit, enough to cross the sensor's edge and begin a new contact,
    // which is when the bird's health is looked at again.
    bodyOf(item)->setVelocity(KRN::V2f(6.0f, 0.0f));
    gameTicks(30);
    EXPECT_EQ(d->attractor(), player);
}

TEST_F(DispensibleTest, DirectHomingSpeedsUpByTheAccelerationEachTickUpToTheCap)
{
    // So far away that the item cannot arrive during the test, and on the x axis, so the expected
    // direction stays (1, 0).
    KRN::Node* target = load(R"(<node name="target" position="100 0"/>)");
    KRN::Node* item = makeItem(0, 0);
    Dispensible* d = dispensibleOf(item);
    d->prepareAttraction(target, true);
    EXPECT_TRUE(d->active());
    for (float expected : {0.8f, 1.6f, 2.4f}) {
        KRN::ComponentManager::updateComponents(KRN::UpdateStage::TickLogic);
        EXPECT_NEAR(bodyOf(item)->velocity().x, expected, 1e-4f);
        EXPECT_NEAR(bodyOf(item)->velocity().y, 0.0f, 1e-4f);
        tick();
    }
    // A fast sideways velocity checks both the cap and the steering. The expected 150.8 is the
    // maximum speed of 150 plus one acceleration step of 0.8: the cap limits the old speed before
    // the step is added. The sideways motion is replaced, not blended in.
    bodyOf(item)->setVelocity(KRN::V2f(0.0f, 500.0f));
    KRN::ComponentManager::updateComponents(KRN::UpdateStage::TickLogic);
    EXPECT_NEAR(glm::length(bodyOf(item)->velocity()), 150.8f, 1e-3f);
    EXPECT_GT(bodyOf(item)->velocity().x, 0.0f) << "straight at the target";

    // A target on the item gives no speed for the tick, and no NaN.
    KRN::Node* onTheItem = load(R"(<node name="onTheItem"/>)");
    onTheItem->setPosition(item->position());
    d->prepareAttraction(onTheItem, true);
    KRN::ComponentManager::updateComponents(KRN::UpdateStage::TickLogic);
    EXPECT_EQ(bodyOf(item)->velocity(), KRN::V2f(0.0f, 0.0f));
}

// force = (direction * max(maxSpeed, |v| + acceleration) - v) * k * forceFactor
// * mass with k = 2r, a fresh draw each tick; the step turns it into speed.
TEST_F(DispensibleTest, SteeredHomingPushesWithARandomShareOfTheSteeringForce)
{
    KRN::Node* target = load(R"(<node name="target" position="10 0"/>)");
    KRN::Node* item = makeItem(0, 0);
    Dispensible* d = dispensibleOf(item);
    for (unsigned seed : {1u, 7u, 11u}) {
        SCOPED_TRACE(seed);
        // The step at the end of each round moves the item and changes its velocity, so both are
        // set again. Otherwise the fixed numbers in the expectation would hold only for the first
        // seed.
        bodyOf(item)->setPosition(KRN::V2f(0.0f, 0.0f));
        bodyOf(item)->setVelocity(KRN::V2f(0.0f, 2.0f));
        d->prepareAttraction(target, false);
        std::srand(seed);
        const float k = float(2.0 * drawn());
        ASSERT_GE(k, 0.0f);
        ASSERT_LE(k, 2.0f);
        // The current speed 2 plus 0.8 is below the maximum, so the wanted velocity is (150, 0)
        // and the steering (150, -2). Mass cancels when the step turns force into speed. With k =
        // 1 and a tick of 1/180 s the change is (2.5, -0.033), which gives about (2.5, 1.967).
        const KRN::V2f steering = KRN::V2f(150.0f, 0.0f) - KRN::V2f(0.0f, 2.0f);
        const KRN::V2f expected = KRN::V2f(0.0f, 2.0f) + steering * k * 3.0f * float(KRN::Korrin::TICK_DURATION);
        std::srand(seed);
        KRN::ComponentManager::updateComponents(KRN::UpdateStage::TickLogic);
        step();
        EXPECT_NEAR(bodyOf(item)->velocity().x, expected.x, 1e-3f);
        EXPECT_NEAR(bodyOf(item)->velocity().y, expected.y, 1e-3f);
    }
}

TEST_F(DispensibleTest, RemovalKeepsALevelsItemSwitchedOffInEditModeAndDestroysTheRest)
{
    struct Case {
        const char* what;
        bool editMode;
        bool spawned;
        bool destroyed;
    };
    const Case cases[] = {
        {"play mode, level item", false, false, true},
        {"play mode, spawned", false, true, true},
        {"edit mode, level item", true, false, false},
        {"edit mode, spawned", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The unary plus turns each captureless lambda into a plain function pointer. Without it
        // the two branches would have different closure types.
        KRN::EditMode::setQuery(c.editMode ? +[] { return true; } : +[] { return false; });
        KRN::Node* item = makeItem(0, 0);
        // A loaded item has a scope that ties it to its level. Clearing it is how this test makes
        // the item count as spawned.
        if (c.spawned)
            item->setScope(KRN::FixedSymbol());
        const KRN::PoolHandle h = item->handle;
        // Called directly, without a contact, so the removal happens at once and can be checked
        // without ending a frame.
        dispensibleOf(item)->onCollected(nullptr);
        EXPECT_EQ(!KRN::NodeManager::isValid(h), c.destroyed);
        if (!c.destroyed) {
            EXPECT_FALSE(item->active());
            KRN::NodeManager::destroy(item, false);
        }
    }
}

// The save settles the item: still, no gravity, the template's filter, its
// fixture on; a flying one flies on, but through nothing any more.
TEST_F(DispensibleTest, ASaveStopsTheItemAndRestoresItsFilterAndAFlyingOneFliesOn)
{
    KRN::Node* target = load(R"(<node name="target" position="100 0"/>)");
    // This template mask differs from both temporary ones: a thrown item also has dynamic, and a
    // flying one has the player alone. The check after the save can therefore tell a real
    // restoration from a mask left over.
    KRN::Node* item = makeItem(0, 0, "", "player,environment");
    Dispensible* d = dispensibleOf(item);
    KRN::Box2dFixture* f = fixtureOf(item);
    d->emit(KRN::V2f(3.0f, 0.0f), true);
    d->prepareAttraction(target, true);
    EXPECT_TRUE(the<KRN::TaskManager>()->isPending(d->emissionTask())) << "the attraction leaves it";
    gameTicks(5);
    ASSERT_GT(glm::length(bodyOf(item)->velocity()), 3.0f);
    ASSERT_EQ(f->collisionMaskBits(), GameCategories::player);
    // Two further changes are made on purpose, an extra excluded category and a switched-off
    // fixture, so that the save has to undo more than the ejection and the attraction did.
    f->overrideExcludeMask(GameCategories::sliver, KRN::Override::Add);
    f->setActive(false);

    the<KRN::EventManager>()->getEvent(KRN::Symbolize("userDataSaved"))->emit(nullptr);
    EXPECT_EQ(bodyOf(item)->velocity(), KRN::V2f(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(bodyOf(item)->gravityScale(), 0.0f);
    EXPECT_EQ(f->collisionMaskBits(), GameCategories::player | GameCategories::environment);
    EXPECT_EQ(f->allowedCategories(), 0xffff);
    EXPECT_TRUE(f->active());
    EXPECT_EQ(d->attractor(), target);

    // The save set the velocity to zero, so the flight starts again with a single step of 0.8. The
    // mask must stay restored, because a flight tick does not narrow it again.
    KRN::ComponentManager::updateComponents(KRN::UpdateStage::TickLogic);
    EXPECT_NEAR(bodyOf(item)->velocity().x, 0.8f, 1e-4f);
    EXPECT_EQ(f->collisionMaskBits(), GameCategories::player | GameCategories::environment);
}

// A subclass's overrides hear the events the base connects.
TEST_F(DispensibleTest, TheEventsReachTheOverridesOfASubclass)
{
    DispensibleProbe::calls.clear();
    KRN::Node* player = makePlayer();
    KRN::Node* item = makeItem(2.0f, 0.0f, R"(spawnSpeedRange="0 0")", "player", "DispensibleProbe");
    send(item, "dispensed", nullptr);
    // 1.1 s is past the one-second timeout, so the sensor may meet the item afterwards. No tick
    // has run yet, which is why "sync" is recorded before the first contact.
    endFrame(1.1); // past the ejection
    the<KRN::EventManager>()->getEvent(KRN::Symbolize("userDataSaved"))->emit(nullptr);
    // The collection frees the item's slot: watch it through its handle.
    const auto h = item->handle;
    for (int i = 0; i < 120 && KRN::NodeManager::isValid(h); ++i) {
        gameTick();
        endFrame(0.0);
    }
    EXPECT_FALSE(KRN::NodeManager::isValid(h));
    // The dispensed event arrives through onSpawned. The first contact is the sensor's and starts
    // the attraction; the second is the body's, and its collection reaches onCollected in the
    // following task pass.
    const std::vector<std::string> expected{"spawned", "sync", "contact", "direct attraction", "contact", "collected"};
    EXPECT_EQ(DispensibleProbe::calls, expected);
    EXPECT_NE(player, nullptr);
}

// ---- What goes away meanwhile

TEST_F(DispensibleTest, ADestroyedAttractorEndsTheFlightAndTheItemDrifts)
{
    KRN::Node* target = load(R"(<node name="target" position="100 0"/>)");
    KRN::Node* item = makeItem(0, 0);
    Dispensible* d = dispensibleOf(item);
    d->prepareAttraction(target, true);
    gameTicks(5);
    KRN::NodeManager::destroy(target, false);
    // Read after the destruction but before the next tick, so it is the speed the item has to keep
    // when nothing steers it any more.
    const KRN::V2f drift = bodyOf(item)->velocity();
    gameTicks(5);
    EXPECT_EQ(d->attractor(), nullptr);
    EXPECT_FALSE(d->active());
    EXPECT_NEAR(bodyOf(item)->velocity().x, drift.x, 1e-4f);
    // A node made in the freed slot is not taken for the attractor.
    KRN::Node* newcomer = load(R"(<node name="newcomer" position="-100 0"/>)");
    gameTick();
    EXPECT_NE(d->attractor(), newcomer);
    EXPECT_NEAR(bodyOf(item)->velocity().x, drift.x, 1e-4f);
}

TEST_F(DispensibleTest, TheTaskPassLeavesAnItemRemovedBeforeItAndRemovesOneWhoseCollectorWent)
{
    struct Case {
        const char* what;
        bool itemGoes;
        const char* heard; // by the item's onCollected, or nothing
    };
    const Case cases[] = {
        {"the item went", true, nullptr},
        {"the collector went", false, "collected by nobody"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DispensibleProbe::calls.clear();
        KRN::Node* player = makePlayer();
        KRN::Node* item = makeItem(2.0f, 0.0f, "", "player", "DispensibleProbe");
        const KRN::PoolHandle itemHandle = item->handle;
        // A switched-off fixture means collected but not yet removed. The loop must not end a
        // frame, since that would run the very removal this test wants to interfere with.
        for (int i = 0; i < 120 && fixtureOf(item)->active(); ++i)
            gameTick();
        ASSERT_FALSE(fixtureOf(item)->active()) << "collected";
        KRN::NodeManager::destroy(c.itemGoes ? item : player, false);
        endFrame(0.0);
        EXPECT_FALSE(KRN::NodeManager::isValid(itemHandle));
        // rfind with position 0 matches only at the start, so this asks whether the last entry
        // begins with "collected". An item destroyed before the pass must not get that call, while
        // one whose collector is gone gets it with null.
        const bool collected = DispensibleProbe::calls.back().rfind("collected", 0) == 0;
        EXPECT_EQ(collected, c.heard != nullptr);
        if (c.heard) {
            EXPECT_EQ(DispensibleProbe::calls.back(), c.heard);
        }
        if (c.itemGoes)
            KRN::NodeManager::destroy(player, false);
    }
}

// The player's Health is held by handle: once it is gone the item knows no
// player, which counts as alive and not fully healed.
TEST_F(DispensibleTest, AGoneHealthCountsAsNoPlayer)
{
    KRN::Node* first = makePlayer(100.0f);
    // Node and body are both moved far from the item, so that the first player can lend its Health
    // but cannot attract.
    first->setPosition(KRN::V2f(50.0f, 0.0f));
    bodyOf(first)->setPosition(KRN::V2f(50.0f, 0.0f));
    KRN::Node* item = makeItem(2.0f, 0.0f, R"(ignoreFullyHealed="true")");
    EXPECT_EQ(dispensibleOf(item)->playerHealth(), first->getComponent<Health>());
    KRN::NodeManager::destroy(first, false);
    EXPECT_EQ(dispensibleOf(item)->playerHealth(), nullptr);
    // The second player is fully healed too. If the item had looked up a new Health here,
    // ignoreFullyHealed would have vetoed the attraction, so the attraction shows that it did not.
    KRN::Node* second = makePlayer(100.0f);
    gameTick();
    EXPECT_EQ(dispensibleOf(item)->attractor(), second) << "no veto without the player's Health";
}

TEST_F(DispensibleTest, WithoutItsBodyOrEnvironmentFixtureTheItemGetsOneNoticeAndStaysInert)
{
    // In turn: neither body nor fixture, a body whose fixture lacks the required name, and the
    // named fixture without a body.
    const char* cases[] = {
        R"(<node name="orb"><Dispensible/></node>)",
        R"(<node name="orb"><Box2dBody/><Path points="0.2 0, 0 0.2, -0.2 0"/><Box2dFixture/><Dispensible/></node>)",
        R"(<node name="orb"><Path points="0.2 0, 0 0.2, -0.2 0"/><Box2dFixture name="environment"/><Dispensible/></node>)",
    };
    KRN::Node* player = makePlayer();
    for (const char* xml : cases) {
        SCOPED_TRACE(xml);
        // Counted anew for each case, since notices from earlier cases remain in the total.
        const size_t before = noticesAbout("Dispensible");
        KRN::Node* item = load(xml);
        EXPECT_EQ(noticesAbout("Dispensible"), before + 1);
        Dispensible* d = dispensibleOf(item);
        // The item is driven through ejection, attraction, ticks, a save and more time than the
        // ejection lasts. Each of these has to cope with the missing parts without adding another
        // notice.
        send(item, "spawned", player);
        d->prepareAttraction(player, true);
        gameTicks(3);
        the<KRN::EventManager>()->getEvent(KRN::Symbolize("userDataSaved"))->emit(nullptr);
        endFrame(2.0);
        EXPECT_EQ(noticesAbout("Dispensible"), before + 1);
        KRN::NodeManager::destroy(item, false);
    }
}

} // namespace KorrinGames::Test
