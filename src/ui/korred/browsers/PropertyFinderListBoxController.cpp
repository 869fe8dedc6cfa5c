/*
 * Runs name searches for a finder box and lists the hits in a pop-up attached to it. Filter()
 * queries the name database, and AddItem() turns each hit into a row that owns an ItemReference
 * through UserData. The row and arrow handlers pass that reference to the WidgetManager, and
 * onDeleteUserData() frees it when the row goes. The pop-up can be deleted before the controller;
 * OnPopUpDeleted() then nulls both widget pointers, which later calls test before use.
 */
#include "ui/korred/browsers/PropertyFinderListBoxController.h"

#include "base/Singleton.h"
#include "ui/korred/inspector/rows/PropertyNodeBaseController.h"
#include "ui/korred/root/WidgetManager.h"
#include "ui/korred/toolkit/KorredSkin.h"
#include "widgets/Controls/ImageButton.h"
#include "widgets/Controls/Label.h"
#include "widgets/Controls/ListBox.h"
#include "widgets/Controls/PopUpWindow.h"
#include "widgets/Controls/Table.h"

#include <iterator>

namespace Widgets::Controllers {

namespace {

// Label prefixes by item kind: material, node, template, component, property.
constexpr const char* finderPrefixes[] = {"[M] ", "[N] ", "[T] ", "[C] ", "[P] "};

constexpr int finderStackIcon = 4;

// The row whose cell holds the control.
Controls::Layout::TableRow* finderRowOf(Controls::Base* control)
{
    // Starts at the control itself and climbs through the parents, because the arrow sits in a
    // cell and its direct parent need not be the row. Ends with null when no row encloses the
    // control.
    for (Controls::Base* c = control; c; c = c->GetParent())
        if (auto* row = dynamic_cast<Controls::Layout::TableRow*>(c))
            return row;
    return nullptr;
}

} // namespace

PropertyFinderListBoxController::PropertyFinderListBoxController(Controls::Base* finderBox) { Create(finderBox); }

PropertyFinderListBoxController::~PropertyFinderListBoxController() { Clear(); }

void PropertyFinderListBoxController::Create(Controls::Base* finderBox)
{
    m_PopUp = new Controls::PopUpWindow(finderBox->GetCanvas());
    m_PopUp->SetTarget(finderBox, Pos::Top);
    m_PopUp->SetHidden(true);
    m_PopUp->SetShowTitle(false);
    m_PopUp->Dock(Pos::None);
    m_PopUp->SetSize(312, 300);
    m_PopUp->onClosed.Add(this, &PropertyFinderListBoxController::OnClosed);
    m_PopUp->onDeleted.Add(this, &PropertyFinderListBoxController::OnPopUpDeleted);

    m_List = new Controls::ListBox(m_PopUp);
    // Column 0 holds the label and column 1 the arrow button.
    m_List->GetTable()->SetColumnCount(2);
    m_List->Dock(Pos::Fill);
    m_List->SetMouseInputEnabled(false);
}

void PropertyFinderListBoxController::OnPopUpDeleted(Controls::Base*)
{
    // The list is a child of the pop-up and goes with it, so both pointers are dropped together.
    m_PopUp = nullptr;
    m_List = nullptr;
}

void PropertyFinderListBoxController::OnFilter(Controls::Base* finderBox)
{
    if (auto* box = dynamic_cast<Controls::Label*>(finderBox))
        Filter(box->GetText(), MaxResults);
}

void PropertyFinderListBoxController::OnShow(Controls::Base* finderBox)
{
    if (Filtered(finderBox))
        SetHidden(false);
}

bool PropertyFinderListBoxController::Filtered(Controls::Base* box)
{
    auto* label = dynamic_cast<Controls::Label*>(box);
    if (!label)
        return false;
    // The comparison is exact: "Find" counts as no search text, while "find" does count as one.
    const String& text = label->GetText();
    return !text.empty() && text != "filter" && text != "Find";
}

void PropertyFinderListBoxController::Filter(const String& text, int limit)
{
    if (!m_List)
        return;
    // Cleared before the length test, so typing "abc" empties the list without a search.
    // m_LastSearch then keeps the earlier text, and Refresh() repeats that one.
    m_List->Clear();
    if (text.size() < MinSearchLength)
        return;
    // Stored before the search, so a text without hits is remembered too and Refresh() can find
    // something later. Refresh() passes m_LastSearch itself, which makes this a self-assignment.
    m_LastSearch = text;
    KRN::NameDatabase::Results results;
    KRN::NameDatabase::find(text.c_str(), ":/", &results, limit);
    for (const auto& [kind, name] : results)
        AddItem(name.c_str(), kind);
    if (results.empty()) {
        SetHidden(true);
        return;
    }
    m_List->GetTable()->QuickLayout();
    SetHidden(false);
}

String PropertyFinderListBoxController::Label(const char* name, KRN::ItemType kind)
{
    const int index = int(kind);
    // A kind outside the prefix table gets no prefix instead of reading past the array.
    const bool known = index >= 0 && index < int(std::size(finderPrefixes));
    String label = String(known ? finderPrefixes[index] : "") + (name ? name : "");
    // The prefix counts towards the length. A label of 50 characters loses the 10 from position 20
    // on, and the 5 of " ... " take their place: 20 + 5 + 20 = 45, so a cut label is longer than
    // the limit.
    if (label.size() > MaxLabelLength)
        label.replace(MaxLabelLength / 2, label.size() - MaxLabelLength, " ... ");
    return label;
}

Controls::Layout::TableRow* PropertyFinderListBoxController::AddItem(const char* name, KRN::ItemType kind)
{
    if (!m_List)
        return nullptr;
    // The label may be cut, so the full name is kept as the row's name, where GetSelectedRowText()
    // reads it.
    Controls::Layout::TableRow* row = m_List->AddItem(Label(name, kind), name ? name : "");
    row->SetColumnCount(2);
    // The row owns this allocation. onDeleteUserData(), attached below, is what frees it, so a row
    // made without that handler would leak it.
    row->UserData = new KRN::ItemReference(kind, KRN::Symbolize(name));
    // A kind without a colour of its own keeps the row's default background.
    if (const Color* color = Skin::KorredItemColor(int(kind)))
        row->SetBackgroundColor(*color);
    row->onRowSelected.Add(this, &PropertyFinderListBoxController::onRowSelected);
    row->onDeleted.Add(this, &PropertyFinderListBoxController::onDeleteUserData);

    auto* arrow = new Controls::ImageButton(row);
    arrow->SetIcon(finderStackIcon);
    arrow->Dock(Pos::Right | Pos::Top | Pos::KeepWidth | Pos::KeepHeight);
    arrow->SetMargin(Margin(0, 7, 0, 0));
    arrow->SetSize(11, 11);
    arrow->onPress.Add(this, &PropertyFinderListBoxController::onArrowPressed);
    row->SetCellContents(1, arrow, true);
    // The arrow's cell fills the row: clicks beside the arrow go to the row.
    if (Controls::Label* cell = row->GetCell(1)) {
        cell->Dock(Pos::Fill);
        cell->SetMouseInputEnabled(false);
    }
    return row;
}

void PropertyFinderListBoxController::Refresh()
{
    if (!m_LastSearch.empty())
        Filter(m_LastSearch, MaxResults);
}

void PropertyFinderListBoxController::Clear()
{
    if (m_List)
        m_List->Clear();
}

void PropertyFinderListBoxController::SetHidden(bool hidden)
{
    if (m_PopUp)
        m_PopUp->SetHidden(hidden);
}

String PropertyFinderListBoxController::GetSelectedRowText()
{
    Controls::Layout::TableRow* row = m_List ? m_List->GetSelectedRow() : nullptr;
    return row ? row->GetName() : String();
}

void PropertyFinderListBoxController::onRowSelected(Controls::Base* row)
{
    // The reference still belongs to the row and lives only as long as the row does.
    if (const auto* reference = static_cast<const KRN::ItemReference*>(row ? row->UserData : nullptr))
        ::Singleton<KRN::WidgetManager>::instance()->selectItem(*reference);
}

void PropertyFinderListBoxController::onArrowPressed(Controls::Base* button)
{
    // The event passes the button, but the reference is stored on the row around it.
    Controls::Layout::TableRow* row = finderRowOf(button);
    if (const auto* reference = static_cast<const KRN::ItemReference*>(row ? row->UserData : nullptr))
        ::Singleton<KRN::WidgetManager>::instance()->stackItem(*reference);
}

void PropertyFinderListBoxController::onDeleteUserData(Controls::Base* row)
{
    // A row is told twice when it is queued and then goes with its table.
    delete static_cast<KRN::ItemReference*>(row->UserData);
    // With the pointer nulled, the second notification deletes null, which does nothing; otherwise
    // the reference would be freed twice.
    row->UserData = nullptr;
}

} // namespace Widgets::Controllers
