// The path yard's cases on its level ("yard_pathYard"): the path mode by the
// window's events over the cyan plate, and the save of what it edited; the
// plate's fill through a drag across its own side; the meadow's fence and
// the cliffs' rock face under the same mode.
#include "games/Tarnvale/yards/EditorYardLevel.h"
#include "games/Tarnvale/yards/EditorScreenAside.h"

#include "actions/UndoManager.h"
#include "components/geometry/Path.h"
#include "components/rendering/FilledPathRenderer.h"
#include "core/Layer.h"
#include "gameflow/PackageManager.h"
#include "ui/korred/modes/ObjectSelection.h"
#include "ui/korred/modes/path/PathEditor.h"

#include <tinyxml.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

using namespace KRN;
using namespace KRN::Test;

namespace {

bool pathYardCyan(const unsigned char* p) { return p[0] < 60 && p[1] > 120 && p[2] > 120; }

// The plate's pixels on the 64 x 64 window (origin bottom left).
struct PathYardFill {
    std::vector<bool> mask = std::vector<bool>(64 * 64);
    int count = 0;
    bool at(V2i p) const { return p.x >= 0 && p.y >= 0 && p.x < 64 && p.y < 64 && mask[size_t(p.y * 64 + p.x)]; }
};

PathYardFill pathYardFill()
{
    std::vector<unsigned char> rgba(64 * 64 * 4);
    glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    PathYardFill fill;
    for (size_t i = 0; i < fill.mask.size(); ++i) {
        fill.mask[i] = pathYardCyan(&rgba[i * 4]);
        fill.count += fill.mask[i];
    }
    return fill;
}

std::vector<V2f> pathYardPoints(const char* text)
{
    std::vector<V2f> points;
    std::string list = text ? text : "";
    std::replace(list.begin(), list.end(), ',', ' ');
    std::istringstream in(list);
    V2f p;
    while (in >> p.x >> p.y)
        points.push_back(p);
    return points;
}

// The element of the node named `name` in an objects file, null when the
// file or the node is missing.
const TiXmlElement* savedNode(const TiXmlDocument& document, const char* name)
{
    std::vector<const TiXmlElement*> open{document.RootElement()};
    while (!open.empty()) {
        const TiXmlElement* e = open.back();
        open.pop_back();
        if (!e)
            continue;
        const char* own = e->Attribute("name");
        if (std::string(e->Value()) == "node" && own && std::string(own) == name)
            return e;
        for (const TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement())
            open.push_back(c);
    }
    return nullptr;
}

// The "points" of the Path of the node named `name` in a saved objects file.
std::vector<V2f> savedPathPoints(const std::string& file, const char* name)
{
    TiXmlDocument document;
    if (!document.LoadFile(file.c_str()))
        return {};
    const TiXmlElement* node = savedNode(document, name);
    const TiXmlElement* path = node ? node->FirstChildElement("Path") : nullptr;
    return path ? pathYardPoints(path->Attribute("points")) : std::vector<V2f>{};
}

class PathYard : public WindowEventsOn<YardLevel> {
protected:
    PathYard() : WindowEventsOn(64) {}

    void SetUp() override
    {
        WindowEventsOn::SetUp();
        savedVisible = Layer::visible;
    }
    void TearDown() override
    {
        Layer::visible = savedVisible;
        restorePackage();
        if (Singleton<GUIManager>::exists())
            the<GUIManager>()->setActive(false);
        Singleton<GUIManager>::destroyInstance();
        Singleton<UndoManager>::destroyInstance();
        WindowEventsOn::TearDown();
        if (!saveFolder.empty())
            std::filesystem::remove_all(saveFolder);
    }

    // The editor started over the loaded level and switched on by Ctrl+E,
    // its screen put aside, the grid hidden.
    void startEditor()
    {
        gui = startEditorInput();
        putEditorScreenAside();
        startWindowInput();
        key(Key::E, true);
        ASSERT_TRUE(gui->active());
        gui->setShowGrid(false);
    }

