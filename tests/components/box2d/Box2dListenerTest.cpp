// The engine's contact filter, the contact record and the contact, solve and
// destruction callbacks.
#include "components/box2d/PhysicsFixture.h"

#include "components/box2d/Box2dContact.h"

#include <vector>

using namespace KRN;
using namespace KRN::Test;

namespace {

// One received solve event: who got it and what the record said.
struct Seen {
    Box2dBody* receiver;
    b2Fixture* ownB2Fixture;
    b2Fixture* otherB2Fixture;
    Box2dBody* otherBody;
    // Box2D decides which fixture becomes side A, so it is noted here for the tests to compare
    // with.
    b2Fixture* contactFixtureA;
    bool impulse;
    V2f normal;
    V2f boxNormal; // Box2D's own, from fixture A to fixture B
    V2f point;
    // A Box2D manifold has at most two points, with the indices 0 and 1. Index 2 asks what happens
    // past the end.
    V2f beyondLastPoint;
};

// The recorders of both sides write into this one list, so its order is the order in which the
// events arrived.
std::vector<Seen>& seen()
{
    static std::vector<Seen> all;
    return all;
}

// The values are copied while the callback runs, because Box2D goes on changing the contact
// afterwards. Disabling comes after the copy, so the event that disables is in the list too.
struct SolveRecorder {
    Box2dBody* body = nullptr;
    bool disable = false;
    void on(void* payload)
    {
        auto* record = static_cast<Box2dContact*>(payload);
        b2WorldManifold manifold;
        record->contact->GetWorldManifold(&manifold);
        seen().push_back({body, record->ownB2Fixture, record->otherB2Fixture, record->otherBody,
                          record->contact->GetFixtureA(), record->impulse != nullptr, record->getNormal(),
                          V2f(manifold.normal.x, manifold.normal.y), record->getWorldContactPoint(0),
                          record->getWorldContactPoint(2)});
        if (disable)
            record->contact->SetEnabled(false);
    }
    // The event keeps a pointer to this recorder, so the recorder must not be moved or destroyed
    // while steps can still send events.
    void listen(const char* event)
    {
        Singleton<EventManager>::instance()
            ->getEvent(body->owner(), event)
            ->connectMethod<SolveRecorder, &SolveRecorder::on>(this);
    }
};

// Stands for a fixture component behind a Box2D fixture's user data.
struct FakeFixture {
    // A fake is passed through the listener under the type of a component pointer. That works just
    // as long as the receivers are replaced by functions that cast it back before touching it.
    Event begin;
    Event end;
    int destroyed = 0;
    b2Fixture* lastDestroyed = nullptr;
};

struct FakeJoint {
    int destroyed = 0;
};

struct ContactRecorder {
    FakeFixture* own = nullptr;
    std::vector<std::pair<FakeFixture*, FakeFixture*>>* order = nullptr;
    void on(void* payload)
    {
        auto* record = static_cast<Box2dContact*>(payload);
        // The record must name the receiving side as its own, and a begin or end of contact comes
        // without impulses.
        EXPECT_EQ(reinterpret_cast<FakeFixture*>(record->ownFixture), own);
        EXPECT_EQ(record->impulse, nullptr);
        order->emplace_back(own, reinterpret_cast<FakeFixture*>(record->otherFixture));
    }
};

class Box2dListenerTest : public PhysicsTest {
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        seen().clear();
        // The receivers are shared by the whole program. A test may overwrite them freely, since
        // TearDown puts this copy back.
        saved = Box2dListener::receivers();
    }
    void TearDown() override
    {
        // Restored before the base class cleans up, so that fixtures destroyed there do not report
        // to a test's replacements.
        Box2dListener::receivers() = saved;
        PhysicsTest::TearDown();
    }

    // A static floor (20 x 2 about the origin) and a crate (2 x 2) sinking
    // 0.1 into it, so they touch from the first step on.
    void floorAndCrate(const char* bodyAttributes)
    {
        char xml[256];
        std::snprintf(xml, sizeof xml, R"(<node name="floor"><Box2dBody bodyType="static" %s/></node>)",
                      bodyAttributes);
        floor = bodyOf(load(xml));
        std::snprintf(xml, sizeof xml, R"(<node name="crate" position="0 1.9"><Box2dBody %s/></node>)",
                      bodyAttributes);
        crate = bodyOf(load(xml));
        floorFixture = box(floor, V2f(20.0f, 2.0f));
        crateFixture = box(crate, V2f(2.0f, 2.0f));
    }

    // Valid once an event has been recorded, as front() must not be called on an empty list.
    b2Body* bodyA() const { return seen().front().contactFixtureA->GetBody(); }

