#pragma once

#include "components/spatial/ForceGrid.h"
#include "componentsystem/ComponentClass.h"
#include "componentsystem/ComponentRef.h"
#include "core/EventManager.h"
#include "math/Types.h"

#include <set>

namespace KorrinGames {

// Wind that blows in bursts over the area of the Box2dFixture on its node.
// At SceneLoaded it lists the cells of the level's grid (the ForceGrid on
// the node "forceGrid") whose nearest points in a one-unit lattice over the
// node's bounding box (no finer than an eighth of a cell; only the part on
// the grid) lie inside the shape; the area stays fixed after that.
//
// A gust eases in over startUpDuration (the force grows with the square of
// the elapsed share), holds the full force for a time drawn from
// blowDuration, stops at once (its cells drop to zero) and waits a pause
// drawn from blowPause before the next one reaches full strength. Each start
// and stop sends "blowStarted" / "blowStopped" on its node (payload: this).
// A negative minimum pause ends the cycle after one gust.
//
// With blowOnActivate, activation starts a gust and deactivation stops it
// and cancels the next; there is no timed start. With blowOnLevelStart the
// first gust starts at level start, the timed start staying pending.
//
// Cells are listed by row-major index; an index the grid no longer has is
// dropped. The grid is held by handle. Without a fixture on its node the
// gust lists no cells (one notice) and runs its cycle all the same.
class LocalWindGust : public KRN::Component {
    KRN_COMPONENT(LocalWindGust, KRN::Component, KRN::UpdateStage::FrameDraw)
public:
    struct Def : KRN::Component::Def {
        KRN::V2f blowDirection{0.0f, 0.0f};
        float blowStrength = 5.0f;
        KRN::V2f blowDuration{1.0f, 1.0f};
        KRN::V2f blowPause{2.0f, 2.0f};
        float startUpDuration = 0.2f;
        bool blowOnActivate = false;
        bool blowOnLevelStart = false;
    };

    static void declareProperties(KRN::ComponentProperties<LocalWindGust>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    void setActive(bool active) override;
    // FrameDraw: the ease-in, written into the listed cells.
    void update(KRN::UpdateStage::Enum stage);

    void startBlowing();
    void stopBlowing();
    // Lists the cells inside the shape anew; keeps the list without a grid.
    void determineAffectedGridPoints();

    // A node whose "WindFollowerManager" learns each gust's length
    // ("jumpTimeInterpolationDuration" = hold + start-up); none by default.
    void setFollowerManager(KRN::Node* node);
    KRN::Node* followerManager() const;

    const std::set<u32>& gustPoints() const { return m_gustPoints; }
    KRN::ForceGrid* grid() const { return m_grid.get(); }
    bool blowing() const { return m_blowing; }
    float buildUp() const { return m_buildUp; }
    float blowTime() const { return m_blowTime; }
    KRN::V2f blowForce() const { return m_blowForce; }
    KRN::PoolHandle startTask() const { return m_startTask; }
    KRN::PoolHandle stopTask() const { return m_stopTask; }

    KRN::V2f blowDirection{0.0f, 0.0f};
    float blowStrength = 5.0f;
    KRN::V2f blowPause{2.0f, 2.0f};
    KRN::V2f blowDuration{1.0f, 1.0f};
    float startUpDuration = 0.2f;
    bool blowOnActivate = false;
    bool blowOnLevelStart = false;

private:
    // Writes the force into every listed cell the grid still has.
    void writeCells(KRN::V2f force);
    void scheduleNextStart();
    void emit(const KRN::EventHandle& event);

    KRN::V2f m_blowForce{0.0f, 0.0f};
    float m_buildUp = 0.0f;
    bool m_blowing = false;
    float m_blowStart = 0.0f;
    float m_blowTime = 0.0f;
    KRN::ComponentRef<KRN::ForceGrid> m_grid;
    std::set<u32> m_gustPoints; // row-major cell indices
    KRN::PoolHandle m_startTask;
    KRN::PoolHandle m_stopTask;
    KRN::PoolHandle m_followerManager;
    KRN::EventHandle m_blowStarted;
    KRN::EventHandle m_blowStopped;
    bool m_reportedNoFixture = false;
};

} // namespace KorrinGames
