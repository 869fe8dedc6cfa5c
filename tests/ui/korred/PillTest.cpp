// Pills: the events of a click and of a release away from the pill, the
// pressed look and the clipboard keys they swallow.
#include "widgets/HandlesTestSupport.h"

#include "platform/os/System.h"
#include "ui/korred/widget-extensions/Controls/Pill.h"

#include <gtest/gtest.h>

using namespace Widgets;

namespace {

class PillTest : public HandlesTest::HandlesFixture {
protected:
    PillTest()
    {
        pill = new Controls::Pill(canvas);
        pill->SetPos(100, 100);
        pill->SetText("lamp", true);
        log.Listen(pill->onDown, "down");
        log.Listen(pill->onPress, "press");
        log.Listen(pill->onUp, "up");
    }

    Controls::Pill* pill;
    HandlesTest::EventLog log;
};

TEST_F(PillTest, AClickPressesAndAReleaseElsewhereDoesNot)
{
    struct Case {
        const char* what;
        Point release;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"released on it", {150, 110}, {"down", "press", "up"}},
        {"released outside", {400, 400}, {"down", "up"}},
    };
    for (const Case& c : cases) {
        log.entries.clear();
        MoveTo(150, 110);
        Press(true);
        EXPECT_EQ(MouseFocus, pill) << c.what;
        EXPECT_TRUE(pill->IsPressed()) << c.what;
        MoveTo(c.release.x, c.release.y);
        Press(false);
        EXPECT_EQ(log.entries, c.events) << c.what;
        EXPECT_FALSE(pill->IsPressed()) << c.what;
        EXPECT_EQ(MouseFocus, nullptr) << c.what;
    }
}

TEST_F(PillTest, DrawnInItsWhiteColourAndSelectedUntilTheNextRelease)
{
    Draw();
    auto pills = skin.Of("Pill");
    ASSERT_EQ(pills.size(), 1u);
    EXPECT_FALSE(pills[0].a);
    EXPECT_EQ(skin.pillColors.back(), Colors::White);

    pill->SetSelected(true);
    Draw();
    pills = skin.Of("Pill");
    ASSERT_EQ(pills.size(), 1u);
    EXPECT_TRUE(pills[0].a) << "drawn selected";
    EXPECT_FALSE(pills[0].b) << "not hovered";

    Click(150, 110);
    MoveTo(400, 400);
    Draw();
    pills = skin.Of("Pill");
    ASSERT_EQ(pills.size(), 1u);
    EXPECT_FALSE(pills[0].a) << "the release cleared it";
}

// With the canvas holding the keys, the accelerators reach every control in
// the tree; the pill takes Ctrl+C, X and V before the control after it.
TEST_F(PillTest, CtrlCXAndVAreTakenByThePillAndLeaveTheClipboard)
{
    KRN::System::useProcessClipboard(true);
    KRN::System::setClipboardText("before");
    std::vector<std::string> heard;
    auto* later = new WidgetsTest::Probe(canvas, "later", heard);
    for (const char* key : {"Ctrl + c", "Ctrl + x", "Ctrl + v"})
        later->AddAccelerator(key);
    KeyboardFocus = canvas;

    Widgets::Input::KeyData.KeyState[Widgets::Key::Control] = true;
    for (wchar_t chr : {L'c', L'x', L'v'})
        EXPECT_TRUE(canvas->InputCharacter(chr)) << char(chr);
    Widgets::Input::KeyData.KeyState[Widgets::Key::Control] = false;
    EXPECT_TRUE(heard.empty()) << heard.front();
    EXPECT_EQ(KRN::System::getClipboardText(), "before");

    // Without the pill, the control after it would have them.
    delete pill;
    Widgets::Input::KeyData.KeyState[Widgets::Key::Control] = true;
    EXPECT_TRUE(canvas->InputCharacter(L'c'));
    Widgets::Input::KeyData.KeyState[Widgets::Key::Control] = false;
    EXPECT_EQ(heard, (std::vector<std::string>{"later accelerated"}));
    KRN::System::useProcessClipboard(false);
}

} // namespace
