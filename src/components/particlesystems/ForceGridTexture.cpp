/*
 * Turns the static forces of the level's wind grid into a two-channel float texture and keeps it
 * in step with later edits. acquire is the way in for effects: it returns the loaded texture or
 * checks the GL features, finds the grid and calls build. update then rewrites a rectangle of
 * texels in place and does nothing while no texture is loaded. The texture manager holds the
 * single shared texture under Name, so build and update find it by that name.
 */
#include "components/particlesystems/ForceGridTexture.h"

#include "components/particlesystems/GpuEffects.h"
#include "components/spatial/ForceGrid.h"
#include "core/Node.h"
#include "core/Notices.h"
#include "graphics/Texture.h"
#include "graphics/TextureManager.h"
#include "platform/os/Logger.h"

#include <GL/glew.h>

#include <algorithm>
#include <vector>

namespace KRN::ForceGridTexture {

namespace {

// The static forces of the cells in the rectangle, row by row.
std::vector<float> staticForces(const ForceGrid& grid, u32 x0, u32 y0, u32 x1, u32 y1)
{
    // The rectangle must lie inside the grid with x0 <= x1 and y0 <= y1, as the unsigned
    // differences would wrap otherwise; both callers see to that.
    std::vector<float> pairs;
    pairs.reserve(size_t(x1 - x0) * (y1 - y0) * 2);
    const u32 width = grid.gridSize().x;
    for (u32 y = y0; y < y1; ++y)
        for (u32 x = x0; x < x1; ++x) {
            // Cells are stored row by row over the full grid, so the stride is the grid's width,
            // not the rectangle's: with width 10, cell (3, 2) is at index 23.
            const ForceGrid::GridPoint& cell = grid.cells()[size_t(y) * width + x];
            pairs.push_back(cell.staticForce.x);
            pairs.push_back(cell.staticForce.y);
        }
    return pairs;
}

} // namespace

ForceGrid* levelGrid()
{
    Node* node = Node::find(FindSymbol("forceGrid"));
    if (!node)
        return nullptr;
    return static_cast<ForceGrid*>(node->getComponentByType(ForceGrid::_info.type, false));
}

V2f gridOffset(const ForceGrid& grid)
{
    // For 20 x 10 cells of side 0.5 on a node at (3, 1) the extent is (10, 5) and the result (2,
    // 1.5). The grid must sit on a node, since its owner is used without a test.
    const V2f extent = V2f(float(grid.gridSize().x), float(grid.gridSize().y)) * grid.cellSize();
    return extent * 0.5f - grid.owner()->position();
}

Texture* build(const ForceGrid& grid)
{
    TextureManager* textures = Singleton<TextureManager>::instance();
    const FixedSymbol name = FixedSymbolize(Name);
    if (Texture* loaded = textures->getIfLoaded(name))
        return loaded;
    const V2u size = grid.gridSize();
    // A cell array shorter than the grid size claims would make staticForces read past its end.
    if (size.x == 0 || size.y == 0 || grid.cells().size() < size_t(size.x) * size.y)
        return nullptr;
    Texture::Def def;
    def.numChannels = 2;
    def.width = uint16_t(size.x);
    def.height = uint16_t(size.y);
    Texture* texture = textures->load(name, &def);
    if (!texture || !texture->glTexture())
        return texture;
    const std::vector<float> pairs = staticForces(grid, 0, 0, size.x, size.y);
    // The caller's 2D binding on the active unit is saved here and put back after the upload.
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, texture->glTexture());
    // A row takes 8 bytes per cell, a multiple of 4 at any width, so the rows in `pairs` need no
    // padding.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RG32F, GLsizei(size.x), GLsizei(size.y), 0, GL_RG, GL_FLOAT, pairs.data());
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    return texture;
}

Texture* acquire(Component* who)
{
    if (Texture* loaded = Singleton<TextureManager>::instance()->getIfLoaded(FixedSymbolize(Name)))
        return loaded;
    // One flag serves all three messages: after the first report the others stay silent too,
    // though the texture is still tried again at each call.
    static bool reported = false;
    auto report = [who](const char* text) {
        if (reported)
            return;
        reported = true;
        KRN_LOG("* %s", text);
        if (who)
            Notices::notify(WarnLevel::Warning, text, who);
    };
    if (!GpuEffects::floatTexturesAvailable()) {
        report("float textures are not available: the particles draw without wind");
        return nullptr;
    }
    const ForceGrid* grid = levelGrid();
    if (!grid) {
        report("there is no node \"forceGrid\" with a ForceGrid: the particles draw without wind");
        return nullptr;
    }
    Texture* texture = build(*grid);
    if (!texture)
        report("the force grid has no cells: the particles draw without wind");
    return texture;
}

void update(const ForceGrid& grid, u32 x0, u32 y0, u32 x1, u32 y1)
{
    Texture* texture = Singleton<TextureManager>::instance()->getIfLoaded(FixedSymbolize(Name));
    const V2u size = grid.gridSize();
    // Clamping the ends is enough, because a start beyond the grid then fails x0 >= x1. In a grid
    // 64 wide, columns [60, 70) become [60, 64).
    x1 = std::min(x1, size.x);
    y1 = std::min(y1, size.y);
    // A texture whose size differs from the grid's belongs to another layout, so the cell
    // positions would not match its texels.
    if (!texture || x0 >= x1 || y0 >= y1 || texture->width() != size.x || texture->height() != size.y)
        return;
    const std::vector<float> pairs = staticForces(grid, x0, y0, x1, y1);
    texture->uploadData(0, V2i(int(x0), int(y0)), V2i(int(x1 - x0), int(y1 - y0)), GL_RG, GL_FLOAT, pairs.data());
}

} // namespace KRN::ForceGridTexture
