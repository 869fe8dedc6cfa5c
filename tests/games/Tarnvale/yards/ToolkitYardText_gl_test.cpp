// The toolkit yard's text section on the editor's canvas: a label drawn in
// the editor's font, and two text boxes typed into, selected, copied from
// and pasted into through the engine's input signals.
#include "games/Tarnvale/yards/ToolkitYardLevel.h"

#include "Tarnvale/debug/GalleryText.h"
#include "Tarnvale/debug/ToolkitGallery.h"
#include "platform/System.h"
#include "widgets/Controls/Canvas.h"
#include "widgets/Controls/TextBox.h"

using namespace KRN;
using namespace KRN::Test;
using KorrinGames::GalleryText;

namespace {

// Wide enough for the section at the canvas's top right.
constexpr int Wide = 760;
constexpr int High = 140;

// The window's pixels, rows from the top as the toolkit counts them.
struct WideScreen {
    std::vector<unsigned char> rgba = std::vector<unsigned char>(size_t(Wide) * High * 4);
    WideScreen() { glReadPixels(0, 0, Wide, High, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data()); }
    Pixel at(int x, int y) const
    {
        const unsigned char* p = &rgba[size_t(((High - 1 - y) * Wide + x) * 4)];
        return {p[0], p[1], p[2], p[3]};
    }
    // Pixels of the rectangle for which the test holds.
    template <class Test>
    int count(const Widgets::Rect& r, Test test) const
    {
        int n = 0;
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x)
                n += test(at(x, y));
        return n;
    }
};

bool bright(const Pixel& p) { return p[0] > 150 && p[1] > 150 && p[2] > 150; }
bool white(const Pixel& p) { return p[0] > 250 && p[1] > 250 && p[2] > 250; }

// A control's rectangle on the canvas.
Widgets::Rect onCanvas(Widgets::Controls::Base* control, Widgets::Rect local)
{
    const Widgets::Point at = control->LocalPosToCanvas(Widgets::Point(local.x, local.y));
    return Widgets::Rect(at.x, at.y, local.w, local.h);
}

class ToolkitYardText : public ToolkitYardLevel {
protected:
    ToolkitYardText() : ToolkitYardLevel(Wide, High) {}

    void SetUp() override
    {
        ToolkitYardLevel::SetUp();
        System::useProcessClipboard(true);
    }
    void TearDown() override
    {
        System::useProcessClipboard(false);
        ToolkitYardLevel::TearDown();
    }

    // The yard with the editor on and its gallery built and laid out.
    GalleryText* start()
    {
        loadYard("toolkitYard");
        GUIManager* gui = the<GUIManager>();
        gui->init();
        gui->setActive(true);
        frame();
        Node* node = NodeManager::getNode(Symbolize("toolkitYard.gallery"));
        auto* gallery = node ? node->getComponent<KorrinGames::ToolkitGallery>() : nullptr;
        return gallery ? gallery->textSection() : nullptr;
    }
    // A left click at the middle of a control; engine y counts from the bottom.
    void click(Widgets::Controls::Base* control)
    {
        const Widgets::Rect r = onCanvas(control, Widgets::Rect(0, 0, control->Width(), control->Height()));
        const unsigned x = unsigned(r.x + r.w / 2);
        const unsigned y = unsigned(High - (r.y + r.h / 2));
        InputEvents::OnMouseDown.emit(x, y, Mouse::Left);
        InputEvents::OnMouseUp.emit(x, y, Mouse::Left);
    }
    // Control held, the window gives the letters as the characters 1 to 26.
    void ctrl(std::initializer_list<char> letters)
    {
        InputEvents::OnKeyPressed.emit(Key::LCTRL, false, true, false);
        for (char letter : letters)
            InputEvents::OnTextInput.emit(unsigned(letter - 'a' + 1));
        InputEvents::OnKeyReleased.emit(Key::LCTRL, false, true, false);
    }
};

} // namespace

