/*
 * Shows the state of a state machine as text and lets the up and down keys step through its
 * states. Both keys end in Step, which finds the neighbour, applies it through SetState and then
 * raises onStateChanged.
 */
#include "ui/korred/widget-extensions/Controls/StatemachineTextBox.h"

#include "core/stateMachine/StateMachine.h"

namespace Widgets::Controls {

StatemachineTextBox::StatemachineTextBox(Base* parent) : TextBox(parent) { SetSize(100, 20); }

StatemachineTextBox::~StatemachineTextBox() = default;

KRN::Symbol StatemachineTextBox::GetState() const
{
    return m_machine ? m_machine->currentStateName() : KRN::Symbol();
}

void StatemachineTextBox::SetState(KRN::Symbol name)
{
    // Without a machine, or with an empty name, both the state and the text stay as they are.
    if (!m_machine || name.empty() || !*name.c_str())
        return;
    m_machine->changeState(name);
    SetText(name.c_str(), true);
}

// Steps wrap around: with states a, b and c, going up from c gives a and going down from a gives
// c.
void StatemachineTextBox::Step(int direction)
{
    if (!m_machine)
        return;
    const auto& states = m_machine->states();
    KRN::Symbol name = m_machine->currentStateName();
    const auto found = states.find(name);
    // If the current state is not in the map, its name is kept and simply applied again.
    if (found != states.end()) {
        auto next = found;
        if (direction > 0) {
            ++next;
            if (next == states.end())
                next = states.begin();
        } else {
            // The first entry cannot be decremented, so the step starts from end and lands on the
            // last one.
            if (next == states.begin())
                next = states.end();
            --next;
        }
        name = next->first;
    }
    SetState(name);
    OnSelectAll(this);
    // SetState does not call OnChange itself, so the step reports the change here.
    OnChange();
}

void StatemachineTextBox::OnIncrease() { Step(1); }

void StatemachineTextBox::OnDecrease() { Step(-1); }

void StatemachineTextBox::OnChange() { onStateChanged.Call(this); }

bool StatemachineTextBox::OnKeyUp(bool down)
{
    if (down)
        OnIncrease();
    return true;
}

bool StatemachineTextBox::OnKeyDown(bool down)
{
    if (down)
        OnDecrease();
    return true;
}

} // namespace Widgets::Controls
