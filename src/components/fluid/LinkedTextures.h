#pragma once

#include "core/Symbol.h"
#include "math/Types.h"

#include <array>
#include <string>

namespace KRN {

class Texture;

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
// derived from "linkedTextures" and the textures, looked up by name at the
// first draw that needs them and kept from then on (the default texture
// included).
struct LinkedTextures {
    // Derives the two names and forgets the textures taken so far.
    void setBase(Symbol name);
    // Forgets the textures taken and the last draw's.
    void forget();
    // Binds texture `index` on unit 2 for the coming draw and writes its size
    // to `dimUniform`.
    void bindForDraw(u8 index, i32 dimUniform);
    // Clears unit 2 after the draw.
    static void unbind();

    Symbol base;
    std::array<FixedSymbol, 2> names;
    std::array<Texture*, 2> textures{};
    // The texture the last draw sampled (null before the first draw).
    const Texture* lastDrawn = nullptr;
};

} // namespace KRN
