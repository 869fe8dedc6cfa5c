#pragma once

#include "actions/Action.h"
#include "math/Types.h"

#include <vector>

namespace KRN {

class Node;

namespace Actions {

// The handles of every renderer of a node and its subtree: the node's own
// first, then each child's subtree in order.
void collectNodeRenderers(Node* node, std::vector<PoolHandle>* out);

// An action on a scene node. The node is held by handle: once it is gone the
// action touches nothing and still runs to its end. With the definition flag
// every write also goes to the node's saved Def (an editor edit and its undo
// reach the saved level). Undone, it returns at once to where it started.
class NodeAction : public FiniteTimeAction {
    KRN_ACTION_CLASS
public:
    void undo() override
    {
        reverse();
        step(1.0f);
    }

    // The node, or null once it is gone.
    Node* node() const;

protected:
    NodeAction(Node* node, float duration, bool updateDefinition);

    PoolHandle m_node;
    bool m_updateDefinition;
};

// Interpolates one transform value of the node from where it is when the
// action starts to a target. Reversed, it heads from where the node is now
// back to where it started.
template <class V>
class NodeValueAction : public NodeAction {
public:
    void start() override;
    void step(float t) override;
    void finish() override;
    void reverse() override;

protected:
    // writeFirst: a step writes the value before its completion check.
    NodeValueAction(Node* node, float duration, bool updateDefinition, V start, V target, bool writeFirst)
        : NodeAction(node, duration, updateDefinition), m_start(start), m_target(target), m_difference(target - start),
          m_writeFirst(writeFirst)
    {
    }
    virtual V read(const Node& node) const = 0;
    virtual void write(Node* node, V value) const = 0;
    void writeValue(V value) const;

    V m_start;
    V m_target;
    V m_difference;
    bool m_writeFirst;
};

// The position, to a point.
class MoveNodeTo : public NodeValueAction<V2f> {
    KRN_ACTION_CLASS
public:
    MoveNodeTo(Node* node, float duration, V2f position) : MoveNodeTo(node, duration, false, position) {}
    MoveNodeTo(Node* node, float duration, bool updateDefinition, V2f position);

protected:
    V2f read(const Node& node) const override;
    void write(Node* node, V2f value) const override;
};

// The position, by an offset from where the node is when the action is made.
class MoveNodeBy : public MoveNodeTo {
    KRN_ACTION_CLASS
public:
    MoveNodeBy(Node* node, float duration, V2f offset) : MoveNodeBy(node, duration, false, offset) {}
    MoveNodeBy(Node* node, float duration, bool updateDefinition, V2f offset);
};

// The rotation (radians, unwrapped), to an angle.
class RotateNodeTo : public NodeValueAction<float> {
    KRN_ACTION_CLASS
public:
    RotateNodeTo(Node* node, float duration, float angle) : RotateNodeTo(node, duration, false, angle) {}
    RotateNodeTo(Node* node, float duration, bool updateDefinition, float angle);

protected:
    float read(const Node& node) const override;
    void write(Node* node, float value) const override;
};

// The rotation, by an angle from the rotation when the action is made.
class RotateNodeBy : public RotateNodeTo {
    KRN_ACTION_CLASS
public:
    RotateNodeBy(Node* node, float duration, float angle) : RotateNodeBy(node, duration, false, angle) {}
    RotateNodeBy(Node* node, float duration, bool updateDefinition, float angle);
};

// The scale, to a value.
class ScaleNodeTo : public NodeValueAction<V2f> {
    KRN_ACTION_CLASS
public:
    ScaleNodeTo(Node* node, float duration, V2f scale) : ScaleNodeTo(node, duration, false, scale) {}
    ScaleNodeTo(Node* node, float duration, bool updateDefinition, V2f scale);

protected:
    V2f read(const Node& node) const override;
    void write(Node* node, V2f value) const override;
};

// The scale, by an amount added to the scale when the action is made.
class ScaleNodeBy : public ScaleNodeTo {
    KRN_ACTION_CLASS
public:
    ScaleNodeBy(Node* node, float duration, V2f amount) : ScaleNodeBy(node, duration, false, amount) {}
    ScaleNodeBy(Node* node, float duration, bool updateDefinition, V2f amount);
};

// The shear, to a value.
class ShearNodeTo : public NodeValueAction<V2f> {
public:
    ShearNodeTo(Node* node, float duration, V2f shear) : ShearNodeTo(node, duration, false, shear) {}
    ShearNodeTo(Node* node, float duration, bool updateDefinition, V2f shear);

protected:
    V2f read(const Node& node) const override;
    void write(Node* node, V2f value) const override;
};

// An action over every renderer of a node and its subtree (the node's own
// first, then each child's subtree in order), collected when the action is
// made: one renderer action per renderer, each addressed by handle. Without
// renderers it only waits its duration.
class SpriteNodeAction : public NodeAction {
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
    KRN_ACTION_CLASS
public:
    FadeNodeTo(Node* node, float duration, float alpha);
    FadeNodeTo(Node* node, float duration, Color4f colour);
};

// Fades the live alpha of every renderer under the node to 1, or to 0.
class FadeInNode : public FadeNodeTo {
    KRN_ACTION_CLASS
public:
    FadeInNode(Node* node, float duration) : FadeNodeTo(node, duration, 1.0f) {}
};
class FadeOutNode : public FadeNodeTo {
    KRN_ACTION_CLASS
public:
    FadeOutNode(Node* node, float duration) : FadeNodeTo(node, duration, 0.0f) {}
};

// Blinks every renderer under the node that is active and visible when the
// action is made, `count` times over the duration.
class BlinkNode : public SpriteNodeAction {
public:
    BlinkNode(Node* node, float duration, unsigned count);
};

// Sets a value on every renderer under the node (collected when the action
// is made, active or not, by handle) when it starts, then waits its
// duration. Reversing changes nothing.
template <class V>
class NodeRenderersSetter : public NodeAction {
public:
    void start() override;
    void reverse() override { ActionBase::reverse(); }

