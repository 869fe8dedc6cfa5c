#pragma once

#include "components/ai/NavigateBehaviour.h"

namespace KRN {

class Pathfinder;
class WorldView;

// Goes after the intruder of the node's world view while its state lasts:
// aims at the intruder, or at a blend ("intersectionFactor") of it and the
// point where a pursuer of speed 30·√2 would intercept it, and hands the
// aim (plus "targetOffset") to the navigator only when it has left the
// current target by more than "newSearchFactor" times the distance. When a
// route comes out unreachable the aim is lifted until the pathfinder can
// reach it. A node whose "MammalMovement" reads "canMove" false gets no
// target. Without a WorldView, Pathfinder or Navigate it is reported once
// and does nothing.
class ApproachIntruderBehaviour : public NavigateBehaviour {
    KRN_COMPONENT(ApproachIntruderBehaviour, NavigateBehaviour, UpdateStage::TickLogic | UpdateStage::DebugDraw)
public:
    struct Def : NavigateBehaviour::Def {
        float lookAheadFactor = 3.0f;
        float newSearchFactor = 0.2f;
        float intersectionFactor = 0.0f;
        bool visible = false;
        bool stopOnLostIntruder = false;
        V2f targetOffset{0.0f, 0.0f};
    };

    // The speed of the pursuer the intercept is predicted for.
    static constexpr float PursuerSpeed = 30.0f;

    static void declareProperties(ComponentProperties<ApproachIntruderBehaviour>& p);
    void init(void* data, InitStage::Enum stage) override;

    void onEnterState(void* payload) override;
    void onExitState(void* payload) override;
    // The world view's intruder, or null.
    virtual Node* target() const;
    virtual void update(UpdateStage::Enum stage);

    void onRouted(void*);
    void onIntruderChanged(void*);

    WorldView* worldView() const;
    Pathfinder* pathfinder() const;
    V2f lastAim() const { return m_lastAim; }
    bool unreachable() const { return m_unreachable; }

    float lookAheadFactor = 3.0f;
    float newSearchFactor = 0.2f;
    float intersectionFactor = 0.0f;
    bool visible = false;
    bool stopOnLostIntruder = false;
    V2f targetOffset{0.0f, 0.0f};

private:
    void think();
    bool mayMove() const;

    bool m_newSearch = false;
    bool m_unreachable = false;
    PoolHandle m_worldView;
    PoolHandle m_pathfinder;
    V2f m_lastAim{0.0f, 0.0f};
};

} // namespace KRN
