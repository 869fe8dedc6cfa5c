/*
 * Runs a CPU particle emitter: each tick ages the live records, deletes expired ones and turns
 * elapsed time into births. Live particles fill slots 0 to m_particleCount - 1, and a removal
 * moves the last one into the gap, so a slot index does not name the same particle for long.
 * updateQuota sizes the storage from rate, lifetime and duration, and nothing can be born before
 * it has run. The camera result stored by the frame update is read by the ticks that follow.
 */
#include "components/particlesystems/ParticleSystem.h"

#include "components/geometry/Path.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "math/Math.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace KRN {

KRN_REGISTER_COMPONENT(ParticleSystem)

namespace {

// A fresh draw of the process-wide generator, 0 to 1 inclusive.
double fraction()
{
    return double(std::rand()) / 2147483647.0;
}

float uniform(float lo, float hi)
{
    return float(double(lo) + (double(hi) - double(lo)) * fraction());
}

float around(float value, float range)
{
    return uniform(value - range, value + range);
}

} // namespace

void ParticleSystem::declareProperties(ComponentProperties<ParticleSystem>& p)
{
    p.ro("particleCount", &ParticleSystem::particleCount, "visible=false");
    p.ro("quota", &ParticleSystem::quota, "visible=false");
    p.accessor("enabled", &ParticleSystem::enabled, &ParticleSystem::setEnabled, &Def::enabled);
    p.accessor("emissionRate", &ParticleSystem::emissionRate, &ParticleSystem::setSavedEmissionRate, &Def::emissionRate,
               "min=0 max=100000 step=10");
    p.field<Shape::EnumId>("shape", &ParticleSystem::shape, &Def::shape);
    p.field("angle", &ParticleSystem::angle, &Def::angle, "min=0 max=360 step=1");
    p.field("angleRange", &ParticleSystem::angleRange, &Def::angleRange, "min=0 max=360 step=1");
    p.field("speed", &ParticleSystem::speed, &Def::speed, "step=0.1");
    p.field("speedRange", &ParticleSystem::speedRange, &Def::speedRange, "step=0.1");
    p.field("scale", &ParticleSystem::scale, &Def::scale, "min=0");
    p.field("scaleRange", &ParticleSystem::scaleRange, &Def::scaleRange, "min=1 step=0.1");
    p.field("mass", &ParticleSystem::mass, &Def::mass, "step=0.01");
    p.field("massRange", &ParticleSystem::massRange, &Def::massRange, "step=0.01");
    p.accessor("lifetime", &ParticleSystem::lifetime, &ParticleSystem::setLifetime, &Def::lifetime);
    p.accessor("lifetimeRange", &ParticleSystem::lifetimeRange, &ParticleSystem::setLifetimeRange, &Def::lifetimeRange,
               "step=0.1");
    p.accessor("duration", &ParticleSystem::duration, &ParticleSystem::setDuration, &Def::duration, "min=0");
    p.field<PropertyType::Color4f>("color", &ParticleSystem::color, &Def::color);
    p.field("centrifugal", &ParticleSystem::centrifugal, &Def::centrifugal);
    p.field("angularVelocity", &ParticleSystem::angularVelocity, &Def::angularVelocity);
    p.field("angularVelocityRange", &ParticleSystem::angularVelocityRange, &Def::angularVelocityRange);
    p.field("force", &ParticleSystem::force, &Def::force);
    p.field("needsCamera", &ParticleSystem::needsCamera, &Def::needsCamera);
    p.field("useNodeWorldPosition", &ParticleSystem::useNodeWorldPosition, &Def::useNodeWorldPosition);
    p.accessor<PropertyType::Symbol>("startEventName", &ParticleSystem::startEventName,
                                     &ParticleSystem::setStartEventName, &Def::startEventName);
    p.field("activeIsEnable", &ParticleSystem::activeIsEnable, &Def::activeIsEnable);
    p.accessor("keepOrder", &ParticleSystem::keepOrder, &ParticleSystem::setKeepOrder, &Def::keepOrder);
    p.field("burst", &ParticleSystem::burst, &Def::burst);
    p.field<ForceType::EnumId>("forceType", &ParticleSystem::forceType, &Def::forceType);
    p.field("forceSpawnThreshold", &ParticleSystem::forceSpawnThreshold, &Def::forceSpawnThreshold, "step=0.3 min=0 ");
    p.field("forceFactor", &ParticleSystem::forceFactor, &Def::forceFactor, "step=0.3 min=0 ");
    p.callback("reset", &ParticleSystem::reset);
    p.callback("enable", &ParticleSystem::enable);
    p.callback("disable", &ParticleSystem::disable);
}

