#include "core/stateMachine/Transition.h"

#include "componentsystem/ComponentManager.h"
#include "core/Fatal.h"
#include "core/Node.h"
#include "core/PropertyManager.h"
#include "core/PropertyReference.h"
#include "core/stateMachine/Condition.h"

namespace KRN {

// ---- PropertyTransition

PropertyTransition::~PropertyTransition() { clearProperties(); }

bool PropertyTransition::evaluate()
{
    for (const PropertyCondition& c : m_properties) {
        // A bool property: its value is one byte.
        bool value = false;
        c.reference->property->getValue(c.reference->object, &value);
        const bool holds = value == c.expected;
        if (m_all && !holds)
            return false;
        if (!m_all && holds)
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

void PropertyTransition::addProperty(PropertyBase* property, bool expected, void* object)
{
    KRN_FATAL_IF(!property, "a property transition needs a property");
    KRN_FATAL_IF(property->typeId() != PropertyType::Bool, "property %s is not a bool",
                 property->fullName().c_str());
    m_properties.push_back({new PropertyReference(property, object, EmptySymbol), expected});
}

void PropertyTransition::addProperty(const char* fullPropertyName, bool expected, void* object)
{
    addProperty(Singleton<PropertyManager>::instance()->getAsserted(fullPropertyName), expected, object);
}

void PropertyTransition::addProperty(const char* className, const char* propertyName, bool expected, Node* node)
{
    addProperty(className, nullptr, propertyName, expected, node);
}

void PropertyTransition::addProperty(const char* className, const char* componentName, const char* propertyName,
                                     bool expected, Node* node)
{
    const FixedSymbol cls = FindFixedSymbol(className);
    const u32 type = ComponentManager::typeSafe(cls);
    KRN_FATAL_IF(type == ComponentManager::unregisteredType, "component class %s is not registered",
                 className ? className : "");
    PropertyBase* property = ComponentManager::getComponentProperty(cls, propertyName);
    KRN_FATAL_IF(!property, "property %s.%s does not exist", className, propertyName ? propertyName : "");
    const Symbol name = componentName && *componentName ? Symbolize(componentName) : EmptySymbol;
    Component* component = node ? node->getComponentByType(type, true, name, false, false) : nullptr;
    KRN_FATAL_IF(!component, "no %s component %s on the node", className, componentName ? componentName : "");
    addProperty(property, expected, component);
}

void PropertyTransition::clearProperties()
{
    for (PropertyCondition& c : m_properties)
        delete c.reference;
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
