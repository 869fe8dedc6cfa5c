#pragma once

#include "base/Symbol.h"
#include "componentsystem/ComponentClass.h"

namespace KorrinGames {

// The ring of triangles on a shard pedestal, one per shard the pedestal
// takes: child i of its node is triangle i, built from a node template at
// SceneLoaded, on a circle of "radius" with triangle 0 on the positive y
// axis and the others clockwise; all built switched off. A triangle shows
// full through the state "full" of the AnimationStateMachine on its child
// "animation", whose animators then play in phase with triangle 0 (triangle
// 0 itself with triangle 1). On its first tick it fills the triangles of the
// shards its pedestal (the UniqueObject on the root of its tree) stored on
// earlier visits, then switches itself off.
class ShardProgressCircle : public KRN::Component {
    KRN_COMPONENT(ShardProgressCircle, KRN::Component, KRN::UpdateStage::TickLogic)
public:
    struct Def : KRN::Component::Def {
        KRN::Symbol elementTemplate = KRN::Symbolize("progressTriangle");
        float radius = 5.0f;        // world units
        float mergeDuration = 2.0f; // seconds; kept for the data, nothing here reads it
        float mergeScale = 2.0f;    // kept for the data, nothing here reads it
    };

    // The level's shards per pedestal: "shardsInArea" of group "game", else 3.
    static unsigned shardsPerArea();

    static void declareProperties(KRN::ComponentProperties<ShardProgressCircle>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void update(KRN::UpdateStage::Enum stage);

    // No template or no shards per area: no triangles.
    void buildProgressCircle();
    // Nothing for an index without a triangle; a triangle without "animation"
    // child, or a reference without animator, is filled without the sync.
    void setTriangleFull(unsigned int index);
    unsigned numTriangles() const;
    bool restored() const { return m_restored; }

    KRN::Symbol elementTemplate;
    float radius = 5.0f;
    float mergeDuration = 2.0f;
    float mergeScale = 2.0f;

private:
    KRN::Node* triangleAnimation(unsigned index) const;

    KRN::PoolHandle m_firstReference;
    KRN::PoolHandle m_secondReference;
    KRN::Symbol m_fullState;
    bool m_restored = false;
    bool m_built = false;
};

} // namespace KorrinGames
