/*
 * Runs a repeating flight: drift with the wind, fade, jump to a new place. The control tick
 * advances the flight's clock and moves the body or node; the animation frame turns that same
 * clock into an alpha and performs the jump. m_needsPosition is the handover between them: the
 * tick sets it when the flight is over and then stands still, and the frame retries the search
 * until a place is found and clears it. A successful jump draws new times and a new speed and
 * resets the fade state for the next flight.
 */
#include "Tarnvale/wind/ForceGridWindMovement.h"

#include "Tarnvale/wind/WindBooster.h"
#include "components/box2d/Box2dBody.h"
#include "components/particlesystems/ParticleSystem.h"
#include "components/rendering/SpriteRenderer.h"
#include "core/GameClock.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "graphics/Camera2D.h"
#include "graphics/Primitives.h"
#include "graphics/RenderManager.h"

#include <algorithm>
#include <cstdlib>
#include <glm/geometric.hpp>

namespace KRN {

KRN_REGISTER_COMPONENT(ForceGridWindMovement)

void ForceGridWindMovement::declareProperties(ComponentProperties<ForceGridWindMovement>& p)
{
    using T = ForceGridWindMovement;
    p.field("jumpTime", &T::jumpTime, &Def::jumpTime);
    p.field("jumpTimeRange", &T::jumpTimeRange, &Def::jumpTimeRange);
    p.field("fadeInDuration", &T::fadeInDuration, &Def::fadeInDuration, "step=0.1 min=0");
    p.field("fadeOutDuration", &T::fadeOutDuration, &Def::fadeOutDuration, "step=0.1 min=0");
    p.field("speed", &T::speed, &Def::speed);
    p.field("speedRange", &T::speedRange, &Def::speedRange);
    p.field("accelerationFactor", &T::accelerationFactor, &Def::accelerationFactor);
    p.field("accelerationFactorRange", &T::accelerationFactorRange, &Def::accelerationFactorRange);
    p.accessor("requiredForce", &T::requiredForce, &T::setRequiredForce, &Def::requiredForce);
    p.field("dontJumpInCamera", &T::dontJumpInCamera, &Def::dontJumpInCamera);
    // This name and the camera's go through setters, because each one also resolves the name to
    // the object used later.
    p.accessor<PropertyType::Name>("spawnInsideNodeName", &T::spawnInsideNodeName, &T::setSpawnInsideNodeName,
                                   &Def::spawnInsideNodeName);
    p.field<ForceType::EnumId>("forceType", &T::forceType, &Def::forceType);
    p.field("forceLimits", &T::forceLimits, &Def::forceLimits);
    p.field("onlySpawnOutside", &T::onlySpawnOutside, &Def::onlySpawnOutside);
    p.field("spawnBoxBuffer", &T::spawnBoxBuffer, &Def::spawnBoxBuffer);
    p.field("innerBufferRange", &T::innerBufferRange, &Def::innerBufferRange);
    p.field("outerBuffer", &T::outerBuffer, &Def::outerBuffer, "step=1 min=-1000 max=1000");
    p.field("sideBuffer", &T::sideBuffer, &Def::sideBuffer, "step=1 min=0 max=1000");
    p.field("mapForceToAlpha", &T::mapForceToAlpha, &Def::mapForceToAlpha);
    p.field("forceIndependentSpeed", &T::forceIndependentSpeed, &Def::forceIndependentSpeed);
    p.accessor<PropertyType::Symbol>("spawnInCamera", &T::spawnInCamera, &T::setSpawnInCamera, &Def::spawnInCamera);
    p.field("evacuate", &T::evacuate, &Def::evacuate);
    p.field("debugDraw", &T::debugDraw, &Def::debugDraw);
}

// Draws come from the process-wide std::rand sequence, so adding, removing or reordering draws
// changes the places and times that follow for a given seed.
double ForceGridWindMovement::random() { return double(std::rand()) / 2147483647.0; }

float ForceGridWindMovement::upAlong(V2f staticForce, float staticLength)
{
    // The formula is shared with WindBooster, so a change there also turns the bodies placed by
    // jump().
    return KorrinGames::WindBooster::targetAngle(staticForce, staticLength);
}

void ForceGridWindMovement::setSpawnInsideNodeName(Symbol name)
{
    m_spawnInsideNodeName = name;
    Node* node = NodeManager::getNode(name);
    // A name without a node leaves an empty handle, and the search area falls back to the camera.
    // The name is kept so that init() can look it up again once the scene is loaded.
    m_spawnInsideNode = node ? node->handle : PoolHandle();
}

void ForceGridWindMovement::setSpawnInCamera(Symbol name)
{
    m_spawnInCamera = name;
    // Without a RenderManager the camera becomes null, and only another call of this setter
    // resolves the name again.
    m_camera = Singleton<RenderManager>::exists() ? Singleton<RenderManager>::instance()->getCamera(name.c_str())
                                                  : nullptr;
}

Node* ForceGridWindMovement::spawnInsideNode() const { return NodeManager::getNode(m_spawnInsideNode); }

void ForceGridWindMovement::drawFlightTimes()
{
    // With jumpTime 3, a range of 5 and a draw of 0.4 the flight lasts 5 seconds, and a fade-out
    // of 0.2 starts at 4.8.
    m_currentJumpTime = float(jumpTime + random() * jumpTimeRange);
    m_elapsed = 0.0f;
    // A flight shorter than its fade-out starts fading at once instead of at a negative time.
    m_fadeOutStart = std::max(0.0f, m_currentJumpTime - fadeOutDuration);
    m_currentAcceleration = float(accelerationFactor + random() * accelerationFactorRange);
}

void ForceGridWindMovement::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    switch (stage) {
    case InitStage::Allocated:
        dontJumpInCamera = false;
        m_currentJumpTime = float(jumpTime + random() * jumpTimeRange);
        m_elapsed = 0.0f;
        m_velocity = V2f(0.0f, 0.0f);
        m_currentSpeed = 0.0f;
        m_grid = {};
        m_camera = nullptr;
        m_body = {};
        m_lastAlpha = 0.0f;
        m_needsPosition = false;
        m_evacuating = false;
        m_deactivationPending = false;
        // Unit boxes stand in until the first search fills them, so the debug drawing has
        // something valid to show.
        m_areaBox = m_grownBox = m_stripBox = AxisAlignedBox2<float>{{0.0f, 0.0f}, {1.0f, 1.0f}};
        m_particleSystems.clear();
        m_renderers.clear();
        m_rendererAlphas.clear();
        break;
    case InitStage::SceneLoaded: {
        Node* gridNode = Node::find(Symbolize("forceGrid"));
        m_grid = gridNode ? static_cast<ForceGrid*>(gridNode->getComponentByType(ForceGrid::_info.type, false))
                          : nullptr;
        Node* node = owner();
        m_body = node ? node->getComponent<Box2dBody>() : nullptr;
        // The node may not have existed when the property was applied, so the handle is resolved
        // once more.
        if (!m_spawnInsideNodeName.empty())
            setSpawnInsideNodeName(m_spawnInsideNodeName);
        // The first flight from the applied properties (Allocated came
        // before them); the speed stays 0 until the first jump.
        drawFlightTimes();
        m_particleSystems.clear();
        m_renderers.clear();
        m_rendererAlphas.clear();
        if (node) {
            std::vector<Component*> found;
            node->getComponents(&found, ParticleSystem::_info.type, false, true, true);
            for (Component* c : found)
                m_particleSystems.emplace_back(static_cast<ParticleSystem*>(c));
            found.clear();
            node->getComponents(&found, SpriteRenderer::_info.type, false, true, true);
            for (Component* c : found) {
                auto* renderer = static_cast<SpriteRenderer*>(c);
                m_renderers.emplace_back(renderer);
                // The alpha at load is kept as the base that applyAlpha() scales. Scaling the
                // current alpha instead would compound from frame to frame. The entry has to stay
                // at the same index as its renderer.
                m_rendererAlphas.push_back(renderer->blendColor().a);
            }
        }
        m_forceAlpha = 1.0f;
        break;
    }
    default:
        break;
    }
}

