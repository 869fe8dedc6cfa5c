// The toolkit yard's windows section: the gallery's "Dialog" button opens a
// modal window over the whole canvas; while it is open nothing behind it
// takes a click, its title drags it and its close button ends it. The test
// window is grown to hold the section.
#include "games/Tarnvale/yards/ToolkitYardLevel.h"

#include "Tarnvale/debug/GalleryButtons.h"
#include "Tarnvale/debug/GalleryWindows.h"
#include "Tarnvale/debug/ToolkitGallery.h"
#include "ui/korred/WidgetManager.h"
#include "widgets/Controls/Button.h"
#include "widgets/Controls/Canvas.h"
#include "widgets/Controls/ImageButton.h"
#include "widgets/Controls/Label.h"
#include "widgets/Controls/WindowControl.h"

#include <set>
#include <vector>

using namespace KRN;
using namespace KRN::Test;
using KorrinGames::GalleryWindows;

namespace {

// Wide and high enough for every section of the gallery.
constexpr int CanvasW = 1152;
constexpr int CanvasH = 384;

// A rectangle of the drawn canvas, rows from the top as the toolkit counts them.
struct Shot {
    Shot(const Widgets::Rect& r) : rect(r), rgba(size_t(r.w * r.h * 4))
    {
        glReadPixels(r.x, CanvasH - r.y - r.h, r.w, r.h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    }
    Pixel at(int x, int y) const
    {
        const unsigned char* p = &rgba[size_t(((rect.h - 1 - (y - rect.y)) * rect.w + (x - rect.x)) * 4)];
        return {p[0], p[1], p[2], p[3]};
    }
    Widgets::Rect rect;
    std::vector<unsigned char> rgba;
};

Widgets::Point centreOf(Widgets::Controls::Base* c)
{
    const Widgets::Rect r = canvasRect(c);
    return {r.x + r.w / 2, r.y + r.h / 2};
}

class ToolkitYardWindows : public ToolkitYardLevel {
protected:
    ToolkitYardWindows() : ToolkitYardLevel(CanvasW, CanvasH) {}

    // Without drawing: the canvas thinks (layout, delayed deletes).
    void think() { the<WidgetManager>()->canvas()->DoThink(); }

    // Engine mouse positions count from the window's bottom.
    static void moveTo(Widgets::Point p) { InputEvents::OnMouseMoved.emit(unsigned(p.x), unsigned(CanvasH - p.y)); }
    static void press(Widgets::Point p)
    {
        moveTo(p);
        InputEvents::OnMouseDown.emit(unsigned(p.x), unsigned(CanvasH - p.y), Mouse::Left);
    }
    static void release(Widgets::Point p) { InputEvents::OnMouseUp.emit(unsigned(p.x), unsigned(CanvasH - p.y), Mouse::Left); }
    static void click(Widgets::Point p)
    {
        press(p);
        release(p);
    }
};

} // namespace

TEST_F(ToolkitYardWindows, TheDialogIsModalOverTheGalleryMovesByItsTitleAndClosesByItsButton)
{
    loadYard("toolkitYard");
    GUIManager* gui = the<GUIManager>();
    gui->init();
    gui->setActive(true);
    Node* node = NodeManager::getNode(Symbolize("toolkitYard.gallery"));
    ASSERT_NE(node, nullptr);
    auto* gallery = node->getComponent<KorrinGames::ToolkitGallery>();
    ASSERT_NE(gallery, nullptr);
    Widgets::Controls::Canvas* canvas = the<WidgetManager>()->canvas();
    ASSERT_EQ(canvas->Width(), CanvasW);
    ASSERT_EQ(canvas->Height(), CanvasH);

    frame();
    GalleryWindows* section = gallery->windowsSection();
    ASSERT_NE(section, nullptr);
    const Widgets::Rect sectionRect = canvasRect(section);
    EXPECT_EQ(sectionRect, GalleryWindows::Bounds);
    // A piece of the gallery the layer will cover: the button's face.
    const Widgets::Point probe = centreOf(section->dialogButton());
    const Pixel plain = Shot({probe.x, probe.y, 1, 1}).at(probe.x, probe.y);

    click(probe);
    // Away from the button, so that it is drawn as before.
    const Widgets::Point away{4, CanvasH - 4};
    moveTo(away);
    frame();
    Widgets::Controls::WindowControl* dialog = section->dialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->IsModal());

