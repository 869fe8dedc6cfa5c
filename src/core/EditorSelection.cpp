#include "core/EditorSelection.h"

namespace KRN {

namespace {

// Constant-initialised: the editor installs it from a static initialiser.
EditorSelection::Query g_selectionQuery = nullptr;

} // namespace

bool EditorSelection::isSelected(PoolHandle node) { return g_selectionQuery && g_selectionQuery(node); }

void EditorSelection::setQuery(Query query) { g_selectionQuery = query; }

} // namespace KRN
