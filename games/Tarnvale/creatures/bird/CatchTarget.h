#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"

namespace KorrinGames {

// Makes an AI bird chase a node: every early tick it works out where to fly
// to catch the node and gives that point to the node's FlyToPosition. An
// intelligence drawn from "intelligenceRange" says how far it leads a moving
// target (0: at the target, 1: at the predicted meeting point); a mood drawn
// every "moodIntervalTime" swings its approach to a target that stands still
// or cannot be caught by up to "angleRange" degrees, turning the aim about
// the bird. "targetReached" is true while the target lies within
// "targetReachedDistance"; with "accomplishOnTargetReached" it moves the
// node's CreatureBrain between "alarm" and "accomplished".
//
// The target node is looked up when the name is set and held by handle: a
// node destroyed meanwhile is no target. A target without a body counts as
// standing still. Without its FlyToPosition or body (or, coupled, its brain)
// the component stays inactive, unreported.
class CatchTarget : public KRN::Component {
    KRN_COMPONENT(CatchTarget, KRN::Component, KRN::UpdateStage::TickEarly)
public:
    struct Def : KRN::Component::Def {
        KRN::Symbol target;
        float moodIntervalTime = 0.5f; // seconds
        KRN::V2f intelligenceRange{0.0f, 1.0f};
        float angleRange = 15.0f; // degrees either way
        float targetReachedDistance = 1.0f;
        float lookAheadFactor = 3.0f; // times the current distance
        bool accomplishOnTargetReached = false;
    };
    static void declareProperties(KRN::ComponentProperties<CatchTarget>& p);

    // The chaser's speed of the meeting-point prediction: |(30, 30)|.
    static constexpr float PursuerSpeedX = 30.0f;

    void init(void* data, KRN::InitStage::Enum stage) override;
    void update(KRN::UpdateStage::Enum stage);

    KRN::Symbol target() const { return m_target; }
    void setTarget(KRN::Symbol name);
    // The target's node; null without one or when it is gone.
    KRN::Node* targetNode() const;
    KRN::V2f intelligenceRange() const { return m_intelligenceRange; }
    void setIntelligenceFactor(KRN::V2f range);
    float intelligence() const { return m_intelligence; }
    bool targetReached() const { return m_targetReached; }
    float moodAngle() const { return m_moodAngle; }
    float moodTimer() const { return m_moodTimer; }

    void onEnterFollow(void*);
    void onExitFollow(void*);

    float moodIntervalTime = 0.5f;
    float angleRange = 15.0f;
    float targetReachedDistance = 1.0f;
    float lookAheadFactor = 3.0f;
    bool accomplishOnTargetReached = false;

private:
    KRN::Symbol m_target;
    KRN::PoolHandle m_targetNode;
    KRN::V2f m_intelligenceRange{0.0f, 1.0f};
    float m_intelligence = 0.0f;
    bool m_targetReached = false;
    float m_moodAngle = 0.0f;
    float m_moodTimer = 0.0f;
    KRN::PoolHandle m_navigation, m_body;
};

} // namespace KorrinGames
