/*
 * Makes a flapping body heavier the more its flaps follow on each other, by raising the gravity
 * scale of its Box2dBody. A build-up charges the scale towards the maximum, a flap takes a fixed
 * unit off, a finished flap drops the whole charge, and update drains it tick by tick. The body's
 * saved gravity scale is the floor for every decrease. Charging and draining both depend on the
 * time since the last build-up, kept in m_lastBuildup.
 */
#include "Tarnvale/player/AntiButtonMashing.h"

#include "components/box2d/Box2dBody.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "core/Node.h"
#include "core/Notices.h"

#include <algorithm>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(AntiButtonMashing)

void AntiButtonMashing::declareProperties(KRN::ComponentProperties<AntiButtonMashing>& p)
{
    using A = AntiButtonMashing;
    p.field("maxGravityScale", &A::m_maxGravityScale, &Def::maxGravityScale, "step=1 min=1 max=100");
    p.field("chargeFactorRange", &A::m_chargeFactorRange, &Def::chargeFactorRange);
    p.field("chargeMashPauseRange", &A::m_chargeMashPauseRange, &Def::chargeMashPauseRange);
    p.field("unchargeFactorRange", &A::m_unchargeFactorRange, &Def::unchargeFactorRange);
    p.field("unchargeMashPauseRange", &A::m_unchargeMashPauseRange, &Def::unchargeMashPauseRange);
    p.field("flapUnchargeUnit", &A::m_flapUnchargeUnit, &Def::flapUnchargeUnit, "step=0.5 min=0 max=100");
}

float AntiButtonMashing::ramp(KRN::V2f range, float t)
{
    if (range.x == range.y)
        return 1.0f;
    return std::clamp((t - range.x) / (range.y - range.x), 0.0f, 1.0f);
}

void AntiButtonMashing::init(void* data, KRN::InitStage::Enum stage)
{
    KRN::Component::init(data, stage);
    if (stage != KRN::InitStage::SceneLoaded)
        return;
    m_inWaterfall = false;
    m_lastBuildup = the<KRN::GameClock>()->currentTime();
    m_body = owner()->getComponent<KRN::Box2dBody>();
    KRN::Box2dBody* own = body();
    // Without a body no event is bound, so nothing charges.
    if (!own)
        return;
    m_current = own->savedGravityScale();
    using A = AntiButtonMashing;
    KRN::EventManager* events = the<KRN::EventManager>();
    KRN::EventHandle made[5]; // booked with the event manager, which drops them at deInit
    events->rebind<A, &A::enterBuildupFlap>(this, owner(), &made[0], KRN::Symbolize("enterBuildupFlap"));
    events->rebind<A, &A::exitDoTheFlap>(this, owner(), &made[1], KRN::Symbolize("exitDoTheFlap"));
    events->rebind<A, &A::exitFinishFlap>(this, owner(), &made[2], KRN::Symbolize("exitFinishFlap"));
    events->rebind<A, &A::onWaterfallEntered>(this, owner(), &made[3], KRN::Symbolize("onWaterfallEntered"));
    events->rebind<A, &A::onWaterfallLeft>(this, owner(), &made[4], KRN::Symbolize("onWaterfallLeft"));
}

KRN::Box2dBody* AntiButtonMashing::body()
{
    KRN::Box2dBody* own = m_body.get();
    // Reported once, as update asks on every tick, and not before SceneLoaded, the stage at which
    // init looks the body up.
    if (!own && !m_reportedBody && initStage() >= KRN::InitStage::SceneLoaded) {
        m_reportedBody = true;
        KRN::Notices::notify(KRN::WarnLevel::Warning, "has no Box2dBody on its node; flapping stays undamped", this);
    }
    return own;
}

// Changes go through here so that m_current and the body's scale stay equal.
void AntiButtonMashing::write(float scale)
{
    m_current = scale;
    if (KRN::Box2dBody* own = body())
        own->setGravityScale(scale);
}

void AntiButtonMashing::enterBuildupFlap(void*)
{
    const float now = the<KRN::GameClock>()->currentTime();
    // A waterfall stops the charging only; flaps and update still take the charge down.
    if (!m_inWaterfall && m_maxGravityScale > m_current) {
        const float f = m_chargeFactorRange.x + (m_chargeFactorRange.y - m_chargeFactorRange.x) *
                                                     ramp(m_chargeMashPauseRange, now - m_lastBuildup);
        const float step = float(the<KRN::GameClock>()->dt());
        // With a maximum of 10, a factor of 5 and a step of 0.02 s, one build-up adds 1; from 9.5
        // it stops at 10.
        write(std::min(m_current + step * m_maxGravityScale * f, m_maxGravityScale));
    }
    // Set last, since the ramp above needs the time of the previous build-up, and set even when
    // nothing was charged.
    m_lastBuildup = now;
}

void AntiButtonMashing::exitDoTheFlap(void*)
{
    KRN::Box2dBody* own = body();
    // With a saved scale of 1 and a unit of 0.5, a scale of 3 falls to 2.5 and one of 1.2 stops at
    // 1.
    if (own && m_current > own->savedGravityScale())
        write(std::max(m_current - m_flapUnchargeUnit, own->savedGravityScale()));
}

void AntiButtonMashing::exitFinishFlap(void*)
{
    if (KRN::Box2dBody* own = body())
        write(own->savedGravityScale());
}

void AntiButtonMashing::update(KRN::UpdateStage::Enum)
{
    KRN::Box2dBody* own = body();
    if (!own || m_current <= own->savedGravityScale())
        return;
    const float t = the<KRN::GameClock>()->currentTime() - m_lastBuildup;
    const float g = m_unchargeFactorRange.x +
                    (m_unchargeFactorRange.y - m_unchargeFactorRange.x) * ramp(m_unchargeMashPauseRange, t);
    // The frame's step on every tick of the frame: a frame of three ticks removes three such amounts.
    const float step = float(the<KRN::GameClock>()->dt());
    // With a maximum of 10, a factor of 0.5 and a step of 0.02 s, each tick takes off 0.1, down to
    // the saved scale.
    write(std::max(m_current - step * g * m_maxGravityScale, own->savedGravityScale()));
}

} // namespace KorrinGames
