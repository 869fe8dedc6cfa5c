#pragma once

#include "componentsystem/ComponentClass.h"

namespace KorrinGames {

// The sky above the clouds. An enter area ("isEnterArea") tells each node
// that comes in that it is above the clouds (the property "isAboveClouds" of
// its BirdFoldMovement, set by name, so a node without one is left as it is)
// and sends "enterSkyDrop" on its root; an exit area clears the flag of each
// node that leaves and sends "exitSkyDrop" on its root. The role is chosen
// once, at SceneLoaded; changing "isEnterArea" later only switches the
// announcement.
class SkydiveTrigger : public KRN::Component {
    KRN_COMPONENT(SkydiveTrigger, KRN::Component, 0)
public:
    struct Def : KRN::Component::Def {
        bool isEnterArea = true;
    };

    static void declareProperties(KRN::ComponentProperties<SkydiveTrigger>& p);
    // SceneLoaded: "onEnter" (enter area) or "onExit" (exit area) heard.
    void init(void* data, KRN::InitStage::Enum stage) override;
    void onEnter(void* node);
    void onLeave(void* node);

private:
    void mark(void* node, bool above, bool announce, const char* announcement);

    bool m_isEnterArea = true;
};

} // namespace KorrinGames
