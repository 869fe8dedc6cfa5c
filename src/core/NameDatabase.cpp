#include "core/NameDatabase.h"

namespace KRN::NameDatabase {

void init() {}

void shutdown() { clear(); }

void clear() {}

void addNode(Node*) {}

void removeNode(Node*) {}

} // namespace KRN::NameDatabase
