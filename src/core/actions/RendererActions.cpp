/*
 * Interpolates a renderer's blend colour, or just its alpha, from the value found at the start to
 * a target. The template holds the timing and the arithmetic, while the two concrete classes
 * supply only the read and write of the value. Handles are resolved again at each use, so no
 * renderer pointer is kept between steps.
 */
#include "core/actions/RendererActions.h"

#include "components/rendering/RenderBase2D.h"
#include "componentsystem/ComponentManager.h"

#include <utility>

namespace KRN::Actions {

RenderBase2D* resolveRenderer(PoolHandle handle)
{
    // A freed component keeps resolving until its slot is reused.
    Component* c = ComponentManager::resolveHandle(handle);
    if (!c || c->state() == Component::Free || !c->info() ||
        !ComponentManager::implements(c->type(), RenderBase2D::_info.type, true))
        return nullptr;
    // The cast relies on the implements check above having confirmed the type.
    return static_cast<RenderBase2D*>(c);
}

template <class V>
RenderBase2D* RendererFade<V>::writable() const
{
    RenderBase2D* renderer = resolveRenderer(m_renderer);
    return renderer && (!m_onlyWhileActive || renderer->active()) ? renderer : nullptr;
}

template <class V>
void RendererFade<V>::start()
{
    FiniteTimeAction::start();
    // Uses resolveRenderer and not writable, so the starting value is captured even from an
    // inactive renderer.
    if (RenderBase2D* renderer = resolveRenderer(m_renderer)) {
        m_start = read(*renderer);
        m_difference = m_target - m_start;
    }
}

template <class V>
void RendererFade<V>::step(float t)
{
    // From 0.2 to 1.0 the difference is 0.8, so t = 0.5 writes 0.6. The base step follows and at t
    // = 1 calls finish, which writes the exact target free of rounding.
    if (RenderBase2D* renderer = writable())
        write(*renderer, m_start + m_difference * t);
    FiniteTimeAction::step(t);
}

template <class V>
void RendererFade<V>::finish()
{
    m_finished = true;
    if (RenderBase2D* renderer = writable())
        write(*renderer, m_target);
}

template <class V>
void RendererFade<V>::reverse()
{
    ActionBase::reverse();
    if (resolveRenderer(m_renderer)) {
        std::swap(m_start, m_target);
        m_difference = m_target - m_start;
    }
}

// The template's bodies live in this source file, so a fade of another value type needs its own
// instantiation here to link.
template class RendererFade<Color4f>;
template class RendererFade<float>;

Color4f Fade::read(const RenderBase2D& renderer) const { return renderer.renderInfo().blendColor; }
void Fade::write(RenderBase2D& renderer, Color4f value) const { renderer.renderInfo().blendColor = value; }

float FadeAlpha::read(const RenderBase2D& renderer) const { return renderer.renderInfo().blendColor.a; }
void FadeAlpha::write(RenderBase2D& renderer, float value) const { renderer.renderInfo().blendColor.a = value; }

} // namespace KRN::Actions
