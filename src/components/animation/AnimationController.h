#pragma once

#include "componentsystem/ComponentClass.h"
#include "memory/ObjectPool.h"

#include <map>
#include <vector>

namespace KRN {

class Animation;
class AnimationStateMachine;
class NodeAnimator;
class State;

// Binds an animation bundle to a rig: for every state of the state machine
// on its node it records which animator of the rig plays which animation of
// the bundle, and plays them when the machine changes state (transition
// animations only when entered from their state, redirects followed). It
// also mirrors the rig ("flip"): node scales, fixtures, bodies, bone joints
// and, when asked, joints to bodies outside, at once or smoothly through a
// shrinking and growing scale; "flipped" is sent on its node when the
// mirror happens. A subtree tagged "dontFlip" is left out of the mirror.
//
// Animators and animations are held by handle and name: a node deleted
// meanwhile, or an animation unloaded, is skipped.
class AnimationController : public Component {
    KRN_COMPONENT(AnimationController, Component, UpdateStage::FrameAnimate)
public:
    struct Def : Component::Def {
        Symbol bundleName;
        bool flipX = true;
        bool flipBoneRotations = true;
        bool flipExternalJoints = false;
        float flipSpeed = 10.0f;         // full scales per second
        float animationBaseScale = 1.0f; // one-shot divisor of prismatic targets
    };

    // One animator and the animation it plays in a state.
    class NodeAnimationPair {
    public:
        NodeAnimationPair(NodeAnimator* animator, Animation* animation);
        // Null once the animator (or its node) or the animation went.
        NodeAnimator* animator() const;
        Animation* animation() const;

    private:
        PoolHandle m_animator;
        FixedSymbol m_animation;
    };
    using Pairs = std::vector<NodeAnimationPair>;

    static void declareProperties(ComponentProperties<AnimationController>& p);

    // Created: the facing from the node's scale, the state machine found.
    // LevelStarted: the facing again from the scale, which the load may have
    // set since (not during a smooth flip).
    // SceneLoaded: the state table is built.
    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;
    // The smooth flip.
    void update(UpdateStage::Enum stage);

    Symbol bundleName() const { return m_bundleName; }
    // Stores the name; from SceneLoaded on, with a state machine, rebuilds the table.
    void setBundleName(Symbol name);
    // The pairs of the named state; null without state machine, state or pairs.
    const Pairs* stateAnimations(const char* state) const;
    // Plays the state's pairs as if entered with no previous state, without a state change.
    void setOverrideAnimation(Symbol state);
    // Pauses or resumes every animator of the node and its subtree.
    void setPause(bool pause);

    // Starts a smooth flip (not while the editor animates).
    void flip();
    bool isFlipped() const { return m_flipScale < 0.0f; }
    // Ends a smooth flip, then mirrors at once when the facing differs.
    void setFlip(bool flipped);
    void finishSmoothFlip();

    // "stateChanged" of the node: payload the previous state.
    void stateChanged(void* payload);

    bool flipX() const { return m_flipX; }
    float flipScale() const { return m_flipScale; }
    float flipTarget() const { return m_flipTarget; }
    float animationBaseScale() const { return m_animationBaseScale; }
    AnimationStateMachine* stateMachine() const;

private:
    void rebuild();
    void addEmptyAnimations(Animation* bundle, Symbol state, Node* node);
    void redirectStates(KRN::State* previous, KRN::State* current, int depth);
    void playAnimations(KRN::State* from, KRN::State* to, bool redirected);
    void applyAnimationBaseScale();

    void startFlip();
    void flipNode(Node* node, V2f line);
    // The rig's scale along the flip axis, down through the children that
    // do not use their parent's transform ("dontFlip" does not stop it).
    void setFlipTransition(float scale);
    // A model joined from outside goes to its mirrored place at frame end.
    void placeModel(PoolHandle body, V2f position);

    Symbol m_bundleName;
    bool m_flipX = true;
    bool m_flipBoneRotations = true;
    bool m_flipExternalJoints = false;
    float m_flipSpeed = 10.0f;
    float m_flipTarget = 0.0f;
    float m_flipScale = 1.0f;
    float m_animationBaseScale = 1.0f;
    PoolHandle m_stateMachine;
    std::map<const KRN::State*, Pairs> m_stateAnimations;
    std::vector<PoolHandle> m_placements;
};

} // namespace KRN
