#pragma once

namespace KRN {

// The editor's search index over names (functions with file-level state).
// Not built yet: the index fills from nodes, templates and materials once
// those exist; until then it stays empty.
namespace NameDatabase {
void init();
void shutdown();
// Empties the index.
void clear();
} // namespace NameDatabase

} // namespace KRN