    // The named node's path, the editor switched on over its level.
    Path* editedPath(const char* name)
    {
        Node* node = NodeManager::getNode(Symbolize(name));
        Path* path = node ? node->getComponent<Path>() : nullptr;
        if (path)
            startEditor();
        return path;
    }
    // A point of a layer as the director's camera shows it (y up).
    V2i pixelOf(V2f world, uint32_t layer = 0) const
    {
        const Camera2D* camera = manager->directorsCam();
        const V2f s = camera->worldToScreen(layer ? camera->worldToParallax(world, layer) : world);
        return V2i(int(std::lround(s.x)), int(std::lround(s.y)));
    }

    // The active package saves into a copy of its data of the case's own,
    // not into the shipped data, and loads its levels from there.
    void redirectSaves()
    {
        Package* package = the<PackageManager>()->activePackage();
        ASSERT_NE(package, nullptr);
        saved = *package;
        redirected = package;
        char name[64];
        std::snprintf(name, sizeof name, "krn-path-yard-%d", int(::getpid()));
        saveFolder = (std::filesystem::temp_directory_path() / name).string() + "/";
        std::filesystem::remove_all(saveFolder);
        const auto recursive = std::filesystem::copy_options::recursive;
        std::filesystem::copy(package->dataFolder.c_str(), saveFolder, recursive);
        std::filesystem::copy(package->globalFolder.c_str(), saveFolder + "global", recursive);
        package->dataFolder = FixedSymbolize(saveFolder.c_str());
        package->globalFolder = FixedSymbolize((saveFolder + "global/").c_str());
        package->editable = true;
    }
    void restorePackage()
    {
        if (redirected)
            *redirected = saved;
        redirected = nullptr;
    }

    GUIManager* gui = nullptr;
    Package* redirected = nullptr;
    Package saved;
    std::string saveFolder;
    std::array<uint8_t, Layer::Count> savedVisible{};
};

} // namespace

// Ctrl+E, a click on the plate, Ctrl+2: its top right corner dragged 2 units
// (8 pixels) right takes the fill along, in the live path and its Def;
// Ctrl+Z puts both and every pixel back; A smooths the outline and Ctrl+S
// writes the smoothed points into the yard's file.
TEST_F(PathYard, ADraggedCornerTakesTheFillAlongUndoPutsItBackAndTheSaveKeepsTheSmoothing)
{
    loadYard("pathYard");
    Path* path = editedPath("pathPlate");
    ASSERT_NE(path, nullptr);
    ASSERT_TRUE(gui->active());
    Node* plate = path->owner();
    const std::vector<V2f> start = path->points;
    // The path mode's marks hidden, as the layer list hides their layer:
    // the frames show the plate's fill alone.
    Layer::visible[Layer::UIEditorWorld] = false;
    // A quarter unit per pixel about the plate and what the drag adds: whole
    // units fall on the pixels' corners, where the pointer's pixels map.
    viewEditor(plate->position() + V2f(1.0f, 0.0f), 16.0f);
    FrameDriver::frame(true);
    const PathYardFill before = pathYardFill();
    ASSERT_GT(before.count, 200) << "the plate is in view";

    const V2i centre = pixelOf(plate->position());
    moveTo(centre);
    button(centre, true);
    button(centre, false);
    ASSERT_EQ(gui->objectSelection().items(), std::vector<PoolHandle>{plate->handle});
    key(Key::NUM2, true);
    PathEditor* ed = gui->pathEditor();
    ASSERT_EQ(gui->currentEditor(), ed);
    ASSERT_EQ(ed->pathNodes().size(), 4u);

    dragBy(pixelOf(plate->position() + V2f(2.0f, 2.0f)), V2i(8, 0));
    EXPECT_NEAR(path->points[2].x, 4.0f, 1e-3f);
    EXPECT_NEAR(path->points[2].y, 2.0f, 1e-3f);
    EXPECT_EQ(static_cast<Path::Def*>(path->def())->points, path->points);
    FrameDriver::frame(true);
    const PathYardFill dragged = pathYardFill();
    // 20 square units instead of 16.
    EXPECT_NEAR(float(dragged.count), float(before.count) * 1.25f, float(before.count) * 0.05f);
    const V2i gained = pixelOf(plate->position() + V2f(3.0f, 1.5f));
    EXPECT_FALSE(before.at(gained));
    EXPECT_TRUE(dragged.at(gained)) << "the fill follows the corner";

    key(Key::Z, true);
    EXPECT_EQ(path->points, start);
    EXPECT_EQ(static_cast<Path::Def*>(path->def())->points, start);
    FrameDriver::frame(true);
    EXPECT_EQ(pathYardFill().mask, before.mask) << "every pixel as before";

    key(Key::A);
    ASSERT_EQ(path->points.size(), 7u) << "a midpoint between each pair, the closing side left out";
    redirectSaves();
    key(Key::S, true);
    const std::vector<V2f> written = savedPathPoints(saveFolder + "environments/pathYard.objects.xml", "pathPlate");
    ASSERT_EQ(written.size(), path->points.size());
    for (size_t i = 0; i < written.size(); ++i) {
        EXPECT_NEAR(written[i].x, path->points[i].x, 1e-4f) << i;
        EXPECT_NEAR(written[i].y, path->points[i].y, 1e-4f) << i;
    }
    restorePackage();

    // Ctrl+T adds the sensor gate (with every other trigger's node), whose
    // corners become editable too.
    key(Key::T, true);
    Node* gate = NodeManager::getNode(Symbolize("pathGate"));
    ASSERT_NE(gate, nullptr);
    const std::vector<PoolHandle>& selected = gui->objectSelection().items();
    ASSERT_FALSE(selected.empty());
    EXPECT_EQ(selected.front(), plate->handle);
    EXPECT_NE(std::find(selected.begin(), selected.end(), gate->handle), selected.end());
    const PoolHandle gatePath = gate->getComponent<Path>()->handle;
    EXPECT_EQ(std::count_if(ed->pathNodes().begin(), ed->pathNodes().end(),
                            [&](const PathEditor::EditablePathNode& n) { return n.path == gatePath; }),
              4);
}

