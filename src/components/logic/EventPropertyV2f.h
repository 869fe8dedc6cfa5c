#pragma once

#include "components/logic/EventPropertyBase.h"

namespace KRN {

// Writes its vector "value" on its event, turned at random by up to
// "angleVariance" degrees either way and scaled by a random factor between
// max(0, 1 - "lengthVariance") and 1 + "lengthVariance". With either
// variance above the float epsilon each firing draws two numbers of the
// shared rand() sequence (angle first), resolved target or not; with both
// at or below it, none.
class EventPropertyV2f : public EventPropertyBase {
    KRN_COMPONENT(EventPropertyV2f, EventPropertyBase, 0)
public:
    struct Def : EventPropertyBase::Def {
        V2f value{0.0f, 0.0f};
        float angleVariance = 0.0f;  // degrees
        float lengthVariance = 0.0f; // a fraction of the length
    };

    EventPropertyV2f() : EventPropertyBase(PropertyType::V2f) {}

    static void declareProperties(ComponentProperties<EventPropertyV2f>& p);
    void onEvent(void* payload) override;

    // The vector a firing writes: value, varied.
    V2f variedValue() const;

    float angleVariance = 0.0f;
    float lengthVariance = 0.0f;
    V2f value{0.0f, 0.0f};
};

} // namespace KRN
