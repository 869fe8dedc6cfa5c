/*
 * Filters table rows by name, hiding those that do not match. The table keeps a lowered copy of
 * each row's name beside the row pointer, so a search lowers only its own text. Every path that
 * takes a row out must also drop its entry, or the next filter would follow a stale pointer. The
 * list box puts such a table in its scroll area and adjusts the scrolling around each filter.
 */
#include "widgets/Controls/CachedTable.h"

#include "widgets/Controls/ScrollControl.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace Widgets::Controls {

namespace Layout {

namespace {

String Lowered(const String& text)
{
    String lowered = text;
    // The cast matters: tolower is undefined for negative char values other than EOF.
    for (char& c : lowered)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

// Every character of the text in the key, in order. A character stays
// available to the next one, so a doubled letter may match a single one.
bool MatchesInOrder(const String& key, const String& text)
{
    size_t at = 0;
    for (char c : text) {
        // "btn" matches "button" at 0, 2 and 5; "nb" fails, as no b follows the n.
        at = key.find(c, at);
        if (at == String::npos)
            return false;
    }
    return true;
}

} // namespace

CachedTable::CachedTable(Base* parent) : Table(parent) {}

CachedTable::~CachedTable() { m_cache.clear(); }

TableRow* CachedTable::AddRow() { return nullptr; }

TableRow* CachedTable::AddRow(TableRow* row)
{
    if (!Table::AddRow(row))
        return nullptr;
    // The key is a snapshot: name the row before adding it, since a later SetName does not reach
    // the cache.
    m_cache.emplace_back(Lowered(row->GetName()), row);
    return row;
}

void CachedTable::Remove(TableRow* row)
{
    const auto at = std::find_if(m_cache.begin(), m_cache.end(), [row](const Entry& e) { return e.second == row; });
    if (at != m_cache.end())
        m_cache.erase(at);
    Table::Remove(row);
}

void CachedTable::Clear()
{
    m_cache.clear();
    Table::Clear();
}

void CachedTable::OnChildRemoved(Base* child)
{
    std::erase_if(m_cache, [child](const Entry& e) { return e.second == child; });
    Table::OnChildRemoved(child);
}

int CachedTable::Filter(const String& text, int limit)
{
    if (limit == 0)
        limit = INT_MAX;
    // Compared before lowering, so "Filter" is searched for as text. The limit does not apply
    // here.
    if (text.empty() || text == "filter") {
        for (const Entry& e : m_cache)
            e.second->SetHidden(false);
        QuickLayout();
        onLayouted.Call(this);
        return int(m_cache.size());
    }
    const String lowered = Lowered(text);
    int count = 0;
    for (const Entry& e : m_cache) {
        // Once the limit is reached the rest are hidden untested, so the result is capped: five
        // matches with limit 2 return 2.
        if (count >= limit) {
            e.second->SetHidden(true);
            continue;
        }
        e.second->SetHidden(false);
        if (MatchesInOrder(e.first, lowered))
            ++count;
        else
            e.second->SetHidden(true);
    }
    QuickLayout();
    onLayouted.Call(this);
    return count;
}

std::vector<CachedTable::Entry> CachedTable::GetVisibleRows(int n)
{
    std::vector<Entry> rows;
    for (const Entry& e : m_cache) {
        // Zero or a negative n returns all visible rows.
        if (n > 0 && int(rows.size()) >= n)
            break;
        if (!e.second->Hidden())
            rows.push_back(e);
    }
    return rows;
}

} // namespace Layout

CachedListBox::CachedListBox(Base* parent) : ListBox(parent)
{
    m_cachedTable = new Layout::CachedTable(this);
    m_cachedTable->Dock(Pos::Top);
    m_cachedTable->SetColumnCount(1);
    SetTable(m_cachedTable);
}

CachedListBox::~CachedListBox() = default;

int CachedListBox::Filter(const String& text, int limit)
{
    GetScrollControl()->ScrollToTop();
    const int count = m_cachedTable->Filter(text, limit);
    // Filtering has changed which rows show, so the bars are updated only afterwards.
    GetScrollControl()->UpdateScrollBars();
    return count;
}

std::vector<Layout::CachedTable::Entry> CachedListBox::GetVisibleRows(int n) { return m_cachedTable->GetVisibleRows(n); }

} // namespace Widgets::Controls
