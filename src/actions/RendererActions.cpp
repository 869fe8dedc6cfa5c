/*
 * Animates and sets the colour, alpha and size of 2D components, and swaps a sprite's texture or
 * frame or a label's text. Timed actions capture the present value in start, then compute each
 * step from that value and the progress t, so start has to run before step. Components are
 * resolved from their handles at each use, and a null result skips the write.
 */
#include "actions/RendererActions.h"

#include "components/rendering/BitmapFontLabel.h"
#include "components/rendering/RenderBase2D.h"
#include "components/rendering/SpriteRendererBase.h"
#include "componentsystem/ComponentRef.h"

#include <cmath>
#include <utility>

namespace KRN::Actions {

KRN_REGISTER_ACTION(Fade)
KRN_REGISTER_ACTION(FadeAlpha)
KRN_REGISTER_ACTION(Blink)
KRN_REGISTER_ACTION(Scale)
KRN_REGISTER_ACTION(SetFrame)
KRN_REGISTER_ACTION(SetBlendColor)
KRN_REGISTER_ACTION(SetAlpha)
KRN_REGISTER_ACTION(SetSize)

RenderBase2D* resolveRenderer(PoolHandle handle) { return resolveComponent<RenderBase2D>(handle); }

// ---- Fades

template <class V>
RenderBase2D* RendererFade<V>::writable() const
{
    // Null stands both for a renderer that is gone and for an inactive one when only active ones
    // may be written, so callers need a single test.
    RenderBase2D* renderer = resolveRenderer(m_renderer);
    return renderer && (!m_onlyWhileActive || renderer->active()) ? renderer : nullptr;
}

template <class V>
void RendererFade<V>::start()
{
    FiniteTimeAction::start();
    if (RenderBase2D* renderer = resolveRenderer(m_renderer)) {
        m_start = read(*renderer);
        // From alpha 1 to a target of 0.2 the difference is -0.8, and a step at t = 0.5 writes
        // 0.6.
        m_difference = m_target - m_start;
    }
}

template <class V>
void RendererFade<V>::step(float t)
{
    // The value depends on t alone and not on earlier writes, so a renderer that becomes active
    // midway picks up the fade at the right point.
    if (RenderBase2D* renderer = writable())
        write(*renderer, m_start + m_difference * t);
    FiniteTimeAction::step(t);
}

template <class V>
void RendererFade<V>::finish()
{
    // The action counts as finished even if nothing can be written. The exact target is written,
    // free of rounding from the last step.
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
        // The difference must follow the swap: 0.2 to 1 gives 0.8, and reversed it gives -0.8.
        m_difference = m_target - m_start;
    }
}

template class RendererFade<Color4f>;
template class RendererFade<float>;

Color4f Fade::read(const RenderBase2D& renderer) const { return renderer.renderInfo().blendColor; }
void Fade::write(RenderBase2D& renderer, Color4f value) const { renderer.renderInfo().blendColor = value; }

float FadeAlpha::read(const RenderBase2D& renderer) const { return renderer.renderInfo().blendColor.a; }
void FadeAlpha::write(RenderBase2D& renderer, float value) const { renderer.renderInfo().blendColor.a = value; }

// ---- Blink

void Blink::start()
{
    FiniteTimeAction::start();
    // This alpha is what the visible half of each blink and the end of the action put back, so it
    // must be read before the first step hides the renderer.
    if (RenderBase2D* renderer = resolveRenderer(m_renderer))
        m_savedAlpha = renderer->blendColor().a;
}

void Blink::step(float t)
{
    FiniteTimeAction::step(t);
    if (t >= 1.0f)
        return; // finish restored the alpha
    RenderBase2D* renderer = resolveRenderer(m_renderer);
    if (!renderer)
        return;
    // A count of zero would make the period below a division by zero, so the renderer just stays
    // at its saved alpha.
    if (m_count == 0) {
        renderer->setAlpha(m_savedAlpha);
        return;
    }
    const float period = 1.0f / float(m_count);
    // Each period is hidden in its first half and visible in its second. With a count of 4 the
    // period is 0.25: t = 0.6 gives phase 0.1, below 0.125, so alpha is 0; t = 0.7 gives 0.2, so
    // the saved alpha returns.
    const float phase = t - std::floor(t / period) * period;
    renderer->setAlpha(phase < period * 0.5f ? 0.0f : m_savedAlpha);
}

void Blink::finish()
{
    m_finished = true;
    if (RenderBase2D* renderer = resolveRenderer(m_renderer))
        renderer->setAlpha(m_savedAlpha);
}

// ---- Scale

void Scale::start()
{
    if (Spatial2d* spatial = resolveComponent<Spatial2d>(m_component)) {
        m_start = spatial->size();
        m_difference = m_target - m_start;
    }
}

void Scale::step(float t)
{
    FiniteTimeAction::step(t);
    if (Spatial2d* spatial = resolveComponent<Spatial2d>(m_component))
        spatial->setSize(m_start + m_difference * t);
}

void Scale::reverse()
{
    ActionBase::reverse();
    if (Spatial2d* spatial = resolveComponent<Spatial2d>(m_component)) {
        // The size jumps to the target at once and the old size becomes the new target. Reversed
        // before it runs, a scale from 1 to 2 starts at 2 and shrinks to 1.
        const V2f was = spatial->size();
        spatial->setSize(m_target);
        m_target = was;
    }
}

// ---- One-shots

void SetTexture::trigger()
{
    if (auto* sprite = resolveComponent<SpriteRendererBase>(m_component))
        sprite->setTexture(m_value);
}

void SetText::trigger()
{
    if (auto* label = resolveComponent<BitmapFontLabel>(m_component))
        label->setText(std::string(m_value));
}

void SetFrame::trigger()
{
    if (auto* sprite = resolveComponent<SpriteRendererBase>(m_component))
        sprite->setFrame(m_value);
}

void SetBlendColor::trigger()
{
    if (RenderBase2D* renderer = resolveRenderer(m_component))
        renderer->setSavedBlendColor(m_value);
}

void SetAlpha::trigger()
{
    if (RenderBase2D* renderer = resolveRenderer(m_component))
        renderer->setAlpha(m_value);
}

void SetSize::trigger()
{
    if (auto* spatial = resolveComponent<Spatial2d>(m_component))
        spatial->setSize(m_value);
}

} // namespace KRN::Actions
