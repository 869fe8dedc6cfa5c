// The state-machine box: Up and Down step through the machine's states in
// the order of its registry and wrap at the ends, names are shown even when
// the machine does not know them, Return applies nothing, and a box without
// a machine does nothing.
#include "widgets/HandlesTestSupport.h"

#include "core/stateMachine/State.h"
#include "core/stateMachine/StateMachine.h"
#include "ui/korred/widget-extensions/Controls/StatemachineTextBox.h"

#include <gtest/gtest.h>

#include <iterator>

using namespace Widgets;

namespace {

class StatemachineTextBoxTest : public HandlesTest::HandlesFixture {
protected:
    StatemachineTextBoxTest()
    {
        // Interned in the reverse of the alphabet's order.
        for (const char* name : {"zephyr", "gale", "breeze"})
            machine.registerState(new KRN::State(name));
        machine.setDefaultState("gale");
        box = new Controls::StatemachineTextBox(canvas);
        box->SetPos(100, 100);
        box->SetStateMachine(&machine);
        log.Listen(box->onStateChanged, "state");
        log.Listen(box->onReturnPressed, "return");
        log.Listen(box->onTextChanged, "text");
        KeyboardFocus = nullptr;
        box->Focus();
    }

    // The registry's first and last names: its order, not the alphabet's.
    KRN::Symbol First() const { return machine.states().begin()->first; }
    KRN::Symbol Last() const { return std::prev(machine.states().end())->first; }

    KRN::StateMachine machine;
    Controls::StatemachineTextBox* box;
    HandlesTest::EventLog log;
};

TEST_F(StatemachineTextBoxTest, UpAndDownWrapAroundTheRegistrysEnds)
{
    struct Case {
        const char* what;
        KRN::Symbol from;
        int key;
        KRN::Symbol to;
    };
    const Case cases[] = {
        {"Up at the last", Last(), Widgets::Key::Up, First()},
        {"Down at the first", First(), Widgets::Key::Down, Last()},
        {"Up at the first", First(), Widgets::Key::Up, std::next(machine.states().begin())->first},
    };
    // Else the alphabet's order would pass as well.
    ASSERT_NE(std::string(First().c_str()) + Last().c_str(), "breezezephyr");
    for (const Case& c : cases) {
        machine.changeState(c.from);
        log.entries.clear();
        EXPECT_TRUE(canvas->InputKey(c.key, true)) << c.what;
        EXPECT_TRUE(canvas->InputKey(c.key, false)) << c.what;
        EXPECT_EQ(machine.currentStateName(), c.to) << c.what;
        EXPECT_EQ(box->GetState(), c.to) << c.what;
        EXPECT_EQ(box->GetText(), c.to.c_str()) << c.what;
        EXPECT_EQ(box->GetSelection(), c.to.c_str()) << c.what << ": the new name is selected";
        EXPECT_EQ(log.entries, (std::vector<std::string>{"text", "state"})) << c.what;
    }
}

TEST_F(StatemachineTextBoxTest, EmptyAndUnknownNames)
{
    const KRN::Symbol start = machine.currentStateName();
    box->SetState(KRN::Symbol());
    box->SetState(KRN::Symbolize(""));
    EXPECT_EQ(box->GetText(), "");
    EXPECT_EQ(machine.currentStateName(), start);
    EXPECT_TRUE(log.entries.empty());

    // Shown, though the machine stays where it was.
    box->SetState(KRN::Symbolize("nope"));
    EXPECT_EQ(box->GetText(), "nope");
    EXPECT_EQ(machine.currentStateName(), start);
    EXPECT_EQ(box->GetState(), start);
}

TEST_F(StatemachineTextBoxTest, ReturnAppliesNothing)
{
    box->SetText("breeze", false);
    const KRN::Symbol start = machine.currentStateName();
    canvas->InputKey(Widgets::Key::Return, true);
    canvas->InputKey(Widgets::Key::Return, false);
    EXPECT_TRUE(log.entries.empty());
    EXPECT_EQ(machine.currentStateName(), start);
}

TEST_F(StatemachineTextBoxTest, WithoutAMachineTheKeysAndSetStateDoNothing)
{
    box->SetStateMachine(nullptr);
    box->SetText("breeze", false);
    EXPECT_TRUE(box->GetState().empty());
    for (int key : {Widgets::Key::Up, Widgets::Key::Down}) {
        EXPECT_TRUE(canvas->InputKey(key, true));
        canvas->InputKey(key, false);
    }
    box->SetState(KRN::Symbolize("zephyr"));
    EXPECT_EQ(box->GetText(), "breeze");
    EXPECT_TRUE(log.entries.empty());
    EXPECT_EQ(machine.currentStateName(), KRN::Symbolize("gale"));
}

} // namespace
