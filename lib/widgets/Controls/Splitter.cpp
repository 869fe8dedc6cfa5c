/*
 * Makes the bar its own drag target, kept inside its parent, and draws it as a button when its
 * background is shown.
 */
#include "widgets/Controls/Splitter.h"

#include "widgets/Skin.h"

namespace Widgets::Controls {

SplitterBar::SplitterBar(Base* parent) : Dragger(parent)
{
    SetTarget(this);
    RestrictToParent(true);
}

SplitterBar::~SplitterBar() = default;

void SplitterBar::Render(Skin::Base* skin)
{
    if (skin && ShouldDrawBackground())
        skin->DrawButton(this, true, false);
}

void SplitterBar::Layout(Skin::Base*) { MoveTo(X(), Y()); }

} // namespace Widgets::Controls
