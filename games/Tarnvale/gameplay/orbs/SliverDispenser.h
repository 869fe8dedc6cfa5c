#pragma once

#include "components/flow/DispenseUniqueObjectOnEvent.h"

namespace KorrinGames {

// Throws collected slivers back out: on its "event" the most recently
// collected sliver of "templateName" is made again at the dispenser's node
// and gets "dispensed", which sends it off as a hint (see Sliver).
class SliverDispenser : public KRN::DispenseUniqueObjectOnEvent {
    KRN_COMPONENT(SliverDispenser, KRN::DispenseUniqueObjectOnEvent, 0)
public:
    struct Def : KRN::DispenseUniqueObjectOnEvent::Def {};
};

} // namespace KorrinGames
