#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"

#include <vector>

namespace KRN {
class Box2dBody;
} // namespace KRN

namespace KorrinGames {

// Watches a broken object until its pieces are put back together. On
// "break" (payload the BreakOnCollision that made the pieces) it records
// the pieces from the lowest mass centre up, each with its offset to the
// piece below and its rotation; once they have been pulled apart by more
// than 1.1 x positionTolerance, every frame it counts the pieces that lie
// asleep at their recorded place (the lowest, the anchor, by its rotation
// alone), sends "assemblePart" for each that comes back and, with all of
// them in place, spawns the reward of the Spawner "assembledSliverSpawner"
// at the top piece's mass centre and sends "assembled" once.
//
// Pieces are held by handle: a piece that is gone never counts, so the
// object never completes. Piece nodes without a body are skipped; fewer
// than two pieces record nothing. A later "break" is ignored.
class CheckReassembly : public KRN::Component {
    KRN_COMPONENT(CheckReassembly, KRN::Component, KRN::UpdateStage::FrameDraw)
public:
    struct Def : KRN::Component::Def {
        KRN::V2f positionTolerance{3.0f, 3.0f};
        float rotationTolerance = 0.2f;
    };

    struct RelativeNode {
        KRN::PoolHandle body;
        KRN::V2f offset{0.0f, 0.0f}; // mass centre of the piece below minus this one's
        float rotation = 0.0f;
        bool anchor = false;
        bool inPlace = false;
    };

    static void declareProperties(KRN::ComponentProperties<CheckReassembly>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    void update(KRN::UpdateStage::Enum stage);

    KRN::V2f positionTolerance() const { return m_positionTolerance; }
    // Also moves the separation threshold to 1.1 x the tolerance.
    void setTolerance(KRN::V2f tolerance);
    KRN::V2f separationThreshold() const { return m_separationThreshold; }

    void onBreak(void* breaker);

    bool broken() const { return m_broken; }
    bool separated() const { return m_separated; }
    unsigned assembledCount() const { return m_assembledCount; }
    const std::vector<RelativeNode>& pieces() const { return m_pieces; }

    float rotationTolerance = 0.2f;

private:
    KRN::V2f m_positionTolerance{3.0f, 3.0f};
    KRN::V2f m_separationThreshold{3.3f, 3.3f};
    bool m_broken = false;
    bool m_separated = false;
    unsigned m_assembledCount = 0;
    std::vector<RelativeNode> m_pieces;
};

} // namespace KorrinGames