void ForceGridWindMovement::deInit() { Super::deInit(); }

void ForceGridWindMovement::setActive(bool active)
{
    // The first request is only noted, so the visuals can finish their flight. Activating in the
    // meantime falls through and cancels the request.
    if (!active && !m_deactivationPending) {
        m_deactivationPending = true;
        return;
    }
    m_deactivationPending = false;
    for (const ComponentRef<ParticleSystem>& ps : m_particleSystems)
        if (ParticleSystem* system = ps.get())
            system->setActive(active);
    for (const ComponentRef<SpriteRenderer>& r : m_renderers)
        if (SpriteRenderer* renderer = r.get())
            renderer->setActive(active);
    Super::setActive(active);
}

void ForceGridWindMovement::update(UpdateStage::Enum stage)
{
    Node* node = owner();
    ForceGrid* grid = m_grid.get();
    // There has to be a spawn area, from a camera or a node, even for a follower already in
    // flight; otherwise it freezes where it is.
    if (!node || !grid || (!m_camera && !spawnInsideNode()))
        return;
    const V2f position = node->position();
    const V2f force = grid->getForceAt(position, forceType);
    const float length = glm::length(force);
    if (stage == UpdateStage::TickControl)
        tick(position, force, length);
    else if (stage == UpdateStage::FrameAnimate)
        frame(length);
}

