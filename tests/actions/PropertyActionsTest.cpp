// Property actions: targets found by class and name or by property id,
// validity (and a run of an invalid one doing nothing), interpolation of
// f32 and V2f, and a component removed under a running action.
#include "actions/ActionFixture.h"

#include "actions/PropertyActions.h"
#include "core/NodeUtils.h"

#include <functional>
#include <memory>

namespace KRN::Test {
namespace {

using PropertyActionTest = NodeActionTest;

// Gives the tests a lamp with known values, layerZ 1 and size (2, 2), which they use as lerp
// starts or to show that nothing was written. The component is initialised before its setters are
// called.
Node* propertyActionsLampNode(const char* name)
{
    Node* node = NodeUtils::createEmptyNode(name, FixedSymbol());
    auto* lamp = static_cast<LampRenderer*>(node->addComponent(FixedSymbolize("LampRenderer")));
    node->initComponent(lamp);
    lamp->setLayerZ(1.0f);
    lamp->setSize(V2f(2.0f, 2.0f));
    return node;
}

TEST_F(PropertyActionTest, ActionsWithoutTheirObjectOrPropertyAreNotValidAndRunAnywayDoNothing)
{
    Node* lampNode = propertyActionsLampNode("lamp");
    Node* bare = NodeUtils::createEmptyNode("bare", FixedSymbol());
    auto* lamp = lampNode->getComponent<LampRenderer>();
    // The maker reports validity through the pointer because it returns the action as a plain
    // ActionBase, after which the concrete type is no longer at hand.
    struct Case {
        const char* name;
        std::function<Actions::ActionBase*(bool*)> make;
    };
    auto lerp = [](Actions::PropertyLerp<float>* a, bool* valid) {
        *valid = a->isValid();
        return a;
    };
    // Generic, unlike the lambda above, since the set cases use both float and V2f actions.
    auto set = [](auto* a, bool* valid) {
        *valid = a->isValid();
        return a;
    };
    const Case cases[] = {
        {"no component of the class",
         [&](bool* v) { return lerp(new Actions::PropertyLerp<float>(bare, "LampRenderer", "layerZ", 1.0f, 0.0f, 9.0f), v); }},
        {"from now, no component",
         [&](bool* v) { return lerp(new Actions::PropertyLerp<float>(bare, "LampRenderer", "layerZ", 1.0f, 9.0f), v); }},
        {"no property of the name",
         [&](bool* v) { return lerp(new Actions::PropertyLerp<float>(lampNode, "LampRenderer", "glow", 1.0f, 9.0f), v); }},
        {"a property of another type",
         [&](bool* v) { return lerp(new Actions::PropertyLerp<float>(lampNode, "LampRenderer", "size", 1.0f, 9.0f), v); }},
        {"an unknown id",
         [&](bool* v) { return lerp(new Actions::PropertyLerp<float>(lamp, FixedSymbolize("Lamp.glow"), 1.0f, 9.0f), v); }},
        {"a null object",
         [&](bool* v) {
             // The id is one that resolves on a lamp in the next test, so the null object alone
             // makes this case invalid.
             return lerp(new Actions::PropertyLerp<float>(nullptr, FixedSymbolize("RenderBase2D.layerZ"), 1.0f, 9.0f), v);
         }},
        {"set, no component",
         [&](bool* v) { return set(new Actions::SetPropertyAction<float>(bare, "LampRenderer", "layerZ", 9.0f), v); }},
        {"set, no property in the component's class",
         [&](bool* v) { return set(new Actions::SetPropertyAction<V2f>(lamp, "glow", V2f(9.0f, 9.0f)), v); }},
        {"set, another type",
         [&](bool* v) { return set(new Actions::SetPropertyAction<V2f>(lamp, "layerZ", V2f(9.0f, 9.0f)), v); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as true so that a maker which forgot to write it would fail the check below.
        bool valid = true;
        actions->runAction(c.make(&valid));
        EXPECT_FALSE(valid);
        // Two halves cover the full duration of 1 that the lerps are given, so an invalid one has
        // every chance to write before it is retired.
        actions->advance(0.5f, 0.5f);
        actions->advance(0.5f, 0.5f);
        EXPECT_EQ(actions->numActions(), 0u) << "runs to its end";
        // The targets are 9 and (9, 9), far from the lamp's own values. The lamp is not reset
        // between cases, so a stray write would show here.
        EXPECT_FLOAT_EQ(lamp->layerZ(), 1.0f);
        EXPECT_EQ(lamp->size(), V2f(2.0f, 2.0f));
    }
}

TEST_F(PropertyActionTest, ALerpRunsFromItsGivenStartOrFromTheValueWhenMade)
{
    Node* node = propertyActionsLampNode("lamp");
    auto* lamp = node->getComponent<LampRenderer>();
    const FixedSymbol layerZ = FixedSymbolize("RenderBase2D.layerZ");
    struct Case {
        const char* name;
        std::function<Actions::PropertyLerp<float>*()> make;
        // The layerZ expected after a quarter of the duration: 2 + (6 - 2) * 0.25 = 3 with a given
        // start, 1 + (5 - 1) * 0.25 = 2 from the current value.
        float quarter;
    };
    const Case cases[] = {
        {"by id, from and to", [&] { return new Actions::PropertyLerp<float>(lamp, layerZ, 1.0f, 2.0f, 6.0f); }, 3.0f},
        {"by id, to", [&] { return new Actions::PropertyLerp<float>(lamp, layerZ, 1.0f, 5.0f); }, 2.0f},
        {"by class, from and to",
         [&] { return new Actions::PropertyLerp<float>(node, "LampRenderer", "layerZ", 1.0f, 2.0f, 6.0f); }, 3.0f},
        {"by class, to", [&] { return new Actions::PropertyLerp<float>(node, "LampRenderer", "layerZ", 1.0f, 5.0f); },
         2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before left layerZ at its end value. The reset has to come before the maker
        // runs, because the forms without a start read it on construction.
        lamp->setLayerZ(1.0f);
        Actions::PropertyLerp<float>* lerp = c.make();
        EXPECT_TRUE(lerp->isValid());
        // Had the start been read at the first update, the forms without one would give 7 + (5 -
        // 7) * 0.25 = 6.5 instead of 2.
        lamp->setLayerZ(7.0f); // after it was made: no part in the start
        actions->runAction(lerp);
        actions->advance(0.25f, 0.25f);
        EXPECT_FLOAT_EQ(lamp->layerZ(), c.quarter);
        // Completes the duration, so the lerp is retired before the next case runs another one on
        // the same property.
        actions->advance(0.75f, 0.75f);
        EXPECT_EQ(actions->numActions(), 0u);
    }
}

TEST_F(PropertyActionTest, AV2fLerpIsHalfWayAtHalfTimeAndReversesToItsStart)
{
    Node* node = propertyActionsLampNode("lamp");
    auto* lamp = node->getComponent<LampRenderer>();
    // Starts from the given (0, 0), not from the lamp's own (2, 2). The two components have
    // different ends, so mixing up x and y would show.
    Actions::PropertyLerp<V2f> lerp(node, "LampRenderer", "size", 1.0f, V2f(0.0f, 0.0f), V2f(4.0f, 8.0f));
    ASSERT_TRUE(lerp.isValid());
    lerp.update(0.5f);
    EXPECT_EQ(lamp->size(), V2f(2.0f, 4.0f));
    lerp.update(0.5f);
    EXPECT_EQ(lamp->size(), V2f(4.0f, 8.0f));
    lerp.reverse();
    // The two updates above used up the whole duration, so the time is rewound before the way
    // back. A quarter from (4, 8) towards (0, 0) is (3, 6).
    lerp.reset();
    lerp.update(0.25f);
    EXPECT_EQ(lamp->size(), V2f(3.0f, 6.0f));
}

TEST_F(PropertyActionTest, SetPropertyWritesItsValueAndItsUndoWritesItAgain)
{
    Node* node = propertyActionsLampNode("lamp");
    auto* lamp = node->getComponent<LampRenderer>();
    Actions::SetPropertyAction<float> set(lamp, "layerZ", 4.0f);
    ASSERT_TRUE(set.isValid());
    // A step of zero time is enough, as the value is written at once and not interpolated.
    set.update(0.0f);
    EXPECT_FLOAT_EQ(lamp->layerZ(), 4.0f);
    // Moved away from 4 so that the undo has to write something to pass. It writes the action's
    // own 4 again and does not bring back the earlier value of 1.
    lamp->setLayerZ(1.0f);
    set.undo();
    EXPECT_FLOAT_EQ(lamp->layerZ(), 4.0f);
}

TEST_F(PropertyActionTest, AComponentRemovedUnderARunningLerpIsLeftAlone)
{
    Node* node = propertyActionsLampNode("lamp");
    auto* lamp = node->getComponent<LampRenderer>();
    actions->runAction(new Actions::PropertyLerp<float>(node, "LampRenderer", "layerZ", 1.0f, 5.0f));
    actions->runAction(new Actions::PropertyLerp<V2f>(lamp, FixedSymbolize("Spatial2d.size"), 1.0f, V2f(8.0f, 8.0f)));
    // Made while the lamp exists but not run yet, so the 3 read below comes from the lerp, 1 + (5
    // - 1) * 0.5, and not from this action's equal value.
    auto* set = new Actions::SetPropertyAction<float>(lamp, "layerZ", 3.0f);
    actions->advance(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(lamp->layerZ(), 3.0f) << "half way from 1 to 5";
    // Both lerps are half way at this point, one found by node and class, the other by object and
    // id, so both ways of holding the target are tested.
    node->removeComponent(lamp, true);
    EXPECT_FALSE(set->isValid()) << "gone";
    // Handed to the manager only after its target is gone, so it has to end without a write, just
    // like the two lerps already under way.
    actions->runAction(set);
    actions->advance(0.5f, 0.5f);
    EXPECT_EQ(actions->numActions(), 0u);
}

} // namespace
} // namespace KRN::Test
