// Animation controllers: the state table built from a bundle, playing on
// state changes with transitions and redirects, overrides, pause, the base
// scale of prismatic targets and the smooth flip of scales.
#include "components/animation/AnimationController.h"
#include "components/animation/AnimationFixture.h"
#include "components/animation/AnimationStateMachine.h"
#include "components/animation/TransformationAnimator.h"

#include "common/TestSupport.h"
#include "core/NodeServices.h"
#include "core/SceneResourceSource.h"
#include "core/stateMachine/AnimationState.h"
#include "core/stateMachine/StateMachine.h"

#include <memory>
#include <set>
#include <string>

using namespace KRN;
using namespace KRN::Test;

namespace {

// Bundle files in a folder of the test's own.
class BundleFolder : public SceneResourceSource {
public:
    // The root comes without a trailing slash, since both resourcePath() and write() add their
    // own.
    explicit BundleFolder(std::string root) : root(std::move(root)) {}
    // The arguments are ignored, so whatever is asked for is looked up in this one folder.
    std::string resourcePath(FixedSymbol, FixedSymbol, bool) const override { return root + "/"; }
    bool reloadResources(FixedSymbol) override { return false; }
    // Writes the animations as <bundle>.xml under a root element. Call it before loading a rig
    // that names the bundle, because the controller builds its table from that file.
    void write(const char* bundle, const std::string& animations) const
    {
        writeFile(root + "/" + bundle + ".xml", "<root>" + animations + "</root>");
    }
    std::string root;
};

// A physics animator stand-in that says it drives a prismatic joint.
class AnimTestSlider : public NodeAnimator {
    KRN_COMPONENT(AnimTestSlider, NodeAnimator, 0)
public:
    struct Def : NodeAnimator::Def {};
    bool drivesPrismaticJoint() const override { return true; }
};
// Registering the class lets the slider test name AnimTestSlider as an element in its XML.
KRN_REGISTER_COMPONENT(AnimTestSlider)

// One keyframe at frame 0: the animator lands on x at once.
std::string landOn(const char* attributes, float x)
{
    // The attributes go in as they are, so they carry the state, last state and node name. For x =
    // 1 the keyframe reads position="1.000000 0".
    return std::string("<animation ") + attributes + "><k position=\"" + std::to_string(x) + " 0\" /></animation>";
}

// Runs controllers on small rigs whose bundles are written to a temporary folder. A playing test
// writes its bundle, loads the rig, calls startLevel() and then changes states; where the children
// "a" and "b" end up tells which animation ran. SetUp() points the shared animation resources at
// the folder, and TearDown() takes that and the physics class back.
class AnimationControllerTest : public AnimationFixture {
protected:
    void SetUp() override
    {
        AnimationFixture::SetUp();
        folder = std::make_unique<BundleFolder>(makeTempDir("bundles"));
        animations->setSceneSource(folder.get());
        Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneStarting);
    }
    void TearDown() override
    {
        // The resources hold a plain pointer to the folder, so it is cleared while the folder
        // still exists.
        animations->setSceneSource(nullptr);
        // The table of animator classes is static and one test replaces this entry. Restoring it
        // here also covers a test that an ASSERT ends early, since TearDown() still runs then.
        Animation::typeClass[Animation::Physics] = FixedSymbolize("PhysicsAnimator");
        AnimationFixture::TearDown();
    }

    // A rig whose controller plays the bundle on the states; the children
    // "a" and "b" carry a transformation animator each.
    Node* rig(const char* name, const char* bundle, const char* states = "A, B, R, S")
    {
        // The child names have to match the nodeName attributes in the bundles. Dynamic states
        // with a given list spare the rig a state machine file.
        const std::string xml = std::string("<node name=\"") + name +
                                "\"><AnimationStateMachine useDynamicStates=\"true\" allStates=\"" + states +
                                "\" /><AnimationController bundleName=\"" + bundle +
                                "\" /><node name=\"a\"><TransformationAnimator /></node>"
                                "<node name=\"b\"><TransformationAnimator /></node></node>";
        return load(xml);
    }
    static AnimationStateMachine* machineOf(Node* n) { return n->getComponent<AnimationStateMachine>(); }
    static void enter(Node* n, const char* state) { machineOf(n)->changeState(Symbolize(state)); }
    static float x(Node* n, const char* child) { return n->getChildByPath(child)->position().x; }
    // Moves both children to x = -1, where none of the bundles puts them, so a child still at -1
    // afterwards was not animated.
    static void park(Node* n)
    {
        for (const char* child : {"a", "b"})
            n->getChildByPath(child)->setPosition(V2f(-1.0f, 0.0f));
    }

