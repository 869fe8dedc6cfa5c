/*
 * Owns a state machine and passes calls on to it while it exists. The machine and its states are
 * built at Allocated, so components beside it can hang transitions on them in later stages, and it
 * is given its default state when the level starts. After deInit() the calls find no machine and
 * do nothing or return null or an empty name.
 */
#include "Tarnvale/creatures/CreatureBrain.h"

#include "Tarnvale/GameStructs.h"
#include "core/Node.h"

namespace KorrinGames {

KRN_REGISTER_COMPONENT(CreatureBrain)

void CreatureBrain::declareProperties(KRN::ComponentProperties<CreatureBrain>& p)
{
    p.accessor("currentState", &CreatureBrain::currentStateName, &CreatureBrain::setCurrentStateName,
               &Def::currentState)
        .unsaved();
}

void CreatureBrain::init(void* data, KRN::InitStage::Enum stage)
{
    KRN::Component::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        m_machine = std::make_unique<KRN::StateMachine>();
        const auto make = [this](const char* name) {
            // The node is handed to the state here, so the owner must be known by Allocated.
            auto* s = new KRN::State(name, true, owner()); // "enter<Name>" / "exit<Name>" on the node
            m_machine->registerState(s);
            return s;
        };
        m_routine = make("routine");
        m_alarm = make("alarm");
        m_accomplished = make("accomplished");
    } else if (stage == KRN::InitStage::DefApplied) {
        if (owner())
            owner()->addTags(GameTags::creature, false);
    } else if (stage == KRN::InitStage::LevelStarted) {
        // Left until now so that the other components can add their states and transitions in the
        // earlier stages.
        if (m_machine)
            m_machine->setDefaultState(m_routine);
    }
}

void CreatureBrain::deInit()
{
    m_machine.reset();
    // The machine owned these states, so the pointers must not outlive it.
    m_alarm = m_routine = m_accomplished = nullptr;
    KRN::Component::deInit();
}

void CreatureBrain::update(KRN::UpdateStage::Enum)
{
    if (m_machine)
        m_machine->update();
}

void CreatureBrain::registerState(const char* name, KRN::State* state)
{
    if (m_machine)
        m_machine->registerState(name, state);
}

void CreatureBrain::registerState(KRN::State* state)
{
    if (m_machine)
        m_machine->registerState(state);
}

KRN::State* CreatureBrain::state(const char* name) const
{
    return m_machine && name ? m_machine->getState(name) : nullptr;
}

void CreatureBrain::removeState(const char* name)
{
    if (m_machine && name)
        m_machine->removeState(name);
}

KRN::Symbol CreatureBrain::currentStateName() const
{
    return m_machine ? m_machine->currentStateName() : KRN::EmptySymbol;
}

void CreatureBrain::setCurrentStateName(KRN::Symbol name)
{
    if (m_machine && !name.empty())
        m_machine->changeState(name);
}

} // namespace KorrinGames
