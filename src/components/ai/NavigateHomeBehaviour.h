#pragma once

#include "components/ai/NavigateBehaviour.h"

namespace KRN {

// Sends the creature home while its state lasts: to the pivot of its home
// node ("home", a full name; or the spawner that spawned it, with
// "useSpawnPosition"), else to "initialPosition", which is recorded from
// where the creature is placed while the level is edited. It retargets on
// every stop short of home, 0.1 s after an unreachable route, and with
// "updateTarget" every frame. The home node is held by handle: once it is
// destroyed the creature goes to its initial position.
class NavigateHomeBehaviour : public NavigateBehaviour {
    KRN_COMPONENT(NavigateHomeBehaviour, NavigateBehaviour, UpdateStage::FrameDraw)
public:
    struct Def : NavigateBehaviour::Def {
        Symbol home;
        bool updateTarget = false;
        V2f initialPosition{0.0f, 0.0f};
        bool useSpawnPosition = true;
    };

    static void declareProperties(ComponentProperties<NavigateHomeBehaviour>& p);
    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;
    void update(UpdateStage::Enum stage);

    // The home node's own name, else the stored name.
    Symbol home() const;
    void setHome(Symbol name);
    Node* homeNode() const;
    V2f homePosition() const;

    void onEnterState(void* payload) override;
    void onExitState(void* payload) override;
    void onStopMoving(void*);
    void onRouted(void*);
    // "spawned" on the own node; the payload is the spawner's node.
    void onSpawned(void* spawner);

    V2f initialPosition{0.0f, 0.0f};
    bool updateTarget = false;
    bool useSpawnPosition = true;

private:
    void killHomeTask();

    PoolHandle m_homeNode;
    Symbol m_homeName;
    PoolHandle m_homeTask;
};

} // namespace KRN
