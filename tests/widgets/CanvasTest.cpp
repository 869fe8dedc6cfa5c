// The canvas: delayed deletion, the frame's think and render, the tooltip's
// place and the size animations on the toolkit clock.
#include "WidgetsTestSupport.h"

#include "widgets/Anim.h"
#include "widgets/Controls/WindowControl.h"
#include "widgets/ToolTip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Widgets;

namespace {

// Kept outside the fixture because destructors write to it and have no other way to report. It
// outlives each test, so the fixture's constructor empties it.
std::vector<std::string> deleteLog;

// Writes down its destruction; may queue another control when it goes.
struct Mortal : Controls::Base {
    Mortal(Controls::Base* parent, std::string name_) : Controls::Base(parent), name(std::move(name_)) {}
    // The name is logged before the base class destructor runs, and that one deletes the children.
    // A parent therefore stands before its child in the log.
    ~Mortal() override
    {
        deleteLog.push_back(name);
        if (queueOnDeath)
            queueOnDeath->DelayedDelete();
    }
    std::string name;
    Controls::Base* queueOnDeath = nullptr;
};

struct MortalWindow : Controls::WindowControl {
    using Controls::WindowControl::WindowControl;
    ~MortalWindow() override { deleteLog.push_back("window"); }
};

class CanvasTest : public WidgetsTest::CanvasFixture {
protected:
    CanvasTest() { deleteLog.clear(); }
};

} // namespace