void ForceGridWindMovement::startEvacuation()
{
    // Enters the fade-out at the point that matches the present brightness, so nothing flashes.
    // With m_lastAlpha 0.5, m_forceAlpha 1 and a fade-out of 0.2 starting at 4.8, k is 0.5 and the
    // clock jumps to 4.9, where applyAlpha() again yields 0.5. A zero m_forceAlpha means nothing
    // is visible, so the clock goes to the end of the fade.
    const float k = m_forceAlpha == 0.0f ? 1.0f : std::clamp(1.0f - m_lastAlpha / m_forceAlpha, 0.0f, 1.0f);
    m_elapsed = m_fadeOutStart + fadeOutDuration * k;
    m_evacuating = true;
}

void ForceGridWindMovement::tick(V2f position, V2f force, float length)
{
    // The flight is over; the clock and the movement wait for frame() to find a new place.
    if (m_needsPosition)
        return;
    const float dt = float(GameClock::TICK_DURATION);
    Node* node = owner();
    // m_evacuating lets this happen once per flight. Without it the clock would be set back on
    // each tick and the fade-out would not finish.
    if (evacuate && !m_evacuating && !acceptable(length)) {
        // The clock can also run backwards here: a follower at 2 seconds that comes into view
        // returns to a fadeInDuration of 0.2, and has the rest of its flight still ahead when it
        // leaves the view. Evacuating followers are exempt so that they can fade out in view.
        startEvacuation();
    } else if (m_camera && dontJumpInCamera && !m_evacuating && node->isInCamera(m_camera, V2f(0.0f, 0.0f), true)) {
        // Held at the end of the fade-in: a seen follower stays fully visible.
        m_elapsed = std::min(fadeInDuration, m_elapsed + dt);
    } else {
        m_elapsed += dt;
    }
    // No movement on this last tick; the jump itself waits for the animation frame.
    if (m_elapsed > m_currentJumpTime) {
        m_needsPosition = true;
        return;
    }
    if (Box2dBody* body = m_body.get()) {
        // With forceIndependentSpeed only the wind's direction counts. The length test avoids
        // dividing by zero in still air.
        const V2f g = forceIndependentSpeed && length > 0.0f ? force / length : force;
        body->applyForceAtCenter(g * m_currentSpeed, true);
    } else {
        // The acceleration is added per tick without dt, so its effect depends on the tick rate.
        m_velocity += force * m_currentAcceleration;
        const float v = glm::length(m_velocity);
        // Normally the speed is a cap: (60, 80) at speed 50 becomes (30, 40), while slower
        // velocities stay. With forceIndependentSpeed they are stretched to the full speed as
        // well. Before the first jump the speed is 0, which keeps the node in place.
        if (forceIndependentSpeed ? v > 0.0f : v > m_currentSpeed)
            m_velocity *= m_currentSpeed / v;
        node->setPosition(position + m_velocity * dt);
    }
    if (debugDraw)
        drawBoxes();
}

void ForceGridWindMovement::frame(float length)
{
    // The alpha comes first because jump() resets the clock and would hide the end of the old
    // flight from it.
    if (!m_particleSystems.empty() || !m_renderers.empty())
        applyAlpha(length);
    if (m_needsPosition)
        jump();
}

