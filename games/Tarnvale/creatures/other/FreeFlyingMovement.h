#pragma once

#include "componentsystem/ComponentClass.h"
#include "componentsystem/ComponentRef.h"

namespace KRN {
class Box2dBody;
class Brain;
class PilotBase;
} // namespace KRN

namespace KorrinGames {

// Moves a flying creature by one steering force: every tick the body is
// pulled towards the velocity its pilot asks for, with the force
// (pilot's direction - velocity), unless the brain is "stunned" or "dead" or
// the pilot is off. It limits nothing: speed, turning and gravity are the
// pilot's and the physics' business. Body, brain and pilot are the first
// of exactly those classes on the node.
class FreeFlyingMovement : public KRN::Component {
    KRN_COMPONENT(FreeFlyingMovement, KRN::Component, KRN::UpdateStage::TickLogic)
public:
    void init(void* data, KRN::InitStage::Enum stage) override;
    void update(KRN::UpdateStage::Enum stage);

private:
    KRN::ComponentRef<KRN::Box2dBody> m_body;
    KRN::ComponentRef<KRN::Brain> m_brain;
    KRN::ComponentRef<KRN::PilotBase> m_pilot;
};

} // namespace KorrinGames
