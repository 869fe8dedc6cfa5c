/*
 * Recolours the particles of a particle system in place, once per update, each working affector
 * writing the whole colour or only its alpha. The alpha fader steps on from the particle's present
 * alpha by the frame time, so its result builds up over frames. The others compute the value
 * afresh from the particle's age, or its share of the lifetime, together with their settings or
 * the system's colour. They write the same field, so where two set the same channel the later
 * update wins.
 */
#include "components/particlesystems/ColorAffectors.h"

#include "core/GameClock.h"

#include <algorithm>
#include <cmath>

namespace KRN {

namespace {

// Gives a at f = 0 and b at f = 1; f is not clamped here, so callers keep it in range.
Color4f lerp(const Color4f& a, const Color4f& b, float f)
{
    return f * (b - a) + a;
}

float frameDt()
{
    return float(the<GameClock>()->dt());
}

} // namespace

// Age 1 of lifetime 4 gives 0.25. The result is not clamped: an age past the lifetime gives more
// than 1.
float lifeFraction(const Particle& p)
{
    // A particle of lifetime 0 dies in the next tick: show its end, never 0 / 0.
    return p.lifetime != 0.0f ? p.age / p.lifetime : 1.0f;
}

// ---- AlphaFaderAffector

void AlphaFaderAffector::declareProperties(ComponentProperties<AlphaFaderAffector>& p)
{
    p.accessor("targetAlpha", &AlphaFaderAffector::targetAlpha, &AlphaFaderAffector::setTargetAlpha,
               &Def::targetAlpha);
}

void AlphaFaderAffector::update(UpdateStage::Enum)
{
    ParticleSystem* s = systemWithParticles();
    if (!s)
        return;
    const float dt = frameDt();
    Particle* particles = s->particles();
    for (i32 i = 0; i < s->particleCount(); ++i) {
        Particle& p = particles[i];
        const float remaining = p.lifetime - p.age;
        // Guards the division below and lands exactly on the target. Otherwise the alpha covers dt
        // / remaining of the distance still to go: from 1 towards 0 with 2 left and dt 0.5 it
        // becomes 0.75, then with 1.5 left 0.5, a straight line. The clamp catches a step that
        // overshoots because dt exceeds the time left.
        if (remaining == 0.0f)
            p.color.a = m_targetAlpha;
        else
            p.color.a = std::min(std::max((m_targetAlpha - p.color.a) / remaining * dt + p.color.a, 0.0f), 1.0f);
    }
}

// ---- ColorFaderAffector

void ColorFaderAffector::declareProperties(ComponentProperties<ColorFaderAffector>& p)
{
    p.accessor<PropertyType::Color4f>("targetColor", &ColorFaderAffector::targetColor,
                                      &ColorFaderAffector::setTargetColor, &Def::targetColor);
    p.accessor<PropertyType::Color4f>("baseColor", &ColorFaderAffector::baseColor, &ColorFaderAffector::setBaseColor,
                                      &Def::baseColor);
}

void ColorFaderAffector::update(UpdateStage::Enum)
{
    ParticleSystem* s = system();
    if (!s)
        return;
    // The base follows the system's colour, so a change there reaches particles already alive. It
    // is refreshed before the loop, hence also at a particle count of zero.
    m_baseColor = s->color;
    Particle* particles = s->particles();
    for (i32 i = 0; i < s->particleCount(); ++i) {
        Particle& p = particles[i];
        const float f = lifeFraction(p);
        p.color = m_targetColor * f + m_baseColor * (1.0f - f);
    }
}

// ---- FadeInOutAffector

void FadeInOutAffector::declareProperties(ComponentProperties<FadeInOutAffector>& p)
{
    p.field("fadeInDuration", &FadeInOutAffector::fadeInDuration, &Def::fadeInDuration, "step=0.1 min=0");
    p.field("fadeOutDuration", &FadeInOutAffector::fadeOutDuration, &Def::fadeOutDuration, "step=0.1 min=0");
}

void FadeInOutAffector::update(UpdateStage::Enum)
{
    ParticleSystem* s = systemWithParticles();
    if (!s)
        return;
    // The fade-out is timed against the system's lifetime, not the particle's own.
    const float nominal = s->lifetime();
    const float alpha = s->color.a;
    Particle* particles = s->particles();
    for (i32 i = 0; i < s->particleCount(); ++i) {
        Particle& p = particles[i];
        const float a = p.age;
        float k = 1.0f;
        // Fading in is tested first and wins where the two spans overlap; the tests for > 0 keep a
        // zero duration from dividing. With both durations 1 and a lifetime of 4, age 0.5 gives
        // 0.5, age 2 gives 1 and age 3.5 gives 0.5.
        if (a <= fadeInDuration && fadeInDuration > 0.0f)
            k = a / fadeInDuration;
        else if (fadeOutDuration > 0.0f && nominal - a <= fadeOutDuration)
            k = (nominal - a) / fadeOutDuration;
        // Scaled from the system's alpha rather than the particle's last one, so the factor does
        // not compound from frame to frame.
        p.color.a = k * alpha;
    }
}

// ---- ColorEnvelopeAffector

void ColorEnvelopeAffector::declareProperties(ComponentProperties<ColorEnvelopeAffector>& p)
{
    const char* unit = "min=0.0 max=1.0";
    p.field<PropertyType::Color4f>("colorStart", &ColorEnvelopeAffector::colorStart, &Def::colorStart, unit);
    p.field<PropertyType::Color4f>("colorAttack", &ColorEnvelopeAffector::colorAttack, &Def::colorAttack, unit);
    p.field<PropertyType::Color4f>("colorSustain", &ColorEnvelopeAffector::colorSustain, &Def::colorSustain, unit);
    p.field<PropertyType::Color4f>("colorRelease", &ColorEnvelopeAffector::colorRelease, &Def::colorRelease, unit);
    p.field("intervals", &ColorEnvelopeAffector::intervals, &Def::intervals, unit);
    // Negative values are allowed because update takes them as "do not repeat".
    p.field("duration", &ColorEnvelopeAffector::duration, &Def::duration, "min=-1.0");
}

// The four intervals are positions on the axis of x, expected in ascending order. With 0.2, 0.4,
// 0.6 and 0.8, x = 0.3 lies halfway between colorAttack and colorSustain. Two equal positions skip
// their phase, and a blend between two positions is reached only when the second is larger, so its
// divisor is positive.
Color4f ColorEnvelopeAffector::currentParticleColor(float x) const
{
    const float t1 = intervals[0], t2 = intervals[1], t3 = intervals[2], t4 = intervals[3];
    if (x < t1)
        return lerp(colorStart, colorAttack, x / t1);
    if (x < t2)
        return lerp(colorAttack, colorSustain, (x - t1) / (t2 - t1));
    if (x < t3)
        return colorSustain;
    if (x < t4)
        return lerp(colorSustain, colorRelease, (x - t3) / (t4 - t3));
    return colorRelease;
}

// The envelope is fed the age itself, not its share of the lifetime. A positive duration wraps it:
// age 2.5 with duration 1 gives 0.5. The duration does not stretch the envelope, so intervals
// beyond it are not reached.
void ColorEnvelopeAffector::update(UpdateStage::Enum)
{
    ParticleSystem* s = systemWithParticles();
    if (!s)
        return;
    Particle* particles = s->particles();
    for (i32 i = 0; i < s->particleCount(); ++i) {
        Particle& p = particles[i];
        // A period of 0 has no phase: the envelope's end.
        if (duration == 0.0f)
            p.color = colorRelease;
        else
            p.color = currentParticleColor(duration < 0.0f ? p.age : p.age - std::floor(p.age / duration) * duration);
    }
}

// ---- ColorEnvelopeAffector2

void ColorEnvelopeAffector2::declareProperties(ComponentProperties<ColorEnvelopeAffector2>& p)
{
    using C = ColorEnvelopeAffector2;
    p.accessor<PropertyType::Color4f>("startColor", &C::startColor, &C::setStartColor, &Def::startColor);
    p.accessor<PropertyType::Color4f>("attackColor", &C::attackColor, &C::setAttackColor, &Def::attackColor);
    p.accessor<PropertyType::Color4f>("targetColor", &C::targetColor, &C::setTargetColor, &Def::targetColor);
    p.accessor<PropertyType::Color4f>("endColor", &C::endColor, &C::setEndColor, &Def::endColor);
    p.accessor("adsrIntervals", &C::adsrIntervals, &C::setAdsrIntervals, &Def::adsrIntervals);
    p.field("interval", &C::interval, &Def::interval, "step=0.1 min=-1.0");
}

// Here the four intervals are lengths, summed into positions: 0.1, 0.2, 0.4 and 0.3 end at 0.1,
// 0.3, 0.7 and 1.0, and x = 0.2 is halfway from attack to target colour. A length of 0 adds
// nothing to the sum, so its phase is skipped and never divides. The min holds the blend at its
// end colour if rounding in the sums pushes the quotient just over 1.
Color4f ColorEnvelopeAffector2::currentParticleColor(float x) const
{
    const float a = m_adsrIntervals[0], d = m_adsrIntervals[1], s = m_adsrIntervals[2], r = m_adsrIntervals[3];
    const float ad = a + d;
    const float ads = ad + s;
    const float adsr = ads + r;
    if (x < a)
        return lerp(m_startColor, m_attackColor, std::min(x / a, 1.0f));
    if (x < ad)
        return lerp(m_attackColor, m_targetColor, std::min((x - a) / d, 1.0f));
    if (x < ads)
        return m_targetColor;
    if (x < adsr)
        return lerp(m_targetColor, m_endColor, std::min((x - ads) / r, 1.0f));
    return m_endColor;
}

void ColorEnvelopeAffector2::update(UpdateStage::Enum)
{
    ParticleSystem* s = systemWithParticles();
    if (!s)
        return;
    Particle* particles = s->particles();
    for (i32 i = 0; i < s->particleCount(); ++i) {
        Particle& p = particles[i];
        const float f = lifeFraction(p);
        // The interval is a share of the particle's life, so the envelope repeats equally often at
        // any lifetime: with 0.25, f = 0.6 becomes 0.1. At 0 or below it runs once over the whole
        // life.
        const float x = interval <= 0.0f ? f : f - std::floor(f / interval) * interval;
        p.color = currentParticleColor(x);
    }
}

// ---- DistanceAlphaAffector

void DistanceAlphaAffector::declareProperties(ComponentProperties<DistanceAlphaAffector>& p)
{
    p.accessor("falloffFactor", &DistanceAlphaAffector::falloffFactor, &DistanceAlphaAffector::setFalloffFactor,
               &Def::falloffFactor, "min=0.0 max=1.0 step=0.01 ");
}

void DistanceAlphaAffector::update(UpdateStage::Enum)
{
    // The setting is stored and saved; the particles stay as they are.
}

} // namespace KRN
