// Break-up: one moving piece per fixture, its shape source and listed
// components; the broken node stays, inactive.
#include "components/box2d/CollisionFixture.h"

#include "components/box2d/BreakOnCollision.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/CollisionEvent.h"
#include "components/box2d/OnCollision.h"
#include "components/geometry/Path.h"
#include "components/flow/UniqueObject.h"
#include "core/NodeManager.h"
#include "gameflow/SavegameManager.h"

#include <algorithm>

#include <string>
#include <vector>

using namespace KRN;
using namespace KRN::Test;

namespace {

// A square of side 2 about the node's origin. Its centre is therefore the node's position, which
// keeps the expected mass centres simple.
const char* const Box = "<Path points=\"-1 -1, 1 -1, 1 1, -1 1\"/>";
const char* const Mask = "collisionCategory=\"dynamic\" collisionMask=\"dynamic,environment\"";

class BreakOnCollisionTest : public CollisionTest {
protected:
    void TearDown() override
    {
        // The user is held by a singleton and would otherwise stay set for the tests that follow,
        // where it decides whether pieces become unique objects.
        Singleton<SavegameManager>::instance()->setUser(FixedSymbol());
        CollisionTest::TearDown();
    }

    // Gives null when no such node exists, which the tests use to show that no piece was made.
    static Node* piece(const std::string& name) { return Node::find(FindSymbol(name.c_str())); }

    static std::vector<Component*> fixturesOf(const Node* node)
    {
        std::vector<Component*> out;
        node->getComponents(&out, Box2dFixture::_info.type, false, false, true);
        return out;
    }

    // Sends the node's "collision" event directly, with no payload and no physical contact. The
    // break-up happens within the emit, so its result can be checked on the next line.
    static void breakNow(Node* node) { the<EventManager>()->getEvent(node, "collision")->emit(nullptr); }

    // Records the motion of the frame.
    static void frame() { ComponentManager::updateComponents(UpdateStage::FrameDraw); }

    // A body with two shards: "low" about (0, -1) and "high" about (0, 1),
    // so the mass centre is the node's origin.
    static Node* twoShards(const char* bodyType = "dynamic")
    {
        // Both fixtures take their shapes from child nodes. Pieces are numbered in the order of
        // the fixtures, so "low" becomes jar_part_1 and "high" jar_part_2.
        const std::string xml = std::string(R"(<node name="jar" position="5 5"><Box2dBody bodyType=")") + bodyType +
                                R"(" allowSleep="false"/>
            <Box2dFixture pathNode="low" )" + Mask + R"(/><Box2dFixture pathNode="high" )" + Mask + R"(/>
            <CollisionEvent/><BreakOnCollision/>
            <node name="low" position="0 -1">)" + Box + R"(</node>
            <node name="high" position="0 1">)" + Box + R"(</node></node>)";
        return load(xml.c_str());
    }
};

// Goes the whole way from a physical hit to the pieces, where the other tests send the event
// themselves. Three fixtures share the node's single path, and each must still yield a piece of
// its own.
TEST_F(BreakOnCollisionTest, AHardLandingBreaksTheNodeIntoOneDynamicPiecePerFixture)
{
    Node* floor = floorNode();
    const std::string xml = std::string(R"(<node name="vase" position="0 1.99" rotation="0.25" scale="1 1">
        <Box2dBody bodyType="kinematic"/>)") + Box + "<Box2dFixture " + Mask + "/><Box2dFixture " + Mask +
                            "/><Box2dFixture " + Mask + "/><CollisionEvent/><BreakOnCollision/></node>";
    Node* vase = load(xml.c_str());
    bodyOf(vase)->setBodyType(b2_dynamicBody);
    settle();
    bodyOf(vase)->setVelocity(V2f(0.0f, -1.0f));
    hit(vase, floor, 1.0f);
    evaluate(10.0);

    EXPECT_FALSE(vase->active()) << "the vase stays, inactive";
    EXPECT_EQ(Node::find(FindSymbol("vase")), vase);
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        Node* part = piece("vase_part_" + std::to_string(i));
        ASSERT_NE(part, nullptr);
        EXPECT_TRUE(part->active());
        // The pieces are root nodes and not children of the vase, which is inactive by now. Their
        // positions can be compared directly with that of the vase, itself a root.
        EXPECT_EQ(part->parent(), nullptr);
        EXPECT_EQ(fixturesOf(part).size(), 1u);
        ASSERT_NE(bodyOf(part), nullptr);
        EXPECT_EQ(bodyOf(part)->bodyType(), b2_dynamicBody);
        EXPECT_NEAR(part->position().x, vase->position().x, 1e-4f);
        EXPECT_NEAR(part->position().y, vase->position().y, 1e-4f);
        EXPECT_NEAR(part->rotation(), vase->rotation(), 1e-4f);
        EXPECT_EQ(part->scale(), vase->scale());
        // These fixtures name no path node and take their shape from a path on their own node. A
        // piece without a copy of it would have a body but no shape, which the next check would
        // show.
        EXPECT_NE(part->getComponent<Path>(), nullptr) << "the node's path as shape source";
        EXPECT_FALSE(bodyOf(part)->body()->GetFixtureList() == nullptr);
        EXPECT_EQ(part->getComponent<UniqueObject>(), nullptr) << "edit mode";
    }
    EXPECT_EQ(piece("vase_part_4"), nullptr);
}

