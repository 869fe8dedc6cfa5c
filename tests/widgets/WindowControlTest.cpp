// Windows: their parts and minimum size, closing and showing, which one is
// on top, dragging by the title, and modal windows with their layer, which
// must never outlive the window or its old parent and stays over every
// pop-up and window that is not part of it.
#include "WidgetsTestSupport.h"

#include "widgets/Controls/Dragger.h"
#include "widgets/Controls/ImageButton.h"
#include "widgets/Controls/Label.h"
#include "widgets/Controls/PopUpWindow.h"
#include "widgets/Controls/WindowControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Widgets;
using Controls::WindowControl;
using ControlsInternal::Modal;
using WidgetsTest::Probe;

namespace {

// Writes down the window and layer drawings.
struct WindowSkin : WidgetsTest::RecordingSkin {
    // The arguments of one DrawWindow call. The entries stand in drawing order, so the tests read
    // the stacking from them, the rearmost window first.
    struct WindowDraw {
        Controls::Base* window;
        int topHeight;
        bool inFocus;
    };
    void DrawWindow(Controls::Base* c, int topHeight, bool inFocus) override
    {
        windows.push_back({c, topHeight, inFocus});
    }
    void DrawModalControl(Controls::Base* c) override { layers.push_back(c); }

    std::vector<WindowDraw> windows;
    std::vector<Controls::Base*> layers;
};

// Counts destructor runs, which lets a test tell a window that is hidden or queued from one that
// is gone, and one deletion from two. The counter belongs to the test and must outlive the window.
struct CountedWindow : WindowControl {
    CountedWindow(Controls::Base* parent, int& destroyed_) : WindowControl(parent), destroyed(destroyed_) {}
    ~CountedWindow() override { ++destroyed; }
    int& destroyed;
};

class WindowTest : public WidgetsTest::CanvasFixture {
protected:
    WindowTest()
    {
        // The base fixture has already given the canvas its plain recording skin. This one takes
        // its place and shares the same renderer.
        windowSkin.SetRender(&renderer);
        canvas->SetSkin(&windowSkin);
    }
    // windowSkin is destroyed before the base fixture's destructor releases the canvas. Handing
    // back the base's skin first keeps the canvas from holding a pointer to a dead one.
    ~WindowTest() override { canvas->SetSkin(&skin); }

    // A think lays the tree out; a render thinks and draws it.
    void Think() { canvas->DoThink(); }
    void Draw()
    {
        // The lists are emptied first, so they hold the drawings of one frame.
        windowSkin.windows.clear();
        windowSkin.layers.clear();
        canvas->RenderCanvas();
    }
    Point CentreOf(Controls::Base* c)
    {
        // Clicks are given in canvas coordinates, while a control's own position is relative to
        // its parent. The result is right only once the control has been laid out, so a test
        // thinks before asking.
        const Point at = c->LocalPosToCanvas(Point(0, 0));
        return Point(at.x + c->Width() / 2, at.y + c->Height() / 2);
    }
    void ClickAt(Point p)
    {
        // Far enough apart in time never to make a double click.
        clickTime += 1.0;
        clock.Set(clickTime);
        Click(p.x, p.y);
    }
    // Finds the layers among the canvas's direct children. A layer queued for deletion still
    // counts until the next think.
    std::vector<Modal*> Layers()
    {
        std::vector<Modal*> found;
        for (Controls::Base* c : canvas->GetOwnChildren())
            if (auto* modal = dynamic_cast<Modal*>(c))
                found.push_back(modal);
        return found;
    }

    WindowSkin windowSkin;
    double clickTime = 0.0;
    std::vector<std::string> log;
};

} // namespace

