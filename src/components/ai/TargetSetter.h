#pragma once

#include "componentsystem/ComponentClass.h"
#include "memory/ObjectPool.h"

namespace KRN {

class Node;
class WorldView;

// Makes a named node ("target", a full name) the intruder of its node's
// world view, at SceneLoaded and on every later write; with "useSpawner",
// the node of the spawner that spawned this one, when it is spawned.
class TargetSetter : public Component {
    KRN_COMPONENT(TargetSetter, Component, 0)
public:
    struct Def : Component::Def {
        Symbol target;
        bool useSpawner = false;
    };

    static void declareProperties(ComponentProperties<TargetSetter>& p);
    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum) {}

    Symbol targetName() const { return m_targetName; }
    // From SceneLoaded on, looks the node up and makes it the intruder (a
    // name no node bears clears the intruder).
    void setTargetName(Symbol name);
    // "spawned" on the own node; the payload is the spawner's node.
    void onSpawned(void* spawner);

    Node* targetNode() const;
    WorldView* worldView() const;

    bool useSpawner = false;

private:
    Symbol m_targetName;
    PoolHandle m_targetNode;
    PoolHandle m_worldView;
};

} // namespace KRN