// DelayedDelete hides the control at once but leaves it alive until the next think. Here b is
// queued twice and then deleted by hand, so its destructor must clear every trace of it from the
// queue. The log shows b once, from the plain delete, and then a from the think.
TEST_F(CanvasTest, AQueuedControlGoesAtTheNextThinkAndNotTwiceWhenDeletedBefore)
{
    auto* a = new Mortal(canvas, "a");
    auto* b = new Mortal(canvas, "b");
    a->DelayedDelete();
    b->DelayedDelete();
    b->DelayedDelete();
    EXPECT_TRUE(deleteLog.empty());
    EXPECT_TRUE(a->Hidden());

    delete b;
    canvas->DoThink();

    EXPECT_EQ(deleteLog, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(canvas->NumChildren(), 0u);
}

// Queued, then moved out of the canvas's tree (a modal window leaves its
// layer as it goes) and deleted by its owner: the queue lets it go.
TEST_F(CanvasTest, AQueuedControlDeletedAfterLeavingTheTreeIsNotDeletedAgain)
{
    struct Case {
        const char* name;
        Controls::Base* (*make)(Controls::Canvas*);
    };
    // Each maker queues a control that is no longer a direct child of the canvas by the time it is
    // deleted, so the queue cannot rely on the parent chain to learn of its end. The lambdas
    // capture nothing, which lets them convert to the plain function pointer in Case.
    const std::vector<Case> cases = {
        {"unparented control",
         [](Controls::Canvas* canvas) -> Controls::Base* {
             auto* control = new Mortal(canvas, "control");
             control->DelayedDelete();
             control->SetParent(nullptr);
             return control;
         }},
        {"modal window",
         [](Controls::Canvas* canvas) -> Controls::Base* {
             auto* window = new MortalWindow(canvas);
             window->MakeModal(false);
             window->DelayedDelete();
             return window;
         }},
    };
    for (const Case& c : cases) {
        deleteLog.clear();
        Controls::Base* control = c.make(canvas);

        delete control;
        canvas->ProcessDelayedDeletes();

        EXPECT_EQ(deleteLog.size(), 1u) << c.name;
        EXPECT_EQ(canvas->NumChildren(), 0u) << c.name << ": a modal layer goes too";
    }
}

TEST_F(CanvasTest, WhatADestructorQueuesGoesInTheSamePassAfterTheRest)
{
    auto* a = new Mortal(canvas, "a");
    auto* b = new Mortal(canvas, "b");
    auto* c = new Mortal(canvas, "c");
    // When the pass deletes a, its destructor adds c to the very queue being worked through. The
    // pass has to cope with a queue that grows under it: c lands behind b and still goes in the
    // same call.
    a->queueOnDeath = c;
    a->DelayedDelete();
    b->DelayedDelete();

    canvas->ProcessDelayedDeletes();

    EXPECT_EQ(deleteLog, (std::vector<std::string>{"a", "b", "c"}));
}

// Deleting the parent deletes the child too, while the child still waits in the queue. Its entry
// must go with it, or the pass would delete it a second time.
TEST_F(CanvasTest, AQueuedChildOfAQueuedParentGoesWithItsParentOnly)
{
    auto* parent = new Mortal(canvas, "parent");
    auto* child = new Mortal(parent, "child");
    parent->DelayedDelete();
    child->DelayedDelete();

    canvas->ProcessDelayedDeletes();

    EXPECT_EQ(deleteLog, (std::vector<std::string>{"parent", "child"}));
}

TEST_F(CanvasTest, TheRenderThinksDrawsTheBackgroundAndTreeAndDeletesWhatTheDrawingQueued)
{
    struct Painter : Controls::Base {
        using Controls::Base::Base;
        void Render(Skin::Base* skin) override
        {
            skin->GetRender()->DrawFilledRect(Rect(1, 1, 2, 2));
            // The victim is queued while the tree is being drawn, when deleting it at once could
            // pull a control out from under the walk. Clearing the pointer keeps a later render
            // from touching the deleted control.
            if (victim) {
                victim->DelayedDelete();
                victim = nullptr;
            }
        }
        Controls::Base* victim = nullptr;
    };
    auto* panel = new Controls::Base(canvas);
    panel->Dock(Pos::Fill);
    auto* painter = new Painter(panel);
    painter->SetPos(10, 20);
    painter->victim = new Mortal(canvas, "victim");
    canvas->SetDrawBackground(true);
    canvas->SetBackgroundColor(Color(9, 8, 7, 255));

    canvas->RenderCanvas();

    // The docked panel already fills the canvas, so the render ran a layout before drawing. The
    // background comes first in the list, then the painter's rectangle, moved from (1, 1) by its
    // position (10, 20) to (11, 21).
    EXPECT_EQ(panel->GetBounds(), Rect(0, 0, 800, 600));
    EXPECT_EQ(renderer.colors, (std::vector<Color>{Color(9, 8, 7, 255)}));
    EXPECT_EQ(renderer.rects, (std::vector<Rect>{Rect(0, 0, 800, 600), Rect(11, 21, 2, 2)}));
    EXPECT_EQ(deleteLog, (std::vector<std::string>{"victim"}));
    EXPECT_FALSE(canvas->NeedsRedraw());
}

TEST_F(CanvasTest, AHiddenCanvasDoesNotThink)
{
    auto* a = new Mortal(canvas, "a");
    a->DelayedDelete();
    // A hidden canvas skips the whole think, its delete queue included. The queue is kept, so the
    // control goes at the first think after Show.
    canvas->Hide();
    canvas->DoThink();
    EXPECT_TRUE(deleteLog.empty());
    canvas->Show();
    canvas->DoThink();
    EXPECT_EQ(deleteLog, (std::vector<std::string>{"a"}));
}

TEST_F(CanvasTest, TheScaleReachesTheRendererAndAChangeAsksForARedraw)
{
    // Rendering clears the redraw flag first. Setting the scale to the 1.0 it already has must
    // leave the flag down; only a real change raises it.
    canvas->Render(&skin);
    ASSERT_FALSE(canvas->NeedsRedraw());
    canvas->SetScale(1.0f);
    EXPECT_FALSE(canvas->NeedsRedraw());

    canvas->SetScale(2.0f);
    EXPECT_EQ(renderer.Scale(), 2.0f);
    EXPECT_EQ(canvas->Scale(), 2.0f);
    EXPECT_TRUE(canvas->NeedsRedraw());
}

TEST_F(CanvasTest, TheCanvasIsItsChildrensCanvasAndTheirMaster)
{
    auto* window = new Controls::Base(canvas);
    auto* inside = new Controls::Base(window);

    EXPECT_EQ(inside->GetCanvas(), canvas);
    EXPECT_EQ(canvas->GetCanvas(), canvas);
    // A control's master is its ancestor standing directly under the canvas: window is its own
    // master, and inside gets window as well.
    EXPECT_EQ(window->GetMaster(), window);
    EXPECT_EQ(inside->GetMaster(), window);
    EXPECT_TRUE(canvas->GetKeyboardInputEnabled());
    EXPECT_EQ(canvas->GetBackgroundColor(), Color(1, 1, 1, 1));
}

// 40 x 10 on the 800 x 600 canvas: centred above the pointer, 2.5 heights up,
// pushed off the left edge by half its width; the right-edge rule counts from
// that pushed-in limit.
TEST_F(CanvasTest, TheTooltipSitsAboveThePointerAndKeepsOffTheEdges)
{
    struct Case {
        Point pointer;
        Point expected;
    };
    // At (400, 100) the tip starts at 400 - 20 = 380 and 100 - 25 = 75. At x 5 it would start at
    // -15 and is put at 20. At x 790 it would start at 770 and is held at 800 - 40 - 20 = 740. At
    // y 4 it would start at -21 and is put at 5, half its height.
    const std::vector<Case> cases = {
        {{5, 100}, {20, 75}},
        {{790, 100}, {740, 75}},
        {{400, 100}, {380, 75}},
        {{400, 4}, {380, 5}},
    };
    auto* button = new Controls::Base(canvas);
    // The button covers the whole canvas, so it stays the hovered control for every pointer in the
    // table. The final check in the loop makes sure that drawing the tip put the render offset
    // back.
    button->SetBounds(0, 0, 800, 600);
    auto* tip = new Controls::Base(canvas);
    tip->SetSize(40, 10);
    button->SetToolTip(tip);

    for (const Case& c : cases) {
        skin.toolTips.clear();
        canvas->InputMouseMoved(c.pointer.x, c.pointer.y, 0, 0);
        ASSERT_EQ(ToolTip::g_ToolTip, button);

        ToolTip::RenderToolTip(&skin);

        ASSERT_EQ(skin.toolTips.size(), 1u);
        EXPECT_EQ(skin.toolTips[0].tip, tip);
        EXPECT_EQ(skin.toolTips[0].offset, c.expected) << c.pointer.x << "," << c.pointer.y;
        EXPECT_EQ(renderer.GetRenderOffset(), Point());
    }
}

TEST_F(CanvasTest, AnimationsChangeTheSizeOverTimeAndHideOrShowAtTheEnd)
{
    struct Step {
        double time;
        int width;
        bool hidden;
    };
    struct Case {
        const char* name;
        void (*start)(Controls::Base*);
        bool startsHidden;
        std::vector<Step> steps;
    };
    // The last two numbers of a start call are the delay and the easing power. Eased by 2, half
    // the time gives 0.5 * 0.5 = 0.25 of the way, so 100 shrinks to 75. With a delay of 0.5, time
    // 1.0 is half way through and the width is 50. The hidden state changes only when an animation
    // ends.
    const std::vector<Case> cases = {
        {"out", [](Controls::Base* c) { c->Anim_WidthOut(1, true, 0, 1); }, false,
         {{0.0, 100, false}, {0.5, 50, false}, {1.0, 0, true}}},
        {"out eased, kept", [](Controls::Base* c) { c->Anim_WidthOut(1, false, 0, 2); }, true,
         {{0.5, 75, true}, {1.5, 0, false}}},
        {"in", [](Controls::Base* c) { c->Anim_WidthIn(1, 0, 1); }, true, {{0.5, 50, true}, {1.0, 100, false}}},
        {"in late", [](Controls::Base* c) { c->Anim_WidthIn(1, 0.5, 1); }, true,
         {{0.25, 0, true}, {1.0, 50, true}, {2.0, 100, false}}},
    };

    for (const Case& c : cases) {
        // The clock goes back before the animation is started, because its times are counted from
        // the clock at that moment.
        clock.Set(0.0);
        auto* control = new Controls::Base(canvas);
        control->SetSize(100, 20);
        control->SetHidden(c.startsHidden);
        c.start(control);
        if (std::string(c.name).starts_with("in")) {
            EXPECT_EQ(control->Width(), 0) << c.name;
        }
        for (const Step& step : c.steps) {
            clock.Set(step.time);
            canvas->DoThink();
            EXPECT_EQ(control->Width(), step.width) << c.name << " at " << step.time;
            EXPECT_EQ(control->Hidden(), step.hidden) << c.name << " at " << step.time;
        }
        // Finished animations leave, the control's list stays until it goes.
        ASSERT_EQ(Anim::g_Animations.count(control), 1u);
        // The index operator would insert an empty list for an absent control, so the count is
        // asserted first.
        EXPECT_TRUE(Anim::g_Animations[control].empty());
        delete control;
        EXPECT_EQ(Anim::g_Animations.count(control), 0u);
    }
}

TEST_F(CanvasTest, ADeletedControlsAnimationsEndWithIt)
{
    auto* control = new Controls::Base(canvas);
    control->SetSize(100, 100);
    control->Anim_WidthOut(1, true, 0, 1);
    control->Anim_HeightIn(1, 0, 1);
    // Half way through, both animations stand at 50, one shrinking and one growing. After the
    // control is deleted, the think at 1.0 would write to freed memory if either had stayed in the
    // global map.
    clock.Set(0.5);
    canvas->DoThink();
    EXPECT_EQ(control->GetBounds(), Rect(0, 0, 50, 50));

    control->DelayedDelete();
    canvas->DoThink();
    clock.Set(1.0);
    canvas->DoThink();

    EXPECT_EQ(Anim::g_Animations.size(), 0u);
}
