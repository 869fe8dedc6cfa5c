#pragma once

#include "components/particlesystems/ParticleAffector.h"

namespace KRN {

// Moves each particle's alpha toward "targetAlpha" so that it arrives as the
// particle dies.
class AlphaFaderAffector : public ParticleAffector {
    KRN_COMPONENT(AlphaFaderAffector, ParticleAffector, UpdateStage::FrameAffect)
public:
    struct Def : ParticleAffector::Def {
        float targetAlpha = 0.0f;
    };
    static void declareProperties(ComponentProperties<AlphaFaderAffector>& p);
    void update(UpdateStage::Enum stage);
    float targetAlpha() const { return m_targetAlpha; }
    void setTargetAlpha(float alpha) { m_targetAlpha = alpha; }

private:
    float m_targetAlpha = 0.0f;
};

// Blends every channel from the system's colour to "targetColor" over each
// particle's life.
class ColorFaderAffector : public ParticleAffector {
    KRN_COMPONENT(ColorFaderAffector, ParticleAffector, UpdateStage::FrameAffect)
public:
    struct Def : ParticleAffector::Def {
        Color4f targetColor{0.0f, 0.0f, 0.0f, 0.0f};
        Color4f baseColor{1.0f, 1.0f, 1.0f, 1.0f};
    };
    static void declareProperties(ComponentProperties<ColorFaderAffector>& p);
    void update(UpdateStage::Enum stage);
    const Color4f& targetColor() const { return m_targetColor; }
    void setTargetColor(const Color4f& c) { m_targetColor = c; }
    // The system's colour from the first update on.
    const Color4f& baseColor() const { return m_baseColor; }
    void setBaseColor(const Color4f& c) { m_baseColor = c; }

private:
    Color4f m_targetColor{0.0f, 0.0f, 0.0f, 0.0f};
    Color4f m_baseColor{1.0f, 1.0f, 1.0f, 1.0f};
};

// Alpha rises over "fadeInDuration" seconds of age and falls over the last
// "fadeOutDuration" seconds of the system's nominal lifetime; the factor is
// not clamped, so a particle outliving the nominal lifetime goes negative.
class FadeInOutAffector : public ParticleAffector {
    KRN_COMPONENT(FadeInOutAffector, ParticleAffector, UpdateStage::FrameAffect)
public:
    struct Def : ParticleAffector::Def {
        float fadeInDuration = 1.0f;
        float fadeOutDuration = 1.0f;
    };
    static void declareProperties(ComponentProperties<FadeInOutAffector>& p);
    void update(UpdateStage::Enum stage);

    float fadeInDuration = 1.0f;
    float fadeOutDuration = 1.0f;
};

// A four-colour envelope over the age in seconds, repeating every "duration"
// seconds when that is not negative.
class ColorEnvelopeAffector : public ParticleAffector {
    KRN_COMPONENT(ColorEnvelopeAffector, ParticleAffector, UpdateStage::FrameAffect)
public:
    struct Def : ParticleAffector::Def {
        Color4f colorStart{0.0f, 0.0f, 0.0f, 0.0f};
        Color4f colorAttack{0.0f, 0.0f, 0.0f, 0.0f};
        Color4f colorSustain{1.0f, 1.0f, 1.0f, 1.0f};
        Color4f colorRelease{0.0f, 0.0f, 0.0f, 0.0f};
        V4f intervals{0.1f, 0.3f, 0.8f, 0.5f};
        float duration = -1.0f;
    };
    static void declareProperties(ComponentProperties<ColorEnvelopeAffector>& p);
    void update(UpdateStage::Enum stage);
    Color4f currentParticleColor(float x) const;

    Color4f colorStart{0.0f, 0.0f, 0.0f, 0.0f};
    Color4f colorAttack{0.0f, 0.0f, 0.0f, 0.0f};
    Color4f colorSustain{1.0f, 1.0f, 1.0f, 1.0f};
    Color4f colorRelease{0.0f, 0.0f, 0.0f, 0.0f};
    V4f intervals{0.1f, 0.3f, 0.8f, 0.5f};
    float duration = -1.0f;
};

// Attack, decay, sustain and release over life fractions, repeating every
// "interval" of the life when that is positive.
class ColorEnvelopeAffector2 : public ParticleAffector {
    KRN_COMPONENT(ColorEnvelopeAffector2, ParticleAffector, UpdateStage::FrameAffect)
public:
    struct Def : ParticleAffector::Def {
        Color4f startColor{0.0f, 0.0f, 0.0f, 0.0f};
        Color4f attackColor{1.0f, 1.0f, 1.0f, 1.0f};
        Color4f targetColor{1.0f, 1.0f, 1.0f, 1.0f};
        Color4f endColor{0.0f, 0.0f, 0.0f, 0.0f};
        V4f adsrIntervals{1.0f, 1.0f, 1.0f, 1.0f};
        float interval = -1.0f;
    };
    static void declareProperties(ComponentProperties<ColorEnvelopeAffector2>& p);
    void update(UpdateStage::Enum stage);
    Color4f currentParticleColor(float x) const;

    const Color4f& startColor() const { return m_startColor; }
    void setStartColor(const Color4f& c) { m_startColor = c; }
    const Color4f& attackColor() const { return m_attackColor; }
    void setAttackColor(const Color4f& c) { m_attackColor = c; }
    const Color4f& targetColor() const { return m_targetColor; }
    void setTargetColor(const Color4f& c) { m_targetColor = c; }
    const Color4f& endColor() const { return m_endColor; }
    void setEndColor(const Color4f& c) { m_endColor = c; }
    const V4f& adsrIntervals() const { return m_adsrIntervals; }
    void setAdsrIntervals(const V4f& v) { m_adsrIntervals = v; }

    float interval = -1.0f;

private:
    Color4f m_startColor{0.0f, 0.0f, 0.0f, 0.0f};
    Color4f m_attackColor{1.0f, 1.0f, 1.0f, 1.0f};
    Color4f m_targetColor{1.0f, 1.0f, 1.0f, 1.0f};
    Color4f m_endColor{0.0f, 0.0f, 0.0f, 0.0f};
    V4f m_adsrIntervals{1.0f, 1.0f, 1.0f, 1.0f};
};

// Holds a fall-off setting; changes no particle.
class DistanceAlphaAffector : public ParticleAffector {
    KRN_COMPONENT(DistanceAlphaAffector, ParticleAffector, UpdateStage::FrameAffect)
public:
    struct Def : ParticleAffector::Def {
        float falloffFactor = 0.5f;
    };
    static void declareProperties(ComponentProperties<DistanceAlphaAffector>& p);
    void update(UpdateStage::Enum stage);
    float falloffFactor() const { return m_falloffFactor; }
    void setFalloffFactor(float f) { m_falloffFactor = f; }

private:
    float m_falloffFactor = 0.5f;
};

// The life fraction age / lifetime; a particle of no lifetime is at its end.
float lifeFraction(const Particle& p);

} // namespace KRN
