#pragma once

#include "widgets/Controls/Label.h"
#include "widgets/Events.h"

namespace Widgets::Controls {

// A rounded label that can be clicked, white unless told otherwise. It holds
// the mouse from a press to the release; a release away from it is not a
// click. Ctrl+C, X and V reach it and go no further, so the editor does not
// copy, cut or paste the scene under a pill.
class Pill : public Label {
public:
    explicit Pill(Base* parent);
    ~Pill() override;

    // Shown pressed until the next release.
    virtual void SetSelected(bool selected);

    void Render(Skin::Base* skin) override;
    void OnMouseClickLeft(int x, int y, bool down) override;
    void OnMouseDoubleClickLeft(int x, int y) override;
    void OnPaste(Base*) override {}
    void OnCopy(Base*) override {}
    void OnCut(Base*) override {}

    bool IsPressed() const { return m_pressed; }

    // A click completed on the pill.
    Event::Caller onPress;
    Event::Caller onDown;
    // The release after a press, wherever it happened.
    Event::Caller onUp;

private:
    bool m_pressed = false;
};

} // namespace Widgets::Controls