// In the meadow: the fence selected, Ctrl+2, the top of its first post
// dragged up, A smooths the whole rail, Ctrl+Z takes the smoothing back,
// Ctrl+Z again the drag, and Ctrl+S saves the fence as it was. Nothing is
// drawn.
TEST_F(PathYard, TheMeadowsFenceIsEditedInThePathMode)
{
    loadLevel("meadow");
    Path* path = editedPath("fence");
    ASSERT_NE(path, nullptr);
    ASSERT_TRUE(gui->active());
    Node* fence = path->owner();
    const std::vector<V2f> start = path->points;
    // A tenth of a unit per pixel about the first post's top: a press takes
    // points within 1.5 units.
    viewEditor(fence->localToGlobal(start[1]), 6.4f);
    gui->objectSelection().selectObject(fence);
    key(Key::NUM2, true);
    PathEditor* ed = gui->pathEditor();
    ASSERT_EQ(gui->currentEditor(), ed);
    ASSERT_EQ(ed->pathNodes().size(), start.size());

    // Point 1 is the first post's top (0, 1.6), the point listed before it
    // 1.6 below. Up by 20 pixels (2 units on the screen) it lies beyond the
    // snapping distance (0.5) of every other point's height and keeps its
    // own column.
    const uint32_t layer = uint32_t(fence->effectiveLayer());
    dragBy(pixelOf(fence->localToGlobal(start[1]), layer), V2i(0, 20));
    EXPECT_GT(path->points[1].y - start[1].y, 1.5f);
    EXPECT_NEAR(path->points[1].x, start[1].x, 1e-4f);
    EXPECT_EQ(static_cast<Path::Def*>(path->def())->points, path->points);
    const std::vector<V2f> moved = path->points;

    key(Key::A);
    EXPECT_EQ(path->points.size(), 2 * start.size() - 1);
    EXPECT_EQ(static_cast<Path::Def*>(path->def())->points, path->points);
    key(Key::Z, true);
    EXPECT_EQ(path->points, moved);
    key(Key::Z, true);
    EXPECT_EQ(path->points, start);
    EXPECT_EQ(static_cast<Path::Def*>(path->def())->points, start);

    redirectSaves();
    key(Key::S, true);
    const std::vector<V2f> written = savedPathPoints(saveFolder + "environments/meadow.objects.xml", "fence");
    ASSERT_EQ(written.size(), start.size());
    for (size_t i = 0; i < written.size(); ++i)
        EXPECT_NEAR(glm::length(written[i] - start[i]), 0.0f, 1e-4f) << i;
}

