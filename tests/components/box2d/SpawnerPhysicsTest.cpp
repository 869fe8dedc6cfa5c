// Spawners with physics: spawns at a collision's contact point, and the
// "spawned" listeners of the physics components (push, joint) reached by a
// real spawner.
#include "components/box2d/CollisionFixture.h"

#include "common/NoticeRecorder.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "components/box2d/CollisionEvent.h"
#include "components/logic/SpawnAtCollision.h"
#include "components/logic/SpawnOnEvent.h"
#include "core/TemplateManager.h"

#include <string>
#include <vector>

using namespace KRN;
using namespace KRN::Test;

namespace {

// Checks spawners against live bodies, contacts and joints. The fixture parses three templates
// before each test; a test then loads a spawner node, sets it off by a real landing, an event
// emitted by hand or a direct spawn() call, and finds the new nodes by name. Where they stand, how
// fast they move and where their joint is anchored show what the spawn passed on. The templates
// live in a singleton, so they are cleared again after each test.
struct SpawnerPhysicsContacts {
    std::vector<CollisionEvent::Contact> seen;
    void on(void* payload) { seen.push_back(*static_cast<CollisionEvent::Contact*>(payload)); }
};

class SpawnerPhysicsTest : public CollisionTest {
protected:
    void SetUp() override
    {
        CollisionTest::SetUp();
        TiXmlDocument document;
        // The pushed and swinging bodies have the collision category none, so a spawn that
        // overlaps another body isn't moved by a contact. The names differ enough that a search
        // for one doesn't find another.
        document.Parse(R"(<root>
            <node templateName="Mark" name="mark"/>
            <node templateName="Pushed" name="pushed"><Box2dBody/>
                <Path points="-1 -1, 1 -1, 1 1, -1 1"/><Box2dFixture collisionCategory="none"/>
                <Box2dPushAtSpawn acceleration="0.5" massIndependent="true"/></node>
            <node templateName="Swing" name="swing" pivot="-3 0"><Box2dBody/>
                <Path points="-1 -1, 1 -1, 1 1, -1 1"/><Box2dFixture collisionCategory="none"/>
                <Box2dRevoluteJoint/></node>
        </root>)");
        // Needs the base set-up done first. The templates are parsed once here and spawned by
        // their templateName, while the tests look for the name of the node.
        Singleton<TemplateManager>::instance()->parseScene(document.RootElement()->FirstChildElement(),
                                                           SceneManager::levelScope());
    }
    void TearDown() override
    {
        CollisionTest::TearDown();
        Singleton<TemplateManager>::instance()->clear();
    }

    // Matches part of a name, so a spawned node is still found if something was added to its name.
    // The result is a copy, which lets a caller destroy nodes while going through it.
    static std::vector<Node*> named(const char* name)
    {
        std::vector<Node*> out;
        NodeManager::getNodesWithSubstring(name, out);
        return out;
    }

    KRN::Test::NoticeRecorder notices;
};

TEST_F(SpawnerPhysicsTest, ALandingSpawnsOnceAtTheContactPoint)
{
    Box2dManager::setGravity(V2f(0.0f, -9.81f));
    floorNode();
    // The low threshold and the zero interval let later touches of the landing report too, so it
    // is once="true" that keeps the number of marks at one.
    Node* crate = crateNode(R"(<CollisionEvent minInterval="0" threshold="0.01"/>
                               <SpawnAtCollision templateName="Mark" once="true" offset="0 0.5"/>)",
                            "crate", 6.0f);
    SpawnerPhysicsContacts contacts;
    the<EventManager>()->getEvent(crate, "collision")->connectMethod<SpawnerPhysicsContacts, &SpawnerPhysicsContacts::on>(&contacts);
    double t = 1.0;
    // Physics and component evaluation advance together, with the clock moving on by one tick per
    // step. The 360 steps give the crate time to fall and settle.
    for (int i = 0; i < 360; ++i) {
        Box2dManager::update(float(Korrin::TICK_DURATION));
        t += Korrin::TICK_DURATION;
        evaluate(t);
    }
    ASSERT_GE(contacts.seen.size(), 1u);
    const std::vector<Node*> marks = named("mark");
    ASSERT_EQ(marks.size(), 1u) << "once";
    // The first contact is the one that spawned; later ones may lie elsewhere.
    const V2f point = contacts.seen.front().point;
    EXPECT_NEAR(point.y, 1.0f, 0.05f) << "on the floor's top";
    // Compared exactly: the contact point plus the offset (0, 0.5), with nothing else added.
    EXPECT_EQ(marks[0]->position(), V2f(point.x, point.y + 0.5f));
    EXPECT_TRUE(crate->getComponent<SpawnAtCollision>()->done());
}

