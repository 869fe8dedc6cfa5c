#pragma once

#include "componentsystem/ComponentClass.h"

namespace KorrinGames {

// Shows that a creature burns and takes it out of action, following the
// Burnable of its node: on "onIgnition" every sprite of the subtree is
// darkened to a tenth, the particle systems of the children "fireEffect"
// and "smokeEffect" start, the flight, folding, brain and animator
// components stop and a dynamic body starts to tumble; "onExtinction" undoes
// all but the tumble. Only the sprites' live colour is written, so after the
// fire every sprite is plain white. "onReignition" changes nothing.
//
// A missing effect child is skipped and reported once per component; a node
// without a body does not tumble.
class BurnEffect : public KRN::Component {
    KRN_COMPONENT(BurnEffect, KRN::Component, 0)
public:
    struct Def : KRN::Component::Def {
        KRN::Symbol groupWhileOnFire = KRN::FixedSymbolize("dead"); // kept and saved only
    };

    static void declareProperties(KRN::ComponentProperties<BurnEffect>& p);
    // Allocated: nothing reported yet. SceneLoaded: the two handlers.
    void init(void* data, KRN::InitStage::Enum stage) override;

    void burn(void*) { show(true); }
    void extinguish(void*) { show(false); }
    void show(bool burning);

    // The components switched off while burning, in this order.
    static constexpr const char* disabledWhileBurning[] = {"BirdFlyingMovement", "BirdFoldMovement",
                                                           "CreatureBrain", "BirdAnimator"};

private:
    void tumble();

    KRN::Symbol m_groupWhileOnFire;
    bool m_reportedMissingEffect = false;
};

} // namespace KorrinGames