// The plate's top right corner dragged left a unit a frame, through the
// plate's left side and back, as a drag of the path mode sends it. Each
// frame in which the outline does not cross itself fills it (its area in
// pixels; the corner on the top left one gives a triangle); each frame in
// which the dragged side crosses the left one draws nothing; back at its
// place the plate is filled pixel for pixel as before. Its renderer stays
// visible, and so it is saved: the yard loaded again from the save draws
// the plate.
TEST_F(PathYard, AFillDraggedAcrossAnEdgeAndBackIsDrawnAgainAndSavedVisible)
{
    loadYard("pathYard");
    Path* path = editedPath("pathPlate");
    ASSERT_NE(path, nullptr);
    Node* plate = path->owner();
    auto* filled = plate->getComponent<FilledPathRenderer>();
    ASSERT_NE(filled, nullptr);
    const std::vector<V2f> start = path->points;
    Layer::visible[Layer::UIEditorWorld] = false;
    // A quarter unit per pixel: 16 pixels a square unit.
    viewEditor(plate->position() + V2f(1.0f, 0.0f), 16.0f);
    FrameDriver::frame(true);
    const PathYardFill before = pathYardFill();
    ASSERT_NEAR(float(before.count), 16.0f * 16.0f, 16.0f) << "the plate, 4 by 4, is in view";

    const V2i centre = pixelOf(plate->position());
    moveTo(centre);
    button(centre, true);
    button(centre, false);
    key(Key::NUM2, true);
    ASSERT_EQ(gui->currentEditor(), gui->pathEditor());

    const V2i grip = pixelOf(plate->position() + V2f(2.0f, 2.0f));
    moveTo(grip);
    button(grip, true);
    int crossed = 0;
    for (int x : {1, 0, -1, -2, -3, -4, -3, -2, -1, 0, 1, 2}) {
        SCOPED_TRACE(x);
        moveTo(pixelOf(plate->position() + V2f(float(x), 2.0f)));
        ASSERT_NEAR(path->points[2].x, float(x), 1e-3f);
        ASSERT_NEAR(path->points[2].y, 2.0f, 1e-3f);
        FrameDriver::frame(true);
        const PathYardFill fill = pathYardFill();
        EXPECT_TRUE(filled->visible());
        if (x < -2) {
            // The side from (2, -2) to the corner crosses the left side.
            ++crossed;
            EXPECT_EQ(fill.count, 0);
        } else {
            // A trapezium of parallel sides 4 and x + 2, 4 high.
            const float pixels = 16.0f * 2.0f * float(x + 6);
            EXPECT_NEAR(float(fill.count), pixels, 0.1f * pixels);
        }
    }
    ASSERT_EQ(crossed, 3);
    button(grip, false);
    EXPECT_EQ(path->points, start);
    FrameDriver::frame(true);
    EXPECT_EQ(pathYardFill().mask, before.mask) << "every pixel as before";

    redirectSaves();
    key(Key::S, true);
    TiXmlDocument document;
    ASSERT_TRUE(document.LoadFile((saveFolder + "environments/pathYard.objects.xml").c_str()));
    const TiXmlElement* node = savedNode(document, "pathPlate");
    ASSERT_NE(node, nullptr);
    const TiXmlElement* saved = node->FirstChildElement("FilledPathRenderer");
    ASSERT_NE(saved, nullptr);
    const char* visible = saved->Attribute("visible");
    EXPECT_TRUE(!visible || std::string(visible) == "true") << "visible=\"" << visible << "\"";

    switchToYard("pathYard");
    Node* loaded = NodeManager::getNode(Symbolize("pathPlate"));
    ASSERT_NE(loaded, nullptr);
    auto* again = loaded->getComponent<FilledPathRenderer>();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->visible());
    EXPECT_EQ(again->pieceCount(), 1);
    viewEditor(loaded->position() + V2f(1.0f, 0.0f), 16.0f);
    // The yard fades in after its load: frames, two seconds at most, until
    // the plate shows as it was.
    PathYardFill after;
    for (int f = 0; f < 120 && (after = pathYardFill()).mask != before.mask; ++f)
        FrameDriver::frame(true);
    EXPECT_EQ(after.mask, before.mask) << "the plate as it was";
}