    std::unique_ptr<BundleFolder> folder;
};

TEST_F(AnimationControllerTest, AnAnyAnimationAndATransitionShareAnAnimatorByBundleOrder)
{
    folder->write("transitionFirst", landOn(R"(state="S" lastState="A" nodeName="a")", 1.0f) +
                                         landOn(R"(state="S" lastState="any" nodeName="a")", 2.0f));
    folder->write("anyFirst", landOn(R"(state="S" lastState="any" nodeName="a")", 2.0f) +
                                  landOn(R"(state="S" lastState="A" nodeName="a")", 1.0f));
    struct Case {
        const char* bundle;
        float fromA;
        float fromB;
    };
    // Coming from A, both entries fit and the earlier one in the bundle wins, so the results are 1
    // and 2. Coming from B, the transition from A does not fit and "any" gives 2 in both bundles.
    for (const Case& c : {Case{"transitionFirst", 1.0f, 2.0f}, Case{"anyFirst", 2.0f, 2.0f}}) {
        SCOPED_TRACE(c.bundle);
        Node* n = rig(c.bundle, c.bundle);
        startLevel(n);
        enter(n, "A");
        // Parking comes after entering the previous state and before entering S, so a new position
        // can only be the work of S.
        park(n);
        enter(n, "S");
        EXPECT_EQ(x(n, "a"), c.fromA);
        enter(n, "B");
        park(n);
        enter(n, "S");
        EXPECT_EQ(x(n, "a"), c.fromB);
        EXPECT_EQ(x(n, "b"), -1.0f); // its empty animations start nothing
    }
}

TEST_F(AnimationControllerTest, EveryAnimatorGetsAnEmptyAnimationInEveryState)
{
    folder->write("sparse", landOn(R"(state="S" lastState="any" nodeName="a")", 2.0f));
    Node* n = rig("r", "sparse");
    auto* controller = n->getComponent<AnimationController>();
    // The bundle has one animation, for "a" in S. The other seven of the 4 x 2 pairs are empty
    // animations filled in by the controller.
    for (const char* state : {"A", "B", "R", "S"}) {
        SCOPED_TRACE(state);
        const AnimationController::Pairs* pairs = controller->stateAnimations(state);
        ASSERT_NE(pairs, nullptr);
        EXPECT_EQ(pairs->size(), 2u);
    }
    // A state without a table gives null rather than an empty table, so callers have to check
    // before they use the result.
    EXPECT_EQ(controller->stateAnimations("AnimationEditor"), nullptr);
    EXPECT_EQ(controller->stateAnimations("nosuchstate"), nullptr);
    // An animation's name is built from bundle, node path, last state, state and type, joined by
    // dots. getIfLoaded() is enough here because the empty animation was added while the rig was
    // loaded.
    const Animation* empty = animations->getIfLoaded(FixedSymbolize("sparse.b.any.S.Transformation"));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->keyframes().empty());
}

