/*
 * Moves and orients live particles in place. MovementAffector::step is the shared integrator: the
 * per-frame update passes it the clock's dt, while a delayed task passes it one long duration. The
 * stretch pass reads the velocities the integrator leaves and replaces the rotation it computed,
 * so it has to run afterwards.
 */
#include "components/particlesystems/MotionAffectors.h"

#include "core/GameClock.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"

#include <cmath>

namespace KRN {

// Damping multiplies once per call whatever dt is, so with damping below 1 one long step damps
// less than many short ones. With velocity 10, damping 0.5, force 4, mass 2 and dt 0.5, velocity
// becomes 5 + 1 = 6 and position moves by 3.
void MovementAffector::step(ParticleSystem& system, float dt)
{
    const float fx = system.force.x * dt;
    const float fy = system.force.y * dt;
    Particle* particles = system.particles();
    for (i32 i = 0; i < system.particleCount(); ++i) {
        Particle& p = particles[i];
        p.velocity.x = p.velocity.x * p.damping + fx / p.mass;
        p.velocity.y = p.velocity.y * p.damping + fy / p.mass;
        p.rotation = p.rotation * p.damping + p.angularVelocity * dt;
        p.position.x = p.position.x + p.velocity.x * dt;
        p.position.y = p.position.y + p.velocity.y * dt;
    }
}

void MovementAffector::update(UpdateStage::Enum)
{
    if (ParticleSystem* s = systemWithParticles())
        step(*s, float(the<GameClock>()->dt()));
}

void SkipAheadMovementAffector::declareProperties(ComponentProperties<SkipAheadMovementAffector>& p)
{
    p.field("duration", &SkipAheadMovementAffector::duration, &Def::duration, "step=0.01 max=50 min=0");
    p.field("delay", &SkipAheadMovementAffector::delay, &Def::delay, "step=0.01 max=50 min=0");
}

void SkipAheadMovementAffector::init(void* data, InitStage::Enum stage)
{
    ParticleAffector::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_task = PoolHandle();
    } else if (stage == InitStage::LevelStarted) {
        TaskManager* tasks = Singleton<TaskManager>::instance();
        // A repeated level start replaces the pending task, so at most one skip is queued.
        if (m_task)
            tasks->cancel(m_task, true);
        m_task = tasks->addTask(delay, createTask<&SkipAheadMovementAffector::skipAhead>(this), true, false);
    }
}

void SkipAheadMovementAffector::deInit()
{
    // The task points at this component; it must not outlive it.
    if (m_task && Singleton<TaskManager>::exists())
        Singleton<TaskManager>::instance()->cancel(m_task, true);
    m_task = PoolHandle();
    ParticleAffector::deInit();
}

bool SkipAheadMovementAffector::stepPending() const
{
    return m_task && Singleton<TaskManager>::exists() && Singleton<TaskManager>::instance()->isPending(m_task);
}

void SkipAheadMovementAffector::skipAhead()
{
    // The task is already running; forgetting it first makes stepPending false and leaves deInit
    // nothing to cancel.
    m_task = PoolHandle();
    if (ParticleSystem* s = systemWithParticles())
        MovementAffector::step(*s, duration);
}

void VelocityStretchAffector::declareProperties(ComponentProperties<VelocityStretchAffector>& p)
{
    p.field("factor", &VelocityStretchAffector::factor, &Def::factor, "step=0.001 max=1 min=0");
}

void VelocityStretchAffector::update(UpdateStage::Enum)
{
    ParticleSystem* s = systemWithParticles();
    if (!s)
        return;
    const float scale = float(the<GameClock>()->effectiveTimeScale());
    // Velocity (3, 4) at time scale 0.5 with factor 0.01 adds 25 / 0.5 * 0.01 = 0.5 to this base.
    const float base = s->scale.y;
    Particle* particles = s->particles();
    for (i32 i = 0; i < s->particleCount(); ++i) {
        Particle& p = particles[i];
        // Paused, the stretch has no defined length: keep the last one.
        if (scale != 0.0f)
            p.size.y = (p.velocity.x * p.velocity.x + p.velocity.y * p.velocity.y) / scale * factor + base;
        // The height axis is +y, hence the 90 degrees: velocity (0, 1) gives rotation 0, (1, 0)
        // gives -90.
        p.rotation = std::atan2(p.velocity.y, p.velocity.x) * 57.295776f - 90.0f;
    }
}

} // namespace KRN
