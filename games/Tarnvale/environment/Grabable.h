#pragma once

#include "componentsystem/ComponentClass.h"

#include <vector>

namespace KorrinGames {

// The target side of grabbing: what a grabber may take hold of. So far it
// only keeps who holds it; the grabbers write that list.
class Grabable : public KRN::Component {
    KRN_COMPONENT(Grabable, KRN::Component, 0)
public:
    static void declareProperties(KRN::ComponentProperties<Grabable>& p);
    void deInit() override;

    // Held by at least one grabber whose node is still there.
    bool isGrabbed() const;

    // True when that node is among the nodes holding the object.
    bool isGrabbedBy(const KRN::Node* grabber) const;

    // The nodes of the grabbers that hold the object, in the order in which
    // they grabbed; a node may appear more than once. By handle, so a grabber
    // that is gone no longer counts.
    std::vector<KRN::PoolHandle> grabbers;
};

} // namespace KorrinGames
