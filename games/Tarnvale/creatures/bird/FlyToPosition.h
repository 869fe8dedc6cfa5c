#pragma once

#include "components/ai/Navigate.h"

#include <box2d/b2_world_callbacks.h>

namespace KorrinGames {

// The flying creatures' navigation: a Navigate that flies a short leg in
// sight as a straight line, turns the way to the current path point into a
// pilot command whose length slows the flier down when its velocity points
// away from its course (and says when it is turning hard), and on a straight
// leg can keep a waiting distance from the leg's end.
//
// The speed factor and the waiting distance keep a saved value (what a write
// of "speedFactor" / "waitingDistance" sets, and what a save brings back) and
// a current one that others change for a while. The body and the flying
// movement are held by handle; without a body the speed reads 0.
class FlyToPosition : public KRN::Navigate, public b2RayCastCallback {
    KRN_COMPONENT(FlyToPosition, KRN::Navigate, KRN::UpdateStage::TickControl | KRN::UpdateStage::DebugDraw)
public:
    struct Def : KRN::Navigate::Def {
        float speedFactor = 1.0f;
        float waitingDistance = 0.0f; // read from scenes, never written
        float minSpeed = 20.0f;       // world units per second
        float directSightDistance = 60.0f;
        float fullSpeedFactor = 0.9f;
        float fullStopFactor = 0.2f;
    };
    static void declareProperties(KRN::ComponentProperties<FlyToPosition>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void update(KRN::UpdateStage::Enum stage) override;

    float speedFactor() const { return m_speedFactor; }
    void setSpeedFactor(float f) { m_speedFactor = f; }
    void setSavedSpeedFactor(float f) { m_speedFactor = m_savedSpeedFactor = f; }
    void resetSpeedFactor() { m_speedFactor = m_savedSpeedFactor; }
    float savedSpeedFactor() const { return m_savedSpeedFactor; }

    float waitingDistance() const { return m_waitingDistance; }
    void setWaitingDistance(float d) { m_waitingDistance = d; }
    void setSavedWaitingDistance(float d) { m_waitingDistance = m_savedWaitingDistance = d; }
    void resetWaitingDistance() { m_waitingDistance = m_savedWaitingDistance; }
    float savedWaitingDistance() const { return m_savedWaitingDistance; }

    bool isTurningHard() const { return m_turningHard; }
    bool directSight() const { return m_directSight; }

    float minSpeed = 20.0f;
    float directSightDistance = 60.0f;
    float fullSpeedFactor = 0.9f;
    float fullStopFactor = 0.2f;

    // ---- Navigate
    void postProcessPath() override;
    void directTo(KRN::V2f d) override;
    bool pointReached(KRN::V2f d) const override;

    // ---- Line of sight: category 2 ("environment") fixtures that are not sensors block.
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override;

    void onExitStunned(void*);
    void onSync(void*) override;

private:
    // The body's velocity; (0, 0) without a body (reported once).
    KRN::V2f velocity();
    void drawFlight();

    float m_speedFactor = 1.0f;
    float m_savedSpeedFactor = 1.0f;
    float m_waitingDistance = 0.0f;
    float m_savedWaitingDistance = 0.0f;
    bool m_turningHard = false;
    bool m_directSight = false;
    bool m_reportedNoBody = false;
    KRN::PoolHandle m_body;
    KRN::PoolHandle m_flying;
};

} // namespace KorrinGames
