#pragma once

#include "components/logic/EventPropertyBase.h"

#include <string>

namespace KRN {

// Writes its text "value" into the target through the target's own text
// parser, whatever the target's type: "3" sets an integer, a label an enum.
class EventProperty : public EventPropertyBase {
    KRN_COMPONENT(EventProperty, EventPropertyBase, 0)
public:
    struct Def : EventPropertyBase::Def {
        std::string value;
    };

    static void declareProperties(ComponentProperties<EventProperty>& p);
    void onEvent(void* payload) override;

    std::string value;
};

} // namespace KRN
