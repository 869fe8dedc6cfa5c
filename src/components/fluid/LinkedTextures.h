#pragma once

#include "base/Symbol.h"
#include "math/Types.h"

#include <array>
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

// A drawer's view of the two state textures of a simulation: the names
// derived from "linkedTextures" and, for each, the name of the texture its
// first draw found: its own, or the default texture's when no texture of
// that name was loaded (kept from then on). No texture is held across draws:
// each draw looks the found name up again, because the texture manager frees
// a simulation's texture when the simulation makes its framebuffer anew at
// another size.
struct LinkedTextures {
    // Derives the two names and forgets the textures found so far.
    void setBase(Symbol name);
    // Forgets the textures found and the last draw's.
    void forget();
    // Binds texture `index` on unit 2 for the coming draw and writes its size
    // to `dimUniform`.
    void bindForDraw(u8 index, i32 dimUniform);
    // Clears unit 2 after the draw.
    static void unbind();

    Symbol base;
    std::array<FixedSymbol, 2> names;
    std::array<FixedSymbol, 2> found;
    // The name of the texture the last draw sampled (empty before the first draw).
    FixedSymbol lastDrawn;
};

} // namespace KRN
