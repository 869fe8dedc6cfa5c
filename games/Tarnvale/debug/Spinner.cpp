/*
 * Adds a small angle to its node's rotation on every update, scaled by the current time scale.
 */
#include "Tarnvale/debug/Spinner.h"

#include "Korrin/Korrin.h"
#include "core/Node.h"

namespace KorrinGames {

void Spinner::declareProperties(KRN::ComponentProperties<Spinner>& p)
{
    p.field("speed", &Spinner::speed, &Def::speed, "step=0.1 ");
}

void Spinner::update(KRN::UpdateStage::Enum)
{
    KRN::Node* node = owner();
    if (!node)
        return;
    // At speed 1 and time scale 0.5, a tick adds half of TICK_DURATION in radians.
    const double tick = Singleton<KRN::Korrin>::instance()->effectiveTimeScale() * KRN::Korrin::TICK_DURATION;
    node->setRotation(node->rotation() + float(double(speed) * tick));
}

KRN_REGISTER_COMPONENT(Spinner)

} // namespace KorrinGames
