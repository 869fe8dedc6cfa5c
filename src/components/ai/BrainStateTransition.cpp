/*
 * Puts a property-driven transition between two named states of the node's Brain and takes it back
 * again. registerTransition() is the centre: it drops the previous transition, resolves both
 * states, builds the new one with its condition and appends it to the origin. init() and the
 * setters lead there, and a derived class can replace that step while using the same helpers.
 * After add() the origin's state owns the transition, so m_transition is checked against the brain
 * before it is handed out.
 */
#include "components/ai/BrainStateTransition.h"

#include "components/ai/Brain.h"
#include "componentsystem/ComponentRef.h"
#include "core/Node.h"
#include "core/stateMachine/State.h"
#include "core/stateMachine/Transition.h"

namespace KRN {

KRN_REGISTER_COMPONENT(BrainStateTransition)

void BrainStateTransition::declareProperties(ComponentProperties<BrainStateTransition>& p)
{
    using T = BrainStateTransition;
    p.accessor("property", &T::propertyName, &T::setPropertyName, &Def::property).unsaved();
    p.accessor("propertyClass", &T::propertyClassName, &T::setPropertyClassName, &Def::propertyClass).unsaved();
    p.accessor("propertyValue", &T::propertyValue, &T::setPropertyValue, &Def::propertyValue).unsaved();
    p.accessor("target", &T::targetStateName, &T::setTargetStateName, &Def::target);
    p.accessor("origin", &T::originStateName, &T::setOriginStateName, &Def::origin);
}

void BrainStateTransition::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    if (stage == InitStage::Allocated) {
        const Def defaults;
        m_property = defaults.property;
        m_propertyClass = defaults.propertyClass;
        m_propertyValue = defaults.propertyValue;
        m_target = defaults.target;
        m_origin = defaults.origin;
        m_brain = PoolHandle();
        m_transition = nullptr;
        m_reported = false;
    } else if (stage == InitStage::Created) {
        m_brain = handleOf(owner() ? owner()->getComponent<Brain>() : nullptr);
        // Just the state names are tested here; a missing property name is caught by
        // addCondition(), which stays silent at this stage.
        if (!m_target.empty() && !m_origin.empty())
            registerTransition();
    } else if (stage == InitStage::SceneLoaded) {
        // A state another component adds may come after this one on the
        // node: what did not resolve at Created is tried once more, and
        // reported from here on.
        if (!m_target.empty() && !m_origin.empty() && !transition())
            registerTransition();
    }
}

void BrainStateTransition::deInit()
{
    removeTransition();
    Component::deInit();
}

Brain* BrainStateTransition::brain() const { return resolveComponent<Brain>(m_brain); }

PropertyTransition* BrainStateTransition::transition() const
{
    Brain* b = brain();
    // The pointer is compared with the lists of live states and not read, so one that was deleted
    // with its state gives null.
    return b && b->holdsTransition(m_transition) ? m_transition : nullptr;
}

void BrainStateTransition::reportOnce(const std::string& text)
{
    // Silent before SceneLoaded because init() tries again there, when states added by later
    // components exist. One report is the limit, even if a later problem has a different text.
    if (m_reported || initStage() < InitStage::SceneLoaded)
        return;
    m_reported = true;
    Brain::report(this, text + ": the transition never fires");
}

bool BrainStateTransition::findEnds(Ends& out)
{
    out.brain = brain();
    if (!out.brain) {
        reportOnce("no Brain on the node");
        return false;
    }
    out.target = out.brain->state(m_target.c_str());
    out.origin = out.brain->state(m_origin.c_str());
    if (!out.target || !out.origin) {
        // With the target found it must be the origin that is missing; when both are missing the
        // target is named.
        reportOnce(std::string("no state ") + (out.target ? m_origin : m_target).c_str());
        return false;
    }
    return true;
}

bool BrainStateTransition::addCondition(PropertyTransition* t)
{
    if (m_property.empty() || m_propertyClass.empty()) {
        reportOnce("\"property\" and \"propertyClass\" are not both set");
        return false;
    }
    std::string problem;
    // The condition is looked up on the owner's components; on failure the text in problem becomes
    // the report.
    if (t->addProperty(m_propertyClass.c_str(), m_property.c_str(), m_propertyValue, owner(), &problem))
        return true;
    reportOnce(problem);
    return false;
}

void BrainStateTransition::add(PropertyTransition* t, KRN::State* origin)
{
    origin->addTransition(t);
    m_transition = t;
}

void BrainStateTransition::registerTransition()
{
    // The old transition goes before the ends are looked up, so a name that no longer resolves
    // leaves nothing registered instead of the outdated transition.
    removeTransition();
    Ends ends;
    if (!findEnds(ends))
        return;
    auto* t = new PropertyTransition(ends.target, true);
    if (!addCondition(t)) {
        // No state holds t yet, so it has to be deleted here.
        delete t;
        return;
    }
    add(t, ends.origin);
}

void BrainStateTransition::removeTransition()
{
    // Only through a live brain: with the brain gone its machine deleted the
    // transition already. Found wherever it is, also after "origin" changed.
    if (Brain* b = brain())
        b->dropTransition(m_transition);
    // Cleared in every case, so that a later call has no old pointer to look for.
    m_transition = nullptr;
}

bool BrainStateTransition::namesComplete() const
{
    return !m_target.empty() && !m_origin.empty() && !m_property.empty() && !m_propertyClass.empty();
}

void BrainStateTransition::reregister()
{
    // Before Created there is no brain to register with, so a setter only stores its value and
    // init() does the rest. Later, each setter call replaces the transition, which also moves it
    // behind the others of its origin. Both calls are virtual, so a derived class applies its own
    // rules.
    if (initStage() >= InitStage::Created && namesComplete())
        registerTransition();
}

void BrainStateTransition::setPropertyName(Symbol name)
{
    m_property = name;
    reregister();
}

void BrainStateTransition::setPropertyClassName(Symbol name)
{
    m_propertyClass = name;
    reregister();
}

void BrainStateTransition::setPropertyValue(bool value)
{
    m_propertyValue = value;
    reregister();
}

void BrainStateTransition::setTargetStateName(Symbol name)
{
    m_target = name;
    reregister();
}

void BrainStateTransition::setOriginStateName(Symbol name)
{
    m_origin = name;
    reregister();
}

} // namespace KRN
