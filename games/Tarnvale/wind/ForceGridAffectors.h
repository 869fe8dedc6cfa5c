#pragma once

#include "components/particlesystems/ParticleAffector.h"
#include "components/spatial/ForceGrid.h"
#include "componentsystem/ComponentRef.h"

namespace KRN {

// Particle affectors that follow the level's wind: the first ForceGrid of
// the level (found at SceneLoaded, held by handle; none or a removed grid
// leaves the particles untouched). "forceType" picks the force of a cell:
// static + dynamic, static or dynamic. Particle positions are taken as
// world positions. They run at FrameAffect, after the system stepped its
// particles and decided whether it is seen.
class ForceGridAffector : public ParticleAffector {
    KRN_ABSTRACT_COMPONENT(ForceGridAffector, ParticleAffector)
public:
    struct Def : ParticleAffector::Def {
        ForceType::Enum forceType = ForceType::combinedForce;
    };

    static void declareProperties(ComponentProperties<ForceGridAffector>& p);
    void init(void* data, InitStage::Enum stage) override;

    ForceGrid* grid() const { return m_grid.get(); }
    // The force of the cell by forceType.
    V2f cellForce(const ForceGrid::GridPoint& cell) const;

    ForceType::Enum forceType = ForceType::combinedForce;

private:
    ComponentRef<ForceGrid> m_grid;
};

// Steers each particle's velocity towards the wind and turns it along its
// motion; particles where the wind is weaker than killThreshold (against
// the cell's normaliser) get at most a second left, and with influenceAlpha
// fade with the wind. The pass over the particles ends at the first one
// outside the grid.
class ForceGridMover : public ForceGridAffector {
    KRN_COMPONENT(ForceGridMover, ForceGridAffector, UpdateStage::FrameAffect)
public:
    struct Def : ForceGridAffector::Def {
        float forceFactor = 4.0f;
        bool influenceAlpha = false;
        float killThreshold = 0.1f;
        float velocityInterpolationFactor = 0.8f;
    };

    static void declareProperties(ComponentProperties<ForceGridMover>& p);
    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum stage);

    float forceFactor = 4.0f;
    float velocityInterpolationFactor = 0.8f;
    bool influenceAlpha = false;
    float killThreshold = 0.1f;
};

// In wind stronger than MinForce particles grow with it, drift with it and
// fade in and out over their life; elsewhere they die at once.
class ForceGridScaler : public ForceGridAffector {
    KRN_COMPONENT(ForceGridScaler, ForceGridAffector, UpdateStage::FrameAffect)
public:
    struct Def : ForceGridAffector::Def {
        float scaleFactor = 1.0f;
    };

    static constexpr float MinForce = 0.4f;

    static void declareProperties(ComponentProperties<ForceGridScaler>& p);
    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum stage);

    float scaleFactor = 1.0f;
};

// Particles younger than PushAge take the wind where they are as their
// velocity (those born outside the grid or in wind weaker than MinForce
// die); every particle gets a triangular alpha envelope over its life that
// peaks at the system's "color" alpha.
class ForceGridPusher : public ForceGridAffector {
    KRN_COMPONENT(ForceGridPusher, ForceGridAffector, UpdateStage::FrameAffect)
public:
    struct Def : ForceGridAffector::Def {
        float forceFactor = 4.0f;
    };

    static constexpr float PushAge = 0.1f;
    static constexpr float MinForce = 0.2f;

    static void declareProperties(ComponentProperties<ForceGridPusher>& p);
    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum stage);

    float forceFactor = 4.0f;
};

} // namespace KRN
