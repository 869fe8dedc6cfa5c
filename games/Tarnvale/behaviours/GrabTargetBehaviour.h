#pragma once

#include "Tarnvale/behaviours/BehaviourSupport.h"
#include "components/ai/IntruderBehaviour.h"

#include <vector>

namespace KorrinGames {

class Grabable;
class Grabber;

// Chases the world view's intruder with the node's Grabber: after a random
// start delay the Grabber is aimed at that node alone and the pilot's
// "isGrabbing" goes up whenever it is in reach (and free to take, unless
// aggressive). "grabOnly" limits the chase to intruders carrying a component
// of one of the named classes. The chased Grabable is held by handle: once
// it is gone it counts as none and the flag drops.
class GrabTargetBehaviour : public KRN::IntruderBehaviour {
    KRN_COMPONENT(GrabTargetBehaviour, KRN::IntruderBehaviour, KRN::UpdateStage::TickLogic)
public:
    struct Def : KRN::Behaviour::Def {
        KRN::V2f startDelayRange = KRN::V2f(0.0f, 0.0f);
        bool aggressive = false;
        bool stopGrabbingOnExit = true;
        std::vector<KRN::FixedSymbol> grabOnly;
    };

    static void declareProperties(KRN::ComponentProperties<GrabTargetBehaviour>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    void update(KRN::UpdateStage::Enum stage) override;

    void onEnterState(void* payload) override;
    void onExitState(void* payload) override;

    void startChasing();
    void stopChasing();
    bool hasTarget() const;
    bool isChasing() const { return m_chasing; }
    bool startPending() const { return m_start.pending(); }

    void onTargetChanged(void* intruder);
    void onTargetAttach(void* grabber);
    void onTargetDetach(void* grabber);

    KRN::V2f startDelayRange = KRN::V2f(0.0f, 0.0f);
    bool aggressive = false;
    bool stopGrabbingOnExit = true;
    std::vector<KRN::FixedSymbol> grabOnly;

private:
    // The Grabber when the brain, the pilot and it are there; else null
    // (reported once).
    Grabber* ready();
    Grabable* targetGrabable() const;
    void setGrabbing(bool on);
    void scheduleStart();
    bool accepts(KRN::Node* intruder) const;
    void listenToTarget(const char* name, bool on);
    bool accomplished() const;

    KRN::PoolHandle m_targetGrabable;
    BehaviourTimer m_start;
    bool m_chasing = false;
};

} // namespace KorrinGames
