#pragma once

#include "widgets/Controls/Base.h"
#include "widgets/Events.h"

namespace Widgets::ControlsInternal {

// Moves a target control with the mouse: the press keeps the point it was
// grabbed at (in the target's own coordinates) and holds the mouse, every
// move while held puts that point back under the pointer. Thumbs, title
// bars, splitters and resize handles are draggers.
class Dragger : public Controls::Base {
public:
    explicit Dragger(Controls::Base* parent);
    ~Dragger() override;

    // Not owned.
    virtual void SetTarget(Controls::Base* target) { m_target = target; }

    void Render(Skin::Base*) override {}
    void OnMouseMoved(int x, int y, int dx, int dy) override;
    void OnMouseClickLeft(int x, int y, bool down) override;

    Controls::Base* GetTarget() const { return m_target; }
    const Point& GetHoldPos() const { return m_holdPos; }

    // After every move of the target.
    Event::Caller onDragged;

protected:
    bool m_depressed = false;
    Point m_holdPos;
    Controls::Base* m_target = nullptr;
};

} // namespace Widgets::ControlsInternal