TEST_F(WindowTest, ANewWindowHasItsTitleBarTitleCloseButtonAndInnerPanelAndIsAtLeast100By40)
{
    auto* window = new WindowControl(canvas);
    // Both sides are below the minimum, so 50 x 20 becomes 100 x 40 while the position is kept.
    window->SetBounds(0, 0, 50, 20);
    EXPECT_EQ(window->GetBounds(), Rect(0, 0, 100, 40));
    window->SetBounds(10, 20, 300, 200);
    Think();

    EXPECT_EQ(window->GetTitle()->GetText(), "Window");
    EXPECT_EQ(window->GetTitleBar()->Height(), 18);
    EXPECT_EQ(window->GetTitleBar()->Width(), 300) << "docked at the top, across the window";
    EXPECT_EQ(window->GetCloseButton()->GetName(), "closeButton");
    EXPECT_EQ(window->GetCloseButton()->X() + window->GetCloseButton()->Width(), 300) << "at the bar's right";
    EXPECT_FALSE(window->GetCloseButton()->IsTabable());
    EXPECT_FALSE(window->IsTabable());
    EXPECT_FALSE(window->GetKeyboardInputEnabled());

    auto* content = new Controls::Base(window);
    EXPECT_EQ(content->GetParent(), window);
    // GetParent names the window a control was made for, GetActualParent the panel whose list
    // holds it.
    EXPECT_EQ(content->GetActualParent(), window->GetInnerPanel()) << "content goes to the inner panel";
    EXPECT_EQ(window->GetInnerPanel()->GetPadding(), Padding(1, 1, 1, 1));
    EXPECT_EQ(window->GetInnerPanel()->Y(), 18) << "below the title bar";

    window->SetTitle("Dialog");
    EXPECT_EQ(window->GetTitle()->GetText(), "Dialog");
    Draw();
    ASSERT_EQ(windowSkin.windows.size(), 1u);
    // The skin is told where the title bar ends, so that it can draw the top part apart from the
    // rest.
    EXPECT_EQ(windowSkin.windows[0].topHeight, window->GetTitleBar()->Bottom());
    EXPECT_TRUE(windowSkin.windows[0].inFocus);
}

TEST_F(WindowTest, CloseHidesAndShowingBringsToTheFrontButDeleteOnCloseDeletesAtTheNextThink)
{
    int destroyed = 0;
    auto* first = new CountedWindow(canvas, destroyed);
    auto* second = new WindowControl(canvas);
    first->Close();
    EXPECT_TRUE(first->Hidden());
    // A think carries out queued deletions. The count staying at 0 shows that closing alone queued
    // none.
    Think();
    EXPECT_EQ(destroyed, 0) << "only hidden";
    EXPECT_TRUE(second->IsOnTop());

    first->Show();
    // The last child in the list is the one in front, so showing has to reorder the list as well
    // as clear the hidden state.
    EXPECT_EQ(canvas->GetOwnChildren().back(), first) << "shown again in front";
    EXPECT_TRUE(first->IsOnTop());
    EXPECT_FALSE(second->IsOnTop());

    first->DeleteOnClose = true;
    first->Close();
    EXPECT_EQ(destroyed, 0) << "queued, not yet deleted";
    Think();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(canvas->NumChildren(), 1u);
}

TEST_F(WindowTest, TheCloseButtonClosesAndANotClosableWindowHidesIt)
{
    auto* window = new WindowControl(canvas);
    window->SetBounds(100, 100, 200, 100);
    window->SetClosable(false);
    EXPECT_TRUE(window->GetCloseButton()->Hidden());
    window->SetClosable(true);
    EXPECT_FALSE(window->GetCloseButton()->Hidden());
    // The close button gets its docked place in the layout; without this think the click below
    // would aim at a stale position.
    Think();

    ClickAt(CentreOf(window->GetCloseButton()));
    EXPECT_TRUE(window->Hidden());
}

TEST_F(WindowTest, OfTwoWindowsTheLaterIsOnTopUntilATouchOnTheFirst)
{
    auto* first = new WindowControl(canvas);
    first->SetBounds(0, 0, 200, 100);
    auto* second = new WindowControl(canvas);
    second->SetBounds(300, 0, 200, 100);
    Think();
    EXPECT_FALSE(first->IsOnTop());
    EXPECT_TRUE(second->IsOnTop());

    // The point lies in the first window's content, below its title bar, and left of the second
    // window, which begins at x = 300.
    ClickAt(Point(100, 60));
    EXPECT_TRUE(first->IsOnTop());
    EXPECT_FALSE(second->IsOnTop());
    Draw();
    ASSERT_EQ(windowSkin.windows.size(), 2u);
    EXPECT_EQ(windowSkin.windows[0].window, second) << "drawn behind";
    EXPECT_FALSE(windowSkin.windows[0].inFocus);
    EXPECT_EQ(windowSkin.windows[1].window, first);
    EXPECT_TRUE(windowSkin.windows[1].inFocus);

    // A control that is not a window in front changes nothing.
    new Controls::Base(canvas);
    // The plain control is now last in the canvas's list, so the check has to pass over children
    // that are not windows.
    EXPECT_TRUE(first->IsOnTop());
}