void ParticleSystem::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    switch (stage) {
    case InitStage::Allocated:
        m_particles.clear();
        m_particles.shrink_to_fit();
        m_emissionRate = m_savedEmissionRate = 0.0f;
        m_lifetime = m_lifetimeRange = 0.0f;
        m_inCamera = false;
        m_firstParticle = m_lastParticle = Particle::None;
        m_quota = 0;
        m_particleCount = 0;
        m_path = m_forceGrid = PoolHandle();
        m_startEventName = Symbol();
        break;
    case InitStage::DefApplied:
        reset();
        break;
    case InitStage::Created: {
        Node* node = owner();
        Component* path = node ? ComponentManager::getComponent(Path::_info.type, node->components()) : nullptr;
        m_path = path ? path->handle : PoolHandle();
        // First quota calculation, as the setters only store their values before SceneLoaded. It
        // has to precede the burst, which fills the quota and would find it 0.
        updateQuota();
        if (m_burstPending)
            createParticles();
        break;
    }
    case InitStage::SceneLoaded: {
        m_forceGrid = PoolHandle();
        if (ForceGrid::_pool && ForceGrid::_pool->count() > 0) {
            std::vector<Component*> grids;
            ForceGrid::_pool->getActiveComponents(grids);
            if (!grids.empty())
                m_forceGrid = grids.front()->handle;
        }
        break;
    }
    default:
        break;
    }
}

void ParticleSystem::deInit()
{
    reset();
    Super::deInit();
}

// With activeIsEnable a deactivation does not reach the base class, so the particles already born
// keep ageing until they expire.
void ParticleSystem::setActive(bool active)
{
    if (active) {
        Super::setActive(true);
        if (activeIsEnable) {
            m_enabled = true;
            reset();
        }
    } else if (activeIsEnable) {
        m_enabled = false;
    } else {
        Super::setActive(false);
    }
}

void ParticleSystem::setEnabled(bool on)
{
    m_enabled = on;
    if (on)
        reset();
}

// Keeps storage and quota; old records simply lie past m_particleCount until later births
// overwrite them. The burst is armed again from the property.
void ParticleSystem::reset()
{
    m_particleCount = 0;
    m_elapsed = 0.0f;
    m_accumulator = 0.0f;
    m_firstParticle = m_lastParticle = Particle::None;
    m_burstPending = burst;
}

void ParticleSystem::start(void*)
{
    setEnabled(true);
}

void ParticleSystem::setEmissionRate(float rate)
{
    m_emissionRate = rate;
    if (fromSceneLoaded())
        updateQuota();
}

void ParticleSystem::setSavedEmissionRate(float rate)
{
    m_savedEmissionRate = rate;
    setEmissionRate(rate);
}

void ParticleSystem::setLifetime(float lifetime)
{
    m_lifetime = lifetime;
    if (fromSceneLoaded())
        updateQuota();
}

void ParticleSystem::setLifetimeRange(float range)
{
    m_lifetimeRange = range;
    if (fromSceneLoaded())
        updateQuota();
}

void ParticleSystem::setDuration(float duration)
{
    m_duration = duration;
    if (fromSceneLoaded())
        updateQuota();
}

void ParticleSystem::setStartEventName(Symbol name)
{
    m_startEventName = name;
    if (name.empty())
        return;
    EventManager* events = Singleton<EventManager>::instance();
    if (Event* event = events->getEvent(name)) {
        event->connectMethod<ParticleSystem, &ParticleSystem::start>(this);
        events->addSubscriber(this, event);
    }
    // Also runs when no such event was found; the emitter then stays off until something else
    // enables it.
    m_enabled = false;
}

void ParticleSystem::setKeepOrder(bool keep)
{
    // Particles born under the other setting are outside the list; a reset
    // keeps list and live particles in step.
    if (keep != m_keepOrder) {
        m_keepOrder = keep;
        reset();
    }
}

