#pragma once

#include "base/Symbol.h"
#include "widgets/Controls/TextBox.h"

namespace KRN {
class StateMachine;
}

namespace Widgets::Controls {

// Shows the current state of an engine state machine; Up and Down step to
// the next and previous of its registered states, in the machine's own
// order, wrapping at the ends. Return applies nothing. Without a machine it
// shows nothing and the keys do nothing.
class StatemachineTextBox : public TextBox {
public:
    explicit StatemachineTextBox(Base* parent);
    ~StatemachineTextBox() override;

    bool OnKeyUp(bool down) override;
    bool OnKeyDown(bool down) override;
    void OnEnter() override {}

    virtual void OnChange();
    virtual void OnIncrease();
    virtual void OnDecrease();

    // Not owned; null leaves the box without a machine.
    void SetStateMachine(KRN::StateMachine* machine) { m_machine = machine; }
    KRN::StateMachine* GetStateMachine() const { return m_machine; }
    // The machine's current state, the empty name without one.
    KRN::Symbol GetState() const;
    // An unknown name is shown though the machine stays where it is; the
    // empty name does nothing.
    void SetState(KRN::Symbol name);

    // After a key stepped the state.
    Event::Caller onStateChanged;

private:
    // One step through the registry, +1 or -1.
    void Step(int direction);

    KRN::StateMachine* m_machine = nullptr;
};

} // namespace Widgets::Controls
