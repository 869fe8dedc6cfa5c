/*
 * Decides whether a transition may fire, from bool properties, condition objects and events. The
 * add calls check a property once and store it with either a raw object or a component handle;
 * evaluate then reads the live values each time. An add that fails still stores an entry, one that
 * can never hold. Event transitions put a flag in front of this test: the event manager sets it
 * through onEvent, and the next evaluate or activate clears it.
 */
#include "core/stateMachine/Transition.h"

#include "componentsystem/ComponentManager.h"
#include "componentsystem/ComponentRef.h"
#include "core/Node.h"
#include "core/PropertyManager.h"
#include "core/stateMachine/Condition.h"

namespace KRN {

// ---- PropertyTransition

PropertyTransition::~PropertyTransition() { clearProperties(); }

// A missing property or a component that is gone gives false whatever value was expected, so a
// condition waiting for false does not pass just because its component was removed.
bool PropertyTransition::holds(const PropertyCondition& c) const
{
    if (!c.property)
        return false;
    void* object = c.object;
    if (!object) {
        // Resolved at each evaluation: a removed component is never read.
        object = resolveComponent<Component>(c.component);
        if (!object)
            return false;
    }
    bool value = false; // a bool property: its value is one byte
    c.property->getValue(object, &value);
    return value == c.expected;
}

// Stops at the first condition that settles the result, properties before condition objects, so
// later ones may not be evaluated. With the values true then false, "all" fails at the second and
// "any" passes at the first. Reaching the end means nothing failed for "all" and nothing passed
// for "any", hence m_all.
bool PropertyTransition::evaluate()
{
    for (const PropertyCondition& c : m_properties) {
        const bool ok = holds(c);
        if (m_all && !ok)
            return false;
        if (!m_all && ok)
            return true;
    }
    for (Condition* condition : m_conditions) {
        const bool holds = condition->evaluate();
        if (m_all && !holds)
            return false;
        if (!m_all && holds)
            return true;
    }
    return m_all;
}

// Stores an entry with a null property, which holds() always rejects. Without it, an "all"
// transition whose only condition failed to resolve would be empty and pass at every evaluation.
bool PropertyTransition::refuse(const std::string& why, bool expected, std::string* problem)
{
    PropertyCondition never;
    never.expected = expected;
    m_properties.push_back(never);
    if (problem)
        *problem = why;
    return false;
}

namespace {

// Why the property cannot be a condition, or empty when it can.
std::string unusableProperty(const PropertyBase* property, const char* what)
{
    if (!property)
        return std::string("no property ") + what;
    // holds() reads the value into a single bool, so a property of another type must not get past
    // here.
    if (property->typeId() != PropertyType::Bool)
        return std::string("property ") + property->fullName().c_str() + " is not a bool";
    return std::string();
}

} // namespace

// The object is kept as a raw pointer and read at each evaluation, so it must outlive this entry.
bool PropertyTransition::addProperty(PropertyBase* property, bool expected, void* object, std::string* problem)
{
    const std::string why = unusableProperty(property, "given");
    if (!why.empty() || !object)
        return refuse(why.empty() ? "no object to read" : why, expected, problem);
    PropertyCondition c;
    c.property = property;
    c.object = object;
    c.expected = expected;
    m_properties.push_back(c);
    return true;
}

bool PropertyTransition::addProperty(const char* fullPropertyName, bool expected, void* object,
                                     std::string* problem)
{
    PropertyBase* property = fullPropertyName ? Singleton<PropertyManager>::instance()->get(fullPropertyName) : nullptr;
    if (!property)
        return refuse(std::string("no property ") + (fullPropertyName ? fullPropertyName : ""), expected, problem);
    return addProperty(property, expected, object, problem);
}

bool PropertyTransition::addProperty(const char* className, const char* propertyName, bool expected, Node* node,
                                     std::string* problem)
{
    return addProperty(className, nullptr, propertyName, expected, node, problem);
}

// Looks up class, property and component in that order, and the first one missing gives the
// reason. A null node is reported like a node without the component.
bool PropertyTransition::addProperty(const char* className, const char* componentName, const char* propertyName,
                                     bool expected, Node* node, std::string* problem)
{
    const char* cls = className ? className : "";
    const char* prop = propertyName ? propertyName : "";
    const u32 type = ComponentManager::typeSafe(cls);
    if (type == ComponentManager::unregisteredType)
        return refuse(std::string("no component class ") + cls, expected, problem);
    const std::string why =
        unusableProperty(ComponentManager::getComponentProperty(FindFixedSymbol(cls), prop),
                         (std::string(cls) + "." + prop).c_str());
    if (!why.empty())
        return refuse(why, expected, problem);
    const Symbol name = componentName && *componentName ? Symbolize(componentName) : EmptySymbol;
    Component* component = node ? node->getComponentByType(type, true, name, false, false) : nullptr;
    if (!component)
        return refuse(std::string("no ") + cls + " on the node", expected, problem);
    return addComponentProperty(ComponentManager::getComponentProperty(FindFixedSymbol(cls), prop), expected,
                                component, problem);
}

bool PropertyTransition::addComponentProperty(PropertyBase* property, bool expected, const Component* component,
                                              std::string* problem)
{
    const std::string why = unusableProperty(property, "given");
    if (!why.empty() || !component)
        return refuse(why.empty() ? "no component to read" : why, expected, problem);
    PropertyCondition c;
    c.property = property;
    c.component = handleOf(component);
    c.expected = expected;
    m_properties.push_back(c);
    return true;
}

void PropertyTransition::clearProperties()
{
    m_properties.clear();
    for (Condition* condition : m_conditions)
        delete condition;
    m_conditions.clear();
}

// ---- EventTransition

EventTransition::EventTransition(State* target, const char* eventName) : PropertyTransition(target, true)
{
    addEvent(eventName);
}

EventTransition::EventTransition(State* target, Node* node, const char* eventName) : PropertyTransition(target, true)
{
    addEvent(node, eventName);
}

EventTransition::~EventTransition()
{
    if (Singleton<EventManager>::exists())
        Singleton<EventManager>::instance()->unsubscribeAll(this);
}

// The flag is cleared even when the properties refuse: if "onNoise" comes while a required door is
// closed, opening the door later does not let the transition pass until the event comes again.
// With no event connected, the properties alone decide.
bool EventTransition::evaluate()
{
    bool result = false;
    if (m_eventCount == 0 || m_fired)
        result = properties().empty() || PropertyTransition::evaluate();
    m_fired = false; // an event counts for one evaluation
    return result;
}

void EventTransition::addEvent(const char* eventName)
{
    connect(Singleton<EventManager>::instance()->getEvent(Symbolize(eventName)));
}

void EventTransition::addEvent(Node* node, const char* eventName)
{
    connect(Singleton<EventManager>::instance()->getEvent(node, eventName));
}

// addSubscriber records the link that unsubscribeAll cuts in the destructor. Connected events
// share one flag, so with two of them either is enough, and both arriving before an evaluation
// count once.
void EventTransition::connect(Event* event)
{
    if (!event)
        return;
    event->connectMethod<EventTransition, &EventTransition::onEvent>(this);
    Singleton<EventManager>::instance()->addSubscriber(this, event);
    ++m_eventCount;
}

void EventTransition::onEvent(void*) { m_fired = true; }

} // namespace KRN
