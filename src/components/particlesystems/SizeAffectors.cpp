/*
 * Rewrites the size or animation frame of the live particles directly in the ParticleSystem's
 * records. Both values are computed afresh in each update from how far the particle has aged, so
 * they replace what was stored at birth and nothing builds up between updates.
 */
#include "components/particlesystems/SizeAffectors.h"

#include "components/particlesystems/ColorAffectors.h"

#include <cmath>
#include <cstdint>

namespace KRN {

void SizeAffector::declareProperties(ComponentProperties<SizeAffector>& p)
{
    p.field("targetSize", &SizeAffector::targetSize, &Def::targetSize);
}

void SizeAffector::update(UpdateStage::Enum)
{
    ParticleSystem* s = system();
    if (!s)
        return;
    // Read again in each update, so a changed scale also reaches particles already alive.
    m_baseSize = s->scale;
    Particle* particles = s->particles();
    for (i32 i = 0; i < s->particleCount(); ++i) {
        Particle& p = particles[i];
        const float f = lifeFraction(p);
        p.size.x = targetSize.x * f + m_baseSize.x * (1.0f - f);
        p.size.y = f * targetSize.y + (1.0f - f) * m_baseSize.y;
    }
}

void AnimationAffector::declareProperties(ComponentProperties<AnimationAffector>& p)
{
    p.accessor("fps", &AnimationAffector::fps, &AnimationAffector::setFps, &Def::fps, "step=0.01 ");
    p.field("numFrames", &AnimationAffector::numFrames, &Def::numFrames);
}

void AnimationAffector::update(UpdateStage::Enum)
{
    ParticleSystem* s = systemWithParticles();
    if (!s || numFrames == 0)
        return;
    Particle* particles = s->particles();
    for (i32 i = 0; i < s->particleCount(); ++i) {
        Particle& p = particles[i];
        // At 10 fps an age of 0.57 gives step 5, which with 4 frames shows frame 1.
        const double steps = std::floor(double(p.age) * double(m_fps));
        // Casting NaN, infinity or a value beyond int64_t is undefined, so those fall back to step
        // 0.
        const int64_t whole = std::isfinite(steps) && std::fabs(steps) < 9.0e18 ? int64_t(steps) : 0;
        const u32 n = u32(uint64_t(whole) & 0xFFFFFFFFu);
        p.frame = float(n % numFrames);
    }
}

void DistanceFrameAffector::declareProperties(ComponentProperties<DistanceFrameAffector>& p)
{
    p.accessor("startFrame", &DistanceFrameAffector::startFrame, &DistanceFrameAffector::setStartFrame,
               &Def::startFrame);
    p.accessor("frameRange", &DistanceFrameAffector::frameRange, &DistanceFrameAffector::setFrameRange,
               &Def::frameRange);
}

void DistanceFrameAffector::update(UpdateStage::Enum)
{
    // The settings are stored and saved; the particles stay as they are.
}

} // namespace KRN