TEST_F(WindowTest, OnTopLooksAtTheParentsOwnListSoAWindowInAnInnerPanelIsNeverOnTop)
{
    auto* framed = new WidgetsTest::Framed(canvas);
    auto* window = new WindowControl(framed);
    EXPECT_EQ(window->GetActualParent(), framed->inner);
    // The parent's own list holds just the decoration and the inner panel. The window is in the
    // panel's list, so it is not found in front even though it is the only window there.
    EXPECT_FALSE(window->IsOnTop());
    window->Touch();
    EXPECT_FALSE(window->IsOnTop());
    auto* loose = new WindowControl(nullptr);
    EXPECT_FALSE(loose->IsOnTop()) << "no parent";
    // Without a parent there is no control to delete it, so the test does.
    delete loose;
}

// A window brings itself to the front as it is made: inside another
// control's inner panel that must not add it to the control's own list too,
// where it would be deleted a second time.
TEST_F(WindowTest, ReorderingAControlOfAnInnerPanelLeavesItInThatPanelOnly)
{
    auto* framed = new WidgetsTest::Framed(canvas);
    auto* window = new WindowControl(framed);
    auto* other = new Controls::Base(framed);
    using Reorder = void (*)(Controls::Base*, Controls::Base*);
    // Lambdas without captures convert to plain function pointers, so one table can run all four
    // calls.
    const Reorder reorders[] = {
        [](Controls::Base* c, Controls::Base*) { c->BringToFront(); },
        [](Controls::Base* c, Controls::Base*) { c->SendToBack(); },
        [](Controls::Base* c, Controls::Base* o) { c->BringNextToControl(o, false); },
        [](Controls::Base* c, Controls::Base* o) { c->BringNextToControl(o, true); },
    };
    // Both lists are copied, so each comparison is with the state before any reordering.
    const Controls::Base::List own = framed->GetOwnChildren();
    const Controls::Base::List inner = framed->inner->GetOwnChildren();
    for (Reorder reorder : reorders) {
        reorder(window, other);
        // For a control held in an inner panel these calls change neither list. Even BringToFront
        // leaves the panel at window, other, where a real reorder would give other, window.
        EXPECT_EQ(framed->GetOwnChildren(), own);
        EXPECT_EQ(framed->inner->GetOwnChildren(), inner);
    }
    EXPECT_EQ(inner, (Controls::Base::List{window, other}));
}

TEST_F(WindowTest, DraggingTheTitleMovesTheWindowByThePointersWay)
{
    auto* window = new WindowControl(canvas);
    window->SetBounds(100, 100, 200, 100);
    Think();
    // The bar covers x from 100 to 300 and y from 100 to 118, so this point is on it.
    const Point grip(150, 108);
    canvas->InputMouseMoved(grip.x, grip.y, 0, 0);
    ASSERT_EQ(HoveredControl, window->GetTitleBar()) << "the title lets the pointer through to its bar";
    canvas->InputMouseButton(0, true);
    // The two moves add up to (30, 20) from the grip, which takes the window from (100, 100) to
    // (130, 120). Two steps show that the drag neither loses nor doubles the way already gone.
    canvas->InputMouseMoved(grip.x + 10, grip.y + 5, 10, 5);
    canvas->InputMouseMoved(grip.x + 30, grip.y + 20, 20, 15);
    canvas->InputMouseButton(0, false);
    EXPECT_EQ(window->GetBounds(), Rect(130, 120, 200, 100));
    canvas->InputMouseMoved(grip.x + 60, grip.y + 60, 30, 40);
    EXPECT_EQ(window->GetBounds(), Rect(130, 120, 200, 100)) << "released";
}

// Modal windows

