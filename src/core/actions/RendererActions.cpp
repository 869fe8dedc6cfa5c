#include "core/actions/RendererActions.h"

#include "components/rendering/RenderBase2D.h"
#include "componentsystem/ComponentManager.h"

namespace KRN::Actions {

RenderBase2D* resolveRenderer(PoolHandle handle)
{
    Component* c = ComponentManager::resolveHandle(handle);
    if (!c || !c->info() || !ComponentManager::implements(c->type(), RenderBase2D::_info.type, true))
        return nullptr;
    return static_cast<RenderBase2D*>(c);
}

namespace {

RenderBase2D* writableRenderer(PoolHandle handle, bool onlyWhileActive)
{
    RenderBase2D* renderer = resolveRenderer(handle);
    return renderer && (!onlyWhileActive || renderer->active()) ? renderer : nullptr;
}

} // namespace

// ---- Fade

Fade::Fade(PoolHandle renderer, float duration, Color4f target, bool onlyWhileActive)
    : FiniteTimeAction(duration), m_renderer(renderer), m_target(target), m_onlyWhileActive(onlyWhileActive)
{
}

RenderBase2D* Fade::writable() const { return writableRenderer(m_renderer, m_onlyWhileActive); }

void Fade::start()
{
    FiniteTimeAction::start();
    if (RenderBase2D* renderer = resolveRenderer(m_renderer)) {
        m_start = renderer->renderInfo().blendColor;
        m_difference = m_target - m_start;
    }
}

void Fade::step(float t)
{
    if (RenderBase2D* renderer = writable())
        renderer->renderInfo().blendColor = m_start + m_difference * t;
    FiniteTimeAction::step(t);
}

void Fade::finish()
{
    m_finished = true;
    if (RenderBase2D* renderer = writable())
        renderer->renderInfo().blendColor = m_target;
}

void Fade::reverse()
{
    ActionBase::reverse();
    if (resolveRenderer(m_renderer)) {
        std::swap(m_start, m_target);
        m_difference = m_target - m_start;
    }
}

// ---- FadeAlpha

FadeAlpha::FadeAlpha(PoolHandle renderer, float duration, float target, bool onlyWhileActive)
    : FiniteTimeAction(duration), m_renderer(renderer), m_target(target), m_onlyWhileActive(onlyWhileActive)
{
}

RenderBase2D* FadeAlpha::writable() const { return writableRenderer(m_renderer, m_onlyWhileActive); }

void FadeAlpha::start()
{
    FiniteTimeAction::start();
    if (RenderBase2D* renderer = resolveRenderer(m_renderer)) {
        m_start = renderer->renderInfo().blendColor.a;
        m_difference = m_target - m_start;
    }
}

void FadeAlpha::step(float t)
{
    if (RenderBase2D* renderer = writable())
        renderer->renderInfo().blendColor.a = m_start + m_difference * t;
    FiniteTimeAction::step(t);
}

void FadeAlpha::finish()
{
    m_finished = true;
    if (RenderBase2D* renderer = writable())
        renderer->renderInfo().blendColor.a = m_target;
}

void FadeAlpha::reverse()
{
    ActionBase::reverse();
    if (resolveRenderer(m_renderer)) {
        std::swap(m_start, m_target);
        m_difference = m_target - m_start;
    }
}

} // namespace KRN::Actions
