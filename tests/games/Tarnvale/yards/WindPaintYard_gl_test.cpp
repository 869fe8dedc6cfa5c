// The windPaintYard's cases on its yard level ("yard_windPaintYard"): a
// 20 x 20 grid of calm cells under a wind-stream drawer, painted in the
// editor's wind mode by the window's events; the GPU copy of the grid
// follows the brush, and a save writes the painted forces.
#include "games/Tarnvale/yards/EditorYardLevel.h"
#include "games/Tarnvale/yards/EditorScreenAside.h"

#include "components/particlesystems/ForceGridTexture.h"
#include "components/particlesystems/GpuWindStreamsDraw.h"
#include "components/spatial/ForceGrid.h"
#include "gameflow/PackageManager.h"
#include "graphics/Texture.h"
#include "graphics/TextureManager.h"
#include "ui/korred/modes/wind/ForceGridEditor.h"
#include "ui/korred/modes/wind/ForceGridEditorController.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

using namespace KRN;
using namespace KRN::Test;

namespace {

class WindPaintYard : public WindowEventsOn<YardLevel> {
protected:
    WindPaintYard() : WindowEventsOn(64) {}

    void SetUp() override
    {
        WindowEventsOn::SetUp();
        loadYard("windPaintYard");
        findGrid();
    }
    void findGrid()
    {
        Node* node = nodeNamed("forceGrid");
        grid = node ? node->getComponent<ForceGrid>() : nullptr;
        texture = the<TextureManager>()->getIfLoaded(FixedSymbolize(ForceGridTexture::Name));
    }
    void TearDown() override
    {
        if (Singleton<GUIManager>::exists())
            the<GUIManager>()->setActive(false);
        Singleton<GUIManager>::destroyInstance();
        if (!saveFolder.empty())
            std::filesystem::remove_all(saveFolder);
        WindowEventsOn::TearDown();
    }

    // A cell's centre in window pixels of the director's camera (y up).
    V2i pixelOfCell(u32 x, u32 y) const
    {
        const V2f s = manager->directorsCam()->worldToScreen(grid->cellCenter(x, y));
        return V2i(int(std::lround(s.x)), int(std::lround(s.y)));
    }

    std::vector<V2f> texels() const
    {
        std::vector<V2f> rg(size_t(texture->width()) * texture->height(), V2f(-1.0f));
        glBindTexture(GL_TEXTURE_2D, texture->glTexture());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RG, GL_FLOAT, rg.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return rg;
    }
    std::vector<V2f> cells() const
    {
        std::vector<V2f> forces;
        for (const ForceGrid::GridPoint& c : grid->cells())
            forces.push_back(c.staticForce);
        return forces;
    }
    V2f force(u32 x, u32 y) const { return grid->cells()[x + y * grid->gridSize().x].staticForce; }

    // Half a unit per pixel about the origin: the whole grid's width in
    // 64 pixels but for a cell at each side; a frame of the game's loop
    // then, the editor's update among it.
    void viewTheGrid(V2f centre = V2f(0.0f, 0.0f))
    {
        viewEditor(centre, 32.0f);
        FrameDriver::frame();
    }

    ForceGrid* grid = nullptr;
    Texture* texture = nullptr;
    std::filesystem::path saveFolder;
};

} // namespace

// Ctrl+E, Ctrl+4, F held and a drag along row 10 from cell 5 to cell 12:
// the cells under the drag blow east at the brush force, the texture the
// wind streams read holds the same forces, a save writes them to the
// level's force file, and Shift+X calms cells and texels alike.
TEST_F(WindPaintYard, APaintedDragReachesTheStreamsTextureAndTheSavedForceFile)
{
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->gridSize(), V2u(20, 20));
    ASSERT_NE(texture, nullptr) << "the wind streams made the grid's texture";
    ASSERT_EQ(texture->width(), 20u);
    EXPECT_EQ(texels(), cells());

    GUIManager* gui = editorOn();
    ASSERT_TRUE(gui->active());
    key(Key::NUM4, true);
    ASSERT_EQ(gui->mode(), Mode::Forced);
    ForceGridEditor* ed = gui->forceGridEditor();
    ASSERT_EQ(gui->currentEditor(), ed);
    ASSERT_EQ(ed->forceGrid(), grid);
    auto* panel = the<WidgetManager>()->forceGridPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->listening()) << "the mode's panel is shown";
    putEditorScreenAside();
    viewTheGrid();

    keyDown(Key::F);
    ASSERT_TRUE(ed->setForceMode());
    moveTo(pixelOfCell(5, 10));
    button(pixelOfCell(5, 10), true);
    for (u32 x = 6; x <= 12; ++x)
        moveTo(pixelOfCell(x, 10));
    button(pixelOfCell(12, 10), false);
    keyUp(Key::F);
    EXPECT_FALSE(ed->setForceMode());

    for (u32 x = 5; x <= 12; ++x)
        EXPECT_EQ(force(x, 10), V2f(2.5f, 0.0f)) << "cell " << x;
    EXPECT_EQ(force(10, 14), V2f(0.0f)) << "beyond the brush";
    EXPECT_EQ(texels(), cells()) << "the streams read what was painted";
    EXPECT_FLOAT_EQ(ed->hoverForce, 2.5f);

    // Saved into a package of the user's own.
    saveFolder = std::filesystem::temp_directory_path() / ("windPaint-" + std::to_string(::getpid()));
    PackageManager* packages = the<PackageManager>();
    Package own;
    own.name = FixedSymbolize("windPaintOwn");
    own.dataFolder = FixedSymbolize((saveFolder.string() + "/").c_str());
    Package* yards = packages->activePackage();
    own.globalFolder = yards->globalFolder;
    own.editable = true;
    packages->activate(packages->addPackage(own), false);
    key(Key::S, true);
    std::ifstream file(saveFolder / "forcegrids" / "yard_windPaintYard.bfg", std::ios::binary);
    ASSERT_TRUE(file.good());
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 400u * 8u);
    std::vector<V2f> saved(400);
    std::memcpy(saved.data(), bytes.data(), bytes.size());
    EXPECT_EQ(saved, cells());
    packages->activate(yards, false);

    key(Key::X, false, true);
    EXPECT_EQ(cells(), std::vector<V2f>(400, V2f(0.0f)));
    EXPECT_EQ(texels(), cells()) << "the texture is calm again";
}

