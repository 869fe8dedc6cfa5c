#pragma once

#include "componentsystem/ComponentClass.h"
#include "componentsystem/ComponentRef.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"

#include <map>

namespace KRN {
class Box2dBody;
class GpuParticleSystem;
class Node;
class ParticleSystem;
} // namespace KRN

namespace KorrinGames {

// Makes an area show what passes through it, driving Spawners on its node
// by component name: "enterSpawnerName" spawns one node where an intruder
// enters and "leaveSpawnerName" one where it leaves (each at the next
// update, and only above its speed threshold when that is positive);
// "staySpawnerName" spawns a particle node at once that follows the
// intruder while it is inside, emitting the more the faster it moves. It
// listens to the Trigger on its node that bears its own component name.
//
// Only one entry or exit spawn waits for the update: a later one replaces
// it. An intruder without a body of its own counts as at rest; a follower
// without particle systems goes at once when stopped; a spawner name that
// names no Spawner spawns nothing.
class IntrusionSpawner : public KRN::Component {
    KRN_COMPONENT(IntrusionSpawner, KRN::Component, KRN::UpdateStage::FrameDraw)
public:
    struct Def : KRN::Component::Def {
        KRN::Symbol enterSpawnerName;
        KRN::Symbol staySpawnerName;
        KRN::Symbol leaveSpawnerName;
        float velocityThresholdEnter = 0.0f;
        float velocityThresholdLeave = 0.0f;
        bool useVelocityDependence = true;
        float minVelocity = 5.0f;
        float maxVelocity = 100.0f;
        bool gpuParticles = false;
    };

    // Kept across frames, so all by handle: a body or particle system gone
    // from a live node counts as none, and the follower's particle systems
    // count only while it lives.
    struct VisInfo {
        KRN::ComponentRef<KRN::Box2dBody> body;
        KRN::ComponentRef<KRN::GpuParticleSystem> gpuParticles;
        KRN::ComponentRef<KRN::ParticleSystem> particles;
        KRN::PoolHandle node;
    };
    using Followers = std::map<KRN::PoolHandle, VisInfo>;

    static void declareProperties(KRN::ComponentProperties<IntrusionSpawner>& p);

    ~IntrusionSpawner() override;
    // Allocated: nothing pending. SceneLoaded: the trigger of the same name heard.
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;

    void onEnter(void* node);
    void onLeave(void* node);
    void scheduleSpawnAtPosition(KRN::Symbol spawnerName, KRN::V2f position);
    void spawnAtPosition(KRN::Symbol spawnerName, KRN::V2f position);
    void adaptEmissionRate(const VisInfo& info, float speed);
    Followers::iterator stopSpawner(Followers::iterator entry);
    float intruderSpeed() const { return m_intruderSpeed; }
    void update(KRN::UpdateStage::Enum stage);

    const Followers& followers() const { return m_followers; }
    bool spawnPending() const { return m_pending; }

    KRN::Symbol enterSpawnerName;
    KRN::Symbol staySpawnerName;
    KRN::Symbol leaveSpawnerName;
    float velocityThresholdEnter = 0.0f;
    float velocityThresholdLeave = 0.0f;
    bool useVelocityDependence = true;
    float minVelocity = 5.0f;
    float maxVelocity = 100.0f;
    bool gpuParticles = false;

private:
    // The exactly-Spawner of that name on the node; null (noticed once) without one.
    KRN::Component* spawner(KRN::Symbol name);
    // Entry or exit effect for an intruder, when fast enough.
    void scheduleEffect(KRN::Node* intruder, KRN::Symbol spawnerName, float threshold);

    Followers m_followers;
    bool m_pending = false;
    KRN::Symbol m_pendingName;
    KRN::V2f m_pendingPosition{0.0f, 0.0f};
    float m_intruderSpeed = 0.0f;
    bool m_reportedSpawner = false;
};

} // namespace KorrinGames
