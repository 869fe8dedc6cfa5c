#pragma once

#include "componentsystem/ComponentClass.h"

#include <string>

namespace KRN {

class Brain;
class PropertyTransition;
class State;

// One more transition of the node's brain, from level data: from the state
// "origin" to the state "target" when the bool "property" of the node's
// "propertyClass" component (or a derived one) equals "propertyValue".
// Added after the brain's own transitions, in registration order; writing a
// name at run time registers it anew at the end of its origin's list.
//
// Names that do not resolve leave it unregistered (it never fires) with one
// report. It holds its brain by handle: once the brain is gone it touches
// nothing of the brain's states, whichever goes first.
class BrainStateTransition : public Component {
    KRN_COMPONENT(BrainStateTransition, Component, 0)
public:
    struct Def : Component::Def {
        Symbol property;
        Symbol propertyClass;
        bool propertyValue = true;
        Symbol target;
        Symbol origin;
    };

    static void declareProperties(ComponentProperties<BrainStateTransition>& p);
    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;

    virtual void registerTransition();
    virtual void update(UpdateStage::Enum) {}
    void removeTransition();

    Symbol propertyName() const { return m_property; }
    Symbol propertyClassName() const { return m_propertyClass; }
    bool propertyValue() const { return m_propertyValue; }
    Symbol targetStateName() const { return m_target; }
    Symbol originStateName() const { return m_origin; }
    void setPropertyName(Symbol name);
    void setPropertyClassName(Symbol name);
    void setPropertyValue(bool value);
    void setTargetStateName(Symbol name);
    void setOriginStateName(Symbol name);

    Brain* brain() const;
    // The registered transition while the brain's states hold it, else null.
    PropertyTransition* transition() const;

protected:
    struct Ends {
        Brain* brain = nullptr;
        KRN::State* target = nullptr;
        KRN::State* origin = nullptr;
    };

    // Every name a registration needs is set.
    virtual bool namesComplete() const;
    // After a setter: registers anew once Created, when the names are complete.
    void reregister();
    // Adds the condition on "property" of "propertyClass" to t; false (with
    // one report) when it does not resolve.
    bool addCondition(PropertyTransition* t);
    // Adds t at the end of the origin's list and keeps it.
    void add(PropertyTransition* t, KRN::State* origin);
    // The brain with the target and origin states; false (with one report)
    // when one of them is missing.
    bool findEnds(Ends& out);
    void reportOnce(const std::string& text);

    Symbol m_property;
    Symbol m_propertyClass;
    bool m_propertyValue = true;
    Symbol m_target;
    Symbol m_origin;
    PoolHandle m_brain;
    PropertyTransition* m_transition = nullptr;
    bool m_reported = false;
};

} // namespace KRN
