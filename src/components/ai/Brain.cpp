/*
 * Builds a fixed set of states, links them with transitions that read properties of the node's
 * components, and advances the machine on logic ticks. init creates the states at Allocated, wires
 * them at Created and sets the default state at LevelStarted; the order matters, since wire() uses
 * the state pointers. Other code can look up, add and remove states and transitions in the same
 * machine; without a machine these calls do nothing or answer empty, false or null. report() also
 * serves the behaviours.
 */
#include "components/ai/Brain.h"

#include "core/Node.h"
#include "core/Notices.h"
#include "core/stateMachine/Transition.h"
#include "platform/os/Logger.h"

#include <algorithm>
#include <vector>

namespace KRN {

KRN_REGISTER_COMPONENT(Brain)

namespace {

// The built-in transitions' conditions, with what could not be resolved
// collected once per reason for a single report.
class BrainWiring {
public:
    explicit BrainWiring(Node* node) : m_node(node) {}

    PropertyTransition* make(KRN::State* target, bool all = true) { return new PropertyTransition(target, all); }
    // A property that cannot be added leaves its class in m_missing, once however many transitions
    // read it: "WorldView" is read by six of them but named one time.
    void read(PropertyTransition* t, const char* className, const char* property, bool expected)
    {
        if (!t->addProperty(className, property, expected, m_node) &&
            std::find(m_missing.begin(), m_missing.end(), className) == m_missing.end())
            m_missing.push_back(className);
    }
    // "WorldView, Health", or empty.
    std::string missing() const
    {
        std::string text;
        for (const std::string& m : m_missing)
            text += (text.empty() ? "" : ", ") + m;
        return text;
    }

private:
    Node* m_node;
    std::vector<std::string> m_missing; // class names, each once
};

} // namespace

void Brain::declareProperties(ComponentProperties<Brain>& p)
{
    p.accessor("currentState", &Brain::currentStateName, &Brain::setCurrentStateName, &Def::currentState).unsaved();
    p.ro("isResting", &Brain::isResting);
    p.setUpdateDelay(UpdateStage::TickLogic, 0.015f);
}

KRN::State* Brain::makeState(const char* name, KRN::State* parent)
{
    KRN::State* s = new KRN::State(name, true, owner());
    s->setParent(parent);
    m_machine->registerState(s);
    return s;
}

void Brain::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_machine = std::make_unique<StateMachine>();
        // Comes first: makeState needs this pointer as the parent of the six states that follow.
        m_conscious = makeState("conscious", nullptr);
        m_resting = makeState("resting", m_conscious);
        m_routine = makeState("routine", m_conscious);
        m_alert = makeState("alert", m_conscious);
        m_alarm = makeState("alarm", m_conscious);
        m_accomplished = makeState("accomplished", m_conscious);
        m_panic = makeState("panic", m_conscious);
        m_unconscious = makeState("unconscious", nullptr);
    } else if (stage == InitStage::Created) {
        wire();
    } else if (stage == InitStage::LevelStarted) {
        if (m_machine)
            m_machine->setDefaultState("routine");
    }
}

void Brain::deInit()
{
    m_machine.reset();
    // These plain pointers refer to states registered with the machine, so they are cleared
    // together with it.
    m_conscious = m_resting = m_alarm = m_alert = m_routine = m_accomplished = m_panic = m_unconscious = nullptr;
    Component::deInit();
}

