// Keyboard focus, key dispatch with its bubbling to the parent, and the
// accelerators, which fire whether or not their control is focused or shown.
#include "WidgetsTestSupport.h"

#include "common/TestSupport.h"
#include "platform/os/Logger.h"
#include "widgets/InputHandler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Widgets;

namespace {

// Shared by the probes and the listener, so one sequence shows the order in which different
// controls were called. SetUp empties it before each test.
std::vector<std::string> keyLog;

// Writes down its focus changes and the keys that reach it; answers the
// left key with what it is told to.
struct KeyProbe : Controls::Base {
    KeyProbe(Controls::Base* parent, std::string name_) : Controls::Base(parent), name(std::move(name_))
    {
        // Without this Focus would leave the focus where it was, as the test with the plain
        // control shows.
        SetKeyboardInputEnabled(true);
    }
    void OnKeyboardFocus() override { keyLog.push_back("gained " + name); }
    void OnLostKeyboardFocus() override { keyLog.push_back("lost " + name); }
    bool OnKeyLeft(bool down) override
    {
        keyLog.push_back(name + (down ? " left down" : " left up"));
        // The answer decides the bubbling: false lets the key go on to the parent, true stops it
        // at this control.
        return takesLeft;
    }
    bool OnKeyPress(int key, bool press) override
    {
        // Only Control and Alt are written down; other keys pass silently. The base call below
        // must stay, since it leads to OnKeyLeft and to the parent.
        if (key == Key::Control || key == Key::Alt)
            keyLog.push_back(name + " modifier");
        return Controls::Base::OnKeyPress(key, press);
    }
    // Reached through DefaultAccel, and also when an accelerator is added without a handler.
    void AcceleratePressed() override { keyLog.push_back(name + " accelerated"); }

    std::string name;
    bool takesLeft = false;
};

// Derives from Event::Handler so that it can be the target of an accelerator without being a
// control.
struct AccelListener : Event::Handler {
    void Save(Controls::Base* control) { keyLog.push_back("saved by " + control->GetName()); }
};

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override { keyLog.clear(); }
    // The focus is a global pointer, and the controls of the test body are gone by now, so it must
    // not be carried into the next test.
    void TearDown() override { KeyboardFocus = nullptr; }
};

} // namespace

TEST_F(KeyboardTest, TheOldFocusLosesItBeforeTheNewOneGainsIt)
{
    KeyProbe a(nullptr, "a"), b(nullptr, "b");
    a.Focus();
    ASSERT_TRUE(a.HasFocus());
    keyLog.clear();

    b.Focus();
    // Focusing the control that already has the focus adds no second entry.
    b.Focus();

    EXPECT_EQ(keyLog, (std::vector<std::string>{"lost a", "gained b"}));
    EXPECT_EQ(KeyboardFocus, &b);
}

TEST_F(KeyboardTest, OnlyAControlWithKeyboardInputTakesTheFocusAndBlurDropsOnlyItsOwn)
{
    KeyProbe a(nullptr, "a");
    Controls::Base plain(nullptr);
    a.Focus();

    // A control without keyboard input neither takes the focus nor removes it from a, and its Blur
    // leaves the focus of another control alone.
    plain.Focus();
    EXPECT_EQ(KeyboardFocus, &a);
    plain.Blur();
    EXPECT_EQ(KeyboardFocus, &a);

    keyLog.clear();
    a.Blur();
    EXPECT_EQ(KeyboardFocus, nullptr);
    EXPECT_EQ(keyLog, (std::vector<std::string>{"lost a"}));
}

TEST_F(KeyboardTest, AnUnhandledKeyReachesTheParentWhoseAnswerIsIgnored)
{
    KeyProbe parent(nullptr, "parent");
    // The parent would take the key, yet the calls on the child still return false: the caller
    // learns only what the child itself answered.
    parent.takesLeft = true;
    auto* child = new KeyProbe(&parent, "child");

    // Press and release both arrive in OnKeyLeft and differ in its flag, so one override covers
    // the two directions.
    EXPECT_FALSE(child->OnKeyPress(Key::Left, true));
    EXPECT_FALSE(child->OnKeyRelease(Key::Left));
    EXPECT_EQ(keyLog, (std::vector<std::string>{"child left down", "parent left down", "child left up",
                                                "parent left up"}));

    keyLog.clear();
    child->takesLeft = true;
    EXPECT_TRUE(child->OnKeyPress(Key::Left, true));
    EXPECT_EQ(keyLog, (std::vector<std::string>{"child left down"}));
}

TEST_F(KeyboardTest, ModifierKeysGoStraightToTheParent)
{
    KeyProbe parent(nullptr, "parent");
    auto* child = new Controls::Base(&parent);

    // Three keys but two entries, because the probe does not log Command. What is checked for
    // Command is just the answer false.
    for (int key : {int(Key::Control), int(Key::Alt), int(Key::Command)})
        EXPECT_FALSE(child->OnKeyPress(key, true));

    EXPECT_EQ(keyLog, (std::vector<std::string>{"parent modifier", "parent modifier"}));
}

TEST_F(KeyboardTest, TabIsAlwaysTakenAndNeverReachesTheParent)
{
    // The parent would log a Control or Alt but not a Tab, so the answers below carry most of this
    // test.
    KeyProbe parent(nullptr, "parent");
    auto* child = new Controls::Base(&parent);

    EXPECT_TRUE(child->OnKeyPress(Key::Tab, true));
    EXPECT_TRUE(child->OnKeyRelease(Key::Tab));
    EXPECT_TRUE(child->OnKeyTab(true));
    EXPECT_TRUE(keyLog.empty());
}

