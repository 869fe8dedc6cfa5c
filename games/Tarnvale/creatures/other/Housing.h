#pragma once

#include "componentsystem/ComponentClass.h"

namespace KorrinGames {

// A home for creatures: when its node is built, the node's own spawners (of
// exactly the class Spawner) spawn their "amount" into one shared list, so
// each spawner's "poolSize" counts the nodes of the spawners before it; every
// node in the list is told the home's full name by its Dweller and its
// AlarmedByIntruder. Creatures spawned later are not told.
class Housing : public KRN::Component {
    KRN_COMPONENT(Housing, KRN::Component, 0)
public:
    static void declareProperties(KRN::ComponentProperties<Housing>&) {}
    void init(void* data, KRN::InitStage::Enum stage) override;

private:
    void house();
};

} // namespace KorrinGames