// A node left unnamed is named by its handle, which the next load gives
// another generation: it gets no empty animations, whose paths no later load
// would find, and so loading such a level again and again makes no more
// animations nor names. Nor does a node without animators get an entry in
// the bundle, which outlives the level.
TEST_F(AnimationControllerTest, ANodeNamedByItsHandleGetsNoEmptyAnimationsAndLoadsLeaveNothingBehind)
{
    folder->write("kept", landOn(R"(state="S" lastState="any" nodeName="a")", 2.0f));
    // What may not grow from load to load: the animations held by the resources and the number of
    // fixed symbols, which outlive the nodes.
    struct Kept {
        size_t animations;
        size_t names;
        bool operator==(const Kept&) const = default;
    };
    auto kept = [&] { return Kept{animations->resources().size(), FixedSymbolCount()}; };
    auto loadAndDestroy = [&] {
        // The rig mixes the cases: named nodes with animators, an unnamed one, a named child "c"
        // below the unnamed one, "plain" without an animator, and "deeper" below the named "d".
        // The child "c" is left out too, because its path runs through the unnamed node.
        Node* n = load("<node name=\"r\"><AnimationStateMachine useDynamicStates=\"true\" allStates=\"A, S\" />"
                       "<AnimationController bundleName=\"kept\" /><node name=\"a\"><TransformationAnimator /></node>"
                       "<node><TransformationAnimator /><node name=\"c\"><TransformationAnimator /></node></node>"
                       "<node name=\"b\"><TransformationAnimator /></node><node name=\"plain\" />"
                       "<node name=\"d\"><node name=\"deeper\"><TransformationAnimator /></node></node></node>");
        auto* controller = n->getComponent<AnimationController>();
        const Animation* bundle = animations->getIfLoaded(FixedSymbolize("kept"));
        // A failed ASSERT returns from the lambda alone, which works because it returns nothing;
        // the test itself then goes on.
        ASSERT_NE(bundle, nullptr);
        // The index maps each state to nodes keyed by their path from the rig, which is why the
        // nested node appears as "d.deeper". Collecting the paths in a set makes the comparison
        // independent of their order.
        for (const auto& [state, nodes] : bundle->index()) {
            std::set<std::string> paths;
            for (const auto& node : nodes)
                paths.insert(node.first.c_str());
            EXPECT_EQ(paths, (std::set<std::string>{"a", "b", "d.deeper"})) << state.c_str();
        }
        // "a" plays its animation in S; "b" and "d.deeper" have their empty ones in both states.
        for (const auto& [state, expected] : {std::pair{"A", 3u}, std::pair{"S", 3u}}) {
            // Three pairs out of five animators: those on the unnamed node and on "c" get none.
            const AnimationController::Pairs* pairs = controller->stateAnimations(state);
            EXPECT_EQ(pairs ? pairs->size() : 0u, expected) << state;
        }
        NodeManager::destroy(n, false);
    };
    loadAndDestroy();
    // The baseline is taken after the first load, which rightly adds the bundle, its empty
    // animations and their names. Later loads have to find these again and add nothing.
    const Kept first = kept();
    for (int again = 0; again < 2; ++again) {
        loadAndDestroy();
        EXPECT_EQ(kept(), first) << "animations " << kept().animations << ", names " << kept().names;
    }
}

TEST_F(AnimationControllerTest, ARedirectPlaysTheShownStateAsIfEnteredFromTheAssumedOne)
{
    folder->write("redirects", landOn(R"(state="R" lastState="B" nodeName="a")", 5.0f) +
                                   landOn(R"(state="S" lastState="any" nodeName="b")", 2.0f));
    Node* n = rig("r", "redirects");
    StateMachine* machine = machineOf(n)->machine();
    auto* s = static_cast<AnimationState*>(machine->getState("S"));
    // The arguments are the state to show, the state to assume as the previous one, and the state
    // that must really have been left for the redirect to apply. Leaving A for S therefore also
    // plays R as if it came from B.
    s->redirectAnimation(static_cast<AnimationState*>(machine->getState("R")),
                         static_cast<AnimationState*>(machine->getState("B")),
                         static_cast<AnimationState*>(machine->getState("A")));
    startLevel(n);
    enter(n, "A");
    park(n);
    enter(n, "S");
    EXPECT_EQ(x(n, "a"), 5.0f); // R's transition from B
    EXPECT_EQ(x(n, "b"), 2.0f); // and S itself
    enter(n, "B");
    park(n);
    // Although R has a transition from B, "a" stays parked, because this redirect applies when A
    // was left.
    enter(n, "S"); // no redirect for B
    EXPECT_EQ(x(n, "a"), -1.0f);
    EXPECT_EQ(x(n, "b"), 2.0f);
}

