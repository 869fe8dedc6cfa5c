#pragma once

#include "memory/ObjectPool.h"

namespace KRN {

// Whether a node is selected in the level editor, for the layers below it:
// the editor's manager answers (its object selection); false while nothing
// answers.
class EditorSelection {
public:
    using Query = bool (*)(PoolHandle node);
    static bool isSelected(PoolHandle node);
    // Replaces the question (null for none) and returns the one before.
    static Query setQuery(Query query);
};

} // namespace KRN
