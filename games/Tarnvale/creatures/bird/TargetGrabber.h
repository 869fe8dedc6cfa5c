#pragma once

#include "componentsystem/ComponentClass.h"
#include "core/EventManager.h"
#include "math/Types.h"

namespace KorrinGames {

class Grabable;

// Turns an AI bird into a thief: when its CreatureBrain is alarmed it waits
// a random moment ("startDelayRange"), then chases a grabbable node with
// its CatchTarget and presses the grab button within reach. While another
// creature holds the target it keeps "waitingDistance" instead, unless it
// is "aggressive". Holding the target moves the brain to "accomplished";
// letting go ends the chase. While alarmed the bird's flap impulse and top
// speeds are boosted once; they come back when the chase ends, or when the
// alarm ends without a chase.
//
// The target's Grabable and its "onAttach" / "onDetach" subscriptions are
// held by handle: a target destroyed mid-chase is no target. Without its
// catcher, navigation, brain or pilot the component stays inactive,
// unreported.
class TargetGrabber : public KRN::Component {
    KRN_COMPONENT(TargetGrabber, KRN::Component, KRN::UpdateStage::TickLogic)
public:
    struct Def : KRN::Component::Def {
        float waitingDistance = 10.0f;
        KRN::Symbol targetNodeName;
        bool grabIntruder = false;
        KRN::V2f startDelayRange{0.0f, 0.0f}; // seconds
        bool aggressive = false;
        float alarmedMaxVelocityFactor = 1.0f;
        float alarmedImpulseFactor = 1.0f;
    };
    static void declareProperties(KRN::ComponentProperties<TargetGrabber>& p);

    // How long this bird's grab holds the target.
    static constexpr float HoldTimeout = 1.0f;

    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    void update(KRN::UpdateStage::Enum stage);

    KRN::Symbol targetNodeName() const { return m_targetNodeName; }
    void setTargetNodeName(KRN::Symbol name);
    // The target's Grabable; null without one or when it is gone.
    Grabable* targetGrabable() const;
    void startChasing();
    void stopChasing();
    bool hasTarget() const;
    bool isChasing() const { return m_chasing; }
    bool boosted() const { return m_boosted; }
    KRN::PoolHandle startTask() const { return m_startTask; }

    void onEnterAlarm(void*);
    void onExitAlarm(void*);
    void onEnterAccomplished(void*);
    void onEnterRoutine(void*);
    void onIntruderTargetChanged(void* node);
    void onAttach(void* grabber);
    void onDetach(void* grabber);

    float waitingDistance = 10.0f;
    bool grabIntruder = false;
    KRN::V2f startDelayRange{0.0f, 0.0f};
    bool aggressive = false;
    float alarmedMaxVelocityFactor = 1.0f;
    float alarmedImpulseFactor = 1.0f;

private:
    void scheduleStart();
    // The flying movement's saved impulse and speeds back in force.
    void restoreFlight();
    bool inAlarm() const;

    KRN::Symbol m_targetNodeName;
    KRN::PoolHandle m_targetGrabable;
    bool m_chasing = false;
    bool m_boosted = false;
    KRN::PoolHandle m_startTask;
    KRN::PoolHandle m_catcher, m_navigation, m_brain, m_pilot, m_flying;
    KRN::EventHandle m_attachEvent, m_detachEvent;
};

} // namespace KorrinGames