    Box2dListener::Receivers saved;
    Box2dBody* floor = nullptr;
    Box2dBody* crate = nullptr;
    b2Fixture* floorFixture = nullptr;
    b2Fixture* crateFixture = nullptr;
};

struct FilterCase {
    const char* name;
    u16 categoryA, maskA, allowedA;
    int16 groupA;
    u16 categoryB, maskB, allowedB;
    int16 groupB;
    bool collide;
};

} // namespace

TEST_F(Box2dListenerTest, FilterJudgesGroupsAllowedCategoriesAndMasksInTurn)
{
    const u16 player = 1, environment = 2, creature = 8, all = 0xffff;
    // Unlike in Box2D's own filter, a shared positive group keeps fixtures apart instead of
    // forcing a touch. A single forbidden category bit is enough to refuse: categories 1 | 2 = 3
    // against an allowed 0xfffd still share bit 1, but bit 2 is not allowed, so the pair is
    // refused.
    const FilterCase cases[] = {
        {"same group 5 never touches", player, all, all, 5, player, all, all, 5, false},
        {"same negative group never touches", player, all, all, -3, player, all, all, -3, false},
        {"no group: categories and masks alone", player, all, all, 0, player, all, all, 0, true},
        {"a positive group does not force a touch", player, environment, all, 5, player, environment, all, 6, false},
        {"different groups are judged by masks", player, all, all, 5, player, all, all, 6, true},
        {"excluded player", environment, all, u16(~player), 0, player, all, all, 0, false},
        {"excluded player seen from the other side", player, all, all, 0, environment, all, u16(~player), 0, false},
        {"one excluded bit of two is enough", environment, all, u16(~environment), 0, player | environment, all,
         all, 0, false},
        {"other categories stay allowed", environment, all, u16(~player), 0, creature, all, all, 0, true},
        {"partner with mask 0", player, environment, all, 0, environment, 0, all, 0, false},
        {"mask misses the partner", player, creature, all, 0, environment, all, all, 0, false},
        {"category 0 meets no mask", 0, all, all, 0, player, all, all, 0, false},
    };
    // The two bodies are 50 units apart and no step is run, so the filter's answer is asked for
    // directly and no real contact interferes.
    Node* a = load(R"(<node name="a"><Box2dBody bodyType="static" /></node>)");
    Node* b = load(R"(<node name="b" position="50 0"><Box2dBody /></node>)");
    b2Fixture* fa = box(bodyOf(a), V2f(1.0f, 1.0f));
    b2Fixture* fb = box(bodyOf(b), V2f(1.0f, 1.0f));
    Box2dListener* listener = Box2dManager::listener();
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        b2Filter filter;
        filter.categoryBits = c.categoryA;
        filter.maskBits = c.maskA;
        filter.groupIndex = c.groupA;
        fa->SetFilterData(filter);
        filter.categoryBits = c.categoryB;
        filter.maskBits = c.maskB;
        filter.groupIndex = c.groupB;
        fb->SetFilterData(filter);
        Box2dListener::setAllowedCategories(fa, c.allowedA);
        Box2dListener::setAllowedCategories(fb, c.allowedB);
        EXPECT_EQ(listener->ShouldCollide(fa, fb), c.collide);
        // The order in which Box2D presents a pair is not fixed, so swapping the two must not
        // change the answer.
        EXPECT_EQ(listener->ShouldCollide(fb, fa), c.collide);
    }
    // A fixture given no allowed categories allows them all.
    Node* plain = load(R"(<node name="plain" position="-50 0"><Box2dBody /></node>)");
    EXPECT_EQ(Box2dListener::allowedCategories(box(bodyOf(plain), V2f(1.0f, 1.0f))), 0xffff);
}

TEST_F(Box2dListenerTest, ChangingTheAllowedCategoriesFiltersTheTouchingPairAgain)
{
    floorAndCrate("");
    ticks(1);
    ASSERT_NE(Box2dManager::world()->GetContactList(), nullptr);
    EXPECT_TRUE(Box2dManager::world()->GetContactList()->IsTouching());

    // Box2D asks the filter when a contact is made and again just for contacts marked for it.
    // Storing the new categories without that mark would leave the crate lying on the floor.
    Box2dListener::setAllowedCategories(floorFixture, u16(~crateFixture->GetFilterData().categoryBits));
    ticks(1);
    EXPECT_EQ(Box2dManager::world()->GetContactCount(), 0);
    ticks(120); // the crate falls through the floor now
    EXPECT_LT(crate->position().y, -1.0f);

    // Box2D destroying the fixture with its body forgets its word.
    b2Body* gone = floor->body();
    // The component lets go of its body first, so that it is not left holding one that has been
    // destroyed.
    floor->setBody(nullptr);
    Box2dManager::destroyBody(gone);
    // The fixture has been freed and its address may be given to a new one. An entry left behind
    // would then restrict a fixture that had asked for nothing.
    EXPECT_EQ(Box2dListener::allowedCategories(floorFixture), 0xffff);
}

