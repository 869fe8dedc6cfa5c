// Renderer actions on one component by handle: blink, size, fades that wait
// for an inactive renderer, and the one-shot setters.
#include "actions/ActionFixture.h"

#include "actions/RendererActions.h"
#include "common/ComponentSupport.h"
#include "components/rendering/BitmapFontLabel.h"
#include "componentsystem/ComponentRef.h"

#include <functional>

namespace KRN::Test {

using namespace Actions;

// A period is the duration divided by the count, here 1 s / 2 = 0.5 s, and its first half is dark.
// So 0.1 gives alpha 0, 0.25 gives the 0.8 found at the start, and 0.5 opens the second dark half.
TEST_F(NodeActionTest, BlinkStartsEachPeriodInvisibleAndEndsWithTheAlphaItFound)
{
    Node* node = NodeManager::create("beacon", FixedSymbol());
    LampRenderer* lamp = addLamp(node);
    lamp->setAlpha(0.8f);
    struct Sample {
        float t;
        float alpha;
    };
    const Sample twice[] = {{0.0f, 0.0f}, {0.1f, 0.0f}, {0.25f, 0.8f}, {0.4f, 0.8f},
                            {0.5f, 0.0f}, {0.6f, 0.0f}, {0.75f, 0.8f}, {0.9f, 0.8f}};
    Blink blink(lamp->handle, 1.0f, 2);
    blink.start();
    for (const Sample& s : twice) {
        SCOPED_TRACE(s.t);
        // step takes the time elapsed since the start, not a frame's delta. Added up as deltas,
        // the samples would pass the 1 s duration at the fifth one, which still expects a dark
        // lamp.
        blink.step(s.t);
        EXPECT_FLOAT_EQ(alpha(lamp), s.alpha);
    }
    blink.step(1.0f);
    EXPECT_FLOAT_EQ(alpha(lamp), 0.8f);
    EXPECT_TRUE(blink.isDone());

    // By the manager, quarter by quarter.
    actions->runAction(new Blink(lamp->handle, 1.0f, 2));
    std::vector<float> seen;
    for (int quarter = 0; quarter < 4; ++quarter) {
        // The shorter first frame puts the samples in the middle of the quarters, at 0.125, 0.375,
        // 0.625 and 0.875 s, away from the edges where the alpha switches. The frame after the
        // loop reaches 1.125 s and so ends the action.
        actions->advance(quarter == 0 ? 0.125f : 0.25f, 0.25f);
        seen.push_back(alpha(lamp));
    }
    actions->advance(0.25f, 0.25f);
    seen.push_back(alpha(lamp));
    EXPECT_EQ(seen, (std::vector<float>{0.0f, 0.8f, 0.0f, 0.8f, 0.8f}));
    EXPECT_EQ(actions->numActions(), 0u);

    // No division by a zero count: the alpha stays.
    Blink never(lamp->handle, 1.0f, 0);
    never.start();
    never.step(0.1f);
    EXPECT_FLOAT_EQ(alpha(lamp), 0.8f);
}

struct ScaleCase {
    std::vector<float> steps; // frame steps of a 1 s scale from 1 to 0
    std::vector<float> sizes;
};

TEST_F(NodeActionTest, ScaleReadsTheSizeAgainAtEveryUpdate)
{
    Node* node = NodeManager::create("balloon", FixedSymbol());
    LampRenderer* lamp = addLamp(node);
    // Each update moves the current size, not the starting one, towards the target by the elapsed
    // fraction. Four frames give 1 * 0.75 = 0.75, then 0.75 * 0.5 = 0.375, then 0.375 * 0.25 =
    // 0.09375, then 0. Two frames give 0.5 at half time, so the curve depends on the frame rate
    // while the end does not.
    const ScaleCase cases[] = {{{0.25f, 0.25f, 0.25f, 0.25f}, {0.75f, 0.375f, 0.09375f, 0.0f}},
                               {{0.5f, 0.5f}, {0.5f, 0.0f}}};
    for (const ScaleCase& c : cases) {
        lamp->setSize(V2f(1.0f, 1.0f));
        actions->runAction(new Scale(lamp->handle, 1.0f, V2f(0.0f, 0.0f)));
        for (size_t i = 0; i < c.steps.size(); ++i) {
            actions->advance(c.steps[i], c.steps[i]);
            EXPECT_FLOAT_EQ(lamp->size().x, c.sizes[i]) << "step " << i;
        }
        EXPECT_EQ(actions->numActions(), 0u);
    }

    // Reversed: the size jumps to the target, which becomes the size it had.
    lamp->setSize(V2f(2.0f, 2.0f));
    Scale back(lamp->handle, 1.0f, V2f(4.0f, 4.0f));
    back.reverse();
    EXPECT_EQ(lamp->size(), V2f(4.0f, 4.0f));
    // update takes the finished fraction, so 1 goes straight to the swapped target of 2.
    back.update(1.0f);
    EXPECT_EQ(lamp->size(), V2f(2.0f, 2.0f));
}

TEST_F(NodeActionTest, AFadeWhileActiveSkipsAnInactiveRendererAndResumesFromItsStart)
{
    Node* node = NodeManager::create("lantern", FixedSymbol());
    LampRenderer* lamp = addLamp(node);
    lamp->setActive(false);
    actions->runAction(new FadeAlpha(lamp->handle, 1.0f, 0.0f, true));
    actions->advance(0.25f, 0.25f);
    EXPECT_FLOAT_EQ(alpha(lamp), 1.0f) << "inactive: untouched";
    lamp->setActive(true);
    // Time ran on while the renderer was inactive. At 0.5 s the fade is half way from the captured
    // alpha 1 to 0, as if no frame had been skipped.
    actions->advance(0.25f, 0.25f);
    EXPECT_FLOAT_EQ(alpha(lamp), 0.5f) << "from the start it captured";
    lamp->setActive(false);
    // The action runs out and leaves the manager although its last write is skipped, so the alpha
    // stays at 0.5 instead of reaching 0.
    actions->advance(1.0f, 1.0f);
    EXPECT_FLOAT_EQ(alpha(lamp), 0.5f) << "nor at its end";
    EXPECT_EQ(actions->numActions(), 0u);

    // Without the flag the game's fade writes regardless.
    actions->runAction(new Fade(lamp->handle, 1.0f, Color4f(0.0f, 0.0f, 0.0f, 0.0f), false));
    actions->advance(1.0f, 1.0f);
    EXPECT_EQ(lamp->blendColor(), Color4f(0.0f, 0.0f, 0.0f, 0.0f));
}

struct SetterCase {
    const char* name;
    // Returns a new action on each call. The test gives two of them to the manager and keeps the
    // third itself.
    std::function<ActionBase*(PoolHandle)> make;
    std::function<bool(const LampRenderer*)> applied;
};

TEST_F(NodeActionTest, OneShotSettersSetTheirValueAndLeaveAGoneComponentAlone)
{
    const SetterCase cases[] = {
        {"SetAlpha", [](PoolHandle h) { return new SetAlpha(h, 0.25f); },
         [](const LampRenderer* l) { return l->blendColor().a == 0.25f; }},
        {"SetBlendColor", [](PoolHandle h) { return new SetBlendColor(h, Color4f(0.5f, 0.0f, 1.0f, 1.0f)); },
         [](const LampRenderer* l) {
             return l->blendColor() == Color4f(0.5f, 0.0f, 1.0f, 1.0f) &&
                    l->savedBlendColor() == Color4f(0.5f, 0.0f, 1.0f, 1.0f);
         }},
        {"SetSize", [](PoolHandle h) { return new SetSize(h, V2f(3.0f, 4.0f)); },
         [](const LampRenderer* l) { return l->size() == V2f(3.0f, 4.0f); }},
    };
    Node* node = NodeManager::create("fixtures", FixedSymbol());
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.name);
        LampRenderer* live = addLamp(node);
        LampRenderer* gone = addLamp(node);
        actions->runAction(c.make(live->handle));
        actions->runAction(c.make(gone->handle));
        // Removed after its action was queued but before the first frame, so the action has to
        // find out from the handle, when it fires, that the component is gone.
        node->removeComponent(gone, true);
        actions->advance(0.1f, 0.1f);
        EXPECT_TRUE(c.applied(live));
        // Released, gone is left alone (in sanitizer builds its slot is
        // poisoned: a write by the action would have been reported).
        EXPECT_TRUE(isReleased(gone));
        if constexpr (!Poison::enabled) {
            EXPECT_FALSE(c.applied(gone));
        }
        // Undone: the same value again.
        live->setAlpha(1.0f);
        live->setSavedBlendColor(Color4f(1.0f, 1.0f, 1.0f, 1.0f));
        live->setSize(V2f(1.0f, 1.0f));
        // This action is not given to the manager, so the test frees it. It was never run either:
        // undo needs no earlier step.
        std::unique_ptr<ActionBase> again(c.make(live->handle));
        again->undo();
        EXPECT_TRUE(c.applied(live));
    }
}

TEST_F(NodeActionTest, SetTextOnADestroyedLabelDoesNothing)
{
    Node* node = NodeManager::create("sign", FixedSymbol());
    auto* label = static_cast<BitmapFontLabel*>(node->addComponent(FixedSymbolize("BitmapFontLabel")));
    ASSERT_NE(label, nullptr);
    node->initComponent(label);
    label->setText("open");
    // Copied while the label lives, because the handle is resolved again after the removal, when
    // label must no longer be read.
    const PoolHandle handle = label->handle;
    actions->runAction(new SetText(handle, "welcome"));
    actions->advance(0.1f, 0.1f);
    EXPECT_EQ(label->text(), "welcome");

    actions->runAction(new SetText(handle, "closed"));
    node->removeComponent(label, true);
    actions->advance(0.1f, 0.1f);
    EXPECT_EQ(resolveComponent<BitmapFontLabel>(handle), nullptr);
    EXPECT_TRUE(isReleased(label));
    EXPECT_EQ(actions->numActions(), 0u);
}

} // namespace KRN::Test
