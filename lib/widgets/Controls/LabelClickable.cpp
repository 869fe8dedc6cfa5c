/*
 * Sets up a non-toggling button with its text left-aligned and vertically centred.
 */
#include "widgets/Controls/LabelClickable.h"

namespace Widgets::Controls {

LabelClickable::LabelClickable(Base* parent) : Button(parent)
{
    SetIsToggle(false);
    SetAlignment(Pos::Left | Pos::CenterV);
}

} // namespace Widgets::Controls
