/*
 * Adds a search box over an existing node list, with a second list of the same names in a pop-up.
 * Typing filters the pop-up's list, and choosing a row there selects the row of that name in the
 * node list and writes it to the section's label.
 */
#include "Tarnvale/debug/GalleryFinder.h"

#include "Tarnvale/debug/GalleryLists.h"
#include "widgets/Controls/CachedTable.h"
#include "widgets/Controls/Label.h"
#include "widgets/Controls/PopUpWindow.h"

namespace KorrinGames {

using namespace Widgets::Controls;

GalleryFinder::GalleryFinder(GalleryLists* lists, Base* popUpParent) : FinderTextBox(lists), m_lists(lists)
{
    SetName(Name);
    ListBox* nodes = lists->list();
    const Widgets::Rect r = nodes->GetBounds();
    SetBounds(r.x, r.y, r.w, BoxHeight);
    // The list gives up the box's height and a gap of 2: at y 10 and 100 high it becomes y 32 and
    // 78 high.
    nodes->SetBounds(r.x, r.y + BoxHeight + 2, r.w, r.h - BoxHeight - 2);

    m_popUp = new PopUpWindow(popUpParent);
    m_popUp->SetTitle(Title);
    m_popUp->SetShowTitle(false);
    m_popUp->Hide();
    m_results = new CachedListBox(m_popUp);
    m_results->Dock(Widgets::Pos::Fill);
    // The names are copied once, here, so rows added to the node list later are not found. The
    // name doubles as the key that found() looks up.
    for (Base* child : nodes->GetTable()->GetChildren())
        m_results->AddItem(child->GetName(), child->GetName());
    m_popUp->SetTarget(this, Widgets::Pos::Top);
    resultList = m_results;
    resultPopUp = m_popUp;

    onTextChanged.Add(this, &GalleryFinder::typed);
    m_results->onRowSelected.Add(this, &GalleryFinder::found);
}

void GalleryFinder::typed(Base*)
{
    // Empty text hides the pop-up without touching the filter.
    if (GetText().empty()) {
        m_popUp->Hide();
        return;
    }
    m_results->Filter(GetText(), 0);
    m_popUp->Show();
}

void GalleryFinder::found(Base*)
{
    Layout::TableRow* row = m_results->GetSelectedRow();
    if (!row)
        return;
    ListBox* nodes = m_lists->list();
    nodes->SelectRow(nodes->GetTable()->FindRow(row->GetName()));
    m_lists->picked()->SetText(row->GetName(), true);
}

} // namespace KorrinGames
