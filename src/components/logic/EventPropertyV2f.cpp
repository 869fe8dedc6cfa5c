#include "components/logic/EventPropertyV2f.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace KRN {

namespace {

constexpr float FloatEpsilon = 1.1920929e-7f;
constexpr float DegreesToRadians = 0.017453292f;

// A uniform number in [0, 1] from the shared sequence.
double uniform() { return double(std::rand()) / 2147483647.0; }

} // namespace

void EventPropertyV2f::declareProperties(ComponentProperties<EventPropertyV2f>& p)
{
    p.field("value", &EventPropertyV2f::value, &Def::value);
    p.field("angleVariance", &EventPropertyV2f::angleVariance, &Def::angleVariance);
    p.field("lengthVariance", &EventPropertyV2f::lengthVariance, &Def::lengthVariance);
}

V2f EventPropertyV2f::variedValue() const
{
    if (!(angleVariance > FloatEpsilon || lengthVariance > FloatEpsilon))
        return value;
    const float length = std::sqrt(value.x * value.x + value.y * value.y);
    // Both numbers are drawn whatever the vector, so the shared sequence
    // moves on the same way for every firing.
    const double u1 = uniform();
    const float degrees = float(double(2.0f * angleVariance) * u1 - double(angleVariance));
    const float angle = degrees * DegreesToRadians;
    const float low = std::max(0.0f, 1.0f - lengthVariance);
    const float high = 1.0f + lengthVariance;
    const double u2 = uniform();
    const float factor = float(double(low) + double(high - low) * u2);
    // A zero (or not finite) vector has no direction to turn: it stays as it is.
    if (!(length > 0.0f) || !std::isfinite(length))
        return value;
    const V2f direction = value / length;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const V2f turned(direction.x * c - direction.y * s, direction.x * s + direction.y * c);
    return turned * (factor * length);
}

void EventPropertyV2f::onEvent(void*)
{
    const V2f varied = variedValue();
    if (const PropertyReference* target = this->target())
        target->property->setValue(target->object, &varied);
}

KRN_REGISTER_COMPONENT(EventPropertyV2f)

} // namespace KRN