TEST_F(Box2dListenerTest, PreSolveGoesToSideAThenSideBEachSeeingItselfAsOwn)
{
    floorAndCrate(R"(usePreSolveEvent="true")");
    SolveRecorder onFloor{floor}, onCrate{crate};
    onFloor.listen("onPreSolveCollision");
    onCrate.listen("onPreSolveCollision");
    ticks(1);
    // One step and one contact give exactly two events, one for each side.
    ASSERT_EQ(seen().size(), 2u);
    const Seen& first = seen()[0];
    const Seen& second = seen()[1];
    EXPECT_EQ(first.receiver->body(), bodyA());
    EXPECT_EQ(first.ownB2Fixture, first.contactFixtureA);
    EXPECT_EQ(first.ownB2Fixture->GetBody(), first.receiver->body());
    EXPECT_EQ(second.ownB2Fixture, first.otherB2Fixture);
    EXPECT_EQ(second.otherBody, first.receiver);
    EXPECT_EQ(first.otherBody, second.receiver);
    EXPECT_FALSE(first.impulse);
    EXPECT_FALSE(second.impulse);

    // The normal points from the receiver to the other side: opposite for
    // the two sides, Box2D's own for side A, and down as the crate sees it.
    EXPECT_NEAR(first.normal.x, -second.normal.x, 1e-6f);
    EXPECT_NEAR(first.normal.y, -second.normal.y, 1e-6f);
    EXPECT_EQ(first.normal, first.boxNormal);
    EXPECT_EQ(second.normal, -second.boxNormal);
    const Seen& fromCrate = first.receiver == crate ? first : second;
    EXPECT_NEAR(fromCrate.normal.y, -1.0f, 1e-4f);
    // Contact points lie on the floor's top edge (y = 1) in world units.
    EXPECT_NEAR(fromCrate.point.y, 0.95f, 0.1f);
    // The overlap reaches from the crate's lower edge at 0.9 to the floor's top at 1, which is
    // where the 0.95 comes from. Asking for a point past the last one gives zero and not stale
    // memory.
    EXPECT_EQ(fromCrate.beyondLastPoint, V2f(0.0f, 0.0f));
}

TEST_F(Box2dListenerTest, PostSolveCarriesTheImpulsesToBothSides)
{
    floorAndCrate(R"(usePostSolveEvent="true")");
    SolveRecorder onFloor{floor}, onCrate{crate};
    onFloor.listen("onPostSolveCollision");
    onCrate.listen("onPostSolveCollision");
    // This body has the pre-solve event switched off, so a listener alone brings nothing. A third
    // entry in the list would show that the switch was ignored.
    onFloor.listen("onPreSolveCollision"); // switched off: nothing comes
    ticks(1);
    ASSERT_EQ(seen().size(), 2u);
    EXPECT_TRUE(seen()[0].impulse);
    EXPECT_TRUE(seen()[1].impulse);
    EXPECT_EQ(seen()[0].receiver->body(), bodyA());

    // Switched off again: silence.
    floor->setUsePostSolveEvent(false);
    crate->setUsePostSolveEvent(false);
    seen().clear();
    ticks(1);
    EXPECT_TRUE(seen().empty());
}

TEST_F(Box2dListenerTest, SideADisablingTheContactSilencesSideB)
{
    floorAndCrate(R"(usePreSolveEvent="true" usePostSolveEvent="true")");
    SolveRecorder onFloor{floor, true}, onCrate{crate, true};
    onFloor.listen("onPreSolveCollision");
    onCrate.listen("onPreSolveCollision");
    // A single step is enough and more would blur the count: Box2D enables a contact again at its
    // next update, so side A would be called once more.
    ticks(1);
    // Only side A's pre-solve: B's never comes, nor a post-solve of this contact.
    ASSERT_EQ(seen().size(), 1u);
    EXPECT_EQ(seen()[0].receiver->body(), bodyA());
}

