#pragma once

#include "components/particlesystems/ParticleAffector.h"

namespace KRN {

// Blends each particle's size from the system's "scale" at birth to
// "targetSize" at death.
class SizeAffector : public ParticleAffector {
    KRN_COMPONENT(SizeAffector, ParticleAffector, UpdateStage::FrameAffect)
public:
    struct Def : ParticleAffector::Def {
        V2f targetSize{0.0f, 0.0f};
    };
    static void declareProperties(ComponentProperties<SizeAffector>& p);
    void update(UpdateStage::Enum stage);
    V2f baseSize() const { return m_baseSize; }

    V2f targetSize{0.0f, 0.0f};

private:
    V2f m_baseSize{1.0f, 1.0f};
};

// A looping frame animation over each particle's age.
class AnimationAffector : public ParticleAffector {
    KRN_COMPONENT(AnimationAffector, ParticleAffector, UpdateStage::FrameAffect)
public:
    struct Def : ParticleAffector::Def {
        float fps = 0.0f;
        u32 numFrames = 1;
    };
    static void declareProperties(ComponentProperties<AnimationAffector>& p);
    void update(UpdateStage::Enum stage);
    float fps() const { return m_fps; }
    void setFps(float fps) { m_fps = fps; }

    u32 numFrames = 1;

private:
    float m_fps = 0.0f;
};

// Holds a start frame and a frame range; changes no particle.
class DistanceFrameAffector : public ParticleAffector {
    KRN_COMPONENT(DistanceFrameAffector, ParticleAffector, UpdateStage::FrameAffect)
public:
    struct Def : ParticleAffector::Def {
        u8 startFrame = 0;
        u8 frameRange = 0;
    };
    static void declareProperties(ComponentProperties<DistanceFrameAffector>& p);
    void update(UpdateStage::Enum stage);
    u8 startFrame() const { return m_startFrame; }
    void setStartFrame(u8 f) { m_startFrame = f; }
    u8 frameRange() const { return m_frameRange; }
    void setFrameRange(u8 f) { m_frameRange = f; }

private:
    u8 m_startFrame = 0;
    u8 m_frameRange = 0;
};

} // namespace KRN