void ForceGridWindMovement::applyAlpha(float length)
{
    if (mapForceToAlpha) {
        const float lo = forceLimits.x;
        const float hi = forceLimits.y;
        // Each frame keeps three quarters of the old value and adds a quarter of a target between
        // 0.2 and 1. With limits 0 and 13, a force of 6.5 has the target 0.6, so 1 becomes 0.75 +
        // 0.15 = 0.9. Equal limits would divide by zero and use the target 1.
        float t = 0.25f;
        if (lo != hi) {
            const float q = std::max(0.0f, (length - lo) / (hi - lo));
            t = q > 1.0f ? 0.25f : (0.8f * q + 0.2f) * 0.25f;
        }
        m_forceAlpha = m_forceAlpha * 0.75f + t;
    }
    // A zero duration is no fade on that side (and never a division by it).
    const float e = m_elapsed;
    float fade = 1.0f;
    // The fade-out is tested first, so it wins when a short flight makes the two fades overlap.
    if (e >= m_fadeOutStart)
        fade = fadeOutDuration > 0.0f ? 1.0f - (e - m_fadeOutStart) / fadeOutDuration : 1.0f;
    else if (fadeInDuration >= e)
        fade = fadeInDuration > 0.0f ? e / fadeInDuration : 1.0f;
    // The last tick of a flight can pass its end by less than a tick.
    fade = std::clamp(fade, 0.0f, 1.0f);
    const float alpha = std::clamp(m_forceAlpha, 0.0f, 1.0f) * fade;
    // A steady alpha writes nothing, which leaves the particles and renderers untouched in the
    // middle of a flight.
    if (alpha == m_lastAlpha)
        return;
    for (const ComponentRef<ParticleSystem>& ps : m_particleSystems) {
        ParticleSystem* system = ps.get();
        if (!system)
            continue;
        Particle* particles = system->particles();
        // Runs over the whole capacity, not just the particles alive.
        for (u32 i = 0; i < system->capacity(); ++i)
            particles[i].color.a = system->color.a * alpha;
    }
    for (size_t i = 0; i < m_renderers.size(); ++i)
        if (SpriteRenderer* renderer = m_renderers[i].get())
            renderer->setAlpha(m_rendererAlphas[i] * alpha);
    m_lastAlpha = alpha;
}

void ForceGridWindMovement::jump()
{
    V2f q(0.0f, 0.0f);
    const bool found = findPosition(&q);
    // A failed search leaves the flag set, so the next frame tries again with the particle systems
    // disabled.
    m_needsPosition = !found;
    for (const ComponentRef<ParticleSystem>& ps : m_particleSystems) {
        ParticleSystem* system = ps.get();
        if (!system)
            continue;
        system->reset();
        if (found)
            system->enable();
        else
            system->disable();
    }
    if (found) {
        drawFlightTimes();
        m_currentSpeed = float(speed + random() * speedRange);
        if (Box2dBody* body = m_body.get()) {
            // Clears the motion of the old flight, which would otherwise carry on from the new
            // place.
            body->setVelocity(V2f(0.0f, 0.0f));
            body->setAngularVelocity(0.0f);
            body->setPosition(q);
            ForceGrid::GridPoint* cell = nullptr;
            ForceGrid* grid = m_grid.get();
            // The stored strength is the length handed to upAlong(), so both it and the force must
            // be above zero to give a direction. In other cases the body keeps its angle.
            if (grid && grid->getGridPoint(q, &cell) && cell->staticStrength > 0.0f &&
                glm::length(cell->staticForce) > 0.0f)
                body->setAngle(upAlong(cell->staticForce, cell->staticStrength));
        } else {
            m_velocity = V2f(0.0f, 0.0f);
        }
        // The node is placed even when a body was, so code reading the node's position sees the
        // new place at once.
        owner()->setPosition(q);
        m_evacuating = false;
        m_lastAlpha = 0.0f;
        m_forceAlpha = 1.0f;
        // The flag is still set, so this counts as the second request and takes effect now. A
        // follower that finds no place therefore stays active, and after reactivation it starts
        // with a fresh flight.
        if (m_deactivationPending)
            setActive(false);
    }
    if (debugDraw)
        drawBoxes();
}

