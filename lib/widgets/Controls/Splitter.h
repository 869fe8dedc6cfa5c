#pragma once

#include "widgets/Controls/Dragger.h"

namespace Widgets::Controls {

// A divider dragged inside its parent; whoever owns it follows its
// onDragged.
class SplitterBar : public ControlsInternal::Dragger {
public:
    explicit SplitterBar(Base* parent);
    ~SplitterBar() override;

    void Render(Skin::Base* skin) override;
    // Moves it to where it is, so that a parent that shrank clamps it again.
    void Layout(Skin::Base* skin) override;
};

} // namespace Widgets::Controls