// A brush on the last column rewrites only the columns it covers (16 to 19
// for width 3), and only in the texture's rows under it; Shift+A and M,
// which change cells anywhere, rewrite the whole texture.
TEST_F(WindPaintYard, TheBrushUploadsOnlyItsSquareOfCells)
{
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(texture, nullptr);
    GUIManager* gui = editorOn();
    ASSERT_TRUE(gui->active());
    gui->setEditorMode(Mode::Forced);
    ForceGridEditor* ed = gui->forceGridEditor();
    ASSERT_EQ(ed->forceGrid(), grid);
    // Cells changed behind the texture's back: it does not know them yet.
    for (ForceGrid::GridPoint& c : grid->cells())
        c.staticForce = V2f(1.0f, 2.0f);
    ed->updateForceGridTexture(grid->cellCenter(19, 10), 3.0f);
    const std::vector<V2f> rg = texels();
    for (u32 y = 0; y < 20; ++y)
        for (u32 x = 0; x < 20; ++x) {
            const bool under = x >= 16 && y >= 7 && y <= 13;
            EXPECT_EQ(rg[x + y * 20], under ? V2f(1.0f, 2.0f) : V2f(0.0f)) << x << ", " << y;
        }
    // Wholly outside the grid nothing is uploaded.
    for (ForceGrid::GridPoint& c : grid->cells())
        c.staticForce = V2f(3.0f, 3.0f);
    ed->updateForceGridTexture(grid->cellCenter(19, 10) + V2f(20.0f, 0.0f), 3.0f);
    EXPECT_EQ(texels(), rg);

    // The keys that change cells outside the brush rewrite the whole texture.
    for (u32 y = 0; y < 20; ++y)
        for (u32 x = 0; x < 20; ++x)
            grid->cells()[x + y * 20].staticForce = V2f(float(x % 3), float(y % 4));
    const std::vector<V2f> uneven = cells();
    ASSERT_TRUE(ed->onKeyPressed(Key::A, false, false, true));
    EXPECT_NE(cells(), uneven) << "Shift+A smoothed the grid";
    EXPECT_EQ(texels(), cells()) << "and the texture with it";
    for (ForceGrid::GridPoint& c : grid->cells())
        c.staticForce = V2f(1.0f, 2.0f);
    // The yard's ground buries rows 2 and 3 (y -16 and -14).
    ASSERT_TRUE(ed->onKeyPressed(Key::M, false, false, false));
    EXPECT_EQ(force(10, 3), V2f(0.0f));
    EXPECT_EQ(force(10, 4), V2f(1.0f, 2.0f));
    EXPECT_EQ(texels(), cells()) << "M rewrote the texture";
}

// The wind level's demo: its cliff at the west edge and the streams over
// the level; with the editor on, Ctrl+4 and F held, a drag up the cliff's
// face paints an updraft that the streams' texture holds at once, and
// Shift+wheel widens the brush.
namespace {

class WindLevelPainting : public WindPaintYard {
protected:
    void SetUp() override
    {
        YardLevel::SetUp();
        loadLevel("wind");
        findGrid();
    }
};

} // namespace

TEST_F(WindLevelPainting, TheCliffTakesAPaintedUpdraftAndShiftWheelWidensTheBrush)
{
    ASSERT_NE(grid, nullptr);
    Node* cliff = nodeNamed("paintCliff");
    ASSERT_NE(cliff, nullptr);
    ASSERT_NE(cliff->getComponent<Box2dBody>(), nullptr);
    Node* streams = nodeNamed("paintStreams");
    ASSERT_NE(streams, nullptr);
    ASSERT_NE(streams->getComponent<GpuWindStreamsDraw>(), nullptr);
    ASSERT_NE(texture, nullptr) << "the streams read the grid's texture";

    GUIManager* gui = editorOn();
    key(Key::NUM4, true);
    ForceGridEditor* ed = gui->forceGridEditor();
    ASSERT_EQ(gui->currentEditor(), ed);
    ASSERT_EQ(ed->forceGrid(), grid);
    putEditorScreenAside();
    viewTheGrid(V2f(-4.0f, -3.0f));

    // Up the face, a cell in front of it (column 4 lies at x -6).
    keyDown(Key::F);
    moveTo(pixelOfCell(4, 6));
    button(pixelOfCell(4, 6), true);
    for (u32 y = 7; y <= 14; ++y)
        moveTo(pixelOfCell(4, y));
    button(pixelOfCell(4, 14), false);
    keyUp(Key::F);
    for (u32 y = 7; y <= 14; ++y)
        EXPECT_EQ(force(4, y), V2f(0.0f, 2.5f)) << "row " << y;
    EXPECT_EQ(texels(), cells());

    keyDown(Key::LSHFT, false, true);
    wheel(1.0f);
    keyUp(Key::LSHFT);
    EXPECT_NE(ed->brushWidth, 3.0f) << "the brush widens by a notch";
    // A notch is 8,000,000 wheel units, a hundred-millionth of a width each.
    EXPECT_NEAR(ed->brushWidth, 3.0f, 0.0801f);
}
