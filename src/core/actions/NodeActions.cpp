/*
 * Spreads one action over the renderers of a node's subtree. The base class collects the handles
 * when it is constructed, the fade constructors add a sub-action per handle, and the base then
 * forwards start, step, stop, finish and reverse to them. Renderers added to the subtree later are
 * not affected.
 */
#include "core/actions/NodeActions.h"

#include "components/rendering/RenderBase2D.h"
#include "core/Node.h"
#include "core/actions/RendererActions.h"

namespace KRN::Actions {

void collectNodeRenderers(Node* node, std::vector<PoolHandle>* out)
{
    if (!node)
        return;
    std::vector<Component*> renderers;
    node->getComponents(&renderers, RenderBase2D::_info.type, true, true, true);
    for (Component* c : renderers)
        out->push_back(c->handle);
}

SpriteNodeAction::SpriteNodeAction(Node* node, float duration) : FiniteTimeAction(duration)
{
    collectNodeRenderers(node, &m_renderers);
}

SpriteNodeAction::~SpriteNodeAction()
{
    // The sub-actions are owned here, and are stopped before they are deleted.
    for (FiniteTimeAction* action : m_actions) {
        action->stop();
        delete action;
    }
}

void SpriteNodeAction::start()
{
    // The sub-actions are driven through step and not update, so they would not start themselves;
    // this call lets them capture their starting values.
    FiniteTimeAction::start();
    for (FiniteTimeAction* action : m_actions)
        action->start();
}

void SpriteNodeAction::step(float t)
{
    // At t = 1 the base step calls the overridden finish, which finishes the sub-actions before
    // the loop steps them a last time.
    FiniteTimeAction::step(t);
    for (FiniteTimeAction* action : m_actions)
        action->step(t);
}

void SpriteNodeAction::stop()
{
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
    ActionBase::reverse();
    for (FiniteTimeAction* action : m_actions)
        action->reverse();
}

FadeNodeTo::FadeNodeTo(Node* node, float duration, float alpha) : SpriteNodeAction(node, duration)
{
    // The base constructor has already filled m_renderers. The final true is onlyWhileActive.
    for (PoolHandle renderer : m_renderers)
        m_actions.push_back(new FadeAlpha(renderer, duration, alpha, true));
}

FadeNodeTo::FadeNodeTo(Node* node, float duration, Color4f colour) : SpriteNodeAction(node, duration)
{
    for (PoolHandle renderer : m_renderers)
        m_actions.push_back(new Fade(renderer, duration, colour, true));
}

SetNodeAlpha::SetNodeAlpha(Node* node, float alpha) : m_alpha(alpha) { collectNodeRenderers(node, &m_renderers); }

void SetNodeAlpha::trigger()
{
    for (PoolHandle handle : m_renderers)
        if (RenderBase2D* renderer = resolveRenderer(handle))
            renderer->setAlpha(m_alpha);
}

} // namespace KRN::Actions
