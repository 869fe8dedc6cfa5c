#include "Tarnvale/environment/Grabable.h"

#include "core/Node.h"
#include "core/NodeManager.h"

#include <algorithm>

namespace KorrinGames {

void Grabable::declareProperties(KRN::ComponentProperties<Grabable>& p) { p.ro("isGrabbed", &Grabable::isGrabbed); }

bool Grabable::isGrabbed() const
{
    return std::any_of(grabbers.begin(), grabbers.end(),
                       [](KRN::PoolHandle h) { return KRN::NodeManager::getNode(h) != nullptr; });
}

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
