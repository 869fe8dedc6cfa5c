#pragma once

#include "widgets/Controls/Dragger.h"

namespace Widgets::ControlsInternal {

// A handle that resizes its target instead of moving it. The direction is
// a set of the dock bits Left, Right, Top and Bottom: the edges it drags.
class Resizer : public Dragger {
public:
    explicit Resizer(Controls::Base* parent);
    ~Resizer() override;

    // Also picks the pointer shape of the direction.
    virtual void SetResizeDir(int dir);

    void Render(Skin::Base*) override {}
    void OnMouseMoved(int x, int y, int dx, int dy) override;

    int GetResizeDir() const { return m_resizeDir; }

    // After every resize step.
    Event::Caller onResize;

private:
    int m_resizeDir = 0;
};

} // namespace Widgets::ControlsInternal