// With a duration the clock alone decides, even when the quota is full. Without one, the answer is
// whether a slot is free.
bool ParticleSystem::isEmitting() const
{
    if (!m_enabled || !active())
        return false;
    if (m_duration > 0.0f)
        return m_duration > m_elapsed;
    return m_particleCount < m_quota;
}

ForceGrid* ParticleSystem::forceGrid() const
{
    return m_forceGrid && ForceGrid::_pool ? ForceGrid::getComponent(m_forceGrid) : nullptr;
}

// Rate 30 with lifetime 1 needs 30 slots, so the quota is 31. Rate 1000 with lifetime 2 needs
// 2000, so the rate drops to 300 / 2 = 150 and the quota is 301; a second run with 150 changes
// nothing.
void ParticleSystem::updateQuota()
{
    // Particles without a lifetime are counted over one second. Lifetime 3 with duration 1 uses 1,
    // because births end by then.
    float span = 1.0f;
    if (m_duration > 0.0f && m_lifetime + m_lifetimeRange > m_duration)
        span = m_duration;
    else if (m_lifetime > 0.0f || m_lifetimeRange > 0.0f)
        span = m_lifetime + m_lifetimeRange;
    const float needed = m_emissionRate * span;
    // Converting a float outside the i32 range is undefined, hence the clamp. Positive infinity
    // becomes 1000000000 and hits the cap; NaN becomes 0.
    const i32 n = std::isfinite(needed) ? i32(std::clamp(needed, -1.0e9f, 1.0e9f)) : (needed > 0 ? 1000000000 : 0);
    i32 quota;
    if (n < MaxQuota - 1) {
        quota = n + 1;
    } else {
        m_emissionRate = float(MaxQuota - 1) / span;
        quota = MaxQuota;
    }
    // Storage only grows, and growing it drops the live particles through reset. A smaller quota
    // leaves them alive and holds back births until the count falls below it.
    if (quota > 0 && m_particles.size() < size_t(quota)) {
        const size_t old = m_particles.size();
        m_particles.resize(size_t(quota));
        std::memset(static_cast<void*>(m_particles.data() + old), 0, (size_t(quota) - old) * sizeof(Particle));
        m_quota = quota;
        reset();
    }
    m_quota = quota;
}

// Each birth costs 1 / rate and the last one may overdraw the credit. At rate 100 the cost is
// 0.01: the first tick brings 0.0056 and one birth leaves -0.0044, the second reaches 0.0011 and
// leaves -0.0089, the third ends at -0.0033 and yields none.
i32 ParticleSystem::numberOfNewParticlesFromEmitter()
{
    // Also catches NaN. It stands before the burst test, so a pending burst survives while the
    // rate is 0.
    if (!(m_emissionRate > 0.0f))
        return 0;
    if (m_burstPending) {
        m_burstPending = false;
        return std::max(0, m_quota - m_particleCount);
    }
    if (m_accumulator < 0.0f)
        return 0;
    const float share = 1.0f / m_emissionRate;
    i32 k = 0;
    // With a full quota nothing is deducted and the credit keeps growing, so slots freed later are
    // refilled at once.
    while (m_quota - m_particleCount - k > 0) {
        m_accumulator -= share;
        ++k;
        if (m_accumulator < 0.0f)
            break;
    }
    return k;
}

void ParticleSystem::append(u32 s)
{
    Particle& p = m_particles[s];
    if (m_lastParticle != Particle::None)
        m_particles[m_lastParticle].next = s;
    p.prev = m_lastParticle;
    p.next = Particle::None;
    m_lastParticle = s;
    if (m_firstParticle == Particle::None)
        m_firstParticle = s;
}

// Must run before tick copies another record into slot d, while the neighbours can still be found
// through its links.
void ParticleSystem::unlink(u32 d)
{
    const Particle& p = m_particles[d];
    if (p.prev != Particle::None)
        m_particles[p.prev].next = p.next;
    if (p.next != Particle::None)
        m_particles[p.next].prev = p.prev;
    if (m_firstParticle == d)
        m_firstParticle = p.next;
    if (m_lastParticle == d)
        m_lastParticle = p.prev;
}

