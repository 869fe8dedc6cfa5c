/*
 * Steers a paddle by switching two opposed pushers on and off according to the ball's height and
 * horizontal velocity. Init looks up the ball, its body and the pushers once the scene is loaded,
 * and update works from those stored references each tick.
 */
#include "Tarnvale/pong/AimForBall.h"

#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dPusher.h"
#include "core/Node.h"
#include "core/NodeManager.h"

#include <cmath>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(AimForBall)

void AimForBall::declareProperties(KRN::ComponentProperties<AimForBall>& p)
{
    p.field("tolerance", &AimForBall::m_tolerance, &Def::tolerance, "min=0.0 ");
}

void AimForBall::init(void* data, KRN::InitStage::Enum stage)
{
    KRN::Component::init(data, stage);
    if (stage != KRN::InitStage::SceneLoaded)
        return;
    KRN::Node* ball = KRN::Node::find(KRN::Symbolize("ball"));
    m_ball = ball ? ball->handle : KRN::PoolHandle();
    m_ballBody = ball ? ball->getComponent<KRN::Box2dBody>() : nullptr;
    // Both pushers are components of the same type on this node, so only their names tell them
    // apart.
    auto pusher = [this](const char* name) {
        return static_cast<KRN::Box2dPusher*>(
            owner()->getComponentByType(KRN::Box2dPusher::_info.type, false, KRN::Symbolize(name)));
    };
    m_pushUp = pusher("pushUp");
    m_pushDown = pusher("pushDown");
}

void AimForBall::update(KRN::UpdateStage::Enum)
{
    // The handle is resolved anew each tick, because the ball may be gone since the lookup.
    KRN::Node* ball = KRN::NodeManager::getNode(m_ball);
    KRN::Box2dBody* body = m_ballBody.get();
    KRN::Box2dPusher* up = m_pushUp.get();
    KRN::Box2dPusher* down = m_pushDown.get();
    if (!ball || !body || !up || !down || !owner())
        return;
    const float own = owner()->worldPosition().y;
    const float aim = ball->worldPosition().y;
    // With a tolerance of 50 and the paddle at 100, a ball at 130 is 30 away and both rest; at 180
    // it is 80 away and "pushUp" runs, unless the ball's x velocity is negative.
    if (std::fabs(own - aim) < m_tolerance || body->velocity().x < 0.0f) {
        up->setActive(false);
        down->setActive(false);
    } else if (aim > own) {
        up->setActive(true);
        down->setActive(false);
    } else if (aim < own) {
        up->setActive(false);
        down->setActive(true);
    }
}

} // namespace KorrinGames