TEST_F(AnimationControllerTest, AStateWithAPlayFromListPlaysOnlyFromThoseStates)
{
    folder->write("gated", landOn(R"(state="S" lastState="any" nodeName="a")", 2.0f));
    Node* n = rig("r", "gated");
    // One entry turns the list into a gate: S then plays when entered from A and stays still when
    // entered from B, even though its animation accepts any last state.
    static_cast<AnimationState*>(machineOf(n)->machine()->getState("S"))->addPlayFrom(Symbolize("A"));
    startLevel(n);
    enter(n, "B");
    park(n);
    enter(n, "S");
    EXPECT_EQ(x(n, "a"), -1.0f);
    // There is no need to park again, as "a" still stands at -1 from the refused entry.
    enter(n, "A");
    enter(n, "S");
    EXPECT_EQ(x(n, "a"), 2.0f);
}

TEST_F(AnimationControllerTest, AnOverridePlaysAStateWithItsTransitionsWithoutAStateChange)
{
    folder->write("override", landOn(R"(state="R" lastState="B" nodeName="a")", 5.0f) +
                                  landOn(R"(state="R" lastState="any" nodeName="b")", 3.0f));
    Node* n = rig("r", "override");
    startLevel(n);
    enter(n, "A");
    park(n);
    // The rig is in A and has never been in B, yet the override also plays R's transition from B.
    // It takes in the transitions of the state without asking which state came before.
    Symbol state = Symbolize("R");
    ASSERT_TRUE(n->setPropertyValue("AnimationController", "overrideAnimation", &state));
    EXPECT_EQ(x(n, "a"), 5.0f);
    EXPECT_EQ(x(n, "b"), 3.0f);
    EXPECT_STREQ(machineOf(n)->currentStateName().c_str(), "A");
    park(n);
    // A state that the rig does not know starts nothing and leaves the children where they are.
    n->getComponent<AnimationController>()->setOverrideAnimation(Symbolize("unknown"));
    EXPECT_EQ(x(n, "a"), -1.0f);
}

TEST_F(AnimationControllerTest, PauseReachesEveryAnimatorOfTheRig)
{
    // The position runs from 0 to 300 over 300 frames, so x equals the number of frames played.
    folder->write("long", "<animation state=\"S\" nodeName=\"a\"><k position=\"0 0\" /><k index=\"300\" "
                          "position=\"300 0\" /></animation>");
    Node* n = rig("r", "long");
    startLevel(n);
    enter(n, "S");
    n->getComponent<AnimationController>()->setPause(true);
    auto* animator = n->getChildByPath("a")->getComponent<TransformationAnimator>();
    EXPECT_EQ(animator->playbackState(), NodeAnimator::Paused);
    // "b" has just an empty animation here, and still the pause reaches it.
    EXPECT_EQ(n->getChildByPath("b")->getComponent<TransformationAnimator>()->playbackState(), NodeAnimator::Paused);
    frame(2.0);
    n->getComponent<AnimationController>()->setPause(false);
    frame(3.0);
    // Thirty frames were played. Time that passed during the pause would have carried "a" further.
    EXPECT_NEAR(x(n, "a"), 30.0f, 1e-3f);
}

