/*
 * Draws a 5 by 5 arrow around the control's middle and turns off its mouse input.
 */
#include "widgets/Controls/Symbol.h"

#include "widgets/Skin.h"

namespace Widgets::Controls::Symbol {

Arrow::Arrow(Base* parent) : Base(parent) { SetMouseInputEnabled(false); }

void Arrow::Render(Skin::Base* skin) { skin->DrawArrowRight(Rect(Width() / 2 - 2, Height() / 2 - 2, 5, 5)); }

} // namespace Widgets::Controls::Symbol
