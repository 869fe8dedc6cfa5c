#pragma once

#include "components/spatial/Spatial2d.h"

namespace KRN {

// A plain declared size, for nodes that carry no other sized component but
// need a bounding box (pins, targets).
class Sizer : public Spatial2d {
    KRN_COMPONENT(Sizer, Spatial2d, 0)
public:
    struct Def : Spatial2d::Def {};
};

} // namespace KRN
