#pragma once

#include "componentsystem/ComponentClass.h"

namespace KorrinGames {

// Makes an AI bird that rides what it caught bite it at intervals. While
// its brain is "accomplished" it sends the bird "bite" every "biteInterval"
// seconds (counted from the accomplishment or from the end of the last
// bite); the bird's state machine answers with "biting", and "biteStunDelay"
// into that state the victim gets "biteDamage". A victim the bite kills is
// let go. While biting the bird and its child bodies are weightless. Its
// presence also gives the bird's state machine the state "biting".
//
// With "releaseForce" above 0 the bird lets go when a grab rope pulls harder
// than that: the check starts 0.3 s after the accomplishment, the component
// is active exactly while it runs, and it ends with the accomplishment.
// A bite due while nothing is held is skipped. Without its Grabber or body
// the component stays inactive, unreported.
class RiderGrabber : public KRN::Component {
    KRN_COMPONENT(RiderGrabber, KRN::Component, KRN::UpdateStage::TickControl)
public:
    struct Def : KRN::Component::Def {
        float releaseForce = -1.0f;
        float biteInterval = 2.0f;  // seconds
        float biteStunDelay = 0.2f; // seconds
        float biteDamage = 0.5f;
    };
    static void declareProperties(KRN::ComponentProperties<RiderGrabber>& p);

    // Time from the accomplishment to the start of the force check.
    static constexpr float ForceCheckDelay = 0.3f;

    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    void update(KRN::UpdateStage::Enum stage);

    // The force-check task: the check runs from now on.
    void doCheckForce();
    // The bite task: one bite of the held victim.
    void bite();
    bool checkingForce() const { return m_forceCheck; }
    KRN::PoolHandle biteEventTask() const { return m_biteEventTask; }
    KRN::PoolHandle forceCheckTask() const { return m_forceCheckTask; }
    KRN::PoolHandle biteTask() const { return m_biteTask; }

    void onEnterAccomplished(void*);
    void onExitAccomplished(void*);
    void onEnterBiting(void*);
    void onExitBiting(void*);

    float releaseForce = -1.0f;
    float biteInterval = 2.0f;
    float biteStunDelay = 0.2f;
    float biteDamage = 0.5f;

private:
    void sendBite();
    void stopForceCheck();

    bool m_forceCheck = false;
    KRN::PoolHandle m_grabber, m_body;
    KRN::PoolHandle m_biteEventTask, m_forceCheckTask, m_biteTask;
};

} // namespace KorrinGames
