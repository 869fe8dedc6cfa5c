#pragma once

#include "core/Symbol.h"

#include <string>

namespace KRN {

// The texture names a GPU simulation and its drawing components share: the
// base name, an underscore and the framebuffer's number. Built in full, never
// cut short: two long base names that differ only near their end must not
// end up naming the same textures.
inline FixedSymbol linkedTextureName(Symbol base, int index)
{
    std::string name = base.c_str();
    name += '_';
    name += std::to_string(index);
    return FixedSymbolize(name.c_str());
}

} // namespace KRN
