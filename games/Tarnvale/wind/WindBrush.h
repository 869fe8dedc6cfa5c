#pragma once

#include "components/spatial/ForceGrid.h"
#include "componentsystem/ComponentClass.h"
#include "componentsystem/ComponentRef.h"
#include "math/Types.h"

#include <functional>

namespace KRN {
class Box2dBody;
class Box2dFixture;
} // namespace KRN

namespace KorrinGames {

// A body that writes transient wind into the level's grid (the ForceGrid on
// the node "forceGrid"): the base of WindBooster and WindDrawer.
//
// Each frame a brush stamps every cell its shape covers (timeStamp now,
// decaySpan 1 s) and lists it; a listed cell builds its dynamic force up to
// targetForce over startUpDuration from the last frame the shape covered
// it, then is handed to the grid, which holds it sustainDuration and fades
// it over decayDuration. So the wind builds up behind a brush once it has
// moved on. Cells are listed by their row-major index in the grid; an index
// the grid no longer has is dropped.
//
// The grid and the body are held by handle. Without a grid or a fixture on
// its node a brush writes nothing; without a body a booster does not turn
// and a drawer writes along (1, 0). Each of the three is reported once.
class WindBrush : public KRN::Component {
    KRN_ABSTRACT_COMPONENT(WindBrush, KRN::Component)
public:
    struct Def : KRN::Component::Def {
        float targetForce = 10.0f;
        float startUpDuration = 0.5f; // seconds from the cell's time stamp to full strength
        float sustainDuration = 1.0f; // seconds at full strength before the fade
        float decayDuration = 1.0f;   // seconds of the grid's fade
    };

    // A direction or force shorter than this counts as none.
    static constexpr float ZeroTolerance = 1e-6f;
    // The decaySpan a covered cell is stamped with.
    static constexpr float CoveredDecaySpan = 1.0f;

    static void declareProperties(KRN::ComponentProperties<WindBrush>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;

    // True when the position lies in the shape of the node's fixture and on
    // a cell of the grid: that cell (and its index) is returned and stamped
    // with the game time and decaySpan 1.
    bool findAffectedGridPoint(KRN::V2f position, KRN::ForceGrid::GridPoint** cell, u32* index = nullptr);
    // One step of the cell's envelope; true once it reached full strength
    // and was handed over to the grid's fade.
    bool affectDynamicForce(KRN::ForceGrid::GridPoint* cell, KRN::V2f direction);

    KRN::ForceGrid* grid() const { return m_grid.get(); }
    KRN::Box2dBody* body() const { return m_body.get(); }

    float targetForce = 10.0f;
    float startUpDuration = 0.5f;
    float sustainDuration = 1.0f;
    float decayDuration = 1.0f;

protected:
    // The lattice of cellSize steps over the node's world bounding box from
    // its minimum corner, maximum edges included, where it lies on the grid:
    // found(index) for every cell found there. Nothing without a grid or a
    // fixture.
    void cover(const std::function<void(u32)>& found);
    // The grid when a brush may write (grid and fixture present), else null;
    // what is missing is reported once.
    KRN::ForceGrid* writableGrid();
    // The body, or null, reported once when missing.
    KRN::Box2dBody* checkedBody(const char* withoutBody);

private:
    enum Missing : unsigned { MissingGrid = 1, MissingFixture = 2, MissingBody = 4 };
    KRN::Box2dFixture* fixture() const;
    void reportOnce(unsigned what, const char* text);

    KRN::ComponentRef<KRN::ForceGrid> m_grid;
    KRN::ComponentRef<KRN::Box2dBody> m_body;
    unsigned m_reported = 0;
};

} // namespace KorrinGames
