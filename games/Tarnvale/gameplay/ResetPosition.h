#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"

namespace KorrinGames {

// Puts a grabbable object back where it was created "timeout" seconds of
// game time after it is let go, unless it is grabbed again meanwhile (the
// next release counts from the full time). It hears its Grabable's
// "onAttach" and "onDetach"; a petrifier's grab and release neither stop
// nor start the countdown. An inactive component ignores releases, but a
// grab still stops a countdown. "reset" resets at once, the holder letting
// go first; the body is moved, its velocity kept; "onReset" follows.
class ResetPosition : public KRN::Component {
    KRN_COMPONENT(ResetPosition, KRN::Component, 0)
public:
    struct Def : KRN::Component::Def {
        float timeout = 10.0f;
    };

    static void declareProperties(KRN::ComponentProperties<ResetPosition>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;

    void onAttach(void* grabberNode);
    void onDetach(void* grabberNode);
    void reset();
    // Until the reset while counting down, else "timeout".
    float timeLeft() const;

    KRN::V2f startPosition() const { return m_startPosition; }
    KRN::Node* holder() const;

private:
    float m_timeout = 10.0f;
    KRN::V2f m_startPosition{0.0f, 0.0f};
    KRN::PoolHandle m_resetTask;
    KRN::PoolHandle m_grabber;
};

} // namespace KorrinGames
