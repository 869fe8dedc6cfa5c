#pragma once

#include "math/Types.h"

namespace KRN {

class Component;
class ForceGrid;
class Texture;

// The texture "forceGridTexture": one GL_RG32F texel per cell of the level's
// wind grid (the ForceGrid on the node "forceGrid"), holding the cell's
// static force, row 0 first. Every GPU effect that reads the wind takes it
// from here: the first one builds it, the others find it loaded.
namespace ForceGridTexture {

inline constexpr const char* Name = "forceGridTexture";

// The level's wind grid: the component of exactly the type ForceGrid on the
// node named "forceGrid", or null.
ForceGrid* levelGrid();

// Where the shaders find the grid's cells from the world origin: half the
// cells' extent less the position of the grid's node (add a drawer's own
// position to see them from it).
V2f gridOffset(const ForceGrid& grid);

// The loaded texture, built from the level's grid when it is not loaded yet.
// Without a grid or float textures there is no texture: that is reported
// once (naming `who`) and the caller draws without wind.
Texture* acquire(Component* who);

// Builds the texture from this grid under the name, replacing nothing: a
// loaded texture of the name is returned as it is.
Texture* build(const ForceGrid& grid);

// Rewrites the texels of the cells in columns [x0, x1) and rows [y0, y1)
// from the grid (the force-grid editor paints through this).
void update(const ForceGrid& grid, u32 x0, u32 y0, u32 x1, u32 y1);

} // namespace ForceGridTexture

} // namespace KRN
