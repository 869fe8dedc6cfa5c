/*
 * Builds a title and a scroll control whose label rows are stacked by number, each named by that
 * number. The names are the only link back to the rows: row() finds one by its name instead of
 * keeping pointers.
 */
#include "Tarnvale/debug/GalleryScroll.h"

#include "widgets/Controls/Label.h"
#include "widgets/Controls/ScrollControl.h"
#include "widgets/Renderers/Base.h"
#include "widgets/Skin.h"

#include <string>

namespace KorrinGames {

GalleryScroll::GalleryScroll(Widgets::Controls::Base* parent) : Base(parent)
{
    SetName(Name);
    SetBounds(Bounds);
    // Between the controls the pointer goes on to the scene.
    SetMouseInputEnabled(false);

    auto* title = new Widgets::Controls::Label(this);
    title->SetPos(6, 4);
    title->SetText(Title, true);
    title->SizeToContents();

    m_column = new Widgets::Controls::ScrollControl(this);
    m_column->SetBounds(Column);
    for (int number = 1; number <= RowCount; ++number) {
        auto* row = new Widgets::Controls::Label(m_column);
        // Row 1 starts at 0 and row 40 at 39 * 24 = 936, so the content ends at 960.
        row->SetBounds(4, (number - 1) * RowHeight, 100, RowHeight);
        row->SetText("Row " + std::to_string(number), true);
        row->SetName(std::to_string(number));
        // Rows take the pointer, so the wheel reaches the column anywhere
        // over them.
        row->SetMouseInputEnabled(true);
    }
}

void GalleryScroll::Render(Widgets::Skin::Base* skin)
{
    skin->GetRender()->SetDrawColor(Background);
    skin->GetRender()->DrawFilledRect(GetRenderBounds());
}

// The lookup goes through the inner panel, and the unchecked cast relies on numeric names being
// given only to labels. Numbers outside 1 to RowCount match no row made here.
Widgets::Controls::Label* GalleryScroll::row(int number) const
{
    Widgets::Controls::Base* inner = m_column->GetInnerPanel();
    return static_cast<Widgets::Controls::Label*>(inner->FindChildByName(std::to_string(number)));
}

} // namespace KorrinGames
