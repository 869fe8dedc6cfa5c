// The toolkit yard's text controls on the editor's canvas: a label drawn in
// the editor's font, and two text boxes typed into, selected, copied from
// and pasted into through the engine's input signals.
#include "games/Tarnvale/yards/ToolkitYardLevel.h"
#include "games/Tarnvale/yards/ToolkitYardSections.h"

#include "platform/os/System.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

// Wide enough for the section at the canvas's top right.
constexpr int Wide = 760;
constexpr int High = 140;

bool white(const Pixel& p) { return p[0] > 250 && p[1] > 250 && p[2] > 250; }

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

    // The yard with the editor on and the section built and laid out.
    TextSection* start()
    {
        auto* section = new TextSection(openEditor());
        frame();
        return section;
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
    TextSection* section = start();
    ASSERT_NE(section, nullptr);
    ASSERT_LE(section->GetBounds().x + section->GetBounds().w, Wide);
    Widgets::Controls::Label* title = section->title();
    Widgets::Controls::Base* text = title->GetTextControl();
    const Widgets::Rect box = canvasRect(text, Widgets::Rect(0, 0, text->Width(), text->Height()));
    ASSERT_GT(box.w, 100);
    ASSERT_LE(box.x + box.w + 2, section->LocalPosToCanvas().x + section->Width());
    ASSERT_GT(box.h, 5);
    const YardScreen shot = screen();

    EXPECT_GT(shot.count(box, brightPixel), 100) << "glyph pixels inside the text's box";
    // Asked for red, the text still draws white.
    EXPECT_EQ(shot.count(box, [](const Pixel& p) { return p[0] > 100 && p[0] > p[1] + 40; }), 0);

    const Pixel ground{TextSection::Background.r, TextSection::Background.g, TextSection::Background.b, 255};
    auto notGround = [&](const Pixel& p) { return p != ground; };
    const Widgets::Rect above(box.x - 2, box.y - 2, box.w + 4, 2);
    const Widgets::Rect below(box.x - 2, box.y + box.h, box.w + 4, 2);
    const Widgets::Rect left(box.x - 2, box.y, 2, box.h);
    const Widgets::Rect right(box.x + box.w, box.y, 2, box.h);
    for (const Widgets::Rect& band : {above, below, left, right})
        EXPECT_EQ(shot.count(band, notGround), 0) << "around the text at " << band.x << "," << band.y;
}

TEST_F(ToolkitYardText, TextTypedSelectedAndCopiedPastesIntoTheOtherBoxWithItsCaretAfterIt)
{
    TextSection* section = start();
    ASSERT_NE(section, nullptr);
    Widgets::Controls::TextBox* first = section->first();
    Widgets::Controls::TextBox* second = section->second();

    click(first);
    EXPECT_TRUE(first->HasFocus());
    EXPECT_TRUE(the<WidgetManager>()->keyboardFocussed());
    type("abc");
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
    const YardScreen shot = screen();
    const Widgets::Rect caret = canvasRect(second, second->GetCaretBounds());
    ASSERT_EQ(caret.w, 1);
    EXPECT_EQ(shot.count(caret, white), caret.h) << "the caret, a white line";
    const Widgets::Rect after(caret.x + 2, caret.y, 8, caret.h);
    EXPECT_EQ(shot.count(after, brightPixel), 0) << "nothing right of the caret";
    Widgets::Controls::Base* text = second->GetTextControl();
    const Widgets::Rect typed =
        canvasRect(text, Widgets::Rect(0, 0, caret.x - text->LocalPosToCanvas().x, text->Height()));
    EXPECT_GT(shot.count(typed, brightPixel), 10) << "the pasted text left of the caret";
    // The unfocused box shows its text without a caret.
    const Widgets::Rect firstCaret = canvasRect(first, second->GetCaretBounds());
    EXPECT_LT(shot.count(firstCaret, white), caret.h / 2);
}
