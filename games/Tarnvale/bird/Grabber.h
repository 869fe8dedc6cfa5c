#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"

namespace KorrinGames {

class Grabable;

// The bird's grabbing component. So far it holds its grab state and its
// target, which the grabbing sets; other components ask it what it holds.
class Grabber : public KRN::Component {
    KRN_COMPONENT(Grabber, KRN::Component, 0)
public:
    enum GrabState : int { Reaching = 0, Pulling = 1, Holding = 2, Idle = 3 };

    static void declareProperties(KRN::ComponentProperties<Grabber>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;

    GrabState grabState() const { return m_grabState; }
    void setGrabState(GrabState state) { m_grabState = state; }
    // The Grabable grabbed last (kept after a release); null when none or gone.
    Grabable* targetGrabable() const;
    void setTargetGrabable(Grabable* target);

    // Holds target at anchor (in the target's own coordinates) at once; a
    // locked grip refuses. The hold itself comes with the grabbing.
    void grabTarget(Grabable* target, KRN::V2f anchor, bool pull);
    // Where the target is held, in the target's own coordinates.
    KRN::V2f grabPoint() const { return m_grabPoint; }
    // While locked the grabber neither starts nor stops grabbing nor lets its
    // target go: what it holds stays held through a level switch.
    bool gripLocked() const { return m_gripLocked; }
    void setGripLocked(bool locked) { m_gripLocked = locked; }

    // Pulling or holding a target.
    bool hasTarget() const { return m_grabState == Pulling || m_grabState == Holding; }
    // Pulling or holding a target whose node carries the tag "shard".
    bool hasShard() const;

private:
    GrabState m_grabState = Idle;
    KRN::PoolHandle m_targetGrabable;
    KRN::V2f m_grabPoint{0.0f, 0.0f};
    bool m_gripLocked = false;
};

} // namespace KorrinGames