// A piece gets the velocity that its own mass centre had in the turning body: v + w x r. With v =
// (10, 0), w = 2 and r = (0, 1) for "high" this is 10 - 2 = 8. For "low", with r = (0, -1), it is
// 10 + 2 = 12.
TEST_F(BreakOnCollisionTest, PiecesMoveAsTheirPartOfTheTurningObjectDid)
{
    Node* jar = twoShards();
    bodyOf(jar)->setVelocity(V2f(10.0f, 0.0f));
    bodyOf(jar)->setAngularVelocity(2.0f);
    // Has to come before the velocity is set to zero. The pieces use the motion recorded here,
    // since by the time of the break an impact has already changed that of the body.
    frame();
    bodyOf(jar)->setVelocity(V2f(0.0f, 0.0f)); // the impact stopped it
    breakNow(jar);
    Node* high = piece("jar_part_2");
    ASSERT_NE(high, nullptr);
    // The jar stands at y 5 and the shard 1 above it. This confirms the arm of length 1 on which
    // the expected speeds rest.
    EXPECT_NEAR(bodyOf(high)->massCenter().y - 5.0f, 1.0f, 1e-3f);
    EXPECT_NEAR(bodyOf(high)->velocity().x, 8.0f, 1e-3f);
    EXPECT_NEAR(bodyOf(high)->velocity().y, 0.0f, 1e-3f);
    EXPECT_NEAR(bodyOf(high)->angularVelocity(), 2.0f, 1e-4f);
    Node* low = piece("jar_part_1");
    ASSERT_NE(low, nullptr);
    EXPECT_NEAR(bodyOf(low)->velocity().x, 12.0f, 1e-3f);
}

TEST_F(BreakOnCollisionTest, AStaticObjectsPiecesStartAtRest)
{
    Node* jar = twoShards();
    bodyOf(jar)->setVelocity(V2f(10.0f, 0.0f));
    bodyOf(jar)->setAngularVelocity(2.0f);
    frame();
    // The recorded motion is the same as in the test before, but the body is static when it
    // breaks. That alone must make the pieces start at rest, though as dynamic bodies that can
    // fall from then on.
    bodyOf(jar)->setBodyType(b2_staticBody);
    breakNow(jar);
    for (const char* name : {"jar_part_1", "jar_part_2"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(piece(name), nullptr);
        EXPECT_EQ(bodyOf(piece(name))->velocity(), V2f(0.0f, 0.0f));
        EXPECT_EQ(bodyOf(piece(name))->angularVelocity(), 0.0f);
        EXPECT_EQ(bodyOf(piece(name))->bodyType(), b2_dynamicBody);
    }
}

// Children are chosen by the beginning of their name: "shardA" takes "shardA" and "shardA_sprite",
// so a sprite follows its shape, while "shardB" stays out.
TEST_F(BreakOnCollisionTest, APathNodeTakesEveryChildItBeginsButNoOther)
{
    const std::string xml = std::string(R"(<node name="urn"><Box2dBody/>
        <Box2dFixture pathNode="shardA" )") + Mask + R"(/><CollisionEvent/><BreakOnCollision/>
        <node name="shardA">)" + Box + R"(</node><node name="shardA_sprite"/><node name="shardB">)" + Box +
                            R"(</node></node>)";
    Node* urn = load(xml.c_str());
    breakNow(urn);
    Node* part = piece("urn_part_1");
    ASSERT_NE(part, nullptr);
    std::vector<std::string> names;
    for (const Node* child : part->children()) {
        names.push_back(child->name().c_str());
        EXPECT_TRUE(child->active());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"shardA", "shardA_sprite"}));
    // The piece's fixture still refers to "shardA" by name, so the child has to be there under its
    // old name when the shape is built. Without it the list would be empty.
    EXPECT_NE(bodyOf(part)->body()->GetFixtureList(), nullptr) << "the fixture found its path child";
    // The piece received copies: the urn still has shardA, shardA_sprite and shardB.
    EXPECT_EQ(urn->children().size(), 3u) << "the originals stay";
}

