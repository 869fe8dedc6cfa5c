#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"

#include <vector>

namespace KRN {
class Box2dBody;
class SpriteRenderer;
class UniqueObject;
} // namespace KRN

namespace KorrinGames {

class ShardProgressCircle;

// The pedestal shards are brought to. Its node carries a UniqueObject (the
// key of its storage of "shard" objects) and a Trigger "attractTo" whose
// area reports shards ("attractTo_onEnter" / "attractTo_onExit"); the child
// "attractTo" is the attraction point, its child "progressCircle" carries
// the ShardProgressCircle, and an optional active child "overlay" with a
// SpriteRenderer is the highlight shown while the zone is enabled.
//
// Each shard in the area is pulled by forces to the attraction point and,
// once there slow and free, on to the next free triangle; settled there slow
// and free, it is stored for good: "shardReturned" (global, then on the
// shard), the shard switched off, its triangle full. At or above capacity
// "pedestalFull" follows timeToFinish seconds later (again for every further
// shard). Every entry sends "pedestalActive"; a held shard carried out sends
// "pedestalInactive". Payloads: the zone. The zone updates only while shards
// are in the area and it is enabled.
//
// A missing "attractTo", circle or UniqueObject is reported once and the
// zone never activates; nodes without body, Grabable or Shard are not taken.
class ShardDropZone : public KRN::Component {
    KRN_COMPONENT(ShardDropZone, KRN::Component, KRN::UpdateStage::TickLogic)
public:
    struct Def : KRN::Component::Def {
        KRN::V2f dampingRange{1.0f, 5.0f}; // far, near
        float torqueFactor = 10.0f;         // kept for the data; nothing here reads it
        float timeToFinish = 2.0f;          // seconds from the filling shard to "pedestalFull"
        float timeToInactivate = 0.0f;      // kept for the data
        float timeToNextLevel = 5.0f;       // kept for the data
        bool enabled = false;
        KRN::V2f velocityThresholds{2.0f, 0.5f}; // to pass, to settle
        KRN::V2f forceFactors{100.0f, 50.0f};    // towards the point, towards the triangle
        KRN::V2f distanceThresholds{5.0f, 5.0f};
        float daytimeDelta = 1.0f;        // hours; kept for the data
        float daytimeFadeDuration = 5.0f; // seconds
    };

    enum class ShardState { Approaching, Settling };
    struct DroppedShard {
        KRN::PoolHandle body;
        unsigned slot = 0;
        ShardState state = ShardState::Approaching;
        bool stored = false; // kept until its node leaves the area
    };

    static void declareProperties(KRN::ComponentProperties<ShardDropZone>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    // Active only while enabled.
    void setActive(bool active) override;
    void update(KRN::UpdateStage::Enum stage);

    bool enabled() const { return m_enabled; }
    // Also shapes the overlay, once it is known.
    void setEnabled(bool enabled);
    float daytimeFadeDuration() const { return m_daytimeFadeDuration; }
    // Forwarded to the component "Daytime" of the node "daytime" when there is one.
    void setDaytimeFadeDuration(float seconds);

    // Stored "shard" objects of this pedestal, earlier visits included.
    unsigned numShardsStored() const;
    void debugMerge();
    // One pull step: damping by distance, a force scaled by mass towards the
    // target from the body's world position; returns the distance.
    float moveShardTo(KRN::Box2dBody* body, KRN::V2f target, float force);

    void onEnter(void* node);
    void onLeave(void* node);

    const std::vector<DroppedShard>& droppedShards() const { return m_dropped; }
    unsigned capacity() const { return m_capacity; }
    ShardProgressCircle* progressCircle() const;

    KRN::V2f forceFactors{100.0f, 50.0f};
    KRN::V2f dampingRange{1.0f, 5.0f};
    float timeToInactivate = 0.0f;
    float torqueFactor = 10.0f;
    float timeToFinish = 2.0f;
    float timeToNextLevel = 5.0f;
    KRN::V2f velocityThresholds{2.0f, 0.5f};
    KRN::V2f distanceThresholds{5.0f, 5.0f};
    float daytimeDelta = 1.0f;

private:
    KRN::UniqueObject* uniqueObject() const;
    KRN::Node* attractNode() const;
    KRN::SpriteRenderer* overlay() const;
    // The world position of triangle slot, or the attraction point when there is none.
    KRN::V2f slotTarget(unsigned slot) const;
    // The lowest free slot from the stored count up.
    unsigned freeSlot() const;
    void store(DroppedShard& record, KRN::Node* node);
    void dropFinishedTasks();

    unsigned m_capacity = 3;
    float m_daytimeFadeDuration = 5.0f;
    bool m_enabled = false;
    bool m_complete = false; // the layout is there
    bool m_reported = false;
    KRN::PoolHandle m_attract;
    KRN::PoolHandle m_circle;
    KRN::PoolHandle m_overlay;
    KRN::PoolHandle m_object;
    std::vector<DroppedShard> m_dropped;
    std::vector<KRN::PoolHandle> m_fullTasks;
};

} // namespace KorrinGames
