/*
 * Makes one extra state for the node's Brain and tracks who has to delete it. init() finds the
 * brain at Created, then registerState() creates the state and offers it under the stored name; a
 * rename removes the old state and repeats this. m_stateIsOwn is set when the brain refused the
 * state, and state() asks the brain before it hands out the pointer.
 */
#include "components/ai/BrainState.h"

#include "components/ai/Brain.h"
#include "componentsystem/ComponentRef.h"
#include "core/Node.h"

namespace KRN {

KRN_REGISTER_COMPONENT(BrainState)

void BrainState::declareProperties(ComponentProperties<BrainState>& p)
{
    p.accessor("state", &BrainState::stateName, &BrainState::setStateName, &Def::state).unsaved();
}

void BrainState::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_stateName = Symbol();
        m_brain = PoolHandle();
        m_madeState = nullptr;
        m_stateIsOwn = false;
        m_reported = false;
    } else if (stage == InitStage::Created) {
        m_brain = handleOf(owner() ? owner()->getComponent<Brain>() : nullptr);
        registerState();
    }
}

void BrainState::deInit()
{
    // A state the brain took stays in its machine; one it refused is ours.
    if (m_stateIsOwn)
        delete m_madeState;
    m_madeState = nullptr;
    m_stateIsOwn = false;
    Component::deInit();
}

Brain* BrainState::brain() const { return resolveComponent<Brain>(m_brain); }

KRN::State* BrainState::state() const
{
    if (m_stateIsOwn)
        return m_madeState;
    Brain* b = brain();
    // With the brain gone its machine has deleted the state, so null is returned instead of the
    // stale pointer.
    return b && b->holdsState(m_madeState) ? m_madeState : nullptr;
}

void BrainState::setStateName(Symbol name)
{
    m_stateName = name;
    // Before Created the name is only stored; init() registers it once the brain is known.
    if (initStage() >= InitStage::Created)
        registerState();
}

void BrainState::registerState()
{
    Brain* b = brain();
    if (!b) {
        if (!m_reported)
            Brain::report(this, "no Brain on the node: the state is not made");
        m_reported = true;
        return;
    }
    if (m_madeState)
        removeState();
    m_madeState = new KRN::State(m_stateName.c_str(), true, owner());
    b->registerState(m_stateName.c_str(), m_madeState);
    // A taken name keeps its first state, so the brain does not hold the new one and it stays
    // ours.
    m_stateIsOwn = !b->holdsState(m_madeState);
    if (m_stateIsOwn && !m_reported) {
        Brain::report(this, std::string("the brain has a state ") + m_stateName.c_str() + " already");
        m_reported = true;
    }
}

void BrainState::removeState()
{
    KRN::State* s = state();
    Brain* b = brain();
    if (s && !m_stateIsOwn) {
        b->removeState(s->name().c_str());
        if (b->holdsState(s)) // the machine's default stays
            return;
        // Nothing may lead into the deleted state any more.
        b->dropTransitionsTo(s);
    }
    // s is null when the brain no longer holds the state; then the delete does nothing and just
    // the pointer is cleared.
    delete s;
    m_madeState = nullptr;
    m_stateIsOwn = false;
}

} // namespace KRN