// The cliffs' rock face in the path mode: the bottom of the notch between
// two of its peaks, (538, 4), dragged right 8 units a frame past the next
// peak, where its sides cross the face's own edge, and back. While they
// cross, the face is gone from the frame; back at its place the frame is
// the first one pixel for pixel. Saved, the cliffs load again from the save
// and the face covers the same pixels as before (the level's light differs
// after a load, so the face is told from what lies behind it by hiding it
// for a frame).
TEST_F(PathYard, TheCliffsRockFaceIsFilledAgainAfterADragAcrossItsEdgesAndAfterTheSave)
{
    loadLevel("cliffs");
    Path* path = editedPath("cliffFaces");
    ASSERT_NE(path, nullptr);
    Node* face = path->owner();
    const std::vector<V2f> start = path->points;
    const size_t notch = 6;
    ASSERT_EQ(start[notch], V2f(538.0f, 4.0f));
    Layer::visible[Layer::UIEditorWorld] = false;
    const uint32_t layer = uint32_t(face->effectiveLayer());
    auto frame = [] {
        std::vector<unsigned char> rgba(64 * 64 * 4);
        FrameDriver::frame(true);
        glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    };
    auto differing = [](const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
        std::vector<bool> pixels(a.size() / 4);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = !std::equal(&a[4 * i], &a[4 * i + 3], &b[4 * i]);
        return pixels;
    };
    auto count = [](const std::vector<bool>& pixels) { return std::count(pixels.begin(), pixels.end(), true); };
    // The pixels the face covers: those a frame without it changes.
    auto facePixels = [&](Node* n) {
        auto* fill = n->getComponent<FilledPathRenderer>();
        const std::vector<unsigned char> with = frame();
        fill->setVisible(false);
        const std::vector<unsigned char> without = frame();
        fill->setVisible(true);
        return differing(with, without);
    };
    // A unit per pixel about the notch and the drag: whole units fall on
    // the pixels' corners, where the pointer's pixels map.
    viewEditor(face->localToGlobal(V2f(558.0f, 4.0f)), 64.0f);
    const std::vector<unsigned char> before = frame();
    const std::vector<bool> covered = facePixels(face);
    ASSERT_GT(count(covered), 64 * 64 / 4);

    gui->objectSelection().selectObject(face);
    key(Key::NUM2, true);
    ASSERT_EQ(gui->currentEditor(), gui->pathEditor());
    const V2i grip = pixelOf(face->localToGlobal(start[notch]), layer);
    moveTo(grip);
    button(grip, true);
    int crossed = 0;
    for (float x : {546.0f, 554.0f, 562.0f, 570.0f, 578.0f, 570.0f, 562.0f, 554.0f, 546.0f, 538.0f}) {
        SCOPED_TRACE(x);
        moveTo(pixelOf(face->localToGlobal(V2f(x, 4.0f)), layer));
        ASSERT_EQ(path->points[notch], V2f(x, 4.0f));
        const std::vector<unsigned char> shown = frame();
        auto* fill = face->getComponent<FilledPathRenderer>();
        EXPECT_TRUE(fill->visible());
        // Right of the face's edge from (575, -1) up to the peak (556, 9),
        // which passes height 4 at 565.5, the notch's sides cross it.
        if (x > 565.5f) {
            ++crossed;
            EXPECT_EQ(fill->pieceCount(), 0);
            EXPECT_GT(count(differing(shown, before)), count(covered) * 9 / 10) << "the face gone";
        } else {
            EXPECT_GT(fill->pieceCount(), 0);
        }
    }
    EXPECT_EQ(crossed, 3);
    button(grip, false);
    EXPECT_EQ(path->points, start);
    EXPECT_EQ(count(differing(frame(), before)), 0) << "the face as before";

    redirectSaves();
    key(Key::S, true);
    switchTo("cliffs");
    Node* loaded = NodeManager::getNode(Symbolize("cliffFaces"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->getComponent<FilledPathRenderer>()->visible());
    viewEditor(loaded->localToGlobal(V2f(558.0f, 4.0f)), 64.0f);
    // The level fades in after its load: frames, two seconds at most, until
    // the face covers what it covered.
    std::vector<bool> again;
    for (int f = 0; f < 60 && (again = facePixels(loaded)) != covered; ++f) {
    }
    EXPECT_EQ(again, covered) << count(again) << " pixels against " << count(covered);
}
