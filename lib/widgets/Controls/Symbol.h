#pragma once

#include "widgets/Controls/Base.h"

namespace Widgets::Controls::Symbol {

// A small arrow to the right, centred in the control: the mark of a menu
// item that opens a sub-menu.
class Arrow : public Base {
public:
    explicit Arrow(Base* parent);

    void Render(Skin::Base* skin) override;
};

} // namespace Widgets::Controls::Symbol
