#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"

namespace KRN {
class Node;
}

namespace KorrinGames {

class FlyToPosition;

// Lets a computer-controlled flyer roam: its FlyToPosition gets a random
// target ahead of the direction of flight (turned within "curveAngleRange"
// degrees, "targetDistanceRange" away), held for a random while from
// "keepTargetRange" seconds (the shortest for an unreachable one) or until
// it is reached. Leaving the area of the node "keepInsideTrigger" (held by
// handle) sends the flyer to that node's pivot until it is back inside; an
// unreachable target is replaced at once and, 5 s later, the flyer heads
// back too. Being grabbed stops it until a stun ends; following stops it
// until the following ends.
class RandomFlight : public KRN::Component {
    KRN_COMPONENT(RandomFlight, KRN::Component, KRN::UpdateStage::TickLogic)
public:
    struct Def : KRN::Component::Def {
        KRN::V2f keepTargetRange{0.3f, 2.0f};       // seconds
        KRN::V2f curveAngleRange{-90.0f, 90.0f};    // degrees
        KRN::V2f targetDistanceRange{5.0f, 20.0f};  // world units
        KRN::Symbol keepInsideTrigger;
    };

    static void declareProperties(KRN::ComponentProperties<RandomFlight>& p);
    // SceneLoaded: the navigation, the tasks, the area and the events.
    // LevelStarted: the first target.
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    void update(KRN::UpdateStage::Enum stage);

    void newTarget();
    void goBack();
    void onLeave(void* node);
    void onEnter(void* node);
    void disable(void*);
    void enable(void*);
    void onRouted(void*);

    bool enabled() const { return m_enabled; }
    bool goingBack() const { return m_goingBack; }
    // The node "keepInsideTrigger" names; null when none or gone.
    KRN::Node* areaNode() const;
    FlyToPosition* navigation() const;

    KRN::V2f keepTargetRange{0.3f, 2.0f};
    KRN::V2f curveAngleRange{-90.0f, 90.0f};
    KRN::V2f targetDistanceRange{5.0f, 20.0f};
    KRN::Symbol keepInsideTrigger;

    static constexpr float goBackDelay = 5.0f; // seconds of game time after an unreachable target

private:
    template <void (RandomFlight::*Method)(void*)>
    void listen(KRN::Node* node, const char* event);
    bool ready();

    bool m_enabled = true;
    bool m_goingBack = false;
    bool m_routing = false;       // inside onRouted: the replacement's own "routed" is not followed
    bool m_reportedNoFlight = false;
    KRN::PoolHandle m_area;       // a node
    KRN::PoolHandle m_navigation;
    KRN::PoolHandle m_newTargetTask;
    KRN::PoolHandle m_goBackTask;
};

} // namespace KorrinGames
