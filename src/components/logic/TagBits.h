#pragma once

#include "base/Symbol.h"
#include "math/Types.h"

#include <vector>

namespace KRN::TagBits {

// The enum the game names its node tags in.
constexpr int32_t TagsEnum = 77;

// The bit of a tag name in the enum "Tags"; 0 for a name it does not define
// (or while the enum is missing).
u64 of(FixedSymbol name);
// The bits of all the names.
u64 of(const std::vector<FixedSymbol>& names);
// A combination of names joined by "+", each piece trimmed ("bird + small");
// pieces the enum does not define add nothing.
u64 ofCombination(Symbol text);

} // namespace KRN::TagBits
