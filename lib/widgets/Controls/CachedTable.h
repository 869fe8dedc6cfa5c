#pragma once

#include "widgets/Controls/ListBox.h"
#include "widgets/Controls/Table.h"

#include <utility>
#include <vector>

namespace Widgets::Controls {

namespace Layout {

// A table that narrows its rows by hiding them: beside the rows it keeps
// their names lower-cased, in the order the rows were added. A row's key is
// taken when it is added; renaming it later does not change it.
class CachedTable : public Table {
public:
    using Entry = std::pair<String, TableRow*>;

    explicit CachedTable(Base* parent);
    ~CachedTable() override;

    // Rows are made by the caller and added with AddRow(row): this adds none.
    TableRow* AddRow() override;
    // The row's name must be set before.
    TableRow* AddRow(TableRow* row) override;
    void Remove(TableRow* row) override;
    void Clear() override;

    // Shows the rows whose keys hold the text's letters in order (gaps
    // allowed, case ignored), at most limit of them (0: no limit), hides the
    // rest and returns how many it shows. An empty text or exactly "filter"
    // shows every row.
    virtual int Filter(const String& text, int limit);

    // The entries of the shown rows in order; at most n when n is positive.
    std::vector<Entry> GetVisibleRows(int n);

    const std::vector<Entry>& GetCache() const { return m_cache; }

protected:
    // Also a row deleted or moved away by others leaves the cache.
    void OnChildRemoved(Base* child) override;

private:
    std::vector<Entry> m_cache;
};

} // namespace Layout

// A list box over a cached table.
class CachedListBox : public ListBox {
public:
    explicit CachedListBox(Base* parent);
    ~CachedListBox() override;

    // Scrolls to the top, filters the table and updates the bars.
    virtual int Filter(const String& text, int limit);

    std::vector<Layout::CachedTable::Entry> GetVisibleRows(int n);

    Layout::CachedTable* GetCachedTable() const { return m_cachedTable; }

private:
    Layout::CachedTable* m_cachedTable = nullptr;
};

} // namespace Widgets::Controls
