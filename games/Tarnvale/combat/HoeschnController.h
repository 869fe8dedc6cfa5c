#pragma once

#include "componentsystem/ComponentClass.h"
#include "core/EventManager.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"

#include <vector>

namespace KRN {
class Node;
}

namespace KorrinGames {

// Keep-away: a flock of flying creatures plays a shard against the player.
// The flock is every creature whose Dweller names the controller's node as
// home. While one of them holds the shard the flock flies a ring around the
// node and the holder throws the shard to the best-placed member when the
// player comes close; a free shard is chased by the nearest member; a shard
// the player took is chased after a grace period. The controller steers
// the creatures through their FlyToPosition, TargetGrabber and Pilot and
// throws by setting the shard body's velocity.
//
// Its node carries a Housing and an unnamed Trigger that admits the shard:
// "onEnter" switches the controller on, "onExit" off. While the shard is
// inside, its "onAttach" / "onDetach" are followed.
//
// Player, shard, holder, hunter, receiver and flock are held by handle: a
// gone member is skipped, a gone shard switches the controller off, a gone
// holder or hunter is none. All positions are world positions. A member
// without TargetGrabber, Pilot, FlyToPosition or Box2dBody is left out of
// the flock, a shard without Grabable or body is not checked for holders or
// thrown, and with no player nobody throws; each is told once.
class HoeschnController : public KRN::Component {
    KRN_COMPONENT(HoeschnController, KRN::Component, KRN::UpdateStage::TickControl)
public:
    struct Def : KRN::Component::Def {
        float defenseRadius = 15.0f;       // the ring's radius, world units
        float offenseRadius = 10.0f;       // kept for the data; nothing reads it
        float passRadius = 5.0f;           // the holder throws with the player closer than this
        float passImpulse = 30.0f;         // world units per second
        float upwardImpulseFactor = 30.0f; // added in full for a receiver straight above
        float peaceDuration = 1.0f;        // seconds before the player's shard is chased
        float noPassDuration = 1.0f;       // seconds between two throws
        KRN::V2f weight{10.0f, 10.0f};     // receiver score: x the angle term, y the distance term
    };
    static void declareProperties(KRN::ComponentProperties<HoeschnController>& p);

    // After a creature's throw or drop the receiver keeps the chase this long.
    static constexpr float ReceiverChaseTime = 0.5f;

    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    void update(KRN::UpdateStage::Enum stage);

    // Sends member after the shard; the previous hunter stops with an empty
    // target name. Null: nobody hunts.
    void setShardHunter(KRN::Node* member);
    // Gives each member other than centre a place on the ring around it,
    // evenly spread in the order they stand in, the first at the smallest
    // angle; of members at exactly one angle only the first gets a place.
    void flyFormation(KRN::Node* centre, float radius);
    void startHunting() { m_hunting = true; }

    void shardEntered(void* node);
    void shardLeft(void* node);
    void shardAttached(void* grabber);
    void shardDetached(void* grabber);

    // The receiver score of a member at memberPosition for a holder at from,
    // the player in the unit direction towards (zero when the player is on
    // the holder); false for a member on the holder, which has none.
    static bool receiverScore(KRN::V2f weight, KRN::V2f from, KRN::V2f towards, KRN::V2f memberPosition,
                              float* score);
    // The member with the smallest score for that holder and player (the
    // first of equal scores); null when none has a score.
    KRN::Node* bestReceiver(KRN::Node* holder, KRN::V2f playerPosition) const;
    // The ring angle of a direction, in degrees from -180 to 180, positive
    // on the positive-y side.
    static float ringAngle(KRN::V2f direction);

    KRN::Node* player() const;
    KRN::Node* shard() const;
    KRN::Node* holder() const;
    KRN::Node* hunter() const;
    KRN::Node* passReceiver() const;
    // The members still there, in flock order.
    std::vector<KRN::Node*> flock() const;
    bool hunting() const { return m_hunting; }
    float lastPassTime() const { return m_lastPassTime; }
    KRN::PoolHandle huntTask() const { return m_huntTask; }

    float defenseRadius = 15.0f;
    float offenseRadius = 10.0f;
    float passRadius = 5.0f;
    float passImpulse = 30.0f;
    float upwardImpulseFactor = 30.0f;
    float peaceDuration = 1.0f;
    float noPassDuration = 1.0f;
    KRN::V2f weight{10.0f, 10.0f};

private:
    void onEnter(void* node) { shardEntered(node); }
    void onExit(void* node) { shardLeft(node); }
    void collectFlock();
    // The holder lets go and the shard flies to the chosen member.
    void pass(KRN::Node* holder);
    KRN::Node* nearestMember(KRN::V2f position) const;
    void followShard(KRN::Node* shard);
    void forgetShard();
    void rescheduleHunt(float delay);

    float m_lastPassTime = 0.0f;
    bool m_hunting = false;
    KRN::PoolHandle m_player, m_shard, m_holder, m_hunter, m_receiver;
    std::vector<KRN::PoolHandle> m_flock;
    KRN::PoolHandle m_huntTask;
    KRN::EventHandle m_attachEvent, m_detachEvent;
    bool m_shardReported = false;
    bool m_playerReported = false;
    bool m_holderReported = false;
};

} // namespace KorrinGames
