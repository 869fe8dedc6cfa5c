/*
 * Lists the templates of the TemplateManager by scope: each scope has a row here, and selecting it
 * opens a pop-up with that scope's templates. Browse() rebuilds everything, and addSublist()
 * enters each scope's pop-up and list in two maps under the same symbol. The maps hold plain
 * pointers to widgets that live on the canvas, so OnPopUpDeleted() drops the matching entries when
 * a pop-up goes. A picked template row is handed to the WidgetManager.
 */
#include "ui/korred/browsers/TemplateList.h"

#include "core/TemplateManager.h"
#include "ui/korred/root/WidgetManager.h"
#include "widgets/Controls/Canvas.h"
#include "widgets/Controls/PopUpWindow.h"

#include <cstring>
#include <set>
#include <vector>

namespace Widgets::Controls {

namespace {

// Orders symbols by their text, so that walking a map or set yields the rows in alphabetical
// order, capitals before lower-case letters.
struct TemplateListByText {
    bool operator()(KRN::Symbol a, KRN::Symbol b) const { return std::strcmp(a.c_str(), b.c_str()) < 0; }
};

} // namespace

TemplateList::TemplateList(Base* parent) : ListBox(parent) {}

// The pop-ups belong to the canvas, which may have deleted them already
// (its release deletes its children without telling anyone).
TemplateList::~TemplateList()
{
    m_popUps.clear();
    m_lists.clear();
}

// The pop-ups live on the canvas, not in the list: each build deletes the
// ones it made before, so that refreshes do not pile them up.
void TemplateList::DeletePopUps()
{
    // Taken first: each deletion tells OnPopUpDeleted.
    const std::map<KRN::Symbol, PopUpWindow*> popUps = std::move(m_popUps);
    // A moved-from map is valid but its contents are unspecified, so it is emptied explicitly.
    m_popUps.clear();
    m_lists.clear();
    for (const auto& [group, popUp] : popUps)
        if (!popUp->IsDeleted())
            popUp->DelayedDelete();
}

void TemplateList::OnPopUpDeleted(Base* popUp)
{
    // The event names only the widget, so the entry is searched by value.
    for (auto it = m_popUps.begin(); it != m_popUps.end(); ++it)
        if (it->second == popUp) {
            // This must come first: the key belongs to the entry that the next line erases.
            m_lists.erase(it->first);
            m_popUps.erase(it);
            return;
        }
}

void TemplateList::Browse()
{
    Clear();
    DeletePopUps();
    // The old rows and pop-ups are already gone here, so without a TemplateManager the list is
    // left empty.
    if (!::Singleton<KRN::TemplateManager>::exists())
        return;
    std::map<KRN::Symbol, KRN::TemplateBase*, TemplateListByText> byName;
    for (const auto& [name, templ] : ::Singleton<KRN::TemplateManager>::instance()->templates())
        if (templ && !name.empty())
            byName.emplace(name, templ);
    // Many templates can share a scope; the set leaves one entry, and so one row, for each.
    std::set<KRN::Symbol, TemplateListByText> groups;
    for (const auto& [name, templ] : byName)
        groups.insert(KRN::Symbol(templ->scope));
    for (KRN::Symbol group : groups)
        if (!m_lists.count(group))
            addSublist(nullptr, group);
    for (const auto& [name, templ] : byName) {
        // The loop above made a list for every scope in byName. For a missing scope, operator[]
        // would insert a null pointer that the next line dereferences.
        ListBox* list = m_lists[KRN::Symbol(templ->scope)];
        Layout::TableRow* row = list->AddItem(name.c_str(), name.c_str());
        row->onRowSelected.Add(this, &TemplateList::onTemplateSelected);
    }
}

void TemplateList::addSublist(Base*, KRN::Symbol group)
{
    auto* popUp = new PopUpWindow(GetCanvas());
    m_popUps[group] = popUp;
    popUp->onDeleted.Add(this, &TemplateList::OnPopUpDeleted);
    popUp->SetTitle(group.c_str());
    popUp->Dock(Pos::None);
    popUp->SetHidden(true);
    popUp->SetSize(200, 300);
    popUp->SetDeleteOnClose(false);
    auto* list = new ListBox(popUp);
    list->Dock(Pos::Fill);
    list->UserData = const_cast<char*>(group.c_str());
    m_lists[group] = list;
    // The row's name is the group's text, which onGroupSelected() turns back into the symbol that
    // finds the pop-up.
    Layout::TableRow* row = AddItem(group.c_str(), group.c_str());
    row->onRowSelected.Add(this, &TemplateList::onGroupSelected);
    row->UserData = const_cast<char*>(group.c_str());
    // Direction 2: beside the row, to its right.
    popUp->SetTarget(row, 2);
}

// All pop-ups are hidden first, so only the chosen group's stays open and a null row closes them
// all.
void TemplateList::onGroupSelected(Base* row)
{
    for (auto& [group, popUp] : m_popUps)
        popUp->SetHidden(true);
    if (!row)
        return;
    const auto found = m_popUps.find(KRN::Symbolize(row->GetName().c_str()));
    if (found != m_popUps.end())
        found->second->SetHidden(false);
}

void TemplateList::onTemplateSelected(Base* row)
{
    if (row && ::Singleton<KRN::WidgetManager>::exists())
        ::Singleton<KRN::WidgetManager>::instance()->onTemplateInstantiateClicked(row);
}

// Gives the selected scope, not a template: the templates are rows of the pop-up lists, which keep
// their own selection.
String TemplateList::GetSelectedRowText()
{
    Layout::TableRow* row = GetSelectedRow();
    return row ? row->GetText(0) : String();
}

// Uses find() because operator[] would add a null entry for an unknown group, which
// onGroupSelected() would then dereference.
PopUpWindow* TemplateList::groupPopUp(KRN::Symbol group) const
{
    const auto found = m_popUps.find(group);
    return found != m_popUps.end() ? found->second : nullptr;
}

ListBox* TemplateList::groupList(KRN::Symbol group) const
{
    const auto found = m_lists.find(group);
    return found != m_lists.end() ? found->second : nullptr;
}

} // namespace Widgets::Controls