// Called once the record has been copied, when its neighbours still name the old slot. With order
// 0, 1, 2, removing slot 0 moves slot 2 into 0; last and the next of 1 then become 0, leaving the
// order 1, 0.
void ParticleSystem::relink(u32 from, u32 to)
{
    const Particle& p = m_particles[to];
    if (m_firstParticle == from)
        m_firstParticle = to;
    if (m_lastParticle == from)
        m_lastParticle = to;
    if (p.prev != Particle::None)
        m_particles[p.prev].next = to;
    if (p.next != Particle::None)
        m_particles[p.next].prev = to;
}

void ParticleSystem::createParticles()
{
    if (m_duration > 0.0f && m_elapsed >= m_duration)
        return;
    const i32 k = numberOfNewParticlesFromEmitter();
    const bool forcegrid = shape == Shape::Forcegrid;
    for (i32 i = 0; i < k; ++i) {
        if (m_particleCount >= i32(m_particles.size()))
            break;
        const u32 s = u32(m_particleCount);
        Particle& p = m_particles[s];
        // A refused birth leaves the count alone, so the next pass reuses this slot, but its
        // credit is spent and it is not retried.
        if (!getInitialPosition(&p))
            continue;
        ++m_particleCount;
        if (m_keepOrder)
            append(s);
        // Saved before the node offset is added, since the centrifugal direction points away from
        // the emitter origin, not the world origin.
        const V2f local = p.position;
        if (useNodeWorldPosition)
            if (Node* node = owner())
                p.position += node->transformation()[2];
        if (!forcegrid) {
            V2f direction;
            // A birth exactly on the origin has no outward direction and would divide by zero, so
            // it uses the angle instead. The Point shape takes that branch for all its births.
            if (centrifugal && (local.x != 0.0f || local.y != 0.0f)) {
                direction = local / std::sqrt(local.x * local.x + local.y * local.y);
                // acos yields 0 to 180 and loses the side, so the direction is turned by that
                // angle as a test: (0, -1) lands on (1, 0) and keeps 90, while (0, 1) lands on
                // (-1, 0) and gets -90.
                const float g = std::acos(std::clamp(direction.x, -1.0f, 1.0f)) * 57.295776f;
                const float a = g * 0.017453292f;
                const float tx = std::cos(a) * direction.x - std::sin(a) * direction.y;
                const float ty = std::sin(a) * direction.x + std::cos(a) * direction.y;
                p.rotation = std::fabs(tx - 1.0f) < 0.01f && std::fabs(ty) < 0.01f ? g : -g;
            } else {
                const float a = around(angle, angleRange);
                p.rotation = a;
                direction = V2f(std::cos(a * 0.017453292f), std::sin(a * 0.017453292f));
            }
            p.mass = std::max(0.1f, around(mass, massRange));
            const float s2 = around(speed, speedRange);
            p.velocity = direction * s2;
        } else {
            // getInitialPosition has already set velocity and mass from the grid's force.
            p.rotation = 0.0f;
        }
        if (m_lifetime <= 0.0f && m_lifetimeRange <= 0.0f)
            p.lifetime = Immortal;
        else
            p.lifetime = std::max(0.0f, around(m_lifetime, m_lifetimeRange));
        p.age = 0.0f;
        p.color = color;
        p.damping = 1.0f;
        p.angularVelocity = around(angularVelocity, angularVelocityRange);
        p.frame = 0.0f;
        // One factor from 1 to scaleRange serves both axes and keeps the proportions: scale (1, 2)
        // with factor 1.5 gives (1.5, 3).
        const float f = float((double(scaleRange) - 1.0) * fraction() + 1.0);
        p.size = V2f(scale.x * f, scale.y * f);
    }
}