TEST_F(WindowTest, AModalLayerCoversTheCanvasAndDrawsItsGroundUnlessAskedNotTo)
{
    struct Case {
        bool noBackground;
        size_t layerDraws;
    };
    for (const Case& c : {Case{false, 1u}, Case{true, 0u}}) {
        auto* window = new WindowControl(canvas);
        window->SetBounds(100, 100, 200, 100);
        window->MakeModal(c.noBackground);
        ASSERT_TRUE(window->IsModal());
        Modal* layer = window->GetModal();
        // The layer is put between the window and the canvas: the window becomes its child, and it
        // becomes the canvas's.
        EXPECT_EQ(window->GetParent(), layer);
        EXPECT_EQ(layer->GetParent(), canvas);
        EXPECT_EQ(canvas->GetOwnChildren().back(), layer) << "over everything";
        Think();
        EXPECT_EQ(layer->GetBounds(), Rect(0, 0, 800, 600));
        Draw();
        EXPECT_EQ(windowSkin.layers.size(), c.layerDraws) << "no background " << c.noBackground;
        ASSERT_EQ(windowSkin.windows.size(), 1u);
        // The window is compared with its siblings inside the layer, not with the windows on the
        // canvas.
        EXPECT_TRUE(windowSkin.windows[0].inFocus) << "the layer's only window";

        // A second call keeps the layer and its ground as they are.
        window->MakeModal(!c.noBackground);
        EXPECT_EQ(window->GetModal(), layer);
        EXPECT_EQ(layer->ShouldDrawBackground(), !c.noBackground);
        EXPECT_EQ(Layers().size(), 1u);
        // The canvas serves both rounds. Close queues the layer and the think deletes it; the
        // window stays behind hidden, so it adds no drawing to the count of the second round.
        window->Close();
        Think();
    }
}

TEST_F(WindowTest, TheLayerTakesEveryClickThatMissesTheWindowUntilCloseRemovesIt)
{
    auto* behind = new Probe(canvas, "behind", log);
    behind->SetBounds(0, 0, 90, 90);
    auto* home = new Controls::Base(canvas);
    home->SetBounds(0, 0, 800, 600);
    // The home lies over the probe and covers the whole canvas. With its mouse input off, clicks
    // pass through it, so only the layer can keep them from the probe.
    home->SetMouseInputEnabled(false);
    auto* window = new WindowControl(home);
    window->SetBounds(100, 100, 200, 100);
    window->MakeModal(false);
    Think();

    ClickAt(Point(40, 40));
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // log.
    EXPECT_TRUE(log.empty()) << log.front();
    EXPECT_EQ(HoveredControl, window->GetModal());

    window->Close();
    // Close moves the window out of the layer at once and only queues the layer. Were the window
    // still inside at the next think, it would be deleted along with it.
    EXPECT_EQ(window->GetParent(), home) << "back under its old parent";
    EXPECT_FALSE(window->IsModal());
    EXPECT_EQ(Layers().size(), 1u) << "queued";
    Think();
    EXPECT_TRUE(Layers().empty());
    ClickAt(Point(40, 40));
    // Exactly one press in the log means that the earlier click at the same point did not get
    // through.
    EXPECT_EQ(std::count(log.begin(), log.end(), "behind down 40,40"), 1) << "reachable again";

    window->Show();
    window->MakeModal(true);
    ASSERT_TRUE(window->IsModal());
    EXPECT_EQ(Layers().size(), 1u) << "a new layer";
    // The layer must be a fresh one, not the one that Close had marked for deletion.
    EXPECT_FALSE(window->GetModal()->IsDeleted());
}

TEST_F(WindowTest, AModalWindowDeletedByItsOwnerTakesItsLayerWithIt)
{
    // The owner may queue the window or delete it on the spot; the outcome after the next think
    // must be the same.
    for (bool delayed : {true, false}) {
        log.clear();
        auto* behind = new Probe(canvas, "behind", log);
        behind->SetBounds(0, 0, 90, 90);
        int destroyed = 0;
        auto* window = new CountedWindow(canvas, destroyed);
        window->SetBounds(100, 100, 200, 100);
        window->MakeModal(false);
        Think();
        if (delayed)
            window->DelayedDelete();
        else
            delete window;
        Think();
        // Window and layer go together, yet the window's destructor must run once, not again
        // through the layer's children.
        EXPECT_EQ(destroyed, 1);
        EXPECT_TRUE(Layers().empty()) << "delayed " << delayed;
        ClickAt(Point(40, 40));
        // A layer left behind would still cover the canvas and swallow this click.
        EXPECT_EQ(std::count(log.begin(), log.end(), "behind down 40,40"), 1) << "delayed " << delayed;
        // The next round makes its own probe in the same place, so this one has to go.
        delete behind;
    }
}

