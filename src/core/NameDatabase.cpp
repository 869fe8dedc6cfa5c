#include "core/NameDatabase.h"

namespace KRN::NameDatabase {

void init() {}

void shutdown() { clear(); }

void clear() {}

} // namespace KRN::NameDatabase