// Two lists of component names: keepActive spares components of the broken node from being
// switched off, and copyComponents adds components to the pieces.
TEST_F(BreakOnCollisionTest, KeepActiveAndCopyComponents)
{
    const std::string xml = std::string(R"(<node name="pot"><Box2dBody/>)") + Box + "<Box2dFixture " + Mask +
                            R"(/><CollisionEvent/><OnCollision event="shatter"/>
        <BreakOnCollision keepActive="Nothing,OnCollision" copyComponents="OnCollision"/></node>)";
    Node* pot = load(xml.c_str());
    breakNow(pot);
    EXPECT_FALSE(pot->active());
    // Not in the keepActive list, so it is switched off, while OnCollision on the same node stays
    // active.
    EXPECT_FALSE(pot->getComponent<CollisionEvent>()->active());
    EXPECT_TRUE(pot->getComponent<OnCollision>()->active()) << "kept running; the unknown name is skipped";
    ASSERT_NE(piece("pot_part_1"), nullptr);
    EXPECT_NE(piece("pot_part_1")->getComponent<OnCollision>(), nullptr);

    // An emptied list copies nothing more.
    const std::string again = std::string(R"(<node name="cup"><Box2dBody/>)") + Box + "<Box2dFixture " + Mask +
                              R"(/><CollisionEvent/><OnCollision/><BreakOnCollision copyComponents="OnCollision"/></node>)";
    Node* cup = load(again.c_str());
    // Replaces the list read from the XML before the break, so the copying must go by the current
    // value and not by the one loaded.
    cup->getComponent<BreakOnCollision>()->setCopyComponents({});
    breakNow(cup);
    ASSERT_NE(piece("cup_part_1"), nullptr);
    EXPECT_EQ(piece("cup_part_1")->getComponent<OnCollision>(), nullptr);
}

// In play mode the pieces of an object saved with the level's progress (a
// unique object's root is persistent) are unique objects saved in its place;
// pieces of any other object stay out of the save, which would otherwise
// gain a set at every start, beside the whole object the level makes again.
TEST_F(BreakOnCollisionTest, PlayModePiecesOfASavedObjectAreUniqueObjectsSavedWithTheLevel)
{
    // Saving takes both conditions: a user must be set and the object must be persistent, by
    // itself or through its parent. The first two cases each lack one of them, the last two meet
    // both in different ways.
    struct Case {
        const char* user;
        const char* object; // components that make it persistent, or none
        bool inParent;
        bool saved;
    };
    int n = 0;
    for (const Case c : {Case{"", "<UniqueObject/>", false, false}, Case{"player", "", false, false},
                         Case{"player", "<UniqueObject/>", false, true}, Case{"player", "", true, true}}) {
        SCOPED_TRACE(std::string(c.user) + " " + c.object + (c.inParent ? " in a persistent parent" : ""));
        Singleton<SavegameManager>::instance()->setUser(FixedSymbolize(c.user));
        // Nodes of earlier rounds still exist, as a broken bowl is only made inactive. The counter
        // keeps the names apart so that piece() finds the one from this round.
        const std::string name = "bowl" + std::to_string(++n);
        const std::string bowl = "<node name=\"" + name + "\"><Box2dBody/>" + Box + "<Box2dFixture " + Mask +
                                 "/><CollisionEvent/><BreakOnCollision/>" + c.object + "</node>";
        const std::string xml =
            c.inParent ? "<node name=\"shelf" + std::to_string(n) + "\" persistent=\"true\">" + bowl + "</node>" : bowl;
        Node* root = load(xml.c_str());
        // In the nested case the root is the shelf, and the bowl that has to break is its first
        // child.
        breakNow(c.inParent ? root->children().front() : root);
        Node* part = piece(name + "_part_1");
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->getComponent<UniqueObject>() != nullptr, c.saved);
        EXPECT_EQ(part->persistent(), c.saved);
        const std::vector<Node*>& roots = NodeManager::orderedRootNodes();
        // A saved piece must also be listed among the ordered root nodes, and one that is not
        // saved must not appear there.
        EXPECT_EQ(std::find(roots.begin(), roots.end(), part) != roots.end(), c.saved);
        // The scope depends on the user alone. In the second case the piece is not saved, yet it
        // belongs to the "level" scope.
        EXPECT_EQ(part->scope(), *c.user ? FixedSymbolize("level") : FixedSymbol());
    }
}