TEST_F(WindowTest, CloseAfterTheOldParentIsGonePutsTheWindowUnderTheCanvas)
{
    for (bool delayed : {true, false}) {
        auto* home = new Controls::Base(canvas);
        auto* window = new WindowControl(home);
        window->MakeModal(false);
        if (delayed)
            home->DelayedDelete();
        else
            delete home;
        // The window hangs under the layer by now, so it survives the deletion of its old parent.
        Think();
        window->Close();
        // The remembered parent no longer exists, so Close has to notice that and fall back on the
        // canvas instead of using the old pointer.
        EXPECT_EQ(window->GetParent(), canvas) << "delayed " << delayed;
        Think();
        EXPECT_TRUE(Layers().empty());
        // Close has merely hidden the window. Deleting it leaves the canvas clear for the second
        // round.
        delete window;
    }
}

TEST_F(WindowTest, DeletingTheLayerDeletesItsWindowWithoutQueuingTheLayerTwice)
{
    auto* window = new WindowControl(canvas);
    window->MakeModal(false);
    Modal* layer = window->GetModal();
    // Deleting the layer also deletes the window inside it. If the window's destructor queued the
    // layer in turn, the think below would work on a control that is already gone.
    delete layer;
    EXPECT_TRUE(Layers().empty());
    Think();
    EXPECT_EQ(canvas->NumChildren(), 0u);
}

TEST_F(WindowTest, AModalLayerStaysOverPopUpsAndWindowsThatAreNotPartOfItUntilItCloses)
{
    auto* button = new Controls::Base(canvas);
    button->SetBounds(300, 300, 60, 20);
    auto* popUp = new Controls::PopUpWindow(canvas);
    popUp->SetTarget(button, Pos::Top);
    auto* other = new WindowControl(canvas);
    other->SetBounds(500, 50, 200, 100);
    other->Hide();
    auto* dialog = new WindowControl(canvas);
    // The dialog spans (250, 250) to (550, 450) and so lies over the button, whose pop-up opens
    // above it at its top edge.
    dialog->SetBounds(250, 250, 300, 200);
    dialog->MakeModal(false);
    Modal* layer = dialog->GetModal();
    const auto front = [&] { return canvas->GetOwnChildren().back(); };
    // Whether a click at p goes to that control or one inside it.
    const auto takes = [&](Controls::Base* control, Point p) {
        // The hit may be a part inside the control, such as a title bar, so the search climbs
        // through the parents until it meets the control or runs out.
        for (Controls::Base* at = canvas->GetControlAt(p.x, p.y); at; at = at->GetParent())
            if (at == control)
                return true;
        return false;
    };

    // The button is laid out each think, and its pop-up placed again.
    Think();
    EXPECT_EQ(front(), layer);
    EXPECT_TRUE(takes(layer, CentreOf(popUp))) << "the pop-up takes no click";
    // Touching and showing normally bring a window to the front. Here they may reorder what lies
    // below the layer, but must not pass it.
    popUp->Touch();
    other->Show();
    other->Touch();
    Think();
    EXPECT_EQ(front(), layer);
    // The other window's centre is (600, 100), outside the dialog, so the click lands on the layer
    // itself.
    EXPECT_TRUE(takes(layer, CentreOf(other)));

    // What the dialog opens comes over it, but not over a dialog opened
    // from it in turn.
    auto* field = new Controls::Base(dialog);
    field->SetBounds(10, 10, 60, 20);
    // This pop-up is a child of the canvas too. What makes it part of the dialog is its target,
    // which lies inside the dialog's window.
    auto* fieldPopUp = new Controls::PopUpWindow(canvas);
    fieldPopUp->SetTarget(field, Pos::Top);
    Think();
    EXPECT_EQ(front(), fieldPopUp);
    auto* second = new WindowControl(canvas);
    second->MakeModal(false);
    Modal* secondLayer = second->GetModal();
    Think();
    // The second dialog's layer goes over the first layer and over the pop-up, whose target is not
    // inside the second dialog.
    EXPECT_EQ(front(), secondLayer);
    fieldPopUp->Touch();
    EXPECT_EQ(front(), secondLayer);
    second->Close();
    Think();
    // With the second layer gone, the field's pop-up is held back by nothing and is in front of
    // the first layer again.
    EXPECT_EQ(front(), fieldPopUp);

    // Closed, the dialog no longer holds the button's pop-up back.
    fieldPopUp->Hide();
    dialog->Close();
    Think();
    EXPECT_TRUE(Layers().empty());
    // The button is laid out in the think, which places its pop-up again, and this time no layer
    // keeps it from the front.
    EXPECT_EQ(front(), popUp);
    EXPECT_TRUE(takes(popUp, CentreOf(popUp)));
}
