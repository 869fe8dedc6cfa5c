/*
 * Keeps a state machine for a node and reports its state changes as an event on that node. Its own
 * subclass of the machine looks that event up again before passing a change on to the base class.
 * The machine exists from Allocated until deInit, and the methods between test for it. A state
 * asked for early is kept by name and entered at LevelStarted, after the default of a dynamic
 * machine; later requests go straight through, and the update drives the machine from tick to
 * tick.
 */
#include "components/animation/AnimationStateMachine.h"

#include "core/Node.h"
#include "core/stateMachine/AnimationState.h"
#include "core/stateMachine/StateMachine.h"

#include <algorithm>
#include <cstring>

namespace KRN {

KRN_REGISTER_COMPONENT(AnimationStateMachine)

namespace {

const char* const StateMachineEditorState = "AnimationEditor";

bool isEditorState(Symbol name) { return !std::strcmp(name.c_str(), StateMachineEditorState); }

} // namespace

class AnimationStateMachine::Machine : public StateMachine {
public:
    explicit Machine(AnimationStateMachine* owner) : m_owner(owner) {}
    using StateMachine::changeState;
    // The using declaration above keeps the base's other overloads visible, which this override
    // would hide; the component needs the one taking a name.
    void changeState(KRN::State* next) override
    {
        // Comes before the base call, which would otherwise work with a pointer to an event that
        // may be gone since the last change.
        m_owner->refreshChangeSignal();
        StateMachine::changeState(next);
    }
    void setDefaultOnly(KRN::State* state) { setDefaultStateOnly(state); }

private:
    // Not owned: the component holds this machine in m_machine and so outlives it.
    AnimationStateMachine* m_owner;
};

// Both are defined here because the unique_ptr needs the complete Machine to delete it, and the
// header only declares that class.
AnimationStateMachine::AnimationStateMachine() = default;
AnimationStateMachine::~AnimationStateMachine() = default;

void AnimationStateMachine::declareProperties(ComponentProperties<AnimationStateMachine>& p)
{
    // The order matters: setAllStates does nothing until the flag is set, and setDefaultState
    // ignores names not yet registered.
    p.field("useDynamicStates", &AnimationStateMachine::m_useDynamicStates, &Def::useDynamicStates);
    p.accessor<PropertyType::SymbolArray>("allStates", &AnimationStateMachine::allStates,
                                          &AnimationStateMachine::setAllStates, &Def::allStates);
    p.accessor("defaultState", &AnimationStateMachine::defaultState, &AnimationStateMachine::setDefaultState,
               &Def::defaultState);
    p.accessor("currentState", &AnimationStateMachine::currentStateName, &AnimationStateMachine::changeState,
               &Def::currentState);
}

void AnimationStateMachine::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    switch (stage) {
    case InitStage::Allocated:
        m_machine = std::make_unique<Machine>(this);
        m_useDynamicStates = false;
        m_requestedState = EmptySymbol;
        m_changeEvent = EventHandle();
        break;
    case InitStage::Created:
        if (owner())
            m_changeEvent = the<EventManager>()->getEventHandle(owner(), "stateChanged");
        refreshChangeSignal();
        break;
    case InitStage::LevelStarted: {
        if (!m_machine)
            break;
        if (m_useDynamicStates) {
            if (KRN::State* start = m_machine->defaultState()) {
                m_machine->changeState(start);
            } else {
                // Without a default the first name in text order becomes it: of "walk" and "idle"
                // that is "idle".
                const std::vector<Symbol> names = allStates();
                if (!names.empty())
                    m_machine->setDefaultOnly(m_machine->getState(names.front()));
            }
        }
        // Comes after the default so that the request wins; a dynamic machine with both enters the
        // default first and then leaves it.
        if (!m_requestedState.empty())
            m_machine->changeState(m_requestedState);
        if (!m_machine->getState(StateMachineEditorState))
            m_machine->registerState(StateMachineEditorState, new AnimationState(StateMachineEditorState));
        break;
    }
    default:
        break;
    }
}

void AnimationStateMachine::deInit()
{
    m_machine.reset();
    Super::deInit();
}

void AnimationStateMachine::refreshChangeSignal()
{
    if (!m_machine)
        return;
    EventManager* events = the<EventManager>();
    Event* signal = events->resolve(m_changeEvent);
    // An empty handle means that Created has not run with a node, so nothing is looked up. If the
    // second lookup fails too, the machine is given null.
    if (!signal && !m_changeEvent.empty() && owner()) {
        m_changeEvent = events->getEventHandle(owner(), "stateChanged");
        signal = events->resolve(m_changeEvent);
    }
    m_machine->setChangeSignal(signal);
}

StateMachine* AnimationStateMachine::machine() const { return m_machine.get(); }

void AnimationStateMachine::update(UpdateStage::Enum)
{
    if (m_machine)
        m_machine->update();
}

void AnimationStateMachine::changeState(Symbol name)
{
    // The name is stored even when empty: that cancels a waiting request but changes no state.
    m_requestedState = name;
    if (m_machine && !name.empty() && initStage() >= InitStage::LevelStarted)
        m_machine->changeState(name);
}

KRN::State* AnimationStateMachine::currentState() const { return m_machine ? m_machine->currentState() : nullptr; }

Symbol AnimationStateMachine::currentStateName() const
{
    return m_machine ? m_machine->currentStateName() : EmptySymbol;
}

bool AnimationStateMachine::isInState(Symbol name) const { return m_machine && m_machine->isInState(name, true); }

std::vector<Symbol> AnimationStateMachine::allStates() const
{
    std::vector<Symbol> names;
    if (!m_machine)
        return names;
    for (const auto& entry : m_machine->states())
        if (!isEditorState(entry.first))
            names.push_back(entry.first);
    // By text: the machine's map is ordered by address, which says nothing.
    std::sort(names.begin(), names.end(),
              [](Symbol a, Symbol b) { return std::strcmp(a.c_str(), b.c_str()) < 0; });
    return names;
}

void AnimationStateMachine::setAllStates(const std::vector<Symbol>& names)
{
    if (!m_useDynamicStates || !m_machine)
        return;
    for (Symbol name : names) {
        // Names already registered are skipped, so a repeated name counts once and applying the
        // list again is harmless. States absent from the list stay registered.
        if (name.empty() || m_machine->getState(name))
            continue;
        auto* state = new AnimationState(name.c_str());
        if (owner())
            state->setEnterEvent(owner(), name.c_str());
        m_machine->registerState(name.c_str(), state);
    }
}

Symbol AnimationStateMachine::defaultState() const
{
    const KRN::State* state = m_machine ? m_machine->defaultState() : nullptr;
    return state ? state->name() : EmptySymbol;
}

void AnimationStateMachine::setDefaultState(Symbol name)
{
    // An empty name leaves the former default in place.
    if (!m_machine || name.empty())
        return;
    if (KRN::State* state = m_machine->getState(name))
        m_machine->setDefaultOnly(state);
}

} // namespace KRN