bool ForceGridWindMovement::findPosition(V2f* q)
{
    ForceGrid* grid = m_grid.get();
    Node* inside = spawnInsideNode();
    if (!grid || (!inside && !m_camera))
        return false;
    // A spawn node takes precedence over the camera.
    const AxisAlignedBox2<float> a = inside ? inside->boundingBox() : m_camera->bounds();
    m_areaBox = a;
    AxisAlignedBox2<float> e = a;
    e.min -= V2f(spawnBoxBuffer.x);
    e.max += V2f(spawnBoxBuffer.x);
    m_grownBox = e;
    if (!onlySpawnOutside) {
        // The buffer has no meaning inside the area, so the grown box shown is the area itself.
        m_grownBox = a;
        // Few tries keep one search cheap; jump() repeats it on later frames.
        for (int i = 0; i < SearchTries; ++i) {
            const float x = float(a.min.x + random() * (a.max.x - a.min.x));
            const float y = float(a.min.y + random() * (a.max.y - a.min.y));
            if (acceptable(glm::length(grid->getForceAt(V2f(x, y), forceType)))) {
                *q = V2f(x, y);
                return true;
            }
        }
        return false;
    }
    const float w = spawnBoxBuffer.y;
    const V2f c = (e.min + e.max) * 0.5f;
    // For a grown box from (0, 0) to (100, 50) and w = 10 the right strip spans (100, -10) to
    // (110, 60). The strips overlap in the corners, and their order matters: a later one is
    // searched only when those before it gave nothing, so the right side is favoured.
    const AxisAlignedBox2<float> strips[] = {
        {{e.max.x, e.min.y - w}, {e.max.x + w, e.max.y + w}}, // right
        {{e.min.x - w, e.max.y}, {e.max.x + w, e.max.y + w}}, // top
        {{e.min.x - w, e.min.y - w}, {e.min.x, e.max.y + w}}, // left
        {{e.min.x - w, e.min.y - w}, {e.max.x + w, e.min.y}}, // bottom
    };
    for (const AxisAlignedBox2<float>& strip : strips) {
        if (stripSearch(strip, c, q)) {
            m_stripBox = strip;
            return true;
        }
    }
    return false;
}

// The grid is not tested here; findPosition() has to do so before calling.
bool ForceGridWindMovement::stripSearch(const AxisAlignedBox2<float>& b, V2f centre, V2f* q) const
{
    const ForceGrid* grid = m_grid.get();
    for (int i = 0; i < SearchTries; ++i) {
        const float x = float(b.min.x + random() * (b.max.x - b.min.x));
        const float y = float(b.min.y + random() * (b.max.y - b.min.y));
        const V2f p(x, y);
        const V2f f = grid->getForceAt(p, forceType);
        const float m = glm::length(f);
        // Still air is refused even if requiredForce starts at 0, as the division by m below needs
        // a length.
        if (!acceptable(m) || !(m > 0.0f))
            continue;
        const V2f toPoint = p - centre;
        const float d = glm::length(toPoint);
        // Compares the wind with the direction from the centre out to the point. Right of the
        // centre that direction is (1, 0): wind (-1, 0) gives -1 and passes, wind (0, 1) gives 0
        // and fails.
        if (d > 0.0f && glm::dot(f / m, toPoint / d) <= InwardCosine) {
            *q = p;
            return true;
        }
    }
    return false;
}

void ForceGridWindMovement::drawBoxes()
{
    V2f unused(0.0f, 0.0f);
    // Runs a real search just to refresh the boxes and drops the point found. It uses up random
    // numbers, so switching debugDraw on changes the flights that follow.
    findPosition(&unused);
    const M23f identity(1.0f);
    Primitives::drawAABB(m_areaBox, identity, V4f(1.0f, 0.0f, 0.0f, 0.6f));
    Primitives::drawAABB(m_grownBox, identity, V4f(0.0f, 1.0f, 0.0f, 1.0f));
    Primitives::drawAABB(m_stripBox, identity, V4f(0.0f, 0.0f, 1.0f, 1.0f));
}

} // namespace KRN
