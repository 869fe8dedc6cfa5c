#pragma once

#include "componentsystem/ComponentClass.h"

namespace KorrinGames {

// A fire fixture without behaviour of its own: it loads, saves and listens
// to its beacon trigger ("beaconTrigger_onEnter"), and its handlers do
// nothing. Its init skips the component base's on purpose.
class Candle : public KRN::Component {
    KRN_COMPONENT(Candle, KRN::Component, KRN::UpdateStage::FrameDraw)
public:
    struct Def : KRN::Component::Def {};

    // SceneLoaded only: the beacon handler.
    void init(void* data, KRN::InitStage::Enum stage) override;
    void update(KRN::UpdateStage::Enum) {}

    void onBeaconTouched(void*) {}
    void onIgnition(void*) {}
};

} // namespace KorrinGames