TEST_F(AnimationControllerTest, TheBaseScaleDividesSharedPrismaticTargetsOnce)
{
    // Physics animations are matched to animators through this table, so it has to name the slider
    // before the rigs are loaded.
    Animation::typeClass[Animation::Physics] = FixedSymbolize("AnimTestSlider");
    folder->write("slider", R"(<animation state="S" type="Physics" nodeName="s"><k target="4" /></animation>)");
    // The %s takes the rig's name, so two rigs with the same bundle and base scale can be loaded
    // side by side.
    const char* xml = R"(<node name="%s"><AnimationStateMachine useDynamicStates="true" allStates="S" />
        <AnimationController bundleName="slider" animationBaseScale="2" /><node name="s"><AnimTestSlider /></node></node>)";
    char first[512], second[512];
    std::snprintf(first, sizeof first, xml, "one");
    std::snprintf(second, sizeof second, xml, "two");
    Node* one = load(first);
    Node* two = load(second);
    const Animation* a = animations->getIfLoaded(FixedSymbolize("slider.s.any.S.Physics"));
    ASSERT_NE(a, nullptr);
    // The target 4 divided by the base scale 2 gives 2. Both rigs share this animation, and
    // dividing once for each would leave 1.
    EXPECT_EQ(a->keyframes()[0].target, 2.0f);
    for (Node* n : {one, two}) {
        auto* controller = n->getComponent<AnimationController>();
        // Once applied, the scale goes back to 1 in the component and in its definition, so a save
        // or a later pass over the shared animation does not divide again.
        EXPECT_EQ(controller->animationBaseScale(), 1.0f);
        EXPECT_EQ(static_cast<AnimationController::Def*>(controller->def())->animationBaseScale, 1.0f);
    }
}

TEST_F(AnimationControllerTest, ASmoothFlipShrinksMirrorsAtZeroAndGrowsInAFifthOfASecond)
{
    Node* n = rig("r", "none");
    // A child that does not use its parent's transform would not turn with the rig, so the flip
    // has to write its scale directly. Both children are set up this way to make that visible.
    n->getChildByPath("a")->setUseParentTransform(false);
    n->getChildByPath("b")->addTags(1ull << 59, false); // "dontFlip" still takes the scale writes
    n->getChildByPath("b")->setUseParentTransform(false);
    auto* controller = n->getComponent<AnimationController>();
    Calls flipped;
    flipped.listen(n, "flipped");
    controller->flip();
    // The frame time has to be set before the update, since the flip moves by that amount of time.
    auto step = [](double dt) {
        the<Korrin>()->setDt(dt);
        ComponentManager::updateComponents(UpdateStage::FrameAnimate);
    };
    step(0.05);
    // The scale covers the 2 units from 1 to -1 in 0.2 s, which is 0.5 for each step of 0.05 s:
    // 0.5, 0, -0.5, -1.
    EXPECT_NEAR(n->scale().x, 0.5f, 1e-5f);
    controller->flip(); // before the zero crossing: nothing changes
    EXPECT_EQ(controller->flipTarget(), -1.0f);
    step(0.05);
    // The event comes once, when the scale reaches zero, and from then on the controller counts as
    // flipped although the scale has not yet arrived at -1.
    EXPECT_EQ(flipped.count, 1);
    EXPECT_TRUE(controller->isFlipped());
    step(0.05);
    EXPECT_NEAR(n->scale().x, -0.5f, 1e-5f);
    EXPECT_NEAR(n->getChildByPath("b")->scale().x, -0.5f, 1e-5f);
    // A flip target other than zero marks a flip still under way; it returns to zero when the
    // scale arrives.
    EXPECT_NE(controller->flipTarget(), 0.0f);
    step(0.05);
    EXPECT_EQ(controller->flipTarget(), 0.0f);
    EXPECT_EQ(n->scale().x, -1.0f);
    EXPECT_EQ(n->getChildByPath("a")->scale().x, -1.0f);
    EXPECT_EQ(flipped.count, 1);
    bool isFlipped = false;
    ASSERT_TRUE(n->getPropertyValue("AnimationController", "isFlipped", &isFlipped));
    EXPECT_TRUE(isFlipped);

    // Back again: flip after the crossing sends the scale back.
    controller->flip();
    // Four steps of 0.05 s make up the full 0.2 s.
    for (int i = 0; i < 4; ++i)
        step(0.05);
    EXPECT_EQ(n->scale().x, 1.0f);
    EXPECT_EQ(flipped.count, 2);
}

