#pragma once

#include "widgets/Controls/Base.h"
#include "widgets/Controls/Dragger.h"
#include "widgets/Events.h"

namespace Widgets::Controllers {
class TrackController;
}

namespace Widgets::Controls {

// The bar of one animation track: as long as the time bar above it, filled
// with the track's colour (brighter while it is the selected track), with
// the current frame's column filled once more so it shows denser where the
// colour is translucent. Its children are the keyframe markers.
class Track : public Base {
public:
    static constexpr int HEIGHT = 15;
    // Pixels per frame, the same as the time bar's.
    static constexpr int FrameWidth = 13;

    explicit Track(Base* parent);
    ~Track() override;

    void Render(Skin::Base* skin) override;
    void RenderFocus(Skin::Base*) override {}
    void Layout(Skin::Base* skin) override;
    void OnMouseEnter() override;
    // The time bar takes the click first, so it jumps to the clicked frame.
    void OnMouseClickLeft(int x, int y, bool down) override;
    void OnMouseClickRight(int x, int y, bool down) override;
    void OnMouseDoubleClickLeft(int x, int y) override;

    // What the bar is filled with.
    Color FillColor() const { return highlighted ? color * 1.2f : color; }
    // The slider a left click is handed to first; null for none.
    void SetTimeBar(Base* timeBar) { m_timeBar = timeBar; }

    Event::Caller onClicked;
    Event::Caller onMouseEntered;
    Event::Caller onDoubleClicked;
    Event::Caller onRightMouseUp;

    bool highlighted = false;
    Color color{100, 100, 100, 100};
    int currentFrame = 0;

private:
    Base* m_timeBar = nullptr;
};

} // namespace Widgets::Controls

namespace Widgets::ControlsInternal {

// A keyframe's marker on its track, one frame wide. The frame lives in the
// animation; the marker's x position says which frame it stands on, and a
// drag asks the panel to move the whole keyframe selection by whole frames.
class Keyframe : public Dragger {
public:
    explicit Keyframe(Controls::Base* parent);
    ~Keyframe() override;

    void Render(Skin::Base* skin) override;
    void OnMouseMoved(int x, int y, int dx, int dy) override;
    void OnMouseClickLeft(int x, int y, bool down) override;
    void OnMouseClickRight(int x, int y, bool down) override;
    void OnMouseDoubleClickLeft(int x, int y) override;

    unsigned FrameIndex() const;
    // Moves the marker onto the frame and reports the move (onDragged).
    void SetFrameIndex(unsigned frame);
    // Never onto or past a neighbour that stays where it is, never left of 0.
    bool canMoveTo(int frame) const;
    bool IsHeld() const { return m_depressed; }

    unsigned index = 0;
    Controllers::TrackController* trackController = nullptr;
    bool selected = false;
    Keyframe* previous = nullptr;
    Keyframe* next = nullptr;

    Event::Caller onDoubleClicked;
    Event::Caller onLeftMouseDown;
    Event::Caller onLeftMouseUp;
    Event::Caller onRightMouseUp;
};

} // namespace Widgets::ControlsInternal
