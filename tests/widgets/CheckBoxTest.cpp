/*
 * Drives check boxes, radio buttons and radio groups with clicks and keys sent through the canvas
 * and checks the events they fire, in exact order, along with how they are drawn. Events go into
 * one shared log in the fixture's ears; Take hands the log over and empties it, so each check sees
 * what came since the last one. A test must therefore drop the events of its own setup before
 * acting. The toolkit clock is moved on between two clicks on the same control to keep them apart.
 * The groups add the rule that checking one option unchecks the one selected before.
 */
#include "ButtonsTestSupport.h"

#include "widgets/Controls/CheckBox.h"
#include "widgets/Controls/LabelClickable.h"
#include "widgets/Controls/RadioButton.h"
#include "widgets/Controls/RadioButtonController.h"

#include <utility>

namespace WidgetsTest {
namespace {

using Log = std::vector<std::string>;

class CheckBoxTest : public ButtonsFixture {
public:
    // Logs each event under its own word, with who in front so that two boxes can share the log.
    // It takes a CheckBox pointer and serves radio buttons as well.
    void ListenToBox(Controls::CheckBox* box, const std::string& who = "")
    {
        ears.Listen(box->onDown, who + "down");
        ears.Listen(box->onUp, who + "up");
        ears.Listen(box->onPress, who + "press");
        ears.Listen(box->onToggle, who + "toggle");
        ears.Listen(box->onChecked, who + "checked");
        ears.Listen(box->onUnChecked, who + "unchecked");
        ears.Listen(box->onCheckChanged, who + "changed");
    }
};

TEST_F(CheckBoxTest, AClickFiresTheSpecificEventThenTheChangeThenTheToggleButNeverAPress)
{
    auto* box = new Controls::CheckBox(canvas);
    box->SetPos(100, 100);
    EXPECT_FALSE(box->IsChecked()) << "made unchecked";
    ListenToBox(box);

    ClickOn(box);
    // The state changes between down and up: first the event for the new state, then the general
    // change, then the toggle. The press event is listened to as well, so its absence here is a
    // real check.
    EXPECT_EQ(ears.Take(), (Log{"down", "checked", "changed", "toggle", "up"}));
    EXPECT_TRUE(box->IsChecked());
    clock.Set(2.0);
    ClickOn(box);
    EXPECT_EQ(ears.Take(), (Log{"down", "unchecked", "changed", "toggle", "up"}));
    EXPECT_FALSE(box->IsChecked());

    box->SetChecked(false);
    EXPECT_TRUE(ears.Take().empty()) << "no change, no event";
}

TEST_F(CheckBoxTest, ACheckedRadioButtonIsNotUncheckedByAClick)
{
    auto* radio = new Controls::RadioButton(canvas);
    radio->SetPos(100, 100);
    ListenToBox(radio);
    ClickOn(radio);
    EXPECT_EQ(ears.Take(), (Log{"down", "checked", "changed", "toggle", "up"}));
    clock.Set(2.0);
    ClickOn(radio);
    // The second click still presses and releases the button, but with no state change none of the
    // three events between them is fired.
    EXPECT_EQ(ears.Take(), (Log{"down", "up"}));
    EXPECT_TRUE(radio->IsChecked());
}

TEST_F(CheckBoxTest, BoxesAreDrawnWithTheirCheckAndPressedStates)
{
    auto* box = new Controls::CheckBox(canvas);
    box->SetPos(100, 100);
    auto* radio = new Controls::RadioButton(canvas);
    radio->SetPos(200, 100);
    radio->SetChecked(true);
    // A box draws its face even without a background.
    box->SetShouldDrawBackground(false);
    // The mouse is held over the box at (100, 100), away from the radio at (200, 100), while the
    // frame is drawn. In the skin's record, first is the checked state and second the pressed
    // state, so each control shows one of the two.
    Press(105, 105);
    Frame();
    ASSERT_EQ(skin.Of(box).size(), 1u);
    EXPECT_EQ(skin.Of(box)[0].what, "check");
    EXPECT_FALSE(skin.Of(box)[0].first);
    EXPECT_TRUE(skin.Of(box)[0].second) << "pressed";
    ASSERT_EQ(skin.Of(radio).size(), 1u);
    EXPECT_EQ(skin.Of(radio)[0].what, "radio");
    EXPECT_TRUE(skin.Of(radio)[0].first);
    EXPECT_FALSE(skin.Of(radio)[0].second);
    Release(105, 105);
}

class RadioGroupTest : public CheckBoxTest {
public:
    RadioGroupTest()
    {
        group = new Controls::RadioButtonController(canvas);
        // Its options span its width; it takes their height.
        group->SetBounds(100, 100, 150, 10);
        ears.Listen(group->onSelectionChange, "selection");
    }
    Controls::RadioButtonController* group;
};

TEST_F(RadioGroupTest, TheFirstOptionIsSelectedAtOnceAndNamedByItsTextWhenUnnamed)
{
    // The empty name makes the option take its text as its name. Being the first option, it is
    // checked as it is added, which fires the selection event; Beta, added second, changes
    // nothing.
    Controls::LabeledRadioButton* alpha = group->AddOption("Alpha", "");
    EXPECT_EQ(alpha->GetName(), "Alpha");
    EXPECT_TRUE(alpha->GetRadioButton()->IsChecked());
    EXPECT_EQ(ears.Take(), (Log{"selection"}));
    EXPECT_EQ(group->GetSelected(), alpha);

    Controls::LabeledRadioButton* beta = group->AddOption("Beta", "b");
    EXPECT_EQ(beta->GetName(), "b");
    EXPECT_FALSE(beta->GetRadioButton()->IsChecked());
    EXPECT_TRUE(ears.Take().empty());
    EXPECT_EQ(group->GetSelectedName(), "Alpha");
    EXPECT_EQ(group->GetSelectedLabel(), "Alpha");
}

// Receivers of one event run in the order of their addresses. An ear that is
// part of the group's own object lies before or after the group's handler,
// so both orders of the test's ear and the group are tried.
struct OrderedEar : Event::Handler {
    // Writes into the same log as the other ears, so its place among their entries shows when it
    // was called.
    void Hear(Controls::Base*) { ears->heard.push_back(name); }
    Ears* ears = nullptr;
    std::string name;
};
// The ear is the first base and so sits at the lower address. The object holds two Event::Handler
// parts, one through each base, so callers must go through Ear() or the controller type to say
// which one they mean.
struct GroupAfterEar : OrderedEar, Controls::RadioButtonController {
    explicit GroupAfterEar(Controls::Base* parent) : Controls::RadioButtonController(parent) {}
    OrderedEar& Ear() { return *this; }
};
// The ear is a member, and members lie behind the base class, which puts it after the group's own
// handler.
struct GroupBeforeEar : Controls::RadioButtonController {
    using Controls::RadioButtonController::RadioButtonController;
    OrderedEar& Ear() { return ear; }
    OrderedEar ear;
};

template <class Group>
std::pair<Controls::RadioButtonController*, OrderedEar*> MakeGroup(Controls::Base* parent)
{
    auto* group = new Group(parent);
    return {group, &group->Ear()};
}

TEST_F(RadioGroupTest, ClickingAnotherOptionsCaptionMovesTheSelection)
{
    struct Case {
        const char* name;
        std::pair<Controls::RadioButtonController*, OrderedEar*> (*make)(Controls::Base*);
        bool earFirst;
        Log heard;
    };
    // Checking beta calls the ear and the group in address order. The group's handler unchecks
    // alpha and then reports the selection, so those three entries come as one block, before or
    // after "beta checked". Beta's own change and toggle follow once its checked event is done.
    // Alpha gets no toggle, as it was not clicked, and beta no down or up, as the caption was.
    const std::vector<Case> cases = {
        {"ear first", &MakeGroup<GroupAfterEar>, true,
         {"beta checked", "alpha unchecked", "alpha changed", "selection", "beta changed", "beta toggle"}},
        {"group first", &MakeGroup<GroupBeforeEar>, false,
         {"alpha unchecked", "alpha changed", "selection", "beta checked", "beta changed", "beta toggle"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto [ordered, ear] = c.make(canvas);
        ordered->SetBounds(100, 100, 150, 10);
        // std::less gives a total order for pointers, which the plain operator does not promise.
        // The assertion matters because the expected logs hold only if the compiler laid the parts
        // out as assumed.
        const std::less<const Event::Handler*> before;
        ASSERT_EQ(before(ear, ordered), c.earFirst) << "the ear's place against the group's";
        Controls::LabeledRadioButton* alpha = ordered->AddOption("Alpha", "");
        Controls::LabeledRadioButton* beta = ordered->AddOption("Beta", "b");
        ListenToBox(alpha->GetRadioButton(), "alpha ");
        ears.Listen(beta->GetRadioButton()->onUnChecked, "beta unchecked");
        ears.Listen(beta->GetRadioButton()->onCheckChanged, "beta changed");
        ears.Listen(beta->GetRadioButton()->onToggle, "beta toggle");
        ears.Listen(beta->GetRadioButton()->onDown, "beta down");
        ears.Listen(beta->GetRadioButton()->onUp, "beta up");
        ear->ears = &ears;
        ear->name = "beta checked";
        beta->GetRadioButton()->onChecked.Add(ear, &OrderedEar::Hear);
        ears.Listen(ordered->onSelectionChange, "selection");
        // Throws away whatever the setup logged.
        ears.Take();
        canvas->DoThink();

        clock.Set(0.0);
        ClickOn(beta->GetLabel());
        EXPECT_EQ(ears.Take(), c.heard);
        EXPECT_EQ(ordered->GetSelected(), beta);
        EXPECT_EQ(ordered->GetSelectedName(), "b");
        EXPECT_EQ(ordered->GetSelectedLabel(), "Beta");
        EXPECT_FALSE(alpha->GetRadioButton()->IsChecked());
        EXPECT_TRUE(beta->GetRadioButton()->IsChecked());

        // The checked one clicked again: nothing changes.
        clock.Set(2.0);
        ClickOn(beta->GetRadioButton());
        EXPECT_EQ(ears.Take(), (Log{"beta down", "beta up"}));
        EXPECT_EQ(ordered->GetSelected(), beta);
        // The next case puts its group on the same spot, so this one has to go before it.
        delete ordered;
    }
}

TEST_F(RadioGroupTest, AGroupWithoutOptionsHasAnEmptySelection)
{
    // With no option there is no selected control, and both text getters must cope with that and
    // give empty strings.
    EXPECT_EQ(group->GetSelected(), nullptr);
    EXPECT_EQ(group->GetSelectedName(), "");
    EXPECT_EQ(group->GetSelectedLabel(), "");
}

TEST_F(RadioGroupTest, TheGroupTakesTheHeightOfItsOptionsStackedFromTheTop)
{
    Controls::LabeledRadioButton* alpha = group->AddOption("Alpha");
    Controls::LabeledRadioButton* beta = group->AddOption("Beta");
    canvas->DoThink();
    // Each option is 19 high: the 11 of the radio button plus 4 above and 4 below. Two of them
    // make 38, which replaces the height of 10 given at the start, while the width of 150 is
    // handed down to the options.
    EXPECT_EQ(group->GetBounds(), Rect(100, 100, 150, 38));
    EXPECT_EQ(alpha->GetBounds(), Rect(0, 0, 150, 19));
    EXPECT_EQ(beta->GetBounds(), Rect(0, 19, 150, 19));
    // The radio button keeps its margins of 4 above and below.
    EXPECT_EQ(beta->GetRadioButton()->GetBounds(), Rect(0, 4, 11, 11));
}

TEST_F(RadioGroupTest, SpaceFlipsALabelledRadioButtonUncheckingACheckedOne)
{
    Controls::LabeledRadioButton* alpha = group->AddOption("Alpha");
    group->AddOption("Beta");
    alpha->SetKeyboardInputEnabled(true);
    alpha->Focus();
    ears.Take();
    // Unlike a click, Space can uncheck a checked radio button. The group still names alpha as
    // selected, because it reacts to checks alone. Checking alpha again fires the selection event
    // even though the selected option is the same as before. The flip happens on the key's press.
    EXPECT_TRUE(canvas->InputKey(Key::Space, true));
    EXPECT_FALSE(alpha->GetRadioButton()->IsChecked());
    EXPECT_TRUE(ears.Take().empty()) << "an uncheck moves no selection";
    EXPECT_EQ(group->GetSelected(), alpha);
    EXPECT_TRUE(canvas->InputKey(Key::Space, false));
    EXPECT_FALSE(alpha->GetRadioButton()->IsChecked()) << "the release does nothing";
    EXPECT_TRUE(canvas->InputKey(Key::Space, true));
    EXPECT_TRUE(alpha->GetRadioButton()->IsChecked());
    EXPECT_EQ(ears.Take(), (Log{"selection"}));
}

TEST_F(RadioGroupTest, OnlyATabableFocusedOptionShowsTheKeyboardHighlight)
{
    Controls::LabeledRadioButton* alpha = group->AddOption("Alpha");
    alpha->SetKeyboardInputEnabled(true);
    alpha->Focus();
    Frame();
    // Focus alone is not enough: the highlight appears once the option is tabable too. The record
    // is cleared before the second frame so that it holds one frame's drawing.
    EXPECT_TRUE(skin.highlights.empty()) << "not tabable";
    alpha->SetTabable(true);
    skin.highlights.clear();
    Frame();
    ASSERT_EQ(skin.highlights.size(), 1u);
    EXPECT_EQ(skin.highlights[0].control, alpha);
    EXPECT_EQ(skin.highlights[0].rect, alpha->GetRenderBounds());
    EXPECT_EQ(skin.highlights[0].offset, 0);
}

} // namespace
} // namespace WidgetsTest