TEST_F(BreakOnCollisionTest, LongNamesAreCutAndMissingPartsLeaveItInert)
{
    const std::string longName(200, 'n');
    const std::string xml = "<node name=\"" + longName + "\"><Box2dBody/>" + Box + "<Box2dFixture " + Mask +
                            "/><CollisionEvent/><BreakOnCollision/></node>";
    breakNow(load(xml.c_str()));
    // Names are cut at 127 characters. With 200 letters in front, the "_part_1" ending falls away
    // and the piece is called by 127 times "n".
    const std::string cut = (longName + "_part_1").substr(0, 127);
    EXPECT_NE(piece(cut), nullptr);

    // No body, or no collision event: nothing breaks.
    Node* loose = load(R"(<node name="loose"><CollisionEvent/><BreakOnCollision/></node>)");
    // The collision event is there but the node has no body, so it must stay active.
    breakNow(loose);
    EXPECT_TRUE(loose->active());
    Node* deaf = load((std::string("<node name=\"deaf\"><Box2dBody/>") + Box + "<Box2dFixture " + Mask +
                       "/><BreakOnCollision/></node>")
                          .c_str());
    // The reverse case: a body with a fixture but no CollisionEvent component. The event is still
    // emitted under that name, and the node must not react to it.
    breakNow(deaf);
    EXPECT_TRUE(deaf->active());
    EXPECT_EQ(piece("deaf_part_1"), nullptr);
}

// The pieces by handle in creation order, and one "break" on the node once
// they all exist, the component as payload.
struct BreakHeard {
    // What existed at the moment of the event cannot be found out afterwards, so hear() looks the
    // three pieces up by name while it is being called and stores the answers beside the payload.
    std::vector<void*> payloads;
    std::vector<std::vector<bool>> piecesThen;
    void hear(void* payload)
    {
        payloads.push_back(payload);
        std::vector<bool> exist;
        for (int i = 1; i <= 3; ++i)
            exist.push_back(Node::find(FindSymbol(("vase_part_" + std::to_string(i)).c_str())) != nullptr);
        piecesThen.push_back(exist);
    }
};

TEST_F(BreakOnCollisionTest, ItKeepsItsPiecesInOrderAndSendsBreakOnceTheyExist)
{
    const std::string xml = std::string(R"(<node name="vase"><Box2dBody/>)") + Box + "<Box2dFixture " + Mask +
                            "/><Box2dFixture " + Mask + "/><Box2dFixture " + Mask +
                            "/><CollisionEvent/><BreakOnCollision/></node>";
    Node* vase = load(xml.c_str());
    auto* breaker = vase->getComponent<BreakOnCollision>();
    EXPECT_TRUE(breaker->pieces().empty());
    BreakHeard heard;
    // The event keeps a pointer to this local object, which is why the test disconnects it at the
    // end, before the object goes out of scope.
    the<EventManager>()->getEvent(vase, "break")->connectMethod<BreakHeard, &BreakHeard::hear>(&heard);
    breakNow(vase);
    // Three pieces but one event: "break" is sent for the node as a whole and not for each piece.
    ASSERT_EQ(heard.payloads.size(), 1u);
    EXPECT_EQ(heard.payloads[0], breaker);
    EXPECT_EQ(heard.piecesThen[0], (std::vector<bool>{true, true, true}));
    // The component keeps handles and not node pointers, so they are compared with the handles of
    // the nodes found by name. Index 0 belongs to vase_part_1.
    ASSERT_EQ(breaker->pieces().size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(breaker->pieces()[size_t(i)], piece("vase_part_" + std::to_string(i + 1))->handle);
    the<EventManager>()->getEvent(vase, "break")->disconnect(&heard);
}

} // namespace
