#pragma once

#include "core/actions/Action.h"
#include "math/Types.h"

namespace KRN {

class RenderBase2D;

namespace Actions {

// Fades one value of one renderer (the live blend colour or its alpha) from
// where it is when the action starts to a target. The renderer is looked up
// by handle at every step, so one that is gone is skipped; with
// onlyWhileActive an inactive renderer is left as it is (the fade goes on
// from the captured start once it is active again).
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
public:
    FadeAlpha(PoolHandle renderer, float duration, float target, bool onlyWhileActive)
        : RendererFade(renderer, duration, target, onlyWhileActive)
    {
    }

protected:
    float read(const RenderBase2D& renderer) const override;
    void write(RenderBase2D& renderer, float value) const override;
};

// The renderer of a handle, or null when it is gone (freed, or its slot reused).
RenderBase2D* resolveRenderer(PoolHandle handle);

} // namespace Actions
} // namespace KRN
