#pragma once

#include "components/logic/EventPropertyBase.h"

namespace KRN {

// Calls the target callback property; a target that is no callback ignores it.
class EventPropertyCallback : public EventPropertyBase {
    KRN_COMPONENT(EventPropertyCallback, EventPropertyBase, 0)
public:
    void onEvent(void* payload) override;
};

} // namespace KRN