TEST_F(SpawnerPhysicsTest, WithoutExactlyOneMatchingCollisionEventItWarnsOnceAndSpawnsNothing)
{
    struct Case {
        const char* components;
        const char* warning; // null: none
    };
    // Without a name, the spawner needs exactly one event component on its node: 0 and 2 are both
    // refused. A name picks one out of several, and a name that isn't there gets a warning of its
    // own.
    for (const Case& c :
         {Case{R"(<SpawnAtCollision templateName="Mark"/>)", "needs exactly one CollisionEvent on its node, found 0"},
          Case{R"(<CollisionEvent/><CollisionEvent name="b" event="hit"/><SpawnAtCollision templateName="Mark"/>)",
               "needs exactly one CollisionEvent on its node, found 2"},
          Case{R"(<CollisionEvent/><SpawnAtCollision templateName="Mark" collisionEventComponent="x"/>)",
               "found no CollisionEvent named x"},
          Case{R"(<CollisionEvent/><CollisionEvent name="b" event="hit"/>
                  <SpawnAtCollision templateName="Mark" collisionEventComponent="b"/>)",
               nullptr}}) {
        SCOPED_TRACE(c.components);
        // A reference to the live list, so notices added later are seen through it; the mark is
        // the count to compare with.
        const auto& notes = notices.notices();
        const size_t before = notices.mark();
        // The node stands at (4, 4), away from the contact point (7, 8), so the position of the
        // mark shows which of the two was used.
        Node* node = load((std::string(R"(<node name="n" position="4 4">)") + c.components + "</node>").c_str());
        CollisionEvent::Contact contact;
        contact.point = V2f(7.0f, 8.0f);
        // Both events are sent in each case. The last case must answer "hit" and ignore
        // "collision", and the refused ones must not spawn on either, nor warn a second time.
        for (const char* event : {"collision", "hit"})
            the<EventManager>()->emitNodeEvent(node, event, &contact);
        if (c.warning) {
            ASSERT_EQ(notices.mark(), before + 1);
            EXPECT_EQ(notes.back().text, std::string("SpawnAtCollision: ") + c.warning);
            EXPECT_EQ(notes.back().level, WarnLevel::Warning);
            EXPECT_TRUE(named("mark").empty());
        } else {
            EXPECT_EQ(notices.mark(), before);
            ASSERT_EQ(named("mark").size(), 1u) << "only the named component's event";
            EXPECT_EQ(named("mark")[0]->position(), V2f(7.0f, 8.0f));
        }
        // Marks and node are removed so that the next case starts its count of marks from none.
        for (Node* n : named("mark"))
            NodeManager::destroy(n, false);
        NodeManager::destroy(node, false);
    }
}

TEST_F(SpawnerPhysicsTest, ASpawnedPusherTakesOnAShareOfTheSpawnersVelocity)
{
    Node* spawner = load(R"(<node name="spawner" position="5 0"><Box2dBody/>
        <Path points="-1 -1, 1 -1, 1 1, -1 1"/><Box2dFixture collisionCategory="none"/>
        <SpawnOnEvent templateName="Pushed" offset="10 0"/></node>)");
    // Set before the spawn, which is when the push reads it. The template's acceleration of 0.5
    // makes (30, -4) into (15, -2).
    bodyOf(spawner)->setVelocity(V2f(30.0f, -4.0f));
    spawner->getComponent<SpawnOnEvent>()->spawn();
    const std::vector<Node*> pushed = named("pushed");
    ASSERT_EQ(pushed.size(), 1u);
    const V2f v = bodyOf(pushed[0])->velocity();
    EXPECT_NEAR(v.x, 15.0f, 1e-4f);
    EXPECT_NEAR(v.y, -2.0f, 1e-4f);
    // The spawner's x of 5 plus the offset of 10, which happens to be the same number as the
    // velocity.
    EXPECT_NEAR(bodyOf(pushed[0])->position().x, 15.0f, 1e-4f);
}

TEST_F(SpawnerPhysicsTest, ASpawnedJointIsRebuiltWhereTheNodeWasPut)
{
    // The template's pivot is (-3, 0) from its node, so a spawn at (20, 5) has to put the hinge at
    // (20 - 3, 5 + 0) = (17, 5).
    Node* spawner = load(R"(<node name="spawner" position="20 5"><SpawnOnEvent templateName="Swing"/></node>)");
    spawner->getComponent<SpawnOnEvent>()->spawn();
    const std::vector<Node*> swings = named("swing");
    ASSERT_EQ(swings.size(), 1u);
    auto* joint = swings[0]->getComponent<Box2dRevoluteJoint>();
    ASSERT_NE(joint, nullptr);
    ASSERT_NE(joint->joint(), nullptr);
    // The world side of the hinge was made at the template's place; the
    // spawn made it again under the moved pivot.
    EXPECT_NEAR(joint->globalAnchorA().x, 17.0f, 1e-3f);
    EXPECT_NEAR(joint->globalAnchorA().y, 5.0f, 1e-3f);
    // The anchor on the body has to meet the one on the world side. Had just one of them moved,
    // the joint would pull the body away on the next step.
    EXPECT_NEAR(joint->globalAnchorB().x, 17.0f, 1e-3f);
}

} // namespace
