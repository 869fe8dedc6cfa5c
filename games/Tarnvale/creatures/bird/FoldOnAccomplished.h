#pragma once

#include "componentsystem/ComponentClass.h"

namespace KorrinGames {

// Makes an AI bird fold its wings and dive while its brain is accomplished,
// without touching its state machine: it answers "enterAccomplished" and
// "exitAccomplished" on its node with the events the bird's state machine
// sends for its nosedive, "enterNosedive" and "exitNosedive", on the same
// node with itself as payload, to which the fold and flight movements
// listen. Its pilot folds while the brain is accomplished.
class FoldOnAccomplished : public KRN::Component {
    KRN_COMPONENT(FoldOnAccomplished, KRN::Component, 0)
public:
    static void declareProperties(KRN::ComponentProperties<FoldOnAccomplished>&) {}
    void init(void* data, KRN::InitStage::Enum stage) override;
    void update(KRN::UpdateStage::Enum) {}

    void onEnterAccomplished(void*);
    void onExitAccomplished(void*);
};

} // namespace KorrinGames
