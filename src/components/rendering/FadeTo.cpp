/*
 * Moves the blend colours of the collected renderers over game time in one of two ways. Forward,
 * each update covers a share of the gap still left between the live colour and m_color; backward,
 * the colour is computed afresh from the saved one. fade(), fadeBack() and setActive() only set
 * the state, and update() starts the clock, writes the colours and finishes the fade.
 */
#include "components/rendering/FadeTo.h"

#include "components/rendering/RenderBase2D.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "core/Node.h"

#include <algorithm>

namespace KRN {

KRN_REGISTER_COMPONENT(FadeTo)

void FadeTo::declareProperties(ComponentProperties<FadeTo>& p)
{
    p.field<PropertyType::Color4f>("color", &FadeTo::m_color, &Def::color);
    p.field("duration", &FadeTo::m_duration, &Def::duration, "min=0 step=0.05");
    p.field("ignoreAlpha", &FadeTo::m_ignoreAlpha, &Def::ignoreAlpha);
    p.field("ignoreColor", &FadeTo::m_ignoreColor, &Def::ignoreColor);
    p.field("fadeOnActivate", &FadeTo::m_fadeOnActivate, &Def::fadeOnActivate);
    p.field("isFading", &FadeTo::m_isFading, &Def::isFading, "visible=false");
    p.callback("fade", &FadeTo::fade);
    p.callback("fadeBack", &FadeTo::fadeBack);
}

void FadeTo::init(void* data, InitStage::Enum stage)
{
    Show::init(data, stage);
    if (stage == InitStage::Allocated) {
        const Def defaults;
        m_color = defaults.color;
        m_duration = defaults.duration;
        m_ignoreAlpha = defaults.ignoreAlpha;
        m_ignoreColor = defaults.ignoreColor;
        m_fadeOnActivate = defaults.fadeOnActivate;
        m_isFading = defaults.isFading;
        m_back = false;
        m_startTime = 0.0f;
    } else if (stage == InitStage::Created) {
        // A blendable node is passed over when FilledPathRenderer bakes into the soup, where its
        // colour would be fixed at baking time.
        if (Node* node = owner())
            node->setBlendable(true);
    }
}

void FadeTo::fade()
{
    m_back = false;
    m_isFading = true;
    setActive(true);
}

void FadeTo::fadeBack()
{
    m_back = true;
    // Must be set before setActive(), which would otherwise take this for a plain activation and,
    // with fadeOnActivate, turn the direction forward again.
    m_isFading = true;
    setActive(true);
}

void FadeTo::setActive(bool on)
{
    if (initStage() < InitStage::LevelStarted) {
        Show::setActive(on);
        return;
    }
    // Read before the base call changes it, because only a change from off to on may start a fade.
    const bool wasActive = active();
    Show::setActive(on);
    if (m_fadeOnActivate && !m_isFading && !wasActive && on) {
        m_back = false;
        m_isFading = true;
    }
}

void FadeTo::update(UpdateStage::Enum)
{
    if (!m_isFading)
        return;
    const GameClock* app = the<GameClock>();
    const float now = app->currentTime();
    // Counting begins with the first update rather than with fade(), so time that passes in
    // between is not part of the duration.
    if (m_startTime <= 0.0f)
        m_startTime = now;
    const float elapsed = now - m_startTime;
    // Without a positive duration the end colours come at once and the fade
    // completes once game time has moved (elapsed / 0 would be NaN at first).
    const bool instant = !(m_duration > 0.0f);
    const float p = instant ? 1.0f : elapsed / m_duration;
    const bool done = instant ? elapsed > 0.0f : p >= 1.0f;

    if (m_back) {
        // The weight of m_color falls from 1 to 0. After 0.5 of 2 seconds it is 0.75, so a saved
        // alpha of 1 and a colour alpha of 0 give 1 + (0 - 1) * 0.75 = 0.25.
        const float e = std::clamp(1.0f - p, 0.0f, 1.0f);
        for (RenderBase2D* renderer : renderers()) {
            const Color4f& s = renderer->savedBlendColor();
            Color4f live = renderer->blendColor();
            if (m_ignoreAlpha) {
                live.r = s.r + (m_color.r - s.r) * e;
                live.g = s.g + (m_color.g - s.g) * e;
                live.b = s.b + (m_color.b - s.b) * e;
            } else if (m_ignoreColor) {
                live.a = s.a + (m_color.a - s.a) * e;
            } else {
                live = s + (m_color - s) * e;
            }
            renderer->setBlendColor(live);
        }
    } else {
        const float remaining = m_duration - elapsed;
        // With dt 0.1 and 0.4 seconds remaining, a quarter of the gap is closed. Once no time
        // remains the factor is 1, which lands exactly on m_color whatever the earlier steps left.
        const float f = remaining > 0.0f ? std::clamp(float(app->dt()) / remaining, 0.0f, 1.0f) : 1.0f;
        for (RenderBase2D* renderer : renderers()) {
            Color4f live = renderer->blendColor();
            if (m_ignoreAlpha) {
                live.r += (m_color.r - live.r) * f;
                live.g += (m_color.g - live.g) * f;
                live.b += (m_color.b - live.b) * f;
            } else if (m_ignoreColor) {
                live.a += (m_color.a - live.a) * f;
            } else {
                live += (m_color - live) * f;
            }
            renderer->setBlendColor(live);
        }
    }

    if (done) {
        if (Node* node = owner())
            Singleton<EventManager>::instance()->emitNodeEvent(node, "fadeDone", this);
        setActive(false);
        m_isFading = false;
        // Back to 0 so that the next fade takes a new start time.
        m_startTime = 0.0f;
    }
}

} // namespace KRN
