/*
 * Lends a text box's up, down, return and escape keys to a separate list and pop-up, each used
 * only while its field is set.
 */
#include "widgets/Controls/FinderTextBox.h"

#include "widgets/Controls/ListBox.h"

namespace Widgets::Controls {

FinderTextBox::FinderTextBox(Base* parent) : TextBox(parent) {}

FinderTextBox::~FinderTextBox() = default;

bool FinderTextBox::OnKeyUp(bool down)
{
    if (TextBox::OnKeyUp(down) || !resultList)
        return false;
    resultList->OnKeyUp(down);
    return true;
}

bool FinderTextBox::OnKeyDown(bool down)
{
    if (TextBox::OnKeyDown(down) || !resultList)
        return false;
    resultList->OnKeyDown(down);
    return true;
}

void FinderTextBox::OnEnter()
{
    // The first row, not the selected one: the finder's owner takes the top result.
    if (resultList && resultList->GetSelectedRow())
        resultList->SelectFirstRow();
    // Both fields are tested anew here, since handlers run by the row's selection may have
    // destroyed either control.
    if (resultPopUp)
        resultPopUp->Hide();
    if (resultList)
        resultList->UnselectAll();
}

bool FinderTextBox::OnKeyEscape(bool down)
{
    // Only the press hides the pop-up; the text box gets both press and release.
    if (down && resultPopUp)
        resultPopUp->Hide();
    return TextBox::OnKeyEscape(down);
}

} // namespace Widgets::Controls