TEST_F(Box2dListenerTest, BeginAndEndContactGoThroughTheFixtureComponents)
{
    static std::vector<std::pair<FakeFixture*, FakeFixture*>> order;
    order.clear();
    // The receivers supply the event that belongs to a fixture component. Here they find it in the
    // fake behind the pointer.
    Box2dListener::receivers().beginContactEvent = [](Box2dFixture* f) {
        return &reinterpret_cast<FakeFixture*>(f)->begin;
    };
    Box2dListener::receivers().endContactEvent = [](Box2dFixture* f) {
        return &reinterpret_cast<FakeFixture*>(f)->end;
    };
    // The fakes are no fixture components: their goodbyes go nowhere.
    Box2dListener::receivers().onFixtureDestroyed = [](Box2dFixture*, b2Fixture*) {};
    floorAndCrate("");
    FakeFixture onFloor, onCrate;
    floorFixture->GetUserData().pointer = reinterpret_cast<uintptr_t>(&onFloor);
    crateFixture->GetUserData().pointer = reinterpret_cast<uintptr_t>(&onCrate);
    ContactRecorder floorBegin{&onFloor, &order}, crateBegin{&onCrate, &order};
    onFloor.begin.connectMethod<ContactRecorder, &ContactRecorder::on>(&floorBegin);
    onCrate.begin.connectMethod<ContactRecorder, &ContactRecorder::on>(&crateBegin);

    // The contact lasts through three steps, yet its begin is reported in one of them, once to
    // each side.
    ticks(3);
    ASSERT_EQ(order.size(), 2u); // once, when the contact starts touching
    b2Contact* contact = Box2dManager::world()->GetContactList();
    ASSERT_NE(contact, nullptr);
    FakeFixture* sideA = reinterpret_cast<FakeFixture*>(contact->GetFixtureA()->GetUserData().pointer);
    EXPECT_EQ(order[0].first, sideA);
    EXPECT_EQ(order[1].second, sideA);
    EXPECT_NE(order[0].first, order[1].first);

    // Destroying a touching body ends the contact for both sides.
    order.clear();
    ContactRecorder floorEnd{&onFloor, &order}, crateEnd{&onCrate, &order};
    onFloor.end.connectMethod<ContactRecorder, &ContactRecorder::on>(&floorEnd);
    onCrate.end.connectMethod<ContactRecorder, &ContactRecorder::on>(&crateEnd);
    NodeManager::destroy(crate->owner(), false);
    EXPECT_EQ(order.size(), 2u);
    // The floor goes after this test: its fake must not outlive it.
    floorFixture->GetUserData().pointer = 0;
}

TEST_F(Box2dListenerTest, GoodbyesReachTheComponentsOfFixturesAndJointsDestroyedWithTheirBody)
{
    // The receivers are set to lambdas without captures, which can reach a static but not a local
    // of the test.
    static FakeJoint* goneJoint = nullptr;
    Box2dListener::receivers().onFixtureDestroyed = [](Box2dFixture* f, b2Fixture* fixture) {
        auto* fake = reinterpret_cast<FakeFixture*>(f);
        ++fake->destroyed;
        fake->lastDestroyed = fixture;
    };
    Box2dListener::receivers().onJointDestroyed = [](Box2dJoint* j) {
        goneJoint = reinterpret_cast<FakeJoint*>(j);
        ++goneJoint->destroyed;
    };
    floorAndCrate("");
    FakeFixture fixtureComponent;
    FakeJoint jointComponent;
    crateFixture->GetUserData().pointer = reinterpret_cast<uintptr_t>(&fixtureComponent);
    // A value other than the default is stored first; without it, finding 0xffff after the
    // destruction would show nothing.
    Box2dListener::setAllowedCategories(crateFixture, 0x00ff);
    b2RevoluteJointDef def;
    def.Initialize(floor->body(), crate->body(), crate->body()->GetPosition());
    // The joint is made directly in Box2D, so its user data is what leads from it to a component,
    // both in the lookups below and in the goodbye.
    def.userData.pointer = reinterpret_cast<uintptr_t>(&jointComponent);
    Box2dManager::world()->CreateJoint(&def);
    std::vector<Box2dJoint*> joints;
    Box2dManager::getJointComponents(joints, crate);
    EXPECT_EQ(joints, std::vector<Box2dJoint*>{reinterpret_cast<Box2dJoint*>(&jointComponent)});
    // The joint is found from the floor as well as from the crate, since Box2D lists a joint with
    // both of its bodies.
    EXPECT_EQ(Box2dManager::getJointComponent(floor), reinterpret_cast<Box2dJoint*>(&jointComponent));

    // The address is kept to be compared after the fixture has gone, and it must not be
    // dereferenced then.
    b2Fixture* doomed = crateFixture;
    NodeManager::destroy(crate->owner(), false);
    EXPECT_EQ(fixtureComponent.destroyed, 1);
    EXPECT_EQ(fixtureComponent.lastDestroyed, doomed);
    EXPECT_EQ(jointComponent.destroyed, 1);
    EXPECT_EQ(Box2dListener::allowedCategories(doomed), 0xffff);
    // The floor outlives the crate, and its list must no longer contain the joint that went with
    // the other body.
    EXPECT_EQ(Box2dManager::getJointComponent(floor), nullptr);
}
