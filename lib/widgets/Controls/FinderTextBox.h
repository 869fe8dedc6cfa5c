#pragma once

#include "widgets/Controls/TextBox.h"
#include "widgets/Controls/Watched.h"

namespace Widgets::Controls {

class ListBox;

// A text box that drives a result list shown in a pop-up: Up and Down move
// the list's selection unless the box takes them (with Shift), Return fires
// the list's first row when a row is selected and hides the pop-up, Escape
// hides the pop-up. The owner sets both fields; without them the keys are
// the text box's alone.
class FinderTextBox : public TextBox {
public:
    explicit FinderTextBox(Base* parent);
    ~FinderTextBox() override;

    bool OnKeyUp(bool down) override;
    bool OnKeyDown(bool down) override;
    bool OnKeyEscape(bool down) override;
    // Replaces the box's onReturnPressed.
    void OnEnter() override;

    // Not owned; each becomes null when its control goes.
    Watched<ListBox> resultList;
    Watched<Base> resultPopUp;
};

} // namespace Widgets::Controls
