#pragma once

#include "components/ai/PilotBase.h"

namespace KorrinGames {

// The steering record of one bird, written by the player's input or the AI
// and read by the bird's state machine, movements and animator. Its only
// behaviour is the pair of events the flap flag sends when it changes.
class Pilot : public KRN::PilotBase {
    KRN_COMPONENT(Pilot, KRN::PilotBase, 0)
public:
    // Only betterCorners is written to scene files; the other three are read
    // from them when present.
    struct Def : KRN::PilotBase::Def {
        bool betterCorners = false;
        bool isFolding = false;
        bool isFlapping = false;
        bool isDashing = false;
    };
    static void declareProperties(KRN::ComponentProperties<Pilot>& p);

    void init(void* data, KRN::InitStage::Enum stage) override;
    void update(KRN::UpdateStage::Enum) override {}

    bool isFolding() const { return m_isFolding; }
    void setIsFolding(bool on) { m_isFolding = on; }
    bool isFlapping() const { return m_isFlapping; }
    // Sends "flapStarted" / "flapStopped" on a change, before storing it.
    void setIsFlapping(bool on);

    bool betterCorners = false;
    bool isDashing = false;

private:
    bool m_isFolding = false;
    bool m_isFlapping = false;
};

} // namespace KorrinGames
