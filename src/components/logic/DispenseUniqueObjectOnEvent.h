#pragma once

#include "components/logic/EventSubscription.h"
#include "componentsystem/ComponentClass.h"

namespace KRN {

// Gives back a consumed unique object when its event comes: the most
// recently consumed identity of "templateName" leaves the registry and the
// object is made again from its template at the dispenser's place, carrying
// that identity, so it can be collected again. The new node gets "dispensed"
// (payload: the dispenser's node). With a save user it belongs to the level
// and is saved with its progress.
//
// A template that is missing or has no UniqueObject on its node is reported
// once and leaves the registry untouched. Game dispensers derive from it.
class DispenseUniqueObjectOnEvent : public Component {
    KRN_COMPONENT(DispenseUniqueObjectOnEvent, Component, 0)
public:
    struct Def : Component::Def {
        Symbol event;
        Symbol templateName;
    };

    static void declareProperties(ComponentProperties<DispenseUniqueObjectOnEvent>& p);
    void init(void* data, InitStage::Enum stage) override;

    virtual void onEvent(void* payload);
    // The consumed objects of its template that can be dispensed.
    virtual unsigned count() const;
    virtual void update(UpdateStage::Enum) {}

    Symbol event() const { return m_event.name(); }
    void setEvent(Symbol event);
    Symbol templateName() const { return m_templateName; }
    void setTemplateName(Symbol name) { m_templateName = name; }

private:
    // Whether the template can carry an identity; reports it once if not.
    bool templateUsable();

    EventSubscription m_event;
    Symbol m_templateName;
    bool m_reported = false;
};

} // namespace KRN
