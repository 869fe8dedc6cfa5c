#pragma once

#include "base/Symbol.h"
#include "componentsystem/ComponentClass.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"

namespace KRN {
class Node;
}

namespace KorrinGames {

// Moves whoever enters its trigger, and what that one carries, to another
// point of the level while the loading screen is black: 0.18 s to black,
// the move, 0.1 s held, 0.23 s back.
class Teleporter : public KRN::Component {
    KRN_COMPONENT(Teleporter, KRN::Component, KRN::UpdateStage::DebugDraw)
public:
    struct Def : KRN::Component::Def {
        KRN::Symbol destinationNode;
        KRN::V2f destination{0.0f, 0.0f};
    };
    static void declareProperties(KRN::ComponentProperties<Teleporter>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    void update(KRN::UpdateStage::Enum stage);

    // A node of that name that exists sets "destination" to its pivot.
    void setDestinationNode(KRN::Symbol name);
    KRN::Symbol destionationNode() const { return m_destinationNode; }
    KRN::V2f destination() const { return m_destination; }
    void setDestination(KRN::V2f destination) { m_destination = destination; }

    // The own node's "onEnter"; the payload is the entering node.
    void onEnter(void* intruder);
    void arrive(KRN::Node* intruder, KRN::Node* carried, KRN::V2f offset);
    KRN::PoolHandle fadeAction() const { return m_fadeAction; }

private:
    // The arrival task's call: the nodes are held by handle, a gone one skipped.
    void arriveHeld();

    KRN::Symbol m_destinationNode;
    KRN::V2f m_destination{0.0f, 0.0f};
    KRN::PoolHandle m_arriveTask;
    KRN::PoolHandle m_fadeAction;
    KRN::PoolHandle m_intruder;
    KRN::PoolHandle m_carried;
    KRN::V2f m_offset{0.0f, 0.0f};
    bool m_connected = false;
    bool m_missingScreenLogged = false;
};

} // namespace KorrinGames
