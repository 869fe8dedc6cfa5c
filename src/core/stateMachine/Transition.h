#pragma once

#include "core/EventManager.h"
#include "memory/ObjectPool.h"

#include <string>

#include <vector>

namespace KRN {

class Component;
class Condition;
class Node;
class PropertyBase;
class State;

// When a state machine moves to its target. Shared between states by holder
// count: the last state that holds it deletes it.
class Transition {
public:
    explicit Transition(State* target) : m_target(target) {}
    virtual ~Transition() = default;
    Transition(const Transition&) = delete;
    Transition& operator=(const Transition&) = delete;

    virtual bool evaluate() = 0;
    // Called when a state holding it is entered.
    virtual void activate() {}

    State* target() const { return m_target; }
    int holders() const { return m_holders; }
    void addHolder() { ++m_holders; }
    // Returns the holders left.
    int releaseHolder() { return --m_holders; }

private:
    State* m_target;
    int m_holders = 0;
};

// Passes on bool properties of objects and on condition objects: with "all"
// when every condition holds (also with none), otherwise when one holds
// (never with none). Owns its conditions.
//
// A condition that cannot be resolved (no such class, property or
// component, or a property that is not a bool) is kept as one that never
// holds, and the add call returns false with the reason in *problem: the
// caller reports it, the program goes on. A component that carries a
// property is held by handle and resolved at each evaluation, so one that
// is removed meanwhile is never read; its condition no longer holds.
class PropertyTransition : public Transition {
public:
    struct PropertyCondition {
        PropertyBase* property = nullptr; // null: never holds
        void* object = nullptr;           // a plain object, read in place
        PoolHandle component;             // or the component that carries the property
        bool expected = true;
    };

    explicit PropertyTransition(State* target, bool all = true) : Transition(target), m_all(all) {}
    ~PropertyTransition() override;

    bool evaluate() override;

    // A bool property of a plain object (not a component: see below).
    bool addProperty(PropertyBase* property, bool expected, void* object, std::string* problem = nullptr);
    // By full name ("Door.open").
    bool addProperty(const char* fullPropertyName, bool expected, void* object, std::string* problem = nullptr);
    // The class's property on the node's first component of that class or a
    // derived one (with that component name when given).
    bool addProperty(const char* className, const char* propertyName, bool expected, Node* node,
                     std::string* problem = nullptr);
    bool addProperty(const char* className, const char* componentName, const char* propertyName, bool expected,
                     Node* node, std::string* problem = nullptr);
    // The property on that component.
    bool addComponentProperty(PropertyBase* property, bool expected, const Component* component,
                              std::string* problem = nullptr);
    // Takes the condition.
    void addCondition(Condition* condition) { m_conditions.push_back(condition); }
    void clearProperties();

    bool all() const { return m_all; }
    void setAll(bool all) { m_all = all; }
    const std::vector<PropertyCondition>& properties() const { return m_properties; }
    std::vector<Condition*>& conditions() { return m_conditions; }

private:
    bool holds(const PropertyCondition& condition) const;
    bool refuse(const std::string& why, bool expected, std::string* problem);

    std::vector<PropertyCondition> m_properties;
    std::vector<Condition*> m_conditions;
    bool m_all;
};

// Waits for named events: an event that came since the last evaluation or
// activation lets it pass once (with its property conditions, when it has
// any). Events only set a flag; the machine acts at its next update.
class EventTransition : public PropertyTransition {
public:
    EventTransition(State* target, const char* eventName);
    EventTransition(State* target, Node* node, const char* eventName);
    // Disconnects from its events, so none reaches it once it is gone.
    ~EventTransition() override;

    bool evaluate() override;
    void activate() override { m_fired = false; }

    // A global event, or an event of the node (node-scoped names).
    void addEvent(const char* eventName);
    void addEvent(Node* node, const char* eventName);
    void onEvent(void* payload);

    int eventCount() const { return m_eventCount; }
    bool fired() const { return m_fired; }

private:
    void connect(Event* event);

    int m_eventCount = 0;
    bool m_fired = false;
};

// A property transition with a weight, for probability states.
class ProbabilityPropertyTransition : public PropertyTransition {
public:
    ProbabilityPropertyTransition(State* target, float probability, bool all = true)
        : PropertyTransition(target, all), m_probability(probability)
    {
    }

    float probability() const { return m_probability; }
    void setProbability(float probability) { m_probability = probability; }

private:
    float m_probability;
};

} // namespace KRN
