#pragma once

#include "componentsystem/ComponentClass.h"
#include "componentsystem/ComponentRef.h"
#include "memory/ObjectPool.h"

namespace KRN {
class Box2dBody;
class Box2dPusher;
} // namespace KRN

namespace KorrinGames {

// The opponent's paddle of the ball game: while the ball (the node "ball")
// comes towards it (its x velocity is not negative) and lies outside the
// tolerance band, the paddle's pusher "pushUp" or "pushDown" chases the
// ball's height; otherwise both rest. A ball destroyed meanwhile stops it.
class AimForBall : public KRN::Component {
    KRN_COMPONENT(AimForBall, KRN::Component, KRN::UpdateStage::TickLogic)
public:
    struct Def : KRN::Component::Def {
        float tolerance = 50.0f; // half the height of the band in which the paddle rests
    };
    static void declareProperties(KRN::ComponentProperties<AimForBall>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void update(KRN::UpdateStage::Enum stage);

private:
    float m_tolerance = 50.0f;
    KRN::PoolHandle m_ball;
    KRN::ComponentRef<KRN::Box2dBody> m_ballBody;
    KRN::ComponentRef<KRN::Box2dPusher> m_pushUp;
    KRN::ComponentRef<KRN::Box2dPusher> m_pushDown;
};

} // namespace KorrinGames
