#pragma once

#include "base/Symbol.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace KRN {

class Node;

// The kinds of editable things the editor's finder searches.
enum class ItemType : int { Material = 0, Node = 1, Template = 2, Component = 3, Property = 4 };

// The editor's search index over names (functions with file-level state).
// A level load only invalidates it; the first search after that indexes the
// whole level, later edits keep it up to date without a full rebuild.
namespace NameDatabase {

struct Key {
    Symbol name;
    ItemType type = ItemType::Material;
    // By kind, then by name in byte order (the empty name first).
    bool operator<(const Key& o) const;
};

struct Entry {
    std::string lowerName;
    ItemType type = ItemType::Material;
    Symbol name;
};

using Results = std::vector<std::pair<ItemType, Symbol>>;

// Materials live above the kernel: their owner installs the source of their
// names (an empty function removes it).
using MaterialNameSource = std::function<void(std::vector<Symbol>& out)>;
// Returns the source it replaces.
MaterialNameSource setMaterialNameSource(MaterialNameSource source);

void init();
void shutdown();
// Empties the index and marks it for a rebuild at the next search.
void clear();
// Indexes the node's full name, its saved node properties, its components and
// their properties. Nothing happens while the index awaits a rebuild.
void addNode(Node* node);
// Drops the node's names and those of its subtree, components and properties.
void removeNode(Node* node);
void updateNode(Node* node);
// Fills results with the best matches, best first, at most maxResults of them
// (0: no limit); returns how many names matched in all.
int find(const char* query, const char* exclusions, Results* results, int maxResults);

// For tests and the editor: index a single name.
void addName(Symbol name, ItemType type);
} // namespace NameDatabase

} // namespace KRN
