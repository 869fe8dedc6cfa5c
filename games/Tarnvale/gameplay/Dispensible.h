#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"

namespace KRN {
class Box2dBody;
class Box2dFixture;
class Node;
} // namespace KRN

namespace KorrinGames {

class Health;

// A small physical collectible: thrown out by a spawner or a dispenser, it
// comes to rest, flies to the player bird once the bird's pick-up sensor
// touches it, and is collected when it touches the bird's body. It grants
// nothing itself: on collection it sends "dispensibleCollected" on its node
// with the collecting node as payload, and companions there (HealthOrb,
// KnowledgeOrb) or subclasses give the reward.
//
// The node needs a Box2dBody and a Box2dFixture named "environment"; without
// them the item gets one notice and stays inert.
//
// Ejection ("spawned", "dispensed"): a random direction (first draw) and a
// speed in "spawnSpeedRange" (second draw), slowed by the spawner body's
// speed; for "spawnTimeout" seconds the body falls with "gravityScale",
// collides with the environment and dynamic objects and passes through the
// player and slivers. Then it floats; its first sleep brings back the
// template's collision mask.
//
// Contact ("environment_onBeginContact"): only nodes tagged "player" and
// "alive" count. Their sensor starts the homing flight (direct: straight at
// the bird, faster each tick up to "maxSpeed"); their solid fixture, once the
// item flies, collects it: the fixture goes off and the event goes out at
// once, the node is removed in the task pass (in edit mode a level node is
// only switched off). "ignoreFullyHealed" keeps a healthy bird from picking
// it up and lets it pass through; "ignoreLives" never vetoes (full lives are
// never reported).
//
// A save ("userDataSaved") settles every item: stopped, no gravity, filters
// back, fixture on; a flying one flies on at the next tick.
//
// The handlers the component connects go through the virtual operations,
// so a subclass's overrides hear the events. The player's Health, the
// attractor, the body and the fixture are held by handle: a destroyed
// attractor ends the flight (the item drifts, the component goes inactive),
// a gone Health counts as no player.
class Dispensible : public KRN::Component {
    KRN_COMPONENT(Dispensible, KRN::Component, KRN::UpdateStage::TickLogic)
public:
    struct Def : KRN::Component::Def {
        float acceleration = 0.8f; // speed added per tick of the homing flight
        float maxSpeed = 150.0f;
        float forceFactor = 3.0f; // gain of the steered flight
        float gravityScale = 0.1f; // during the ejection
        float spawnTimeout = 1.0f; // seconds of game time the ejection lasts
        float spawnerSpeedFactor = 40.0f; // spawner speed that stops the ejection
        KRN::V2f spawnSpeedRange{10.0f, 30.0f};
        bool ignoreFullyHealed = false;
        bool ignoreLives = false;
    };

    static void declareProperties(KRN::ComponentProperties<Dispensible>& p);
    // Created: events, body, fixture, the ejection task. LevelStarted: the
    // component goes inactive until an attraction; the player's Health.
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;

    // In this order the overridable operations of the collectibles.
    // Base: onSpawned with the same payload.
    virtual void onDispensed(void* payload);
    // Base: the random ejection from the spawner's node (the payload).
    virtual void onSpawned(void* spawnerNode);
    // Base: removes the node. collector is null when it was gone meanwhile.
    virtual void onCollected(KRN::Node* collector);
    // Base: attraction and collection test; the payload is a Box2dContact.
    virtual void onBeginContact(void* contact);
    // Base: settles the item for saving.
    virtual void onSync(void* payload);
    // Base: starts (or redirects) the homing flight to target.
    virtual void prepareAttraction(KRN::Node* target, bool direct);
    // Base: the homing flight, once per tick while active.
    virtual void update(KRN::UpdateStage::Enum stage);

    // Starts an ejection with that velocity (world units per second).
    void emit(KRN::V2f velocity, bool addEnvironmentCollision);
    // Ends the ejection settings; run by the ejection task.
    void finalizeEmission();
    // True when the item must not react to the player now.
    bool ignorePickup(KRN::Node* toucher) const;
    void onPreSolveCollision(void* contact);
    void onSleep(void* payload);

    KRN::Box2dBody* body() const;
    KRN::Box2dFixture* environmentFixture() const;
    Health* playerHealth() const;
    // The node the item flies to; null while not attracted or once it is gone.
    KRN::Node* attractor() const;
    bool directAttraction() const { return m_directAttraction; }
    KRN::PoolHandle emissionTask() const { return m_emissionTask; }

    float acceleration() const { return m_acceleration; }
    float maxSpeed() const { return m_maxSpeed; }
    float forceFactor() const { return m_forceFactor; }
    KRN::V2f spawnSpeedRange() const { return m_spawnSpeedRange; }
    float spawnerSpeedFactor() const { return m_spawnerSpeedFactor; }
    float spawnTimeout() const { return m_spawnTimeout; }
    float gravityScale() const { return m_gravityScale; }
    bool ignoreFullyHealed() const { return m_ignoreFullyHealed; }
    bool ignoreLives() const { return m_ignoreLives; }

private:
    void subscribeGlobalSave(bool on);
    // The ejection's "sleep" subscription.
    void listenToSleep(bool on);
    void flyDirect(KRN::Node* target, KRN::Box2dBody* b);
    void flySteered(KRN::Node* target, KRN::Box2dBody* b);

    float m_acceleration = 0.8f;
    float m_maxSpeed = 150.0f;
    float m_forceFactor = 3.0f;
    KRN::V2f m_spawnSpeedRange{10.0f, 30.0f};
    float m_spawnerSpeedFactor = 40.0f;
    float m_spawnTimeout = 1.0f;
    float m_gravityScale = 0.1f;
    bool m_ignoreFullyHealed = false;
    bool m_ignoreLives = false;

    KRN::PoolHandle m_playerHealth;
    KRN::PoolHandle m_body;
    KRN::PoolHandle m_environmentFixture;
    KRN::PoolHandle m_attractor;
    bool m_directAttraction = false;
    KRN::PoolHandle m_emissionTask;
};

} // namespace KorrinGames