TEST_F(ToolkitYardText, ALabelInTheEditorsFontDrawsInsideItsTextBoxOnlyAndWhite)
{
    GalleryText* section = start();
    ASSERT_NE(section, nullptr);
    ASSERT_LE(section->GetBounds().x + section->GetBounds().w, Wide);
    Widgets::Controls::Label* title = section->title();
    Widgets::Controls::Base* text = title->GetTextControl();
    const Widgets::Rect box = onCanvas(text, Widgets::Rect(0, 0, text->Width(), text->Height()));
    ASSERT_GT(box.w, 100);
    ASSERT_LE(box.x + box.w + 2, section->LocalPosToCanvas().x + section->Width());
    ASSERT_GT(box.h, 5);
    const WideScreen screen;

    EXPECT_GT(screen.count(box, bright), 100) << "glyph pixels inside the text's box";
    // Asked for red, the text still draws white.
    EXPECT_EQ(screen.count(box, [](const Pixel& p) { return p[0] > 100 && p[0] > p[1] + 40; }), 0);

    const Pixel ground{GalleryText::Background.r, GalleryText::Background.g, GalleryText::Background.b, 255};
    auto notGround = [&](const Pixel& p) { return p != ground; };
    const Widgets::Rect above(box.x - 2, box.y - 2, box.w + 4, 2);
    const Widgets::Rect below(box.x - 2, box.y + box.h, box.w + 4, 2);
    const Widgets::Rect left(box.x - 2, box.y, 2, box.h);
    const Widgets::Rect right(box.x + box.w, box.y, 2, box.h);
    for (const Widgets::Rect& band : {above, below, left, right})
        EXPECT_EQ(screen.count(band, notGround), 0) << "around the text at " << band.x << "," << band.y;
}

TEST_F(ToolkitYardText, TextTypedSelectedAndCopiedPastesIntoTheOtherBoxWithItsCaretAfterIt)
{
    GalleryText* section = start();
    ASSERT_NE(section, nullptr);
    Widgets::Controls::TextBox* first = section->first();
    Widgets::Controls::TextBox* second = section->second();

    click(first);
    EXPECT_TRUE(first->HasFocus());
    EXPECT_TRUE(the<WidgetManager>()->keyboardFocussed());
    for (char c : std::string("abc"))
        InputEvents::OnTextInput.emit(unsigned(c));
    EXPECT_EQ(first->GetText(), "abc");
    ctrl({'a', 'c'});
    EXPECT_EQ(first->GetSelection(), "abc");
    EXPECT_EQ(System::getClipboardText(), "abc");

    click(second);
    EXPECT_TRUE(second->HasFocus());
    ctrl({'v'});
    EXPECT_EQ(second->GetText(), "abc");
    EXPECT_EQ(second->GetCursorPos(), 3u);
    EXPECT_EQ(first->GetText(), "abc");

    frame();
    const WideScreen screen;
    const Widgets::Rect caret = onCanvas(second, second->GetCaretBounds());
    ASSERT_EQ(caret.w, 1);
    EXPECT_EQ(screen.count(caret, white), caret.h) << "the caret, a white line";
    const Widgets::Rect after(caret.x + 2, caret.y, 8, caret.h);
    EXPECT_EQ(screen.count(after, bright), 0) << "nothing right of the caret";
    Widgets::Controls::Base* text = second->GetTextControl();
    const Widgets::Rect typed = onCanvas(text, Widgets::Rect(0, 0, caret.x - text->LocalPosToCanvas().x, text->Height()));
    EXPECT_GT(screen.count(typed, bright), 10) << "the pasted text left of the caret";
    // The unfocused box shows its text without a caret.
    const Widgets::Rect firstCaret = onCanvas(first, second->GetCaretBounds());
    EXPECT_LT(screen.count(firstCaret, white), caret.h / 2);
}
