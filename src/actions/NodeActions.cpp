/*
 * Moves, turns, scales, shears, fades and blinks scene nodes over time, and sets some node values
 * at once. Transform actions share one template that interpolates from a start to a target and
 * leaves reading and writing the value to its subclasses, which write through NodeUtils. Renderer
 * groups collect the subtree's renderers when built, make one child action for each that they
 * affect, and pass start, step, stop, finish and reverse on to those children. Targets are kept as
 * handles and looked up again at each use. An action must be started before it is stepped, since
 * starting captures the state it runs from.
 */
#include "actions/NodeActions.h"

#include "actions/RendererActions.h"
#include "components/rendering/RenderBase2D.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/NodeUtils.h"

namespace KRN::Actions {

KRN_REGISTER_ACTION(NodeAction)
KRN_REGISTER_ACTION(MoveNodeTo)
KRN_REGISTER_ACTION(MoveNodeBy)
KRN_REGISTER_ACTION(RotateNodeTo)
KRN_REGISTER_ACTION(RotateNodeBy)
KRN_REGISTER_ACTION(ScaleNodeTo)
KRN_REGISTER_ACTION(ScaleNodeBy)
KRN_REGISTER_ACTION(FadeNodeTo)
KRN_REGISTER_ACTION(FadeInNode)
KRN_REGISTER_ACTION(FadeOutNode)
KRN_REGISTER_ACTION(SetNodeColor)

void collectNodeRenderers(Node* node, std::vector<PoolHandle>* out)
{
    // A null node adds nothing; out is appended to, so what it already holds stays.
    if (!node)
        return;
    std::vector<Component*> renderers;
    node->getComponents(&renderers, RenderBase2D::_info.type, true, true, true);
    for (Component* c : renderers)
        out->push_back(c->handle);
}

// ---- NodeAction

NodeAction::NodeAction(Node* node, float duration, bool updateDefinition)
    : FiniteTimeAction(duration), m_node(node ? node->handle : PoolHandle()), m_updateDefinition(updateDefinition)
{
}

Node* NodeAction::node() const { return NodeManager::getNode(m_node); }

// ---- Interpolating actions

template <class V>
void NodeValueAction<V>::writeValue(V value) const
{
    if (Node* n = node())
        write(n, value);
}

template <class V>
void NodeValueAction<V>::start()
{
    // Reads the value again because the node may have moved since construction, while the target
    // stays fixed. MoveNodeBy with offset 5 made at x = 10 targets 15; if the node is at 12 when
    // started, the difference is 3 and it still ends at 15.
    FiniteTimeAction::start();
    if (Node* n = node()) {
        m_start = read(*n);
        m_difference = m_target - m_start;
    }
}

template <class V>
void NodeValueAction<V>::step(float t)
{
    // The position actions take this branch, so their value is in place before the base step
    // checks for completion; rotation, scale and shear write after it.
    if (m_writeFirst) {
        writeValue(m_start + m_difference * t);
        FiniteTimeAction::step(t);
        return;
    }
    FiniteTimeAction::step(t);
    writeValue(m_start + m_difference * t);
}

template <class V>
void NodeValueAction<V>::finish()
{
    m_finished = true;
    // Writes the target itself, as start plus difference may be off by rounding.
    writeValue(m_target);
}

template <class V>
void NodeValueAction<V>::reverse()
{
    ActionBase::reverse();
    // The old start must become the target before m_start is overwritten. Going from 0 to 10 and
    // reversed at 4, the target becomes 0, the start 4 and the difference -4, so the step(1.0f) in
    // undo lands on 0.
    m_target = m_start;
    if (Node* n = node())
        m_start = read(*n);
    m_difference = m_target - m_start;
}

// The template's members are defined in this source file, so each value type a subclass uses must
// be instantiated here or it will not link.
template class NodeValueAction<V2f>;
template class NodeValueAction<float>;

namespace {

// These let the constructors accept a null node.
V2f nodePositionOr0(const Node* node) { return node ? node->position() : V2f(0.0f, 0.0f); }
V2f nodeScaleOr1(const Node* node) { return node ? node->scale() : V2f(1.0f, 1.0f); }
float nodeRotationOr0(const Node* node) { return node ? node->rotation() : 0.0f; }

} // namespace

MoveNodeTo::MoveNodeTo(Node* node, float duration, bool updateDefinition, V2f position)
    : NodeValueAction(node, duration, updateDefinition, nodePositionOr0(node), position, true)
{
}

V2f MoveNodeTo::read(const Node& node) const { return node.position(); }
void MoveNodeTo::write(Node* node, V2f value) const
{
    // The last argument turns off undo recording; with true, each step would push another command
    // onto the history.
    NodeUtils::setNodePosition(node, value, m_updateDefinition, false);
}

MoveNodeBy::MoveNodeBy(Node* node, float duration, bool updateDefinition, V2f offset)
    : MoveNodeTo(node, duration, updateDefinition, nodePositionOr0(node) + offset)
{
}

// The difference is a plain subtraction with no shortest way round: from 0 to 6.28 the node makes
// a full turn.
RotateNodeTo::RotateNodeTo(Node* node, float duration, bool updateDefinition, float angle)
    : NodeValueAction(node, duration, updateDefinition, nodeRotationOr0(node), angle, false)
{
}

float RotateNodeTo::read(const Node& node) const { return node.rotation(); }
void RotateNodeTo::write(Node* node, float value) const
{
    NodeUtils::setNodeRotation(node, value, m_updateDefinition, false);
}

RotateNodeBy::RotateNodeBy(Node* node, float duration, bool updateDefinition, float angle)
    : RotateNodeTo(node, duration, updateDefinition, nodeRotationOr0(node) + angle)
{
}

ScaleNodeTo::ScaleNodeTo(Node* node, float duration, bool updateDefinition, V2f scale)
    : NodeValueAction(node, duration, updateDefinition, nodeScaleOr1(node), scale, false)
{
}

V2f ScaleNodeTo::read(const Node& node) const { return node.scale(); }
void ScaleNodeTo::write(Node* node, V2f value) const
{
    NodeUtils::setNodeScale(node, value, m_updateDefinition, false);
}

// The amount is added, not multiplied: a scale of 2 with an amount of 0.5 targets 2.5.
ScaleNodeBy::ScaleNodeBy(Node* node, float duration, bool updateDefinition, V2f amount)
    : ScaleNodeTo(node, duration, updateDefinition, nodeScaleOr1(node) + amount)
{
}

ShearNodeTo::ShearNodeTo(Node* node, float duration, bool updateDefinition, V2f shear)
    : NodeValueAction(node, duration, updateDefinition, node ? node->shear() : V2f(0.0f, 0.0f), shear, false)
{
}

V2f ShearNodeTo::read(const Node& node) const { return node.shear(); }
void ShearNodeTo::write(Node* node, V2f value) const
{
    NodeUtils::setNodeShear(node, value, m_updateDefinition, false);
}

// ---- Renderer groups

SpriteNodeAction::SpriteNodeAction(Node* node, float duration) : NodeAction(node, duration, false)
{
    // Runs before the derived constructor's body, which builds its child actions from this list.
    // Renderers added to the subtree later are not included.
    collectNodeRenderers(node, &m_renderers);
}

SpriteNodeAction::~SpriteNodeAction()
{
    // The group owns its child actions.
    for (FiniteTimeAction* action : m_actions) {
        action->stop();
        delete action;
    }
}

void SpriteNodeAction::start()
{
    FiniteTimeAction::start();
    for (FiniteTimeAction* action : m_actions)
        action->start();
}

void SpriteNodeAction::step(float t)
{
    FiniteTimeAction::step(t);
    for (FiniteTimeAction* action : m_actions)
        action->step(t);
}

void SpriteNodeAction::stop()
{
    // Moves the elapsed time to the end but leaves m_finished alone, and the children are stopped
    // where they are, not finished.
    m_elapsed = m_duration;
    for (FiniteTimeAction* action : m_actions)
        action->stop();
}

void SpriteNodeAction::finish()
{
    m_finished = true;
    for (FiniteTimeAction* action : m_actions)
        action->finish();
}

void SpriteNodeAction::reverse()
{
    // The inherited undo calls this and then step(1.0f), so both reach each child.
    ActionBase::reverse();
    for (FiniteTimeAction* action : m_actions)
        action->reverse();
}

FadeNodeTo::FadeNodeTo(Node* node, float duration, float alpha) : SpriteNodeAction(node, duration)
{
    for (PoolHandle renderer : m_renderers)
        m_actions.push_back(new FadeAlpha(renderer, duration, alpha, true));
}

FadeNodeTo::FadeNodeTo(Node* node, float duration, Color4f colour) : SpriteNodeAction(node, duration)
{
    for (PoolHandle renderer : m_renderers)
        m_actions.push_back(new Fade(renderer, duration, colour, true));
}

BlinkNode::BlinkNode(Node* node, float duration, unsigned count) : SpriteNodeAction(node, duration)
{
    // Tested once, at construction: a renderer hidden now gets no Blink even if it is shown before
    // the start.
    for (PoolHandle handle : m_renderers) {
        const RenderBase2D* renderer = resolveRenderer(handle);
        if (renderer && renderer->active() && renderer->visible())
            m_actions.push_back(new Blink(handle, duration, count));
    }
}

// ---- Set and hold

template <class V>
NodeRenderersSetter<V>::NodeRenderersSetter(Node* node, float duration, V value)
    : NodeAction(node, duration, false), m_value(value)
{
    collectNodeRenderers(node, &m_renderers);
}

template <class V>
void NodeRenderersSetter<V>::start()
{
    // The value is written just once, here; no later step repeats it.
    FiniteTimeAction::start();
    for (PoolHandle renderer : m_renderers)
        apply(renderer);
}

template class NodeRenderersSetter<float>;
template class NodeRenderersSetter<Color4f>;

void SetNodeAlpha::apply(PoolHandle handle) const
{
    if (RenderBase2D* renderer = resolveRenderer(handle))
        renderer->setAlpha(m_value);
}

void SetNodeColor::apply(PoolHandle handle) const
{
    if (RenderBase2D* renderer = resolveRenderer(handle))
        renderer->setSavedBlendColor(m_value);
}

// ---- One-shots

template <class V>
NodeOneshot<V>::NodeOneshot(Node* node, V value) : m_node(node ? node->handle : PoolHandle()), m_value(value)
{
}

template <class V>
Node* NodeOneshot<V>::node() const
{
    return NodeManager::getNode(m_node);
}

template class NodeOneshot<bool>;
template class NodeOneshot<V2f>;

void SetNodeActive::trigger()
{
    // Reversing only flips m_value, so the node changes at the next trigger.
    if (Node* n = node())
        n->setActive(m_value);
}

void SetNodePosition::trigger()
{
    if (Node* n = node()) {
        // Goes to the node directly, bypassing NodeUtils with its saved Def, body update and
        // "onPositionEdited" event. The node and its bounding box must therefore be marked dirty
        // here.
        n->setPosition(m_value);
        n->setDirty();
        n->setBoundingBoxDirty(true, true);
    }
}

void SetNodeScale::trigger()
{
    if (Node* n = node()) {
        n->setScale(m_value);
        n->setDirty();
        n->setBoundingBoxDirty(true, true);
    }
}

} // namespace KRN::Actions
