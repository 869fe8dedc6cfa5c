#pragma once

#include "components/particlesystems/ParticleAffector.h"

namespace KRN {

// Semi-implicit Euler once per frame under the system's "force": damped
// velocity plus force / mass, rotation by the angular velocity, position by
// the new velocity.
class MovementAffector : public ParticleAffector {
    KRN_COMPONENT(MovementAffector, ParticleAffector, UpdateStage::FrameInterpolate)
public:
    struct Def : ParticleAffector::Def {};

    void update(UpdateStage::Enum stage);
    // One movement step of dt seconds over the live particles.
    static void step(ParticleSystem& system, float dt);
};

// One movement step of "duration" seconds, "delay" game seconds after the
// level starts, over the particles alive then.
class SkipAheadMovementAffector : public ParticleAffector {
    KRN_COMPONENT(SkipAheadMovementAffector, ParticleAffector, 0)
public:
    struct Def : ParticleAffector::Def {
        float duration = 1.0f;
        float delay = 1.0f;
    };

    static void declareProperties(ComponentProperties<SkipAheadMovementAffector>& p);
    void init(void* data, InitStage::Enum stage) override;
    // Cancels a step still pending.
    void deInit() override;
    void skipAhead();
    bool stepPending() const;

    float duration = 1.0f;
    float delay = 1.0f;

private:
    PoolHandle m_task;
};

// Turns each particle along its velocity and stretches its height with the
// squared speed over the time scale.
class VelocityStretchAffector : public ParticleAffector {
    KRN_COMPONENT(VelocityStretchAffector, ParticleAffector, UpdateStage::FrameInterpolate)
public:
    struct Def : ParticleAffector::Def {
        float factor = 1.0f;
    };

    static void declareProperties(ComponentProperties<VelocityStretchAffector>& p);
    void update(UpdateStage::Enum stage);

    float factor = 1.0f;
};

} // namespace KRN
