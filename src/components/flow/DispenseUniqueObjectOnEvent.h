#pragma once

#include "components/logic/EventSubscription.h"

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
class DispenseUniqueObjectOnEvent : public EventComponent<DispenseUniqueObjectOnEvent> {
    KRN_COMPONENT(DispenseUniqueObjectOnEvent, EventComponent<DispenseUniqueObjectOnEvent>, 0)
public:
    struct Def : EventComponent<DispenseUniqueObjectOnEvent>::Def {
        Symbol templateName;
    };

    static void declareProperties(ComponentProperties<DispenseUniqueObjectOnEvent>& p);

    virtual void onEvent(void* payload);
    // The consumed objects of its template that can be dispensed.
    virtual unsigned count() const;
    virtual void update(UpdateStage::Enum) {}

    Symbol templateName() const { return m_templateName; }
    void setTemplateName(Symbol name) { m_templateName = name; }

private:
    // Whether the template can carry an identity; reports it once if not.
    bool templateUsable();

    Symbol m_templateName;
    bool m_reported = false;
};

} // namespace KRN
