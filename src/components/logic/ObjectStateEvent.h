#pragma once

#include "componentsystem/ComponentClass.h"
#include "core/EventManager.h"

namespace KRN {

// Announces its node's life on the node itself, the component as payload:
// "ownerLoaded" at init stage Created, "levelStarts" at LevelStarted and
// "unloadLevel" from inside the global "unloadLevel". Components of the node
// hear them under bare names; those subscribed at SceneLoaded (every OnEvent)
// come too late for "ownerLoaded" during a scene load.
class ObjectStateEvent : public Component {
    KRN_COMPONENT(ObjectStateEvent, Component, 0)
public:
    struct Def : Component::Def {};

    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;

    // The listener of the global "unloadLevel".
    void unloadLevel(void* payload);

private:
    // The global event's name while subscribed.
    EventHandle m_unloadBound;
};

} // namespace KRN