TEST_F(KeyboardTest, ShiftIsRememberedButPassedOn)
{
    KeyProbe parent(nullptr, "parent");
    auto* child = new Controls::Base(&parent);
    // Unlike Tab, Shift returns false for the press and for the release.
    EXPECT_FALSE(child->OnKeyPress(Key::Shift, true));
    EXPECT_FALSE(child->OnKeyShift(false));
}

TEST_F(KeyboardTest, AnAcceleratorFiresOnAHiddenUnfocusedGrandchildAndIsLogged)
{
    // Logging has to run while the accelerator is added, since the message checked at the end is
    // written at that moment.
    logger.start(true);
    Controls::Base root(nullptr);
    auto* panel = new Controls::Base(&root);
    auto* save = new KeyProbe(panel, "save");
    // The name is set before the accelerator is added because the message contains it.
    save->SetName("save");
    save->AddAccelerator("Ctrl + s");
    save->Hide();
    logger.stop();
    const std::string log = KRN::Test::readFile(logger.path());

    String text = "Ctrl + s";
    // The call starts at the root and finds the accelerator two levels down, on a control that is
    // hidden and was never focused.
    EXPECT_TRUE(root.HandleAccelerator(text));
    EXPECT_EQ(keyLog, (std::vector<std::string>{"save accelerated"}));
    EXPECT_NE(log.find("Added keyboard shortcut <Ctrl + s> to element 'save'"), std::string::npos) << log;
}

TEST_F(KeyboardTest, AcceleratorTextsAreComparedByteForByte)
{
    KeyProbe control(nullptr, "control");
    control.AddAccelerator("Ctrl + s", &KeyProbe::DefaultAccel, &control);

    // Other letter case, missing spaces and a trailing space each prevent a match, so callers must
    // build the text in exactly the form "Ctrl + s".
    for (const char* other : {"ctrl + s", "Ctrl+s", "Ctrl + S", "Ctrl + s "}) {
        String text = other;
        EXPECT_FALSE(control.HandleAccelerator(text)) << other;
    }
    EXPECT_TRUE(keyLog.empty());
}

TEST_F(KeyboardTest, AnAcceleratorAddedAgainReplacesTheEarlierOneAndMayCallAnotherHandler)
{
    Controls::Base root(nullptr);
    auto* button = new KeyProbe(&root, "button");
    button->SetName("button");
    AccelListener listener;
    button->AddAccelerator("Ctrl + Shift + s", &KeyProbe::DefaultAccel, button);
    // The same text with another handler replaces the entry instead of adding one. The size stays
    // 1, and only the listener is called below.
    button->AddAccelerator("Ctrl + Shift + s", &AccelListener::Save, &listener);
    EXPECT_EQ(button->Accelerators().size(), 1u);

    String text = "Ctrl + Shift + s";
    EXPECT_TRUE(root.HandleAccelerator(text));
    EXPECT_EQ(keyLog, (std::vector<std::string>{"saved by button"}));
}

TEST_F(KeyboardTest, AControlWhoseAcceleratorsNeedTheFocusStillAsksItsChildren)
{
    struct FocusOnly : KeyProbe {
        using KeyProbe::KeyProbe;
        // Limits the control's own accelerators to the time it has the focus.
        bool AccelOnlyFocus() override { return true; }
    };
    FocusOnly field(nullptr, "field");
    field.AddAccelerator("Ctrl + a", &KeyProbe::DefaultAccel, &field);
    auto* child = new KeyProbe(&field, "child");
    child->AddAccelerator("Ctrl + b", &KeyProbe::DefaultAccel, child);

    String a = "Ctrl + a", b = "Ctrl + b";
    // Nothing is focused yet. The field refuses its own text but still passes the other one to its
    // child, which answers without the focus.
    EXPECT_FALSE(field.HandleAccelerator(a));
    EXPECT_TRUE(field.HandleAccelerator(b));
    field.Focus();
    EXPECT_TRUE(field.HandleAccelerator(a));
    EXPECT_EQ(keyLog, (std::vector<std::string>{"child accelerated", "gained field", "field accelerated"}));
}

TEST_F(KeyboardTest, TheFocusHighlightIsDrawnOnlyForAFocusedTabableControl)
{
    WidgetsTest::RecordingSkin skin;
    KeyProbe control(nullptr, "control");
    control.SetBounds(4, 5, 30, 20);

    // Drawn once without the focus and once with it but not tabable; neither gives a highlight, so
    // both conditions are needed.
    control.RenderFocus(&skin);
    control.Focus();
    control.RenderFocus(&skin);
    EXPECT_TRUE(skin.highlights.empty());

    control.SetTabable(true);
    control.RenderFocus(&skin);
    ASSERT_EQ(skin.highlights.size(), 1u);
    EXPECT_EQ(skin.highlights[0].control, &control);
    // The rectangle is in the control's own coordinates: the position 4, 5 is gone and just the
    // size 30 by 20 remains.
    EXPECT_EQ(skin.highlights[0].rect, Rect(0, 0, 30, 20));
    EXPECT_EQ(skin.highlights[0].offset, 3);
}
