#pragma once

#include "componentsystem/ComponentClass.h"

namespace KorrinGames {

// Binds a daw to the nearest of the level's territories, the nodes made
// from the node template "dawTriggers": the daw's "observer" watches that
// territory's "attackTrigger", its home behaviour goes home to it, the
// setters "enterCameraMask" and "leftCameraMask" write its
// "attackFixture"'s collision mask, and the "accomplished" way-point
// behaviour roams the way-point group named like it. Picked when the scene
// has loaded and again when the daw is spawned or let go ("spawned",
// "onDetach"), since it may then be elsewhere. A missing companion is
// skipped; the others are still set. Keeps nothing between picks.
class PickDawTrigger : public KRN::Component {
    KRN_COMPONENT(PickDawTrigger, KRN::Component, 0)
public:
    void init(void* data, KRN::InitStage::Enum stage) override;

    void updateClosestTrigger(void*) { findClosestTrigger(); }
    void findClosestTrigger();
};

} // namespace KorrinGames