    size_t numRenderers() const { return m_renderers.size(); }

protected:
    NodeRenderersSetter(Node* node, float duration, V value);
    virtual void apply(PoolHandle renderer) const = 0;

    std::vector<PoolHandle> m_renderers;
    V m_value;
};

// The live alpha. Without a duration it completes on its first update in
// which time moves (it sets the alpha already when it starts).
class SetNodeAlpha : public NodeRenderersSetter<float> {
public:
    SetNodeAlpha(Node* node, float alpha) : SetNodeAlpha(node, 0.0f, alpha) {}
    SetNodeAlpha(Node* node, float duration, float alpha) : NodeRenderersSetter(node, duration, alpha) {}

protected:
    void apply(PoolHandle renderer) const override;
};

// The "blendColor" (saved and live).
class SetNodeColor : public NodeRenderersSetter<Color4f> {
    KRN_ACTION_CLASS
public:
    SetNodeColor(Node* node, float duration, Color4f colour) : NodeRenderersSetter(node, duration, colour) {}

protected:
    void apply(PoolHandle renderer) const override;
};

// A one-shot on a node held by handle: a node that has gone is left alone.
template <class V>
class NodeOneshot : public Oneshot {
public:
    // The node, or null once it is gone.
    Node* node() const;

protected:
    NodeOneshot(Node* node, V value);

    PoolHandle m_node;
    V m_value;
};

// Switches the node on or off; undone, the other way.
class SetNodeActive : public NodeOneshot<bool> {
public:
    SetNodeActive(Node* node, bool active) : NodeOneshot(node, active) {}
    void trigger() override;
    void reverse() override { m_value = !m_value; }
};

// Writes the node's position (undone: the same again).
class SetNodePosition : public NodeOneshot<V2f> {
public:
    SetNodePosition(Node* node, V2f position) : NodeOneshot(node, position) {}
    void trigger() override;
};

// Writes the node's scale (undone: the same again).
class SetNodeScale : public NodeOneshot<V2f> {
public:
    SetNodeScale(Node* node, V2f scale) : NodeOneshot(node, scale) {}
    void trigger() override;
};

} // namespace Actions
} // namespace KRN
