// Node actions: moves, rotations, scales and shears to and by a value, the
// definition flag and its undo, renderer groups, set-and-hold actions and
// one-shots, all holding the node by handle.
#include "actions/ActionFixture.h"

#include "actions/NodeActions.h"
#include "core/NodeUtils.h"

#include <functional>
#include <memory>

namespace KRN::Test {

using namespace Actions;

namespace {

// The node of a test, at position (5, 0), rotation 1, scale (1, 2), shear 0.
Node* nodeActionsPlacedNode(const char* name)
{
    Node* node = NodeUtils::createEmptyNode(name, FixedSymbol());
    // The start is off zero so that To and By cannot be mixed up: from (5, 0), moving by (2, 4)
    // ends at (7, 4), while moving to (2, 4) would end elsewhere.
    node->setPosition(V2f(5.0f, 0.0f));
    node->setRotation(1.0f);
    node->setScale(V2f(1.0f, 2.0f));
    return node;
}

} // namespace

// One action and the values it must show after 0.5 s and after 1 s. The reader packs what it
// measures into a V2f, a rotation as (angle, 0), so that one loop compares them all.
struct TweenCase {
    const char* name;
    std::function<ActionBase*(Node*)> make;
    std::function<V2f(const Node*)> read;
    V2f half;
    V2f end;
};

TEST_F(NodeActionTest, TransformActionsInterpolateFromWhereTheNodeIsToTheirTarget)
{
    auto position = [](const Node* n) { return n->position(); };
    auto rotation = [](const Node* n) { return V2f(n->rotation(), 0.0f); };
    auto scale = [](const Node* n) { return n->scale(); };
    auto shear = [](const Node* n) { return n->shear(); };
    // The numbers follow from the placed node. Rotating from 1 to 9 passes 5 half way and stays at
    // 9, more than a full turn, without being wrapped. Scaling by (0.5, 0.5) adds: (1, 2) becomes
    // (1.5, 2.5), not a half of it.
    const TweenCase cases[] = {
        {"MoveNodeTo", [](Node* n) { return new MoveNodeTo(n, 1.0f, V2f(7.0f, 4.0f)); }, position, {6.0f, 2.0f}, {7.0f, 4.0f}},
        {"MoveNodeBy", [](Node* n) { return new MoveNodeBy(n, 1.0f, V2f(2.0f, 4.0f)); }, position, {6.0f, 2.0f}, {7.0f, 4.0f}},
        {"RotateNodeTo unwrapped", [](Node* n) { return new RotateNodeTo(n, 1.0f, 9.0f); }, rotation, {5.0f, 0.0f}, {9.0f, 0.0f}},
        {"RotateNodeBy", [](Node* n) { return new RotateNodeBy(n, 1.0f, -3.0f); }, rotation, {-0.5f, 0.0f}, {-2.0f, 0.0f}},
        {"ScaleNodeTo", [](Node* n) { return new ScaleNodeTo(n, 1.0f, V2f(3.0f, 0.0f)); }, scale, {2.0f, 1.0f}, {3.0f, 0.0f}},
        {"ScaleNodeBy", [](Node* n) { return new ScaleNodeBy(n, 1.0f, V2f(0.5f, 0.5f)); }, scale, {1.25f, 2.25f}, {1.5f, 2.5f}},
        {"ShearNodeTo", [](Node* n) { return new ShearNodeTo(n, 1.0f, V2f(0.5f, -1.0f)); }, shear, {0.25f, -0.5f}, {0.5f, -1.0f}},
    };
    for (const TweenCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Placed before the action is made, as a By action takes its target at that moment.
        Node* node = nodeActionsPlacedNode(c.name);
        actions->runAction(c.make(node));
        actions->advance(0.5f, 0.5f);
        EXPECT_EQ(c.read(node), c.half);
        actions->advance(0.5f, 0.5f);
        EXPECT_EQ(c.read(node), c.end);
        EXPECT_EQ(actions->numActions(), 0u);
    }
}

TEST_F(NodeActionTest, MoveNodeByTakesItsTargetWhenMadeAndItsStartWhenStarted)
{
    Node* node = NodeUtils::createEmptyNode("cart", FixedSymbol());
    // Made at (0, 0), so the target is fixed at (10, 0). The start is read later, at (5, 0), which
    // gives 7.5 half way and 10 at the end, not 15.
    auto* move = new MoveNodeBy(node, 1.0f, V2f(10.0f, 0.0f));
    node->setPosition(V2f(5.0f, 0.0f));
    actions->runAction(move);
    actions->advance(0.5f, 0.5f);
    EXPECT_EQ(node->position(), V2f(7.5f, 0.0f));
    actions->advance(0.5f, 0.5f);
    EXPECT_EQ(node->position(), V2f(10.0f, 0.0f));
}

// The editor records a move with the definition flag before making it; the
// undo puts node and saved definition back at once.
TEST_F(NodeActionTest, ADefinitionMoveWritesTheSavedDefAndItsUndoRestoresBoth)
{
    Node* node = NodeUtils::createEmptyNode("crate", FixedSymbol());
    node->setPosition(V2f(1.0f, 1.0f));
    // Node and Def start from the same value, which the undo has to bring back in both.
    node->savedDef()->position = V2f(1.0f, 1.0f);
    Node* plain = NodeUtils::createEmptyNode("barrel", FixedSymbol());

    // Apart from their nodes the two differ in the definition flag alone. They are built on the
    // stack and driven by update() directly; with a duration of 0 the first update reaches the
    // target.
    MoveNodeTo recorded(node, 0.0f, true, V2f(4.0f, 5.0f));
    MoveNodeTo unrecorded(plain, 0.0f, V2f(4.0f, 5.0f));
    recorded.update(0.1f);
    unrecorded.update(0.1f);
    EXPECT_EQ(node->position(), V2f(4.0f, 5.0f));
    EXPECT_EQ(node->savedDef()->position, V2f(4.0f, 5.0f));
    EXPECT_EQ(plain->position(), V2f(4.0f, 5.0f));
    EXPECT_EQ(plain->savedDef()->position, V2f(0.0f, 0.0f)) << "without the flag the Def stays";

    recorded.undo();
    EXPECT_EQ(node->position(), V2f(1.0f, 1.0f));
    EXPECT_EQ(node->savedDef()->position, V2f(1.0f, 1.0f));
}

// The payload is the change of angle of the write, not the node.
TEST_F(NodeActionTest, ATransformWriteTellsTheNodesListeners)
{
    Node* node = NodeUtils::createEmptyNode("signpost", FixedSymbol());
    std::vector<float> heard;
    struct Listener {
        std::vector<float>* heard;
        void on(void* payload) { heard->push_back(*static_cast<const float*>(payload)); }
    } listener{&heard};
    Singleton<EventManager>::instance()->getEvent(node, "onRotationEdited")->connectMethod<Listener, &Listener::on>(&listener);
    actions->runAction(new RotateNodeTo(node, 1.0f, 2.0f));
    actions->runAction(new MoveNodeTo(node, 1.0f, V2f(2.0f, 0.0f)));
    actions->advance(0.5f, 0.5f);
    // Half of a turn from 0 to 2 is one write of 1. The move running beside it adds nothing to
    // this list, as it is no change of angle.
    EXPECT_EQ(heard, (std::vector<float>{1.0f}));
}

TEST_F(NodeActionTest, BlinkNodeBlinksOnlyTheRenderersActiveAndVisibleWhenMade)
{
    Node* node = NodeManager::create("signal", FixedSymbol());
    LampRenderer* hidden = addLamp(node);
    LampRenderer* off = addLamp(node);
    hidden->setVisible(false);
    off->setActive(false);
    // Held by a unique_ptr because it is not handed to the manager; with one lamp hidden and the
    // other inactive it has nothing to blink.
    std::unique_ptr<BlinkNode> none(new BlinkNode(node, 1.0f, 3));
    EXPECT_EQ(none->numRenderers(), 0u);

    LampRenderer* shown = addLamp(node);
    // One blink in 1 s: at 0.25 s the shown lamp is dark, and past the end its alpha is back at 1.
    // The hidden lamp still has its 1 while the other is dark.
    actions->runAction(new BlinkNode(node, 1.0f, 1));
    actions->advance(0.25f, 0.25f);
    EXPECT_FLOAT_EQ(alpha(shown), 0.0f);
    EXPECT_FLOAT_EQ(alpha(hidden), 1.0f);
    actions->advance(1.0f, 1.0f);
    EXPECT_FLOAT_EQ(alpha(shown), 1.0f);
}

TEST_F(NodeActionTest, SetAndHoldActionsSetWhenTheyStartAndThenWait)
{
    Node* node = NodeManager::create("stage", FixedSymbol());
    LampRenderer* lamp = addLamp(node);
    auto* alphaHold = new SetNodeAlpha(node, 1.0f, 0.3f);
    actions->runAction(alphaHold);
    // Started after the alpha, so in the first update its colour, with alpha 1, replaces the 0.3.
    actions->runAction(new SetNodeColor(node, 0.5f, Color4f(1.0f, 0.0f, 0.0f, 1.0f)));
    actions->advance(0.25f, 0.25f);
    EXPECT_EQ(lamp->savedBlendColor(), Color4f(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(actions->numActions(), 2u);
    actions->advance(0.25f, 0.25f);
    EXPECT_EQ(actions->numActions(), 1u) << "the colour held its 0.5 s";
    actions->advance(0.5f, 0.5f);
    EXPECT_EQ(actions->numActions(), 0u);
    // Holding means waiting: the 0.3 is not written again while the alpha action runs on for its
    // second half, or it would show here.
    EXPECT_FLOAT_EQ(alpha(lamp), 1.0f) << "the colour's alpha came after the alpha";

    // Without a duration: set and done in the first update in which time moves.
    actions->runAction(new SetNodeAlpha(node, 0.4f));
    // The alpha is in place after this update, whose first argument is 0; the action goes only in
    // the next, where it is 0.1.
    actions->advance(0.0f, 0.1f);
    EXPECT_FLOAT_EQ(alpha(lamp), 0.4f);
    EXPECT_EQ(actions->numActions(), 1u);
    actions->advance(0.1f, 0.1f);
    EXPECT_EQ(actions->numActions(), 0u);
}

TEST_F(NodeActionTest, OneShotsSwitchPlaceAndSizeTheNodeAndSetNodeActiveUndoesTheOtherWay)
{
    Node* node = NodeManager::create("lift", FixedSymbol());
    actions->runSequence({new SetNodeActive(node, false), new SetNodePosition(node, V2f(3.0f, 3.0f)),
                          new SetNodeScale(node, V2f(2.0f, 2.0f))});
    actions->advance(0.1f, 0.1f);
    EXPECT_FALSE(node->active());
    EXPECT_EQ(node->position(), V2f(3.0f, 3.0f));
    EXPECT_EQ(node->scale(), V2f(2.0f, 2.0f));
    // This action is undone without having run: its undo sets the opposite of its own flag and
    // keeps no earlier state.
    SetNodeActive off(node, false);
    off.undo();
    EXPECT_TRUE(node->active());
    SetNodePosition place(node, V2f(3.0f, 3.0f));
    node->setPosition(V2f(0.0f, 0.0f));
    place.undo();
    EXPECT_EQ(node->position(), V2f(3.0f, 3.0f)) << "the same value again";
}

// Every kind of node action on a node destroyed while it runs: nothing is
// touched (ASan watches), and each still runs to its end.
TEST_F(NodeActionTest, ANodeDestroyedWhileActionsRunIsSkippedAndTheActionsEnd)
{
    Node* node = NodeManager::create("ghost", FixedSymbol());
    addLamp(node);
    actions->runAction(new MoveNodeTo(node, 1.0f, V2f(10.0f, 0.0f)));
    actions->runAction(new RotateNodeBy(node, 1.0f, 1.0f));
    actions->runAction(new ScaleNodeBy(node, 1.0f, V2f(1.0f, 1.0f)));
    actions->runAction(new ShearNodeTo(node, 1.0f, V2f(1.0f, 1.0f)));
    actions->runAction(new FadeOutNode(node, 1.0f));
    actions->runAction(new BlinkNode(node, 1.0f, 2));
    actions->runAction(new SetNodeColor(node, 1.0f, Color4f(0.0f, 0.0f, 0.0f, 1.0f)));
    // The delay ends at 0.6 s, after the node is destroyed at 0.5 s, so both one-shots start on a
    // node that is gone.
    actions->runSequence({new Delay(0.6f), new SetNodeActive(node, true), new SetNodePosition(node, V2f(1.0f, 1.0f))});
    auto* reversed = new MoveNodeTo(node, 1.0f, V2f(1.0f, 0.0f));
    actions->runAction(reversed);
    // Gives the running actions a first update on the living node, so that they have already
    // worked on it when it goes.
    actions->advance(0.5f, 0.5f);
    NodeManager::destroy(node, false);
    reversed->reverse();
    // The two updates bring the total to 1.5 s, past the 1 s durations and past the sequence.
    actions->advance(0.5f, 0.5f);
    actions->advance(0.5f, 0.5f);
    EXPECT_EQ(actions->numActions(), 0u);
}

} // namespace KRN::Test
