#pragma once

#include "core/actions/Action.h"
#include "math/Types.h"

#include <vector>

namespace KRN {

class Node;

namespace Actions {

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

} // namespace Actions
} // namespace KRN
