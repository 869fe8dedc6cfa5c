#pragma once

#include "Tarnvale/GameStructs.h"
#include "componentsystem/ComponentClass.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"

#include <map>

namespace KorrinGames {

// Hurts whatever enters the area of the Trigger on its node, counted per
// root node: one Damage ("damage" on the root) at once, or after "delay"
// and then every "interval" while the object stays. The push points along
// the normal of the zone body's last contact with the node, else from the
// zone's pivot to the root. Like collision damage it credits the player
// ("playerDealtDamage" on the own node, then globally) when the zone rides
// on what the player holds or threw, or the victim is what the player holds.
//
// Victims, their pending tasks and the recorded normals are held by handle:
// a victim destroyed inside (a trigger sends no leave for it) has its task
// cancelled and forgotten when it falls due. Without a Box2dBody or a
// Trigger the level designer gets one notice and the zone stays inert.
class DamageZone : public KRN::Component {
    KRN_COMPONENT(DamageZone, KRN::Component, 0)
public:
    static constexpr int32_t DamageKindEnum = 82;

    struct Def : KRN::Component::Def {
        float interval = 0.1f; // seconds between repeats; 0 or below: none
        float amount = 1.0f;
        float recoverDuration = 0.5f;
        float invincibleDuration = 0.5f;
        float linearImpulse = 1.0f; // length of the push
        float angularImpulse = 1.0f;
        float delay = -1.0f; // seconds before the first damage; 0 or below: at once, once per entry
        Damage::Type damageType = Damage::Ballistic;
        float amountPlayerFactor = 1.0f;
    };

    static void declareProperties(KRN::ComponentProperties<DamageZone>& p);

    // Allocated: nothing tracked. Created: the body (pre-solve events on).
    // SceneLoaded: the trigger and the node filter of the zone's name.
    // LevelStarted: the player's Grabber.
    void init(void* data, KRN::InitStage::Enum stage) override;
    // Cancels every pending task.
    void deInit() override;
    virtual void onPreSolveCollision(void* contact);

    // One damage to the node's root; re-arms a pending task for that root.
    void damage(KRN::Node* node);
    void onEnter(void* node);
    void onExit(void* node);
    void startDamage() {}

    // Roots with a pending task.
    size_t numPending() const { return m_pending.size(); }
    bool inert() const { return m_inert; }

private:
    // The body of a damage task: the entering node and its root.
    void damageLater(KRN::PoolHandle node, KRN::PoolHandle root);
    void forget(KRN::PoolHandle root);
    // Drops the tasks and normals of nodes that are gone.
    void forgetGone();
    void makeInert(const char* text);

    float m_interval = 0.1f;
    float m_amount = 1.0f;
    float m_recoverDuration = 0.5f;
    float m_invincibleDuration = 0.5f;
    float m_linearImpulse = 1.0f;
    float m_angularImpulse = 1.0f;
    float m_delay = -1.0f;
    Damage::Type m_damageType = Damage::Ballistic;
    float m_amountPlayerFactor = 1.0f;

    bool m_bodyDynamic = false;
    bool m_inert = false;
    KRN::PoolHandle m_grabber;
    KRN::PoolHandle m_nodeFilter;
    std::map<KRN::PoolHandle, KRN::PoolHandle> m_pending; // victim root -> its task
    std::map<KRN::PoolHandle, KRN::V2f> m_normals;        // touching node -> contact normal
};

} // namespace KorrinGames