void Brain::wire()
{
    if (!m_machine)
        return;
    Node* node = owner();
    // If the name is not found the symbol is empty, and the node counts as not stunnable.
    const FixedSymbol stunnableClass = FindFixedSymbol("Stunnable");
    const bool stunnable =
        node && !stunnableClass.empty() && ComponentManager::getComponent(stunnableClass, node->components());
    BrainWiring w(node);

    // Pairs with 4: both leave routine on suspicion, and "critical" picks between alert and panic,
    // so their conditions never hold together.
    PropertyTransition* t = w.make(m_alert); // 1
    w.read(t, "WorldView", "suspicious", true);
    w.read(t, "Health", "critical", false);
    m_routine->addTransition(t);
    t = w.make(m_alert); // 2
    w.read(t, "WorldView", "intruderVisible", false);
    m_alarm->addTransition(t);
    t = w.make(m_alarm); // 3
    w.read(t, "WorldView", "intruderVisible", true);
    m_alert->addTransition(t);
    t = w.make(m_panic); // 4
    w.read(t, "WorldView", "suspicious", true);
    w.read(t, "Health", "critical", true);
    m_routine->addTransition(t);
    t = w.make(m_resting); // 5
    w.read(t, "Navigate", "targetReached", true);
    m_routine->addTransition(t);
    // One object in the lists of two states, so it may be deleted only when neither holds it any
    // more.
    t = w.make(m_routine); // 6, shared
    w.read(t, "WorldView", "suspicious", false);
    m_alert->addTransition(t);
    m_panic->addTransition(t);
    // Suspicion takes a resting creature back to routine first; transition 1 or 4 then leads on to
    // alert or panic, depending on its health.
    t = w.make(m_routine); // 7
    w.read(t, "WorldView", "suspicious", true);
    m_resting->addTransition(t);
    t = w.make(m_routine); // 8
    w.read(t, "Health", "alive", true);
    if (stunnable)
        w.read(t, "Stunnable", "stunned", false);
    m_unconscious->addTransition(t);
    // The second argument turns false for a stunnable node: death or a stun is each enough to lose
    // consciousness, while the way back through 8 asks for both to be over. It hangs on the parent
    // state instead of on each of the six children.
    t = w.make(m_unconscious, !stunnable); // 9
    w.read(t, "Health", "alive", false);
    if (stunnable)
        w.read(t, "Stunnable", "stunned", true);
    m_conscious->addTransition(t);

    const std::string missing = w.missing();
    if (!missing.empty())
        report(this, "no " + missing + " to read: the transitions on them never fire");
}

void Brain::update(UpdateStage::Enum)
{
    if (m_machine)
        m_machine->update();
}

Symbol Brain::currentStateName() const { return m_machine ? m_machine->currentStateName() : EmptySymbol; }

void Brain::setCurrentStateName(Symbol name)
{
    if (m_machine && !name.empty())
        m_machine->changeState(name);
}

KRN::State* Brain::state(const char* name) const { return m_machine && name ? m_machine->getState(name) : nullptr; }

void Brain::registerState(const char* name, KRN::State* state)
{
    if (m_machine)
        m_machine->registerState(name, state);
}

void Brain::registerState(KRN::State* state)
{
    if (m_machine)
        m_machine->registerState(state);
}

void Brain::removeState(const char* name)
{
    if (m_machine)
        m_machine->removeState(name);
}

bool Brain::holdsState(const KRN::State* state) const
{
    if (!m_machine || !state)
        return false;
    for (const auto& entry : m_machine->states())
        if (entry.second == state)
            return true;
    return false;
}

bool Brain::holdsTransition(const Transition* transition) const
{
    if (!m_machine || !transition)
        return false;
    for (const auto& entry : m_machine->states()) {
        const std::vector<Transition*>& list = entry.second->transitions();
        if (std::find(list.begin(), list.end(), transition) != list.end())
            return true;
    }
    return false;
}

bool Brain::dropTransition(Transition* transition)
{
    if (!m_machine || !transition)
        return false;
    bool found = false;
    for (const auto& entry : m_machine->states()) {
        const std::vector<Transition*>& list = entry.second->transitions();
        // A list may hold the transition more than once. The search starts afresh after each
        // removal, since removeTransition changes the list behind the reference.
        while (std::find(list.begin(), list.end(), transition) != list.end()) {
            entry.second->removeTransition(transition);
            found = true;
        }
    }
    // A state outside this machine may still hold the transition, and then the object lives on.
    // After a true result the caller must take the pointer as possibly deleted; a transition not
    // found here is left alone.
    if (found && transition->holders() == 0)
        delete transition;
    return found;
}

void Brain::dropTransitionsTo(const KRN::State* state)
{
    if (!m_machine || !state)
        return;
    // Collected first, because dropTransition changes the lists and may delete the object.
    // Duplicates are skipped so that a shared transition is not touched again after its deletion:
    // for "routine" the built-in wiring gives three entries, 6, 7 and 8, though 6 sits in two
    // lists.
    std::vector<Transition*> doomed;
    for (const auto& entry : m_machine->states())
        for (Transition* t : entry.second->transitions())
            if (t->target() == state && std::find(doomed.begin(), doomed.end(), t) == doomed.end())
                doomed.push_back(t);
    for (Transition* t : doomed)
        dropTransition(t);
}

void Brain::report(const Component* about, const std::string& text)
{
    const char* className = about ? about->className().c_str() : "";
    Node* node = about ? about->owner() : nullptr;
    KRN_LOG("%s: %s (node %s)", className, text.c_str(), node ? node->name().c_str() : "");
    // The notice text is built only when someone listens; the log line above is written either
    // way.
    if (Notices::subscriber())
        Notices::notify(WarnLevel::Warning, Notices::componentText(className, text.c_str()).c_str(), node);
}

} // namespace KRN
