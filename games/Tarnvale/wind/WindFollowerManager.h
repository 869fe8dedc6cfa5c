#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"

#include <vector>

namespace KRN {
class ForceGridWindMovement;
}

namespace KorrinGames {

// Owns a flock of wind followers: the Spawners of its node spawn them when
// the level is built (each into a list of its own, so its poolSize caps
// them), and at SceneLoaded they get the shared settings: the manager's
// node as spawn area (onlySpawnInside), requiredForce when x > -1, and a
// fixed flight time jumpTimeRange.x when x > -1.
//
// Each frame, with needsCameras, the followers are switched on when the
// node comes into a camera's view (each view scaled by insideCameraFactor
// about its centre) and off when it leaves, once per change; a follower
// switched off finishes its flight first. After an activation the flight
// time moves from jumpTimeRange.x to .y over jumpTimeInterpolationDuration
// seconds of game time. A manager active from the start has activation
// time 0. Followers whose node is gone, or that carry no
// ForceGridWindMovement, are skipped.
class WindFollowerManager : public KRN::Component {
    KRN_COMPONENT(WindFollowerManager, KRN::Component, KRN::UpdateStage::FrameDraw)
public:
    struct Def : KRN::Component::Def {
        bool onlySpawnInside = false;
        KRN::V2f requiredForce{-1.0f, -1.0f};
        bool needsCameras = false;
        float insideCameraFactor = 1.0f;
        KRN::V2f jumpTimeRange{-1.0f, -1.0f};
        float jumpTimeInterpolationDuration = 0.0f;
    };

    // The camera that never counts for the view test.
    static constexpr const char* UICamera = "cameraUI";

    static void declareProperties(KRN::ComponentProperties<WindFollowerManager>& p);
    ~WindFollowerManager() override = default;
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    // Activation stamps the game time; the followers are not switched.
    void setActive(bool active) override;
    void update(KRN::UpdateStage::Enum stage);

    void setFollowersActive(bool active);

    const std::vector<KRN::PoolHandle>& followers() const { return m_followers; }
    const std::vector<KRN::FixedSymbol>& cameras() const { return m_cameras; }
    bool inView() const { return m_inView; }
    float activationTime() const { return m_activationTime; }

    bool onlySpawnInside = false;
    KRN::V2f requiredForce{-1.0f, -1.0f};
    bool needsCameras = false;
    float insideCameraFactor = 1.0f;
    KRN::V2f jumpTimeRange{-1.0f, -1.0f};
    float jumpTimeInterpolationDuration = 0.0f;

private:
    void spawnFollowers();
    void configureFollowers();
    bool visible();
    void setJumpTime(float value);
    // The follower's movement, or null when its node or the component is gone.
    static KRN::ForceGridWindMovement* movementOf(KRN::PoolHandle follower);

    std::vector<KRN::PoolHandle> m_followers;
    // By name, looked up at each use: a camera unloaded meanwhile is skipped.
    std::vector<KRN::FixedSymbol> m_cameras;
    bool m_inView = true;
    float m_activationTime = 0.0f;
};

} // namespace KorrinGames
