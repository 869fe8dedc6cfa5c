/*
 * Guards the spline code against degrees too costly to evaluate.
 */
#include "components/geometry/ClampedBSpline.h"

#include "componentsystem/Component.h"
#include "core/Notices.h"

#include <string>

namespace KRN::ClampedBSpline {

bool acceptDegree(u8 degree, Component* who)
{
    // The limit itself passes: 7 is accepted, 8 is refused.
    if (degree <= MaxDegree)
        return true;
    const std::string text =
        "degree " + std::to_string(degree) + " refused, the highest is " + std::to_string(MaxDegree);
    // The notice needs an owner; the refusal does not.
    if (who && who->owner())
        Notices::notify(WarnLevel::Warning, text.c_str(), who);
    return false;
}

} // namespace KRN::ClampedBSpline
