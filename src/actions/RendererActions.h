#pragma once

#include "actions/Action.h"
#include "base/Symbol.h"
#include "math/Types.h"

#include <string>
#include <utility>

namespace KRN {

class RenderBase2D;

namespace Actions {

// Renderer actions address their component by handle and look it up again
// every time they touch it, so a component removed meanwhile is skipped
// (and the action still runs to its end).

// Fades one value of one renderer (the live blend colour or its alpha) from
// where it is when the action starts to a target. With onlyWhileActive an
// inactive renderer is left as it is (the fade goes on from the captured
// start once it is active again).
template <class V>
class RendererFade : public FiniteTimeAction {
public:
    void start() override;
    void step(float t) override;
    void finish() override;
    void reverse() override;

protected:
    RendererFade(PoolHandle renderer, float duration, V target, bool onlyWhileActive)
        : FiniteTimeAction(duration), m_renderer(renderer), m_target(target), m_onlyWhileActive(onlyWhileActive)
    {
    }
    virtual V read(const RenderBase2D& renderer) const = 0;
    virtual void write(RenderBase2D& renderer, V value) const = 0;

private:
    // The renderer while it may be written, else null.
    RenderBase2D* writable() const;

    PoolHandle m_renderer;
    V m_start{};
    V m_target;
    V m_difference{};
    bool m_onlyWhileActive;
};

// The whole blend colour.
class Fade : public RendererFade<Color4f> {
    KRN_ACTION_CLASS
public:
    Fade(PoolHandle renderer, float duration, Color4f target, bool onlyWhileActive)
        : RendererFade(renderer, duration, target, onlyWhileActive)
    {
    }

protected:
    Color4f read(const RenderBase2D& renderer) const override;
    void write(RenderBase2D& renderer, Color4f value) const override;
};

// The blend colour's alpha.
class FadeAlpha : public RendererFade<float> {
    KRN_ACTION_CLASS
public:
    FadeAlpha(PoolHandle renderer, float duration, float target, bool onlyWhileActive)
        : RendererFade(renderer, duration, target, onlyWhileActive)
    {
    }

protected:
    float read(const RenderBase2D& renderer) const override;
    void write(RenderBase2D& renderer, float value) const override;
};

// The renderer disappears and comes back `count` times over the duration,
// each period starting invisible; at the end it has the alpha it had when
// the action started. With a count of 0 it keeps that alpha throughout.
class Blink : public FiniteTimeAction {
    KRN_ACTION_CLASS
public:
    Blink(PoolHandle renderer, float duration, unsigned count)
        : FiniteTimeAction(duration), m_renderer(renderer), m_count(count)
    {
    }
    void start() override;
    void step(float t) override;
    void finish() override;
    void reverse() override {}

private:
    PoolHandle m_renderer;
    unsigned m_count;
    float m_savedAlpha = 1.0f;
};

// Sizes a spatial component (a renderer, say) towards a target. The size is
// read again at every update, so each step covers its fraction of what is
// left; at the end the size is the target.
class Scale : public FiniteTimeAction {
    KRN_ACTION_CLASS
public:
    Scale(PoolHandle component, float duration, V2f target) : FiniteTimeAction(duration), m_component(component), m_target(target)
    {
    }
    // Leaves the not-started mark: it runs again at every update.
    void start() override;
    void step(float t) override;
    // Jumps to the target; the size it had becomes the new target.
    void reverse() override;

private:
    PoolHandle m_component;
    V2f m_start{0.0f, 0.0f};
    V2f m_target;
    V2f m_difference{0.0f, 0.0f};
};

// A one-shot that sets one value of a component when reached, if the
// handle still names one of the right class; undone, it sets it again.
template <class V>
class ComponentOneshot : public Oneshot {
public:
    ComponentOneshot(PoolHandle component, V value) : m_component(component), m_value(std::move(value)) {}

protected:
    PoolHandle m_component;
    V m_value;
};

// The texture of a sprite renderer (SpriteRendererBase).
class SetTexture : public ComponentOneshot<Symbol> {
public:
    using ComponentOneshot::ComponentOneshot;
    void trigger() override;
};

// The text of a label (BitmapFontLabel).
class SetText : public ComponentOneshot<std::string> {
public:
    using ComponentOneshot::ComponentOneshot;
    void trigger() override;
};

// The frame of a sprite renderer (SpriteRendererBase).
class SetFrame : public ComponentOneshot<u32> {
    KRN_ACTION_CLASS
public:
    using ComponentOneshot::ComponentOneshot;
    void trigger() override;
};

// A renderer's "blendColor" (saved and live).
class SetBlendColor : public ComponentOneshot<Color4f> {
    KRN_ACTION_CLASS
public:
    using ComponentOneshot::ComponentOneshot;
    void trigger() override;
};

// A renderer's "alpha" (the live one).
class SetAlpha : public ComponentOneshot<float> {
    KRN_ACTION_CLASS
public:
    using ComponentOneshot::ComponentOneshot;
    void trigger() override;
};

// The size of a spatial component (Spatial2d).
class SetSize : public ComponentOneshot<V2f> {
    KRN_ACTION_CLASS
public:
    using ComponentOneshot::ComponentOneshot;
    void trigger() override;
};

// The renderer of a handle, or null when it is gone (freed, or its slot reused).
RenderBase2D* resolveRenderer(PoolHandle handle);

} // namespace Actions
} // namespace KRN
