/*
 * Maps tag names to the bits of a 64-bit mask through the values of the tag enum; whatever the
 * enum cannot answer counts as 0, so results can be ORed without checks.
 */
#include "components/logic/TagBits.h"

#include "core/Enum.h"
#include "utils/StringUtils.h"

#include <string>

namespace KRN::TagBits {

u64 of(FixedSymbol name)
{
    const Enum* tags = Enum::get(TagsEnum);
    return tags && !name.empty() ? tags->getValue(name) : 0;
}

u64 of(const std::vector<FixedSymbol>& names)
{
    // An empty list gives 0, and a name listed twice still sets its bit once, since values are
    // ORed and not added.
    u64 mask = 0;
    for (FixedSymbol name : names)
        mask |= of(name);
    return mask;
}

u64 ofCombination(Symbol text)
{
    if (text.empty())
        return 0;
    const Enum* tags = Enum::get(TagsEnum);
    if (!tags)
        return 0;
    u64 mask = 0;
    for (const std::string& piece : StringUtils::splitString(text.c_str(), "+", true))
        if (!piece.empty())
            // A name nobody interned is no label of the enum either.
            if (FixedSymbol label = FindFixedSymbol(piece.c_str()); !label.empty())
                mask |= tags->getValue(label);
    return mask;
}

} // namespace KRN::TagBits
