#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"

#include <vector>

namespace KRN {

// Creates root nodes from the node template "templateName" and places them
// at the spawner's node (or a given point), each "offset" further on. A
// handle list given to spawn caps how many of the nodes it holds live at once
// ("poolSize"); "lifeTime" above 0 destroys each node that many seconds of
// game time later, after sending "nodeDestroyed" on it. Every new node hears
// "spawned" with the spawner's node as payload.
//
// The derived classes decide when: on a clock (Spawner), on an event
// (SpawnOnEvent) or at a collision's contact point (SpawnAtCollision).
class SpawnerBase : public Component {
    KRN_ABSTRACT_COMPONENT(SpawnerBase, Component)
public:
    struct Def : Component::Def {
        Symbol templateName;
        u32 amount = 1;
        u32 poolSize = 1;
        float lifeTime = 0.0f;
        V2f offset{0.0f, 0.0f};
        bool setRotation = false;
        bool setScale = false;
        bool reorderZ = false;
        bool randomOffset = false;
    };

    static void declareProperties(ComponentProperties<SpawnerBase>& p);

    void init(void* data, InitStage::Enum stage) override;

    // count 0 means "amount". With a list, dead and inactive nodes leave it
    // first and no more than "poolSize" of its nodes live afterwards.
    virtual void spawn(u32 count, std::vector<PoolHandle>* list, V2f position);
    // At the spawner's pivot; a node on a screen-space layer spawns at the
    // world point under it on "camera1".
    virtual void spawn(u32 count, std::vector<PoolHandle>* list);
    virtual void spawn(V2f position);
    // An event handler's signature; the payload is not used.
    virtual void spawn(void* payload);
    virtual void spawn();

    // Sends "nodeDestroyed" on the node (this spawner as payload) and destroys it.
    void killNode(PoolHandle node);
    // The life-time task's call: the spawner is held by handle, so the task
    // works, with a null payload, once the spawner is gone.
    static void killSpawnedNode(PoolHandle node, PoolHandle spawner);

    Symbol templateName() const { return m_templateName; }
    u32 amount() const { return m_amount; }
    u32 poolSize() const { return m_poolSize; }
    float lifeTime() const { return m_lifeTime; }
    V2f offset() const { return m_offset; }

protected:
    // "poolSize" is at least "amount" once the level runs.
    void raisePoolSize();

    Symbol m_templateName;
    u32 m_amount = 1;
    u32 m_poolSize = 1;
    float m_lifeTime = 0.0f;
    V2f m_offset{0.0f, 0.0f};
    bool m_setRotation = false;
    bool m_setScale = false;
    bool m_reorderZ = false;
    bool m_randomOffset = false;

private:
    // One new node placed at position: transform, save scope, lists, life time.
    void place(Node* node, V2f position, std::vector<PoolHandle>* list);

    // Told the player's log that the node pool refused a spawn.
    bool m_toldFull = false;
};

} // namespace KRN
