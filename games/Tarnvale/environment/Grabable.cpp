#include "Tarnvale/environment/Grabable.h"

#include "core/Node.h"

#include <algorithm>

namespace KorrinGames {

void Grabable::deInit()
{
    // Forgotten silently: no grabber is told.
    grabbers.clear();
    Super::deInit();
}

bool Grabable::isGrabbedBy(const KRN::Node* grabber) const
{
    return grabber && std::find(grabbers.begin(), grabbers.end(), grabber->handle) != grabbers.end();
}

KRN_REGISTER_COMPONENT(Grabable)

} // namespace KorrinGames
