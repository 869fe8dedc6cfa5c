#pragma once

#include "componentsystem/ComponentClass.h"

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

    // Pulling or holding a target.
    bool hasTarget() const { return m_grabState == Pulling || m_grabState == Holding; }
    // Pulling or holding a target whose node carries the tag "shard".
    bool hasShard() const;

private:
    GrabState m_grabState = Idle;
    KRN::PoolHandle m_targetGrabable;
};

} // namespace KorrinGames
