#pragma once

#include "components/ai/IntruderBehaviour.h"
#include "math/Types.h"

namespace KRN {

class Navigate;
class Pathfinder;

// Runs from the world view's intruder while its state lasts: each tick it
// aims "fleeDistance" straight away from it, now and then swerving ±90°
// (after a pause drawn from "deviationPauseRange", fading back in 1.5 s).
// When the navigator reports its target unreachable it searches a fan of
// directions (+5°, −10°, +15° ... −180°) at half the flee distance (at
// least 10) for a point the pathfinder accepts below
// "minimumWeightEvacuate", and keeps that point for at least
// "minimumEvacuateTime" seconds unless it is reached first. Without a
// WorldView, Navigate or Pathfinder it is reported once and does nothing.
class FleeIntruderBehaviour : public IntruderBehaviour {
    KRN_COMPONENT(FleeIntruderBehaviour, IntruderBehaviour, UpdateStage::TickLogic | UpdateStage::DebugDraw)
public:
    struct Def : IntruderBehaviour::Def {
        V2f deviationPauseRange{5.0f, 20.0f};
        bool deviate = true;
        float fleeDistance = 40.0f;
        float minimumWeightEvacuate = 110.0f;
        float minimumEvacuateTime = 1.0f;
    };

    static void declareProperties(ComponentProperties<FleeIntruderBehaviour>& p);
    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;

    void onEnterState(void* payload) override;
    void onExitState(void* payload) override;
    void update(UpdateStage::Enum stage) override;
    // The swerve: ±90° at random, then the next one after a random pause.
    void deviate();

    Navigate* navigate() const;
    Pathfinder* pathfinder() const;
    float deviationAngle() const { return m_angle; }
    int evacuationStep() const { return m_step; }
    V2f evacuationPoint() const { return m_evacuationPoint; }
    V2f fleeVector() const { return m_fleeVector; }

    V2f deviationPauseRange{5.0f, 20.0f};
    float fleeDistance = 40.0f;
    bool deviateOn = true;
    float minimumWeightEvacuate = 110.0f;
    float minimumEvacuateTime = 1.0f;

private:
    void flee();
    void evacuate(V2f own);
    void draw() const;
    void scheduleDeviation();
    PoolHandle deviationTask();

    float m_angle = 0.0f; // degrees
    int m_sign = 1;
    PoolHandle m_task;
    V2f m_fleeVector{0.0f, 0.0f};
    PoolHandle m_navigate;
    PoolHandle m_pathfinder;
    int m_step = 0;
    V2f m_evacuationPoint{0.0f, 0.0f};
    double m_evacuationTime = 0.0;
    bool m_firstUpdate = false;
};

} // namespace KRN
