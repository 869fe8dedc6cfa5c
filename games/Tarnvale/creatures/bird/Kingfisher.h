#pragma once

#include "componentsystem/ComponentClass.h"
#include "componentsystem/ComponentRef.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"

namespace KRN {
class Box2dBody;
class PilotBase;
} // namespace KRN

namespace KorrinGames {

class CreatureBrain;
class Dweller;
class TargetGrabber;

// The fishing cycle of an AI bird: leaving its routine (and after every
// catch) it picks an active fish inside its Dweller's home area and hands
// it to its TargetGrabber; holding the fish ("accomplished") it lets go
// within "dropFishDistance" of home. A plunge out of the water without the
// fish, or 3 s in it with none, sets "forceGoHome", which returns the brain
// from "alarm" to "routine"; 3 s in the water with the fish lifts it.
//
// With no active fish, or a home without node or fixture, the target is
// cleared and the pick tried again 1 s later; a fish picked then while
// alarmed is chased at once. Without its body, grabber,
// pilot, dweller or brain it stays inert, unreported.
class Kingfisher : public KRN::Component {
    KRN_COMPONENT(Kingfisher, KRN::Component, KRN::UpdateStage::TickLogic)
public:
    struct Def : KRN::Component::Def {
        float dropFishDistance = 15.0f;
    };
    static constexpr int Draws = 5;
    static constexpr float RetryDelay = 1.0f;
    static constexpr float CheckDelay = 3.0f;
    static constexpr float LiftAcceleration = 10.0f;
    static void declareProperties(KRN::ComponentProperties<Kingfisher>& p);

    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    void update(KRN::UpdateStage::Enum stage);

    void nextFish();
    // The retry 1 s after a pick found none: picks again and, while the
    // brain is alarmed, starts the grabber's chase of the fish picked.
    void nextFishAgain();
    void check();

    bool forceGoHome() const { return m_forceGoHome; }
    bool inert() const { return m_inert; }
    KRN::V2f home() const { return m_home; }
    KRN::PoolHandle nextFishTask() const { return m_nextFishTask; }
    KRN::PoolHandle checkTask() const { return m_checkTask; }

    void onExitRoutine(void*);
    void onEnterAccomplished(void*);
    void onExitAccomplished(void*);
    void onEnterAlarm(void*);
    void onWaterEntered(void*);
    void onWaterLeft(void*);

    float dropFishDistance = 15.0f;

private:
    void clearAndRetry();

    KRN::V2f m_home{0.0f, 0.0f};
    bool m_forceGoHome = false;
    bool m_inert = true;
    KRN::PoolHandle m_nextFishTask;
    KRN::PoolHandle m_checkTask;
    KRN::ComponentRef<KRN::Box2dBody> m_body;
    KRN::ComponentRef<TargetGrabber> m_grabber;
    KRN::ComponentRef<KRN::PilotBase> m_pilot;
    KRN::ComponentRef<Dweller> m_dweller;
    KRN::ComponentRef<CreatureBrain> m_brain;
};

} // namespace KorrinGames