TEST_F(AnimationControllerTest, SetFlipJumpsToTheLogicalFacingFirstAndFlipsOnlyWhenItDiffers)
{
    Node* n = rig("r", "none");
    auto* controller = n->getComponent<AnimationController>();
    Calls flipped;
    flipped.listen(n, "flipped");
    // Unlike flip(), this needs no update: the scale and the event are there when the call
    // returns.
    controller->setFlip(true);
    EXPECT_EQ(flipped.count, 1);
    EXPECT_EQ(n->scale().x, -1.0f);
    controller->setFlip(true); // flipped already
    EXPECT_EQ(flipped.count, 1);

    // During a smooth flip before the crossing: back to the old facing, then flipped at once.
    controller->flip();
    the<Korrin>()->setDt(0.05);
    ComponentManager::updateComponents(UpdateStage::FrameAnimate);
    // The rig was mirrored, so the flip runs from -1 towards 1 and is at -0.5 after a quarter of
    // its time, still before the crossing.
    EXPECT_NEAR(n->scale().x, -0.5f, 1e-5f);
    // The rig still counts as flipped at this point, so asking for false is a real change: it ends
    // the smooth flip, sets the scale to 1 and sends the second event.
    controller->setFlip(false);
    EXPECT_EQ(controller->flipTarget(), 0.0f);
    EXPECT_EQ(n->scale().x, 1.0f);
    EXPECT_FALSE(controller->isFlipped());
    EXPECT_EQ(flipped.count, 2);

    // The services the body, saves and the editor call reach it.
    const NodeServices::AnimationControl& control = NodeServices::animationControl();
    // The services are plain function pointers that take the controller as an argument, so the
    // pointer is checked before the call.
    ASSERT_NE(control.setFlip, nullptr);
    control.setFlip(controller, true);
    EXPECT_TRUE(control.isFlipped(controller));
}

TEST_F(AnimationControllerTest, WithoutAStateMachineThereIsNoTableAndFlipsWait)
{
    Node* n = load(R"(<node name="lone"><AnimationController bundleName="none" /></node>)");
    auto* controller = n->getComponent<AnimationController>();
    EXPECT_EQ(controller->stateAnimations("S"), nullptr);
    controller->flip();
    // Half the flip time would bring the scale to zero if the flip ran. Without a state machine
    // the scale stays at 1, and the target of -1 shows that the flip is still waiting.
    the<Korrin>()->setDt(0.1);
    ComponentManager::updateComponents(UpdateStage::FrameAnimate);
    EXPECT_EQ(n->scale().x, 1.0f);
    EXPECT_EQ(controller->flipTarget(), -1.0f);
}

TEST_F(AnimationControllerTest, ANegativeScaleInTheDataStartsMirrored)
{
    // later: the scale the load gives the node after its creation (saved state).
    struct Case {
        const char* scale;
        const char* flipX;
        V2f later;
        bool flipped;
    };
    // A scale of zero occurs in none of the cases, so it can mark those that set no later scale.
    const V2f none(0.0f);
    // With flipX the sign of x decides, so "1 -1" is not mirrored; without it the sign of y does,
    // and the same scale is. In the last two cases the later scale overrules the one in the data,
    // in either direction.
    for (const Case& c :
         {Case{"-1 1", "true", none, true}, Case{"1 -1", "true", none, false}, Case{"1 -1", "false", none, true},
          Case{"-2 1", "true", none, true}, Case{"1 1", "true", none, false},
          Case{"1 1", "true", V2f(-1.0f, 1.0f), true}, Case{"-1 1", "true", V2f(1.0f, 1.0f), false}}) {
        Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneLoading); // created only
        Node* n = load(std::string("<node name=\"m\" scale=\"") + c.scale +
                       "\"><AnimationStateMachine useDynamicStates=\"true\" allStates=\"A\" />"
                       "<AnimationController bundleName=\"none\" flipX=\"" +
                       c.flipX + "\" /></node>");
        // The later scale has to arrive between creation and the SceneLoaded stage, because the
        // facing is taken from the scale the node has by then.
        if (c.later != none)
            n->setScale(c.later);
        // Brings the node up to the stage that was held back by loading it while the scene state
        // was SceneLoading.
        n->callInit(nullptr, InitStage::SceneLoaded, true);
        startLevel(n);
        EXPECT_EQ(n->getComponent<AnimationController>()->isFlipped(), c.flipped) << c.scale << " " << c.flipX;
    }
}

} // namespace
