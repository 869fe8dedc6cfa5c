#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"

namespace KorrinGames {

// Keeps a fire coming back: lights the Burnable on its node a random time
// into the level ("timeTillIgnitionRange", at once when both ends are 0) and
// again a random time after each time it goes out ("timeTillReignitionRange").
// How long it burns is the Burnable's business. Deactivation cancels a
// pending ignition and sends "onExtinction" on the node (payload: this), so
// a torch there goes out while the Burnable burns on; activation schedules
// nothing, the next extinction does.
class IntervalIgnite : public KRN::Component {
    KRN_COMPONENT(IntervalIgnite, KRN::Component, 0)
public:
    struct Def : KRN::Component::Def {
        KRN::V2f timeTillIgnitionRange{10.0f, 60.0f};   // seconds, min and max
        KRN::V2f timeTillReignitionRange{40.0f, 80.0f}; // seconds after an extinction
        bool igniteAtStartup = true;
    };

    static void declareProperties(KRN::ComponentProperties<IntervalIgnite>& p);
    // Allocated: the ignition task. Created: "onExtinction". LevelStarted:
    // the first ignition.
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    void setActive(bool active) override;

    // Sets the node's Burnable burning through its "isBurning" setter (a
    // burning one is lit again); nothing while inactive or without one.
    void ignite();
    void onExtinguish(void*);

    KRN::PoolHandle ignitionTask() const { return m_ignitionTask; }

private:
    void scheduleIn(KRN::V2f range);

    KRN::PoolHandle m_ignitionTask;
    KRN::V2f m_timeTillIgnitionRange{10.0f, 60.0f};
    KRN::V2f m_timeTillReignitionRange{40.0f, 80.0f};
    bool m_igniteAtStartup = true;
};

} // namespace KorrinGames
