#pragma once

#include "components/ai/Navigate.h"

namespace KorrinGames {

// The flying creatures' navigation: a Navigate whose steering is scaled by a
// speed factor, with a saved value ("speedFactor" sets both) and a current
// one ("overrideSpeedFactor", "resetSpeedFactor"). It answers whether the
// flight turns hard and whether the target is in direct sight; neither is
// worked out yet, so both stay false.
class FlyToPosition : public KRN::Navigate {
    KRN_COMPONENT(FlyToPosition, KRN::Navigate, KRN::UpdateStage::TickControl | KRN::UpdateStage::DebugDraw)
public:
    struct Def : KRN::Navigate::Def {
        float speedFactor = 1.0f;
    };
    static void declareProperties(KRN::ComponentProperties<FlyToPosition>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;

    float speedFactor() const { return m_speedFactor; }
    void setSpeedFactor(float f) { m_speedFactor = f; }
    void setSavedSpeedFactor(float f) { m_speedFactor = m_savedSpeedFactor = f; }
    void resetSpeedFactor() { m_speedFactor = m_savedSpeedFactor; }
    bool isTurningHard() const { return m_turningHard; }
    bool directSight() const { return m_directSight; }
    void directTo(KRN::V2f d) override { KRN::Navigate::directTo(d * m_speedFactor); }

private:
    float m_speedFactor = 1.0f;
    float m_savedSpeedFactor = 1.0f;
    bool m_turningHard = false;
    bool m_directSight = false;
};

} // namespace KorrinGames
