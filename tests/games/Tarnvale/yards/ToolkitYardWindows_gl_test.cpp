// The toolkit yard's windows: a "Dialog" button on the editor's canvas opens a
// modal window over the whole canvas; while it is open nothing behind it
// takes a click, its title drags it and its close button ends it. The test
// window is grown to hold the section.
#include "games/Tarnvale/yards/ToolkitYardLevel.h"
#include "games/Tarnvale/yards/ToolkitYardSections.h"

#include "widgets/Controls/ImageButton.h"

#include <set>

using namespace KRN;
using namespace KRN::Test;

namespace {

// Wide and high enough for the buttons and the windows sections.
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

class ToolkitYardWindows : public ToolkitYardLevel {
protected:
    ToolkitYardWindows() : ToolkitYardLevel(CanvasW, CanvasH) {}
};

} // namespace

TEST_F(ToolkitYardWindows, TheDialogIsModalOverTheCanvasMovesByItsTitleAndClosesByItsButton)
{
    Widgets::Controls::Canvas* canvas = openEditor();
    ASSERT_EQ(canvas->Width(), CanvasW);
    ASSERT_EQ(canvas->Height(), CanvasH);
    auto* buttons = new ButtonsSection(canvas);
    auto* section = new WindowsSection(canvas);
    frame();
    const Widgets::Rect sectionRect = canvasRect(section);
    EXPECT_EQ(sectionRect, WindowsSection::Bounds);
    // A piece of the canvas the layer will cover: the button's face.
    const Widgets::Point probe = middleOf(section->dialogButton());
    const Pixel plain = Shot({probe.x, probe.y, 1, 1}).at(probe.x, probe.y);

    click(probe);
    // Away from the button, so that it is drawn as before.
    const Widgets::Point away{4, CanvasH - 4};
    move(away);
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

    // Behind the layer the counting button and the dialog's own button take
    // no click.
    const Widgets::String counted = buttons->presses()->GetText();
    click(middleOf(buttons->counter()));
    EXPECT_EQ(Widgets::HoveredControl, dialog->GetModal());
    EXPECT_EQ(buttons->presses()->GetText(), counted);
    click(probe);
    frame();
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
    move(grip);
    down(grip);
    move({grip.x + 15, grip.y + 5});
    move({grip.x + 40, grip.y + 20});
    up({grip.x + 40, grip.y + 20});
    EXPECT_EQ(canvasRect(dialog), Widgets::Rect(before.x + 40, before.y + 20, before.w, before.h));
    frame();
    const Shot moved({inside.x + 40, inside.y + 20, inside.w, inside.h});
    int differing = 0;
    for (int y = 0; y < inside.h; ++y)
        for (int x = 0; x < inside.w; ++x)
            differing += was.at(inside.x + x, inside.y + y) != moved.at(inside.x + 40 + x, inside.y + 20 + y);
    EXPECT_EQ(differing, 0);

    click(middleOf(dialog->GetCloseButton()));
    move(away);
    frame();
    EXPECT_EQ(section->dialog(), nullptr) << "deleted on close";
    EXPECT_EQ(Shot({probe.x, probe.y, 1, 1}).at(probe.x, probe.y), plain) << "the layer is gone";
    click(middleOf(buttons->counter()));
    EXPECT_NE(buttons->presses()->GetText(), counted) << "the counting button counts again";
    const Widgets::String countedOnce = buttons->presses()->GetText();

    // A layer without its ground: nothing of it shows, yet it takes the clicks.
    auto* bare = new Widgets::Controls::WindowControl(canvas);
    bare->SetBounds(WindowsSection::DialogBounds);
    bare->DeleteOnClose = true;
    bare->MakeModal(true);
    frame();
    EXPECT_EQ(Shot({probe.x, probe.y, 1, 1}).at(probe.x, probe.y), plain) << "no layer pixels";
    click(middleOf(buttons->counter()));
    EXPECT_EQ(buttons->presses()->GetText(), countedOnce);
    bare->Close();
    frame();

    click(probe);
    frame();
    EXPECT_NE(section->dialog(), nullptr) << "the dialog's button takes clicks again";
}
