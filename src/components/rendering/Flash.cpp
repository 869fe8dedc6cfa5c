/*
 * Runs a timed flash on the sprite colours and the node's scale. flash() stamps the start time and
 * applies the flash values, update() blends from them towards the saved ones, and setActive(false)
 * puts the exact rest values back, whether the time ran out or the flash was stopped from outside.
 * m_startTime and m_restScale tie the three together: the first tells how far a flash has come,
 * the second where the scale has to return to.
 */
#include "components/rendering/Flash.h"

#include "components/rendering/RenderBase2D.h"
#include "core/Node.h"

namespace KRN {

KRN_REGISTER_COMPONENT(Flash)

void Flash::declareProperties(ComponentProperties<Flash>& p)
{
    p.field<PropertyType::Color4f>("color", &Flash::m_color, &Def::color);
    p.field("scale", &Flash::m_scale, &Def::scale);
    p.field("duration", &Flash::m_duration, &Def::duration);
    p.field("keepAlpha", &Flash::m_keepAlpha, &Def::keepAlpha);
    p.field("autoStart", &Flash::m_autoStart, &Def::autoStart);
    p.field("flashOnActivate", &Flash::m_flashOnActivate, &Def::flashOnActivate);
    p.callback("flash", &Flash::flash);
}

void Flash::init(void* data, InitStage::Enum stage)
{
    Show::init(data, stage);
    if (stage == InitStage::Allocated) {
        const Def defaults;
        m_color = defaults.color;
        m_scale = defaults.scale;
        m_duration = defaults.duration;
        m_keepAlpha = defaults.keepAlpha;
        m_autoStart = defaults.autoStart;
        m_flashOnActivate = defaults.flashOnActivate;
        m_startTime = 0.0f;
        m_restScale = V2f(1.0f, 1.0f);
    } else if (stage == InitStage::Created) {
        if (Node* node = owner()) {
            m_restScale = node->scale();
            node->setBlendable(true);
        }
        setActive(false);
    } else if (stage == InitStage::LevelStarted) {
        if (m_autoStart)
            flash();
    }
}

void Flash::setNodeScale(V2f scale)
{
    if (Node* node = owner()) {
        node->setScale(scale);
        node->setDirty();
        node->setBoundingBoxDirty(true, true);
    }
}

void Flash::flash()
{
    const float t = now(true);
    Node* node = owner();
    // True when no flash is running any more. With a duration of 0.1 and a start at 5.0, a call at
    // 5.05 finds 4.95 <= 5.0 and keeps the rest scale, because the node then has a half eased one;
    // a call at 5.2 takes the node's present scale.
    if (node && !(t - m_duration <= m_startTime))
        m_restScale = node->scale();
    m_startTime = t;
    setNodeScale(m_scale);
    for (RenderBase2D* renderer : renderers()) {
        Color4f live = renderer->blendColor();
        live.r = m_color.r;
        live.g = m_color.g;
        live.b = m_color.b;
        if (!m_keepAlpha)
            live.a = m_color.a;
        renderer->setBlendColor(live);
    }
    // With flashOnActivate, setActive(true) calls flash() once more; this test ends the round, as
    // the component is active by then.
    if (!active())
        setActive(true);
}

void Flash::setActive(bool on)
{
    if (initStage() < InitStage::LevelStarted) {
        Show::setActive(on);
        return;
    }
    // Read before the base class changes it, since both cases below react to a change of state and
    // not to a repeated call.
    const bool wasActive = active();
    Show::setActive(on);
    if (m_flashOnActivate && !wasActive && on)
        flash();
    if (wasActive && !on) {
        for (RenderBase2D* renderer : renderers())
            renderer->setBlendColor(renderer->savedBlendColor());
        setNodeScale(m_restScale);
    }
}

void Flash::update(UpdateStage::Enum)
{
    const float p = (now(true) - m_startTime) / m_duration;
    // A duration of 0 gives no finite progress: the flash ends at once.
    if (!(p < 1.0f)) {
        setActive(false);
        return;
    }
    // The blend starts from the fixed flash values and not from the present ones, so no error
    // builds up over the frames. Flash scale 2, rest scale 1 and p = 0.25 give 2 + (1 - 2) * 0.25
    // = 1.75.
    setNodeScale(m_scale + (m_restScale - m_scale) * p);
    for (RenderBase2D* renderer : renderers()) {
        const Color4f& saved = renderer->savedBlendColor();
        Color4f live = renderer->blendColor();
        live.r = m_color.r + (saved.r - m_color.r) * p;
        live.g = m_color.g + (saved.g - m_color.g) * p;
        live.b = m_color.b + (saved.b - m_color.b) * p;
        if (!m_keepAlpha)
            live.a = m_color.a + (saved.a - m_color.a) * p;
        renderer->setBlendColor(live);
    }
}

} // namespace KRN
