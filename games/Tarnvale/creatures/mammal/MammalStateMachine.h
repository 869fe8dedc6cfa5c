#pragma once

#include "components/animation/AnimationStateMachine.h"
#include "componentsystem/ComponentRef.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace KRN {
class AnimationState;
class PropertyTransition;
class Transition;
} // namespace KRN

namespace KorrinGames {

class Grabable;

// The animation states of a walking mammal, built in code: idle (and three
// idle variants a PickIdleAnimationBehaviour picks), the locomotion states
// under "move" (walk, run, duck, jump, fall, land), swim, stunned, grabbed
// and dead. Transitions read bool properties of the mammal's pilot, walker,
// stun, health and grab components and the node's "underwater" tag; every
// state sends "enter<Name>" / "exit<Name>" on the node, and the state names
// are the animation controller's keys. It steps in TickLogic, one stage
// after a plain animation state machine.
//
// The pilot, the walker, the stun, the health and a "neck" child with a
// node animator are required: when one is missing the machine says so once
// (a warning notice) and builds no graph at all. With "useDynamicStates"
// the states come from data, as for the engine's machine, and no graph is
// built either.
class MammalStateMachine : public KRN::AnimationStateMachine {
    KRN_COMPONENT(MammalStateMachine, KRN::AnimationStateMachine, KRN::UpdateStage::TickLogic)
public:
    // Created: the graph (setupStates, then wireStates). SceneLoaded: enters "idle".
    void init(void* data, KRN::InitStage::Enum stage) override;
    void update(KRN::UpdateStage::Enum stage) override { KRN::AnimationStateMachine::update(stage); }

    // The required parts found missing at Created, in the order reported.
    const std::vector<std::string>& missing() const { return m_missing; }
    Grabable* grabable() const;

protected:
    // One bool condition on a component of the node, found by class (a
    // derived class is accepted) and optionally by component name.
    struct Cond {
        const char* cls;
        const char* prop;
        bool value;
        const char* name = nullptr;
    };

    virtual void setupStates();
    virtual void wireStates();
    // Appends what this class cannot work without.
    virtual void collectMissing(std::vector<std::string>& out) const;

    KRN::AnimationState* state(const char* name) const;
    void makeState(const char* name, const char* parent);
    KRN::PropertyTransition* when(const char* target, std::initializer_list<Cond> conds, bool all = true);
    // Adds t to each existing origin, in order; a t no state took is deleted.
    void add(std::initializer_list<const char*> origins, KRN::Transition* t);
    // Appends the transitions (null ones skipped) to the origin's list.
    void hold(const char* origin, std::initializer_list<KRN::Transition*> transitions);
    // A component of exactly that class on the node.
    bool carriesExactly(const char* className) const;
    // A component implementing that class on the node (with that name when given).
    bool carries(const char* className, const char* name = nullptr) const;
    // The node's tag "underwater" present (or absent) as a call condition.
    void addUnderwater(KRN::PropertyTransition* t, bool expected) const;

private:
    void report(const std::string& text);
    bool m_pickIdle = false;
    std::vector<std::string> m_missing;
    KRN::ComponentRef<Grabable> m_grabable;
};

// Adds "grab", entered while the pilot grabs, the grabber holds nothing and
// the optional trigger "grabberTrigger" has intruders; the Grabber is required.
class GrabbingMammalStateMachine : public MammalStateMachine {
    KRN_COMPONENT(GrabbingMammalStateMachine, MammalStateMachine, KRN::UpdateStage::TickLogic)
public:
    void update(KRN::UpdateStage::Enum stage) override { KRN::AnimationStateMachine::update(stage); }

protected:
    void setupStates() override;
    void wireStates() override;
    void collectMissing(std::vector<std::string>& out) const override;
};

// Adds "eating", in which the mammal stays while its grabber holds something.
class EatingMammalStateMachine : public GrabbingMammalStateMachine {
    KRN_COMPONENT(EatingMammalStateMachine, GrabbingMammalStateMachine, KRN::UpdateStage::TickLogic)
public:
    void update(KRN::UpdateStage::Enum stage) override { KRN::AnimationStateMachine::update(stage); }

protected:
    void setupStates() override;
    void wireStates() override;
};

} // namespace KorrinGames
