#pragma once

#include "core/actions/Action.h"
#include "math/Types.h"

#include <vector>

namespace KRN {

class Node;

namespace Actions {

// The handles of every renderer of a node and its subtree: the node's own
// first, then each child's subtree in order.
void collectNodeRenderers(Node* node, std::vector<PoolHandle>* out);

// An action over every renderer of a node and its subtree (the node's own
// first, then each child's subtree in order), collected when the action is
// made: one sub-action per renderer, addressed by handle.
class SpriteNodeAction : public FiniteTimeAction {
public:
    ~SpriteNodeAction() override;
    void start() override;
    void step(float t) override;
    void stop() override;
    void finish() override;
    void reverse() override;

    size_t numRenderers() const { return m_actions.size(); }

protected:
    SpriteNodeAction(Node* node, float duration);
    // The renderers' handles, for the derived constructor.
    std::vector<PoolHandle> m_renderers;
    std::vector<FiniteTimeAction*> m_actions;
};

// Fades every renderer under the node to an alpha or to a whole colour;
// renderers that are inactive are left alone.
class FadeNodeTo : public SpriteNodeAction {
public:
    FadeNodeTo(Node* node, float duration, float alpha);
    FadeNodeTo(Node* node, float duration, Color4f colour);
};

// Fades the live alpha of every renderer under the node to 1, or to 0.
class FadeInNode : public FadeNodeTo {
public:
    FadeInNode(Node* node, float duration) : FadeNodeTo(node, duration, 1.0f) {}
};
class FadeOutNode : public FadeNodeTo {
public:
    FadeOutNode(Node* node, float duration) : FadeNodeTo(node, duration, 0.0f) {}
};

// Sets the live alpha of every renderer under the node (collected when the
// action is made, active or not) when reached; takes no time.
class SetNodeAlpha : public Oneshot {
public:
    SetNodeAlpha(Node* node, float alpha);
    void trigger() override;

    size_t numRenderers() const { return m_renderers.size(); }

private:
    std::vector<PoolHandle> m_renderers;
    float m_alpha;
};

} // namespace Actions
} // namespace KRN