    // The layer's colour (25, 25, 25, 150) blended over what lies behind.
    const Pixel dimmed = Shot({probe.x, probe.y, 1, 1}).at(probe.x, probe.y);
    for (int c = 0; c < 3; ++c) {
        const double expected = plain[size_t(c)] * (1.0 - 150.0 / 255.0) + 25.0 * 150.0 / 255.0;
        EXPECT_NEAR(dimmed[size_t(c)], expected, 2.0) << "channel " << c;
    }

    // Behind the layer the gallery's counting button and the dialog's own
    // button take no click.
    KorrinGames::GalleryButtons* buttons = gallery->buttonsSection();
    ASSERT_NE(buttons, nullptr);
    const Widgets::String counted = buttons->presses()->GetText();
    click(centreOf(buttons->counter()));
    EXPECT_EQ(Widgets::HoveredControl, dialog->GetModal());
    EXPECT_EQ(buttons->presses()->GetText(), counted);
    click(probe);
    think();
    EXPECT_EQ(section->dialog(), dialog) << "no second dialog";

    // The title dragged by (40, 20): the window's pixels move by as much.
    const Widgets::Rect before = canvasRect(dialog);
    const Widgets::Rect inside{before.x + 4, before.y + 20, before.w - 8, before.h - 24};
    const Shot was(inside);
    std::set<Pixel> colours;
    for (int y = inside.y; y < inside.y + inside.h; ++y)
        colours.insert(was.at(inside.x + inside.w / 3, y));
    EXPECT_GE(colours.size(), 3u) << "the window's body and its boxes";
    const Widgets::Point grip{before.x + 30, before.y + 9};
    press(grip);
    moveTo({grip.x + 15, grip.y + 5});
    moveTo({grip.x + 40, grip.y + 20});
    release({grip.x + 40, grip.y + 20});
    EXPECT_EQ(canvasRect(dialog), Widgets::Rect(before.x + 40, before.y + 20, before.w, before.h));
    frame();
    const Shot moved({inside.x + 40, inside.y + 20, inside.w, inside.h});
    int differing = 0;
    for (int y = 0; y < inside.h; ++y)
        for (int x = 0; x < inside.w; ++x)
            differing += was.at(inside.x + x, inside.y + y) != moved.at(inside.x + 40 + x, inside.y + 20 + y);
    EXPECT_EQ(differing, 0);

    click(centreOf(dialog->GetCloseButton()));
    moveTo(away);
    frame();
    EXPECT_EQ(section->dialog(), nullptr) << "deleted on close";
    EXPECT_EQ(Shot({probe.x, probe.y, 1, 1}).at(probe.x, probe.y), plain) << "the layer is gone";
    click(centreOf(buttons->counter()));
    EXPECT_NE(buttons->presses()->GetText(), counted) << "the counting button counts again";
    const Widgets::String countedOnce = buttons->presses()->GetText();

    // A layer without its ground: nothing of it shows, yet it takes the clicks.
    auto* bare = new Widgets::Controls::WindowControl(canvas);
    bare->SetBounds(GalleryWindows::DialogBounds);
    bare->DeleteOnClose = true;
    bare->MakeModal(true);
    frame();
    EXPECT_EQ(Shot({probe.x, probe.y, 1, 1}).at(probe.x, probe.y), plain) << "no layer pixels";
    click(centreOf(buttons->counter()));
    EXPECT_EQ(buttons->presses()->GetText(), countedOnce);
    bare->Close();
    think();

    click(probe);
    think();
    EXPECT_NE(section->dialog(), nullptr) << "the dialog's button takes clicks again";
}
