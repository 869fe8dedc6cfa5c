#include "core/EditorSelection.h"

namespace KRN {

namespace {

// Constant-initialised: the editor installs it from a static initialiser.
EditorSelection::Query g_selectionQuery = nullptr;

} // namespace

bool EditorSelection::isSelected(PoolHandle node) { return g_selectionQuery && g_selectionQuery(node); }

EditorSelection::Query EditorSelection::setQuery(Query query)
{
    const Query before = g_selectionQuery;
    g_selectionQuery = query;
    return before;
}

} // namespace KRN
