/*
 * Rewrites the particles of a system in place according to the wind under each of them. The base
 * class finds the grid once the scene is loaded and reduces a cell to one force; the three derived
 * classes turn that force into velocity, alpha, size or an early death. Each update() does nothing
 * without a system or a grid. Two of them also skip systems out of view, while the pusher keeps
 * fading particles there.
 */
#include "Tarnvale/wind/ForceGridAffectors.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <vector>

namespace KRN {

namespace {

// A particle the system retires at its next step.
void retire(Particle& p)
{
    // Full age marks the particle as finished, and zero alpha hides it until the system acts on
    // that.
    p.age = p.lifetime;
    p.color.a = 0.0f;
}

} // namespace

void ForceGridAffector::declareProperties(ComponentProperties<ForceGridAffector>& p)
{
    p.field<ForceType::EnumId>("forceType", &ForceGridAffector::forceType, &Def::forceType);
}

void ForceGridAffector::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_grid = {};
    } else if (stage == InitStage::SceneLoaded) {
        std::vector<Component*> grids;
        ComponentManager::getComponents(grids, ForceGrid::_info.type);
        // The first grid found is taken whatever its node is called, unlike the lookup by node
        // name in CarriedByWind.
        m_grid = grids.empty() ? nullptr : static_cast<ForceGrid*>(grids.front());
    }
}

V2f ForceGridAffector::cellForce(const ForceGrid::GridPoint& cell) const
{
    switch (forceType) {
    case ForceType::combinedForce:
        return cell.staticForce + cell.dynamicForce;
    case ForceType::staticForce:
        return cell.staticForce;
    case ForceType::dynamicForce:
        return cell.dynamicForce;
    }
    return V2f(0.0f, 0.0f);
}

void ForceGridMover::declareProperties(ComponentProperties<ForceGridMover>& p)
{
    p.field("forceFactor", &ForceGridMover::forceFactor, &Def::forceFactor, "step=0.3 min=0 ");
    p.field("influenceAlpha", &ForceGridMover::influenceAlpha, &Def::influenceAlpha);
    p.field("killThreshold", &ForceGridMover::killThreshold, &Def::killThreshold, "step=0.05 min=0 max=1");
    p.field("velocityInterpolationFactor", &ForceGridMover::velocityInterpolationFactor,
            &Def::velocityInterpolationFactor, "step=0.1 min=0 max=1 ");
}

void ForceGridMover::init(void* data, InitStage::Enum stage) { Super::init(data, stage); }

void ForceGridMover::update(UpdateStage::Enum)
{
    ParticleSystem* s = system();
    ForceGrid* g = grid();
    if (!s || !s->inCamera() || !g)
        return;
    const float v = velocityInterpolationFactor;
    Particle* particles = s->particles();
    for (i32 i = 0; i < s->particleCount(); ++i) {
        Particle& p = particles[i];
        ForceGrid::GridPoint* cell = nullptr;
        if (!g->getGridPoint(p.position, &cell))
            return;
        const V2f f = cellForce(*cell);
        // With a force of length 2 and a normaliser of 10 the ratio is 0.2; a killThreshold of 0.1
        // then spares the particle and gives an alpha factor of 0.1 / 0.9, about 0.11.
        const float ratio = glm::length(f) / cell->strengthNorm;
        // Age is only ever moved forward: with a lifetime of 5, age 2 becomes 4, while age 4.5
        // stays.
        if (killThreshold > ratio && p.age < p.lifetime - 1.0f)
            p.age = p.lifetime - 1.0f;
        // A threshold of 1 would divide by zero, so it leaves the alpha alone.
        if (influenceAlpha)
            p.color.a *= killThreshold == 1.0f ? 1.0f
                                               : std::clamp((ratio - killThreshold) / (1.0f - killThreshold), 0.0f, 1.0f);
        // At v = 1 the wind replaces the velocity, at 0 the velocity is kept. With v = 0.8,
        // forceFactor 4 and mass 1, a velocity of 10 in a wind of 5 becomes 2 + 16 = 18. The blend
        // is per update and not scaled by the frame time.
        p.velocity.x = p.velocity.x * (1.0f - v) + f.x * v * forceFactor / p.mass;
        p.velocity.y = p.velocity.y * (1.0f - v) + f.y * v * forceFactor / p.mass;
        p.rotation = std::atan2(p.velocity.y, p.velocity.x) * 57.29578f + 90.0f;
    }
}

void ForceGridScaler::declareProperties(ComponentProperties<ForceGridScaler>& p)
{
    p.field("scaleFactor", &ForceGridScaler::scaleFactor, &Def::scaleFactor, "step=0.01 min=0 ");
}

void ForceGridScaler::init(void* data, InitStage::Enum stage) { Super::init(data, stage); }

void ForceGridScaler::update(UpdateStage::Enum)
{
    ParticleSystem* s = system();
    ForceGrid* g = grid();
    if (!s || !s->inCamera() || !g)
        return;
    Particle* particles = s->particles();
    for (i32 i = 0; i < s->particleCount(); ++i) {
        Particle& p = particles[i];
        const V2f f = g->getForceAt(p.position, forceType);
        const float m = glm::length(f);
        // Written as a negation so that a force that is not a number also retires the particle;
        // exactly MinForce does too.
        if (!(m > MinForce)) {
            retire(p);
            continue;
        }
        const float r = p.age / p.lifetime;
        const float w = std::min(1.0f, m);
        // The first half sets alpha outright, up to 0.15 in full wind. The second moves it 5% per
        // update towards the falling line, so it lags: at r = 0.75 an alpha of 0.15 becomes 0.1425
        // + 0.00375.
        if (r < 0.5f)
            p.color.a = w * r * 0.3f;
        else
            p.color.a = p.color.a * 0.95f + w * (1.0f - r) * 0.3f * 0.05f;
        p.velocity += f / 10.0f / p.mass;
        // Size uses the uncapped force, whereas the alpha weight w stops at 1.
        p.size = V2f(m * scaleFactor, m * scaleFactor);
    }
}

void ForceGridPusher::declareProperties(ComponentProperties<ForceGridPusher>& p)
{
    p.field("forceFactor", &ForceGridPusher::forceFactor, &Def::forceFactor, "step=0.3 min=0 ");
}

void ForceGridPusher::init(void* data, InitStage::Enum stage) { Super::init(data, stage); }

void ForceGridPusher::update(UpdateStage::Enum)
{
    ParticleSystem* s = system();
    ForceGrid* g = grid();
    if (!s || !g)
        return;
    const float a = s->color.a;
    const bool seen = s->inCamera();
    Particle* particles = s->particles();
    for (i32 i = 0; i < s->particleCount(); ++i) {
        Particle& p = particles[i];
        // Out of view, young particles are neither pushed nor retired.
        if (p.age < PushAge && seen) {
            ForceGrid::GridPoint* cell = nullptr;
            const V2f f = g->getGridPoint(p.position, &cell) ? cellForce(*cell) : V2f(0.0f, 0.0f);
            // A force of exactly MinForce survives here, unlike in the scaler.
            if (!cell || glm::length(f) < MinForce) {
                retire(p);
                continue;
            }
            // Assigned rather than added, so while the particle is young the last update decides
            // the velocity it coasts on with.
            p.velocity = f * forceFactor / p.mass;
        }
        const float r = p.age / p.lifetime;
        // With a system alpha of 0.8 this gives 0.4 at a quarter of the life, 0.8 at half and 0 at
        // both ends.
        p.color.a = 2.0f * std::min((1.0f - r) * a, r * a);
    }
}

} // namespace KRN
