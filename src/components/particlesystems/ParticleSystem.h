#pragma once

#include "base/Symbol.h"
#include "components/geometry/Shaper.h"
#include "components/particlesystems/Particle.h"
#include "components/spatial/ForceGrid.h"
#include "components/spatial/Spatial2d.h"
#include "memory/ObjectPool.h"

#include <vector>

namespace KRN {

// The CPU particle emitter. It owns a dense run of particle records, gives
// birth to particles inside the fixed ticks, ages them and removes them when
// their lifetime is over. It never moves or draws one: affectors on the node
// rewrite the records each frame and particle renderers draw them.
//
// The quota is the emission rate times the longest lifetime (or the
// emission duration when shorter) plus one, at most MaxQuota; a rate that
// needs more is lowered. Emission pays 1/rate seconds of credit per birth
// from an accumulator that gains one tick per tick; a burst fills the whole
// quota at once. Births stop while no camera sees the emitter (unless
// needsCamera is off); ageing and removal go on.
//
// With keepOrder the particles form a birth-order list (prev older, next
// younger) from firstParticle to lastParticle. Changing keepOrder resets the
// emitter, so the list always covers every live particle while it is on.
class ParticleSystem : public Spatial2d {
    KRN_COMPONENT(ParticleSystem, Spatial2d, UpdateStage::TickPostPhysics | UpdateStage::FrameSimulate)
public:
    static constexpr i32 MaxQuota = 301;
    static constexpr float Immortal = 3.4028235e38f;
    static constexpr float Tick = 0.0055555557f;

    struct Def : Spatial2d::Def {
        bool enabled = true;
        float emissionRate = 30.0f;
        Shape::Type shape = Shape::Point;
        float angle = 0.0f;
        float angleRange = 0.0f;
        float speed = 1.0f;
        float speedRange = 0.0f;
        V2f scale{1.0f, 1.0f};
        float scaleRange = 1.0f;
        float mass = 1.0f;
        float massRange = 0.0f;
        float lifetime = 1.0f;
        float lifetimeRange = 0.0f;
        float duration = 0.0f;
        Color4f color{1.0f, 1.0f, 1.0f, 0.7f};
        bool centrifugal = false;
        float angularVelocity = 0.0f;
        float angularVelocityRange = 0.0f;
        V2f force{0.0f, 0.0f};
        bool needsCamera = true;
        bool useNodeWorldPosition = true;
        Symbol startEventName;
        bool activeIsEnable = false;
        bool keepOrder = false;
        bool burst = false;
        ForceType::Enum forceType = ForceType::combinedForce;
        float forceSpawnThreshold = 1.0f;
        float forceFactor = 4.0f;
    };

    static void declareProperties(ComponentProperties<ParticleSystem>& p);

    void init(void* data, InitStage::Enum stage) override;
    // Drops every live particle and the start-event subscription.
    void deInit() override;
    // With activeIsEnable, (de)activation only switches emission (on resets);
    // otherwise an inactive system freezes its particles.
    void setActive(bool active) override;
    void update(UpdateStage::Enum stage);

    // Switching on resets (also when already on); switching off only stops births.
    void setEnabled(bool on);
    bool enabled() const { return m_enabled; }
    void enable() { setEnabled(true); }
    void disable() { m_enabled = false; }
    // Drops every live particle and the credit; the next emission may burst.
    void reset();
    // The start event's handler: as setEnabled(true).
    void start(void* payload);

    // The current rate only (affectors modulating the emitter).
    void setEmissionRate(float rate);
    // The configured and the current rate.
    void setSavedEmissionRate(float rate);
    float emissionRate() const { return m_emissionRate; }
    float savedEmissionRate() const { return m_savedEmissionRate; }
    void setLifetime(float lifetime);
    float lifetime() const { return m_lifetime; }
    void setLifetimeRange(float range);
    float lifetimeRange() const { return m_lifetimeRange; }
    void setDuration(float duration);
    float duration() const { return m_duration; }
    // A non-empty name subscribes start to that global event and disables
    // the emitter until it comes.
    void setStartEventName(Symbol name);
    Symbol startEventName() const { return m_startEventName; }
    bool keepOrder() const { return m_keepOrder; }
    // Resets the emitter when the value changes.
    void setKeepOrder(bool keep);

    bool isEmitting() const;
    i32 particleCount() const { return m_particleCount; }
    i32 quota() const { return m_quota; }
    Particle* particles() { return m_particles.data(); }
    const Particle* particles() const { return m_particles.data(); }
    u32 capacity() const { return u32(m_particles.size()); }
    u32 firstParticle() const { return m_firstParticle; }
    u32 lastParticle() const { return m_lastParticle; }
    bool inCamera() const { return m_inCamera; }
    float elapsed() const { return m_elapsed; }
    float accumulator() const { return m_accumulator; }
    // The force grid the Forcegrid shape reads (found at SceneLoaded), or null.
    ForceGrid* forceGrid() const;

    // Plain properties, read by affectors and renderers.
    Shape::Type shape = Shape::Point;
    float angle = 0.0f;
    float angleRange = 0.0f;
    float speed = 1.0f;
    float speedRange = 0.0f;
    V2f scale{1.0f, 1.0f};
    float scaleRange = 1.0f;
    float mass = 1.0f;
    float massRange = 0.0f;
    Color4f color{1.0f, 1.0f, 1.0f, 0.7f};
    bool centrifugal = false;
    float angularVelocity = 0.0f;
    float angularVelocityRange = 0.0f;
    V2f force{0.0f, 0.0f};
    bool needsCamera = true;
    bool useNodeWorldPosition = true;
    bool activeIsEnable = false;
    bool burst = false;
    ForceType::Enum forceType = ForceType::combinedForce;
    float forceSpawnThreshold = 1.0f;
    float forceFactor = 4.0f;

    // Steps of the emission, public for tests and tools.
    void updateQuota();
    i32 numberOfNewParticlesFromEmitter();
    void createParticles();
    // The emitter-relative birth position of the shape; false refuses the birth.
    bool getInitialPosition(Particle* particle);

private:
    void tick();
    void unlink(u32 index);
    void relink(u32 from, u32 to);
    void append(u32 index);
    bool fromSceneLoaded() const { return initStage() >= InitStage::SceneLoaded; }

    std::vector<Particle> m_particles;
    i32 m_particleCount = 0;
    i32 m_quota = 0;
    float m_emissionRate = 0.0f;
    float m_savedEmissionRate = 0.0f;
    float m_lifetime = 0.0f;
    float m_lifetimeRange = 0.0f;
    float m_duration = 0.0f;
    float m_elapsed = 0.0f;
    float m_accumulator = 0.0f;
    bool m_enabled = true;
    bool m_burstPending = false;
    bool m_inCamera = false;
    bool m_keepOrder = false;
    u32 m_firstParticle = Particle::None;
    u32 m_lastParticle = Particle::None;
    Symbol m_startEventName;
    PoolHandle m_path;
    PoolHandle m_forceGrid;
};

} // namespace KRN
