#pragma once

#include "componentsystem/ComponentClass.h"
#include "componentsystem/ComponentRef.h"
#include "components/spatial/ForceGrid.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"

#include <vector>

namespace KRN {

class Box2dBody;
class Camera2D;
class Node;
class ParticleSystem;
class SpriteRenderer;

// A wind follower: a visual that appears at a random place where the wind of
// the grid on the node "forceGrid" is suitable, drifts with it for a random
// time while fading in and out, then jumps somewhere else.
//
// The spawn area is the bounding box of the node "spawnInsideNodeName" when
// that names one, else the view of the camera "spawnInCamera"; without both
// (or without a grid) the follower does nothing. With onlySpawnOutside the
// strips just outside the area are searched instead, for a wind that blows
// into it. It moves its first body with the wind (the force times speed,
// at any mass) or, without one, its node along a capped velocity; its
// visuals are the particle systems and sprite renderers of its subtree.
//
// Everything held across frames is held by handle: a removed grid, body,
// visual or spawn-inside node counts as missing. A zero fade duration is no
// fade on that side. setActive(false) takes effect at the next jump; a
// second call, at once.
class ForceGridWindMovement : public Component {
    KRN_COMPONENT(ForceGridWindMovement, Component, UpdateStage::TickControl | UpdateStage::FrameAnimate)
public:
    struct Def : Component::Def {
        float jumpTime = 3.0f;
        float jumpTimeRange = 5.0f;
        float fadeInDuration = 0.2f;
        float fadeOutDuration = 0.2f;
        float speed = 50.0f;
        float speedRange = 0.0f;
        float accelerationFactor = 1000.0f;
        float accelerationFactorRange = 0.0f;
        V2f requiredForce{1.0f, 30.0f};
        bool dontJumpInCamera = false;
        Symbol spawnInsideNodeName;
        ForceType::Enum forceType = ForceType::combinedForce;
        V2f forceLimits{0.0f, 13.0f};
        bool onlySpawnOutside = false;
        V2f spawnBoxBuffer{0.0f, 10.0f};
        V2f innerBufferRange{0.0f, 1.0f};
        float outerBuffer = 50.0f;
        float sideBuffer = 30.0f;
        bool mapForceToAlpha = false;
        bool forceIndependentSpeed = false;
        Symbol spawnInCamera = FixedSymbolize("camera1");
        bool evacuate = false;
        bool debugDraw = false;
    };

    // The cosine bound of the strip search: the wind must blow towards the
    // area's centre within about 36.87 degrees.
    static constexpr float InwardCosine = -0.8f;
    static constexpr int SearchTries = 3;

    static void declareProperties(ComponentProperties<ForceGridWindMovement>& p);
    ~ForceGridWindMovement() override = default;
    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;
    void setActive(bool active) override;
    void update(UpdateStage::Enum stage);

    V2f requiredForce() const { return m_requiredForce; }
    void setRequiredForce(V2f range) { m_requiredForce = range; }
    Symbol spawnInsideNodeName() const { return m_spawnInsideNodeName; }
    void setSpawnInsideNodeName(Symbol name);
    Symbol spawnInCamera() const { return m_spawnInCamera; }
    void setSpawnInCamera(Symbol name);

    // The random number every draw uses: rand() / 2147483647 in [0, 1].
    static double random();
    // The body angle (radians) at which the up axis (0, 1) points along the
    // static wind; d.y is clamped, as a stale stored length can push it past 1.
    static float upAlong(V2f staticForce, float staticLength);

    // One search for a new place; true and Q when found. Refreshes the boxes.
    bool findPosition(V2f* q);

    float currentJumpTime() const { return m_currentJumpTime; }
    float elapsedTime() const { return m_elapsed; }
    float fadeOutStart() const { return m_fadeOutStart; }
    float currentSpeed() const { return m_currentSpeed; }
    float currentAcceleration() const { return m_currentAcceleration; }
    float forceAlpha() const { return m_forceAlpha; }
    float lastAlpha() const { return m_lastAlpha; }
    bool evacuating() const { return m_evacuating; }
    bool needsPosition() const { return m_needsPosition; }
    bool deactivationPending() const { return m_deactivationPending; }
    V2f velocity() const { return m_velocity; }
    ForceGrid* grid() const { return m_grid.get(); }
    Camera2D* camera() const { return m_camera; }
    Node* spawnInsideNode() const;
    const AxisAlignedBox2<float>& areaBox() const { return m_areaBox; }
    const AxisAlignedBox2<float>& grownBox() const { return m_grownBox; }
    const AxisAlignedBox2<float>& stripBox() const { return m_stripBox; }

    float jumpTime = 3.0f;
    float jumpTimeRange = 5.0f;
    float fadeInDuration = 0.2f;
    float fadeOutDuration = 0.2f;
    float speed = 50.0f;
    float speedRange = 0.0f;
    float accelerationFactor = 1000.0f;
    float accelerationFactorRange = 0.0f;
    bool dontJumpInCamera = false;
    ForceType::Enum forceType = ForceType::combinedForce;
    V2f forceLimits{0.0f, 13.0f};
    bool onlySpawnOutside = false;
    V2f spawnBoxBuffer{0.0f, 10.0f};
    V2f innerBufferRange{0.0f, 1.0f};
    float outerBuffer = 50.0f;
    float sideBuffer = 30.0f;
    bool mapForceToAlpha = false;
    bool forceIndependentSpeed = false;
    bool evacuate = false;
    bool debugDraw = false;

private:
    void tick(V2f position, V2f force, float length);
    void frame(float length);
    void applyAlpha(float length);
    void jump();
    void startEvacuation();
    bool stripSearch(const AxisAlignedBox2<float>& strip, V2f centre, V2f* q) const;
    bool acceptable(float length) const { return !(length < m_requiredForce.x) && !(length > m_requiredForce.y); }
    void drawBoxes();
    void drawFlightTimes();

    V2f m_requiredForce{1.0f, 30.0f};
    Symbol m_spawnInsideNodeName;
    Symbol m_spawnInCamera = FixedSymbolize("camera1");

    V2f m_velocity{0.0f, 0.0f};
    float m_currentJumpTime = 0.0f;
    float m_elapsed = 0.0f;
    float m_currentAcceleration = 0.0f;
    float m_currentSpeed = 0.0f;
    float m_fadeOutStart = 0.0f;
    float m_forceAlpha = 1.0f;
    float m_lastAlpha = 0.0f;
    bool m_evacuating = false;
    bool m_needsPosition = false;
    bool m_deactivationPending = false;
    ComponentRef<ForceGrid> m_grid;
    std::vector<ComponentRef<ParticleSystem>> m_particleSystems;
    std::vector<ComponentRef<SpriteRenderer>> m_renderers;
    std::vector<float> m_rendererAlphas;
    ComponentRef<Box2dBody> m_body;
    Camera2D* m_camera = nullptr;
    PoolHandle m_spawnInsideNode;
    AxisAlignedBox2<float> m_areaBox{{0.0f, 0.0f}, {1.0f, 1.0f}};
    AxisAlignedBox2<float> m_grownBox{{0.0f, 0.0f}, {1.0f, 1.0f}};
    AxisAlignedBox2<float> m_stripBox{{0.0f, 0.0f}, {1.0f, 1.0f}};
};

} // namespace KRN
