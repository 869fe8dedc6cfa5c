#pragma once

#include "core/actions/Action.h"
#include "math/Types.h"

namespace KRN {

class RenderBase2D;

namespace Actions {

// Fades one renderer's live blend colour (Fade) or its alpha (FadeAlpha) to
// a target. The renderer is looked up by handle at every step, so one that
// is gone is skipped; with onlyWhileActive an inactive renderer is left as
// it is (the fade goes on from the captured start once it is active again).
class Fade : public FiniteTimeAction {
public:
    Fade(PoolHandle renderer, float duration, Color4f target, bool onlyWhileActive);
    void start() override;
    void step(float t) override;
    void finish() override;
    void reverse() override;

private:
    RenderBase2D* writable() const;

    PoolHandle m_renderer;
    Color4f m_start{0.0f};
    Color4f m_target;
    Color4f m_difference{0.0f};
    bool m_onlyWhileActive;
};

class FadeAlpha : public FiniteTimeAction {
public:
    FadeAlpha(PoolHandle renderer, float duration, float target, bool onlyWhileActive);
    void start() override;
    void step(float t) override;
    void finish() override;
    void reverse() override;

private:
    RenderBase2D* writable() const;

    PoolHandle m_renderer;
    float m_start = 0.0f;
    float m_target;
    float m_difference = 0.0f;
    bool m_onlyWhileActive;
};

// The renderer of a handle, or null when it is gone.
RenderBase2D* resolveRenderer(PoolHandle handle);

} // namespace Actions
} // namespace KRN
