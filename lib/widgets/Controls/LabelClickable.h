#pragma once

#include "widgets/Controls/Button.h"

namespace Widgets::Controls {

// A button without a face: only its text shows.
class LabelClickable : public Button {
public:
    explicit LabelClickable(Base* parent);

    void Render(Skin::Base*) override {}
};

} // namespace Widgets::Controls