bool ParticleSystem::getInitialPosition(Particle* particle)
{
    const float w = m_size.x;
    const float h = m_size.y;
    V2f at(0.0f, 0.0f);
    switch (shape) {
    case Shape::Line:
        at = V2f(uniform(-w / 2.0f, w / 2.0f), 0.0f);
        break;
    case Shape::Circle: {
        const float theta = Math<float>::TWO_PI * float(fraction());
        const float r2 = float(fraction());
        const float r3 = float(fraction());
        at = V2f(w / 2.0f * r2 * std::cos(theta), h / 2.0f * r3 * std::sin(theta));
        break;
    }
    case Shape::CircleSquare: {
        const float theta = Math<float>::TWO_PI * float(fraction());
        const float r = float(fraction());
        // Squaring the draw pulls births towards the centre: 0.5 becomes 0.25 of the half size.
        const float c = r * r;
        at = V2f(w / 2.0f * c * std::cos(theta), h / 2.0f * c * std::sin(theta));
        break;
    }
    case Shape::Square:
    case Shape::Forcegrid: {
        const float r1 = float(fraction());
        const float r2 = float(fraction());
        at = V2f(w * r1 - w / 2.0f, h * r2 - h / 2.0f);
        break;
    }
    case Shape::CircleRim: {
        // The width serves both axes, so the rim is a circle whatever the height.
        const float a = 360.0f * float(fraction()) * 0.017453292f;
        at = V2f(w / 2.0f * std::cos(a), w / 2.0f * std::sin(a));
        break;
    }
    case Shape::Path:
    case Shape::PathShape: {
        // Without a path or points the birth falls on the emitter origin.
        const Path* path = m_path ? Path::getComponent(m_path) : nullptr;
        if (!path || path->points.empty())
            break;
        const int n = int(path->points.size());
        // A closed path has one more segment, back from the last point. Segments are equally
        // likely whatever their length, so births are denser on short ones.
        const int m = path->closed ? n : n - 1;
        const int i = int(float(fraction()) * float(m));
        const V2f a = path->getPoint(i);
        const V2f b = path->getPoint(i + 1);
        at = a + (b - a) * float(fraction());
        if (shape == Shape::PathShape) {
            const V2f pivot = owner() ? owner()->pivot() : V2f(0.0f);
            at = at + (pivot - at) * float(fraction());
        }
        break;
    }
    case Shape::Point:
    case Shape::Triangle:
    default:
        break;
    }
    particle->position = at;
    if (shape != Shape::Forcegrid)
        return true;
    // No grid in the scene: no wind to be born in.
    const ForceGrid* grid = forceGrid();
    if (!grid)
        return false;
    const V2f f = grid->getForceAt(at, forceType);
    if (std::sqrt(f.x * f.x + f.y * f.y) < forceSpawnThreshold)
        return false;
    // The floor keeps the divisor below positive. Force (2, 0) with factor 4 and mass 1 gives
    // velocity (8, 0).
    particle->mass = std::max(0.1f, around(mass, massRange));
    particle->velocity = f * forceFactor / particle->mass;
    return true;
}

// Removal comes before births, so slots freed in this tick can be filled again and a newborn keeps
// age 0 until the next one.
void ParticleSystem::tick()
{
    // The system's current lifetime gates removal: while it is 0 or less nothing expires, whatever
    // lifetime a particle drew at birth.
    const bool removes = m_lifetime > 0.0f;
    i32 i = 0;
    while (i < m_particleCount) {
        Particle& p = m_particles[size_t(i)];
        p.age += Tick;
        if (!(removes && p.age >= p.lifetime)) {
            ++i;
            continue;
        }
        if (m_keepOrder)
            unlink(u32(i));
        --m_particleCount;
        if (i == m_particleCount)
            break;
        // The last live record fills the gap. i stays where it is, because the moved record has
        // not been aged in this tick.
        m_particles[size_t(i)] = m_particles[size_t(m_particleCount)];
        if (m_keepOrder)
            relink(u32(m_particleCount), u32(i));
    }
    // Credit and elapsed time stand still while the emitter is off or unseen, so a duration counts
    // only the time it could emit.
    if (m_enabled && m_inCamera) {
        m_accumulator += Tick;
        m_elapsed += Tick;
        createParticles();
    }
}

void ParticleSystem::update(UpdateStage::Enum stage)
{
    if (stage == UpdateStage::TickPostPhysics) {
        tick();
    } else if (stage == UpdateStage::FrameSimulate) {
        Node* node = owner();
        m_inCamera = !needsCamera || (node && node->isInAnyCamera(1.3f, node->layer(), true));
    }
}

} // namespace KRN
