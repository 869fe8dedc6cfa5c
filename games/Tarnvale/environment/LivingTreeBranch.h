#pragma once

#include "base/Symbol.h"
#include "componentsystem/ComponentClass.h"
#include "math/Types.h"

namespace KRN {
class AnimationStateMachine;
class InverseKinemator;
class Node;
class Trigger;
class WorldView;
} // namespace KRN

namespace KorrinGames {

class Grabber;

// A branch of a living tree that reaches for intruders. It sits on the
// branch's root with the root's WorldView; the descendant "ik" carries the
// InverseKinemator of the chain's tip, the descendant "grabber" the Grabber
// and its reach trigger; an AnimationStateMachine on the root is optional.
//
// Seeking: the tip follows the world view's intruder ("intruderChanged",
// only heard here), or rests without one. A caught shard is carried to the
// node "transitPointName" names (from "ik") and held there; every
// "missedHomeTimeout" seconds the tip must be within "homeReachedDistance"
// of it, or the branch gives up (Waiting; the shard stays held). A transit
// point that names no node counts as missed at each check. Anything else
// caught is held "trashGrabDuration" seconds with the animation in
// "panic", then let go without force. After any release the branch rests
// in its kept posture, its reach trigger off, for "postReleaseTimeout"
// seconds; a caught shard gets that as its re-grab timeout for this grab.
//
// Companions are held by handle; one that went reads as none. Without the
// world view, "ik", "grabber" or the reach trigger it reports once and
// stays idle.
class LivingTreeBranch : public KRN::Component {
    KRN_COMPONENT(LivingTreeBranch, KRN::Component, KRN::UpdateStage::TickControl)
public:
    enum BranchState : i32 { Waiting = 0, Seeking = 1, Carrying = 2, TrashGrabbing = 3 };

    struct Def : KRN::Component::Def {
        KRN::Symbol transitPointName;
        float postReleaseTimeout = 1.0f; // seconds
        float trashGrabDuration = 5.0f;  // seconds
        float missedHomeTimeout = 2.0f;  // seconds between the checks while carrying
        float homeReachedDistance = 5.0f; // world units
    };

    static void declareProperties(KRN::ComponentProperties<LivingTreeBranch>& p);
    // SceneLoaded: Seeking (without its entry), the companions, the tasks
    // and the events.
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    // The branch acts on events and tasks only.
    void update(KRN::UpdateStage::Enum) {}

    void setBranchState(BranchState state);
    BranchState branchState() const { return m_branchState; }
    // true: Waiting, reach off. false: Carrying while something is held,
    // else Seeking; reach on.
    void setWaiting(bool waiting);
    void endWaiting() { setWaiting(false); }
    // The periodic check while carrying.
    void checkTargetDistance();
    // The grabber pulls or holds a node tagged "shard".
    bool hasShard() const;

    KRN::Symbol transitPointName() const { return m_transitPointName; }
    // Counts from the next entry into Carrying.
    void setTransitPointName(KRN::Symbol name) { m_transitPointName = name; }

    KRN::WorldView* worldView() const;
    KRN::InverseKinemator* kinemator() const;
    Grabber* branchGrabber() const;
    KRN::AnimationStateMachine* animationMachine() const;
    KRN::Trigger* reachTrigger() const;
    KRN::PoolHandle waitTask() const { return m_waitTask; }
    KRN::PoolHandle distanceTask() const { return m_distanceTask; }
    KRN::PoolHandle releaseTask() const { return m_releaseTask; }

    float postReleaseTimeout = 1.0f;
    float trashGrabDuration = 5.0f;
    float missedHomeTimeout = 2.0f;
    float homeReachedDistance = 5.0f;

private:
    void onTargetChanged(void*);
    void onTargetGrabbed(void*);
    void onTargetReleased(void*);
    // The release task: an unforced release of what the grabber holds.
    void releaseHeld();
    void setReach(bool on);
    void killTasks();

    KRN::Symbol m_transitPointName;
    BranchState m_branchState = Seeking;
    KRN::PoolHandle m_waitTask;
    KRN::PoolHandle m_distanceTask;
    KRN::PoolHandle m_releaseTask;
    KRN::PoolHandle m_worldView;
    KRN::PoolHandle m_kinemator;
    KRN::PoolHandle m_grabber;
    KRN::PoolHandle m_animationMachine;
    bool m_reportedMissing = false;
};

} // namespace KorrinGames
