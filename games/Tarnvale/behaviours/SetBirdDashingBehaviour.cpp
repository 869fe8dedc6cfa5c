/*
 * Decides each tick whether the bird may begin a dash and steers one that is under way. A timer
 * started at the Created stage grants permission through allowDash, and update spends it when the
 * intruder is near enough, then restarts the timer. The bird's state machine tells whether a dash
 * is running. An "intruderChanged" event during the dash sets a flag that stops further steering
 * until the next dash is triggered.
 */
#include "Tarnvale/behaviours/SetBirdDashingBehaviour.h"

#include "Tarnvale/bird/BirdDashMovement.h"
#include "Tarnvale/bird/BirdStateMachine.h"
#include "Tarnvale/bird/Pilot.h"
#include "Tarnvale/environment/Water.h"
#include "components/ai/Navigate.h"
#include "components/ai/WorldView.h"
#include "core/Node.h"
#include "core/Property.h"

#include <cfloat>
#include <cmath>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(SetBirdDashingBehaviour)

void SetBirdDashingBehaviour::declareProperties(KRN::ComponentProperties<SetBirdDashingBehaviour>& p)
{
    p.ro("canDash", &SetBirdDashingBehaviour::canDash, "readonly=true").unsaved();
    p.field("dashPauseRange", &SetBirdDashingBehaviour::dashPauseRange, &Def::dashPauseRange);
}

void SetBirdDashingBehaviour::init(void* data, KRN::InitStage::Enum stage)
{
    KRN::NavigateBehaviour::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        dashPauseRange = KRN::V2f(1.0f, 2.0f);
        m_canDash = m_intruderChangedDuringDash = false;
        m_allow.bind<&SetBirdDashingBehaviour::allowDash>(this);
    } else if (stage == KRN::InitStage::Created) {
        m_intruderChangedDuringDash = false;
        m_canDash = false;
        // The first dash has to wait out a pause too, and the timer starts here rather than at
        // state entry, so it runs whatever the brain's state.
        m_allow.schedule(behaviourDraw(dashPauseRange));
        listenToOwn<SetBirdDashingBehaviour, &SetBirdDashingBehaviour::onIntruderChanged>("intruderChanged");
    }
}

void SetBirdDashingBehaviour::deInit()
{
    KRN::NavigateBehaviour::deInit();
    m_allow.free();
}

KRN::WorldView* SetBirdDashingBehaviour::worldView() const
{
    return owner() ? owner()->getComponent<KRN::WorldView>() : nullptr;
}
BirdStateMachine* SetBirdDashingBehaviour::machine() const
{
    return owner() ? owner()->getComponent<BirdStateMachine>() : nullptr;
}
BirdDashMovement* SetBirdDashingBehaviour::dash() const
{
    return owner() ? owner()->getComponent<BirdDashMovement>() : nullptr;
}
Pilot* SetBirdDashingBehaviour::birdPilot() const { return owner() ? owner()->getComponent<Pilot>() : nullptr; }

bool SetBirdDashingBehaviour::ready()
{
    return hasNeeds({{"WorldView", worldView() != nullptr},
                     {"BirdStateMachine", machine() != nullptr},
                     {"BirdDashMovement", dash() != nullptr},
                     {"Pilot", birdPilot() != nullptr}});
}

bool SetBirdDashingBehaviour::canDash() const
{
    // Water masks the permission without using it up, so a bird that surfaces may dash at once if
    // the pause has passed.
    return m_canDash && !(owner() && owner()->hasAnyTags(Water::UnderwaterTag));
}

bool SetBirdDashingBehaviour::inDash() const
{
    const BirdStateMachine* m = machine();
    return m && m->isInState(KRN::Symbolize("dash"));
}

void SetBirdDashingBehaviour::onIntruderChanged(void*)
{
    // Changes outside a dash are ignored, as no dash target is being fed then.
    if (inDash())
        m_intruderChangedDuringDash = true;
}

void SetBirdDashingBehaviour::update(KRN::UpdateStage::Enum)
{
    if (!ready())
        return;
    BirdDashMovement* movement = dash();
    // Stays 0 if the movement has no such property, and as no distance is below 0, no dash begins.
    float reach = 0.0f;
    if (const KRN::PropertyBase* maxDistance = movement->getProperty("maxDistance"))
        maxDistance->getValue(movement, &reach);
    // Without an intruder the distance stays at the largest float, which keeps the reach test from
    // passing.
    float d = FLT_MAX;
    if (KRN::Node* intruder = worldView()->intruder()) {
        const KRN::V2f a = intruder->worldPosition(), b = owner()->worldPosition();
        d = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
    }
    // Read once before the pilot's flag changes, so the trigger and the steering below act on the
    // same answer.
    const bool dashing = inDash();
    if (canDash() && d < reach && !dashing) {
        m_intruderChangedDuringDash = false;
        birdPilot()->isDashing = true;
        // With the permission spent, the next update takes the else branch and lowers isDashing.
        // The pause counts from this trigger, not from the end of the dash.
        m_canDash = false;
        m_allow.cancel();
        m_allow.schedule(behaviourDraw(dashPauseRange));
    } else {
        birdPilot()->isDashing = false;
    }
    // Once the intruder has changed, the dash target is no longer updated, so the running dash
    // does not swerve towards the new one.
    if (dashing && !m_intruderChangedDuringDash)
        if (const KRN::Navigate* n = navigate())
            movement->setDashTarget(n->target());
}

} // namespace KorrinGames
