// The editorYard's case on its yard level ("yard_editorYard"): the editor
// switched on and off over the running game by the window's events, and its
// GUI's canvas over the level.
#include "games/Tarnvale/yards/EditorYardLevel.h"
#include "games/Tarnvale/yards/EditorScreenAside.h"

#include "actions/ActionManager.h"
#include "core/NodeUtils.h"
#include "actions/EditActions.h"
#include "actions/UndoManager.h"
#include "core/Layer.h"
#include "platform/os/System.h"
#include "ui/korred/modes/KorredEditorBase.h"
#include "ui/korred/modes/ObjectSelection.h"
#include "ui/korred/modes/select/GraphicalEditor.h"
#include "ui/korred/root/WidgetManager.h"
#include "widgets/Controls/Canvas.h"
#include "widgets/Renderers/Base.h"
#include "widgets/Skin.h"

#include <array>
#include <cmath>

using namespace KRN;
using namespace KRN::Test;

namespace {

// The red marker's pixels on the 64 x 64 window (origin bottom left).
struct Marker {
    int count = 0;
    float x = 0.0f, y = 0.0f; // centre
    int width = 0;
};

Marker findMarker()
{
    std::vector<unsigned char> rgba(64 * 64 * 4);
    glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    Marker m;
    int left = 64, right = -1;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const unsigned char* p = &rgba[size_t(y * 64 + x) * 4];
            if (p[0] > 200 && p[1] < 60 && p[2] < 60) {
                ++m.count;
                m.x += float(x);
                m.y += float(y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    if (m.count > 0) {
        m.x /= float(m.count);
        m.y /= float(m.count);
        m.width = right - left + 1;
    }
    return m;
}

// A mode of the case's own: a left press grabs the crate, as the select
// editor grabs the running body under the pointer.
class CrateGrabber : public KorredEditorBase {
public:
    void refresh() override {}
    void draw() override {}
    bool onMouseDown(unsigned x, unsigned y, Mouse::Button button) override
    {
        if (KorredEditorBase::onMouseDown(x, y, button))
            return true;
        if (button != Mouse::Left || !crate)
            return false;
        pickBody(crate);
        return true;
    }
    Box2dBody* crate = nullptr;
};

class EditorYard : public WindowEventsOn<YardLevel> {
protected:
    EditorYard() : WindowEventsOn(64) {}

    void TearDown() override
    {
        if (Singleton<GUIManager>::exists())
            the<GUIManager>()->setActive(false);
        Singleton<GUIManager>::destroyInstance();
        Singleton<UndoManager>::destroyInstance();
        WindowEventsOn::TearDown();
    }


    // Drawn frames of the game's loop, the editor's update among them.
    static void frames(int n)
    {
        for (int f = 0; f < n; ++f)
            FrameDriver::frame(true);
    }

    // Frames of the game's loop, the editor's update among them, not drawn.
    static void editedFrames(int n) { FrameDriver::frames(n); }
    // A world point in window pixels of the director's camera.
    static V2i pixelOf(V2f world)
    {
        const V2f s = Singleton<RenderManager>::instance()->directorsCam()->worldToScreen(world);
        return V2i(int(std::lround(s.x)), int(std::lround(s.y)));
    }

    CrateGrabber grabber; // outlives the editor's switch-off in TearDown
};

} // namespace

// Ctrl+E stops the game and gives the view to the free camera: the ball
// stays put, the wheel zooms about the pointer, a right drag pans; Ctrl+E
// again resumes the game through camera1 and the ball falls.
TEST_F(EditorYard, CtrlEStopsTheGameAndTheFreeCameraZoomsAboutThePointerAndPans)
{
    loadYard("editorYard");
    GUIManager* gui = startInput();
    // The editor's toolbars would fill most of the small window and take
    // the pointer's wheel and drag from the camera.
    putEditorScreenAside();
    Korrin* korrin = the<Korrin>();
    ASSERT_TRUE(korrin->editMode());
    Node* ball = NodeManager::getNode(Symbolize("editorYard.ball"));
    Node* marker = NodeManager::getNode(Symbolize("editorYard.marker"));
    ASSERT_NE(ball, nullptr);
    ASSERT_NE(marker, nullptr);
    frames(10);

    key(Key::E, true);
    ASSERT_TRUE(gui->active());
    EXPECT_TRUE(korrin->paused());
    EXPECT_EQ(manager->firstActiveCam(), manager->directorsCam());
    const V2f held = ball->position();
    frames(30);
    EXPECT_EQ(ball->position(), held) << "the ball stays put";

    const Marker before = findMarker();
    ASSERT_GT(before.count, 4) << "the marker is in view";
    const V2i shown = pixelOf(marker->worldPosition());
    ASSERT_NEAR(before.x, float(shown.x), 1.0f) << "the red is the marker's";
    ASSERT_NEAR(before.y, float(shown.y), 1.0f);
    const int px = int(std::lround(before.x)), py = int(std::lround(before.y));
    moveTo(V2i(px, py));
    // Four notches of 8 % each: about a third larger.
    for (int notch = 0; notch < 4; ++notch)
        wheel(1.0f);
    frames(1);
    const Marker zoomed = findMarker();
    EXPECT_GT(zoomed.width, before.width) << "zoomed in";
    EXPECT_NEAR(zoomed.x, before.x, 1.0f) << "about the pointer";
    EXPECT_NEAR(zoomed.y, before.y, 1.0f);

    button(V2i(px, py), true, Mouse::Right);
    moveTo(V2i(px + 20, py));
    button(V2i(px + 20, py), false, Mouse::Right);
    frames(1);
    const Marker dragged = findMarker();
    EXPECT_NEAR(dragged.x, zoomed.x + 20.0f, 1.0f) << "the marker follows the pointer";
    EXPECT_NEAR(dragged.y, zoomed.y, 1.0f);
    EXPECT_EQ(ball->position(), held);

    key(Key::E, true);
    EXPECT_FALSE(gui->active());
    EXPECT_FALSE(korrin->paused());
    EXPECT_EQ(manager->firstActiveCam(), manager->getCamera("camera1"));
    frames(30);
    EXPECT_LT(ball->position().y, held.y - 0.5f) << "the ball falls again";
}

// The path mode pauses the game as it comes on. Switched off and on again by
// Ctrl+E with that mode current, the editor is on before that pause: the
// game takes it for the editor's, and neither its menu background nor its
// PAUSED band comes up over the editor, in the path mode or back in Select.
TEST_F(EditorYard, CtrlETwiceInThePathModeBringsNoPauseMenu)
{
    loadYard("editorYard");
    GUIManager* gui = editorOn();
    putEditorScreenAside();
    Node* background = NodeManager::getNode(Symbolize("menuBackground"));
    ASSERT_NE(background, nullptr);
    controlDigit(2);
    ASSERT_EQ(gui->mode(), Mode::Path);
    key(Key::E, true);
    ASSERT_FALSE(gui->active());
    frames(3);
    key(Key::E, true);
    ASSERT_TRUE(gui->active());
    ASSERT_EQ(gui->mode(), Mode::Path);
    frames(10);
    EXPECT_TRUE(the<Korrin>()->paused());
    EXPECT_FALSE(background->active()) << "no menu background over the editor";
    gui->setEditorMode(Mode::Select);
    frames(10);
    EXPECT_FALSE(background->active()) << "nor back in Select";
}

// The editor over the running game grabs the yard's crate by the window's
// mouse: the crate follows the pointer 2 units right (rising 1 along its
// swing) within a second; with Alt held the plank it hangs from keeps its
// angle during the drag and swings again once the crate is let go.
TEST_F(EditorYard, ADraggedCrateFollowsThePointerAndAltHoldsItsPlank)
{
    loadYard("editorYard");
    GUIManager* gui = the<GUIManager>();
    grabber.init();
    gui->setModeEditor(Mode::Select, &grabber);
    gui->init();
    putEditorScreenAside();
    input = the<InputManager>();
    input->init();
    Node* plank = NodeManager::getNode(Symbolize("editorHinge.plank"));
    Node* crate = NodeManager::getNode(Symbolize("editorHinge.plank.crate"));
    ASSERT_NE(plank, nullptr);
    ASSERT_NE(crate, nullptr);
    Box2dBody* plankBody = plank->getComponent<Box2dBody>();
    Box2dBody* crateBody = crate->getComponent<Box2dBody>();
    ASSERT_NE(plankBody, nullptr);
    ASSERT_NE(crateBody, nullptr);
    grabber.crate = crateBody;

    key(Key::E, true);
    ASSERT_TRUE(gui->active());
    // The game runs on under the editor.
    the<Korrin>()->setPaused(false);
    Camera2D* director = manager->directorsCam();
    ASSERT_NE(director, nullptr);
    // A tenth of a unit per pixel about the crate.
    const V2f start = crateBody->massCenter();
    director->setTargetPosition(start + V2f(1.0f, 0.5f), true);
    director->setZoom(director->size().x / 6.4f, true);
    editedFrames(1);

    const V2i press = pixelOf(start);
    moveTo(press);
    button(press, true);
    ASSERT_NE(grabber.mouseJoint(), nullptr);
    for (int step = 1; step <= 4; ++step)
        moveTo(V2i(press.x + 5 * step, press.y + 5 * step / 2));
    const V2f target = grabber.mouseWorldPosition();
    EXPECT_NEAR(target.x - start.x, 2.0f, 0.1f);
    editedFrames(60);
    EXPECT_NEAR(crateBody->massCenter().x, target.x, 0.2f) << "the crate follows the pointer";
    EXPECT_NEAR(crateBody->massCenter().y, target.y, 0.2f);
    button(V2i(press.x + 20, press.y + 10), false);
    EXPECT_EQ(grabber.mouseJoint(), nullptr);
    editedFrames(120);

    keyDown(Key::LALT, false, false, true);
    const V2i again = pixelOf(crateBody->massCenter());
    moveTo(again);
    button(again, true);
    ASSERT_NE(grabber.mouseJoint(), nullptr);
    EXPECT_EQ(plankBody->bodyType(), b2_staticBody);
    const float held = plankBody->angle();
    for (int step = 1; step <= 4; ++step)
        moveTo(V2i(again.x + 5 * step, again.y));
    editedFrames(30);
    EXPECT_EQ(plankBody->angle(), held) << "the plank holds";
    button(V2i(again.x + 20, again.y), false);
    keyUp(Key::LALT);
    EXPECT_EQ(plankBody->bodyType(), b2_dynamicBody);
    editedFrames(30);
    EXPECT_GT(std::fabs(plankBody->angle() - held), 0.02f) << "and swings again";
}

namespace {

// The sign's pixels: green for its face, blue for its plate, as one mask
// each over the 64 x 64 window.
struct SignPixels {
    std::vector<bool> face, plate;
    int faces = 0, plates = 0;
};

SignPixels readSign()
{
    std::vector<unsigned char> rgba(64 * 64 * 4);
    glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    SignPixels s;
    s.face.resize(64 * 64);
    s.plate.resize(64 * 64);
    for (size_t i = 0; i < s.face.size(); ++i) {
        const unsigned char* p = &rgba[i * 4];
        s.face[i] = p[1] > 200 && p[0] < 60 && p[2] < 60;
        s.plate[i] = p[2] > 200 && p[0] < 60 && p[1] < 60;
        s.faces += s.face[i];
        s.plates += s.plate[i];
    }
    return s;
}

} // namespace

// The sign is scaled (2, 1) and turned: made reversible it has neither, and
// its face and plate are drawn on the same pixels as before.
TEST_F(EditorYard, MakingTheSignReversibleLeavesItsPixelsAsTheyWere)
{
    loadYard("editorYard");
    Node* sign = NodeManager::getNode(Symbolize("sign"));
    ASSERT_NE(sign, nullptr);
    ASSERT_FALSE(NodeUtils::isReversible(sign));
    FrameDriver::frame(true);
    const SignPixels before = readSign();
    ASSERT_GT(before.faces, 8) << "the face is in view";
    ASSERT_GT(before.plates, 8) << "the plate is in view";

    NodeUtils::makeReversible(sign);
    EXPECT_EQ(sign->scale(), V2f(1.0f, 1.0f));
    EXPECT_EQ(sign->shear(), V2f(0.0f, 0.0f));
    EXPECT_EQ(sign->rotation(), 0.0f);
    EXPECT_FALSE(the<Korrin>()->paused()) << "the game runs on as it did";
    FrameDriver::frame(true);
    const SignPixels after = readSign();
    EXPECT_EQ(after.face, before.face);
    EXPECT_EQ(after.plate, before.plate);
}

// The inspector moves a node to a parallax layer: the node's position is
// changed so that the director's camera shows it at the same screen point.
TEST_F(EditorYard, ALayerChangeKeepsTheSignsScreenPoint)
{
    loadYard("editorYard");
    Node* sign = NodeManager::getNode(Symbolize("sign"));
    ASSERT_NE(sign, nullptr);
    const Camera2D* camera = manager->directorsCam();
    ASSERT_NE(camera, nullptr);
    auto screen = [&] {
        return camera->worldToScreen(camera->parallaxToWorld(sign->position(), sign->effectiveLayer()));
    };
    const V2f before = screen();
    const V2f position = sign->position();

    PropertyManager* properties = the<PropertyManager>();
    NodeUtils::setPropertyDef(properties->get("Node.layer"), sign, properties->get("Node::Def.layer"),
                              sign->savedDef(), "backParallax05");
    EXPECT_EQ(sign->layer(), Layer::BackParallax05);
    EXPECT_EQ(sign->savedDef()->layer, Layer::BackParallax05);
    EXPECT_EQ(NodeUtils::getCamera(sign->children().front()), manager->getCamera(uint32_t(Layer::BackParallax05)));
    EXPECT_GT(glm::length(sign->position() - position), 0.1f) << "the layer's parallax moves the node";
    EXPECT_EQ(sign->savedDef()->position, sign->position());
    const V2f after = screen();
    EXPECT_NEAR(after.x, before.x, 0.01f);
    EXPECT_NEAR(after.y, before.y, 0.01f);
    std::vector<std::string> names;
    for (const Actions::Command* c : the<UndoManager>()->commands())
        names.emplace_back(c->name().c_str());
    EXPECT_EQ(names, (std::vector<std::string>{"Set Property", "Snap"}));
}

namespace {

std::vector<unsigned char> readFrame()
{
    std::vector<unsigned char> rgba(64 * 64 * 4);
    glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

bool magentaAt(const std::vector<unsigned char>& rgba, int x, int y)
{
    if (x < 0 || y < 0 || x >= 64 || y >= 64)
        return false;
    const unsigned char* p = &rgba[size_t(y * 64 + x) * 4];
    // The paused game's menu background (black at 0.4) dims every colour
    // to some 60 %.
    return p[0] > 120 && p[1] < 60 && p[2] > 120;
}

// Magenta pixels within (or, with outside, beyond) a box about the centre.
int magentaCount(const std::vector<unsigned char>& rgba, int halfWidth, int halfHeight, bool outside)
{
    int n = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool in = std::abs(x - 32) <= halfWidth && std::abs(y - 32) <= halfHeight;
            n += in != outside && magentaAt(rgba, x, y);
        }
    return n;
}

} // namespace

// The two crates copied and pasted centred: two more magenta squares, one on
// each side of the view's centre, and nothing more of the yard moves.
TEST_F(EditorYard, CopiedCratesArePastedAboutTheViewsCentre)
{
    loadYard("editorYard");
    System::useProcessClipboard(true);
    // Paused by the editor, not by the game's own pause, whose menu slides in
    // over the crates within a few frames.
    editorOn();
    ASSERT_TRUE(the<Korrin>()->paused());
    putEditorScreenAside();
    FrameDriver::frame(false);
    Node* left = NodeManager::getNode(Symbolize("crateLeft"));
    Node* right = NodeManager::getNode(Symbolize("crateRight"));
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    const Camera2D* view = manager->firstActiveCam();
    ASSERT_NE(view, nullptr);
    FrameDriver::frame(true);
    const std::vector<unsigned char> before = readFrame();
    // The copies, 4 units (some 4 pixels) wide, fit 7 pixels either side of
    // the centre and 3 above and below.
    const int crates = magentaCount(before, 7, 3, true);
    ASSERT_GT(crates, 16) << "the crates are in view";
    ASSERT_EQ(magentaCount(before, 7, 3, false), 0);
    // The crates stand 8 units apart: the copies 4 units either side of the centre.
    const V2f centre(32.0f, 32.0f);
    const V2f unit = view->worldToScreen(view->position() + V2f(1.0f, 0.0f)) - view->worldToScreen(view->position());
    for (float side : {-4.0f, 4.0f})
        ASSERT_FALSE(magentaAt(before, int(centre.x + unit.x * side), int(centre.y))) << "nothing there before";

    ObjectSelection selection;
    selection.addObject(left);
    selection.addObject(right);
    selection.copy();
    selection.paste(PoolHandle(), true);
    System::useProcessClipboard(false);
    ASSERT_EQ(selection.items().size(), 2u);
    FrameDriver::frame(true);
    const std::vector<unsigned char> after = readFrame();
    EXPECT_EQ(magentaCount(after, 7, 3, true), crates) << "the crates stay";
    EXPECT_GT(magentaCount(after, 7, 3, false), 16) << "their copies";
    for (float side : {-4.0f, 4.0f}) {
        const V2f at = centre + unit * side;
        EXPECT_TRUE(magentaAt(after, int(at.x), int(at.y))) << side;
    }
    EXPECT_FALSE(magentaAt(after, 32, 32)) << "the gap between them";
    for (PoolHandle h : selection.items())
        EXPECT_NE(Node::get(h)->fullName(), left->fullName());
}

// The post and the tile grouped, then ungrouped: every pixel as before.
TEST_F(EditorYard, GroupingAndUngroupingThePairLeavesEveryPixel)
{
    loadYard("editorYard");
    // The editor pauses the game; a pause of the game's own would bring up
    // its menu over the pair.
    editorOn();
    ASSERT_TRUE(the<Korrin>()->paused());
    putEditorScreenAside();
    // The editor puts its overlay in its update, after the loop's drawing:
    // a frame first, and the drawn ones show it.
    FrameDriver::frame(false);
    Node* post = NodeManager::getNode(Symbolize("post"));
    Node* tile = NodeManager::getNode(Symbolize("tile"));
    ASSERT_NE(post, nullptr);
    ASSERT_NE(tile, nullptr);
    FrameDriver::frame(true);
    const std::vector<unsigned char> before = readFrame();
    int yellow = 0;
    for (size_t i = 0; i < before.size(); i += 4)
        yellow += before[i] > 120 && before[i + 1] > 120 && before[i + 2] < 60;
    ASSERT_GT(yellow, 8) << "the pair is in view";

    ObjectSelection selection;
    selection.addObject(post);
    selection.addObject(tile);
    selection.mergeSelection();
    Node* group = selection.firstObject();
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(post->parent(), group);
    FrameDriver::frame(true);
    EXPECT_EQ(readFrame(), before) << "grouped";

    selection.splitMergedSelection();
    EXPECT_EQ(post->parent(), nullptr);
    EXPECT_EQ(tile->parent(), nullptr);
    EXPECT_EQ(selection.items().size(), 2u);
    FrameDriver::frame(true);
    EXPECT_EQ(readFrame(), before) << "ungrouped";
}

namespace {

bool yellowPixel(const unsigned char* p) { return p[0] > 150 && p[1] > 150 && p[2] < 90; }
bool cyanPixel(const unsigned char* p) { return p[0] < 60 && p[1] > 200 && p[2] > 200; }

// Pixels of a kind within a box of the window (inclusive), their count and centre.
struct Patch {
    int count = 0;
    V2f centre{0.0f, 0.0f};
};

Patch patchOf(const std::vector<unsigned char>& rgba, bool (*kind)(const unsigned char*), V2i from = V2i(0),
              V2i to = V2i(63))
{
    Patch patch;
    for (int y = from.y; y <= to.y; ++y)
        for (int x = from.x; x <= to.x; ++x)
            if (kind(&rgba[size_t(y * 64 + x) * 4])) {
                ++patch.count;
                patch.centre += V2f(float(x), float(y));
            }
    if (patch.count > 0)
        patch.centre /= float(patch.count);
    return patch;
}

// How much of `colour` a drawing blended over the pixel at (x, y) of
// `under`: the least-squares alpha, and the largest channel left over.
struct Blend {
    float alpha = 0.0f;
    float residue = 0.0f;
};

Blend blendAt(const std::vector<unsigned char>& over, const std::vector<unsigned char>& under, int x, int y,
              V3f colour)
{
    const size_t i = size_t(y * 64 + x) * 4;
    float along = 0.0f, norm = 0.0f;
    for (int c = 0; c < 3; ++c) {
        const float e = colour[c] * 255.0f - float(under[i + size_t(c)]);
        along += (float(over[i + size_t(c)]) - float(under[i + size_t(c)])) * e;
        norm += e * e;
    }
    Blend b;
    b.alpha = norm > 0.0f ? along / norm : 0.0f;
    for (int c = 0; c < 3; ++c) {
        const float expected = float(under[i + size_t(c)]) + b.alpha * (colour[c] * 255.0f - float(under[i + size_t(c)]));
        b.residue = std::max(b.residue, std::fabs(expected - float(over[i + size_t(c)])));
    }
    return b;
}

// The yard's two boards under the select editor: the director's camera a
// quarter unit per pixel about (22, 16), shifted by half a pixel so that
// whole units fall on pixel centres and the overlay's lines on whole pixels.
class EditorBoards : public EditorYard {
protected:
    void SetUp() override
    {
        EditorYard::SetUp();
        savedLocks = Layer::locked;
    }
    void TearDown() override
    {
        Layer::locked = savedLocks;
        EditorYard::TearDown();
    }

    void start()
    {
        loadYard("editorYard");
        gui = the<GUIManager>();
        gui->init();
        putEditorScreenAside();
        input = the<InputManager>();
        input->init();
        board = NodeManager::getNode(Symbolize("board"));
        badge = NodeManager::getNode(Symbolize("badge"));
        ASSERT_NE(board, nullptr);
        ASSERT_NE(badge, nullptr);
        key(Key::E, true);
        ASSERT_TRUE(gui->active());
        ASSERT_EQ(gui->currentEditor(), gui->graphicalEditor());
        gui->setShowGrid(false);
        Camera2D* director = manager->directorsCam();
        ASSERT_NE(director, nullptr);
        director->setTargetPosition(V2f(22.125f, 16.125f), true);
        director->setZoom(director->size().x / 16.0f, true);
    }
    // A frame of the game's loop with the editor's overlay, read back. The
    // editor's per-frame update comes after the loop's drawing: a frame not
    // drawn first lets it put its overlay for the state as it is.
    std::vector<unsigned char> shown()
    {
        FrameDriver::frame(false);
        FrameDriver::frame(true);
        return readFrame();
    }

    GUIManager* gui = nullptr;
    Node* board = nullptr;
    Node* badge = nullptr;
    std::array<uint8_t, Layer::Count> savedLocks{};
};

} // namespace

// A click where the boards overlap frames the small one in yellow; a drag of
// 40 pixels carries its pixels 40 pixels right and moves it 10 units, live
// and saved; Ctrl+Z puts both back.
TEST_F(EditorBoards, AClickFramesTheSmallerBoardAndADragCarriesItAlong)
{
    start();
    const std::vector<unsigned char> plain = shown();
    const Patch cyan = patchOf(plain, cyanPixel);
    ASSERT_GT(cyan.count, 60) << "the badge is in view";
    ASSERT_EQ(patchOf(plain, yellowPixel).count, 0);

    // Off the badge's middle, where its handles will not be.
    const V2i middle = pixelOf(badge->worldPosition());
    const V2i at = middle + V2i(4, 4);
    moveTo(at);
    button(at, true);
    button(at, false);
    ASSERT_EQ(gui->objectSelection().items(), std::vector<PoolHandle>{badge->handle});
    const std::vector<unsigned char> framed = shown();
    // The badge spans pixels 7 to 23, the board 3 to 27.
    EXPECT_GT(patchOf(framed, yellowPixel, V2i(5, 21), V2i(25, 41)).count, 32) << "the badge is framed";
    EXPECT_EQ(patchOf(framed, yellowPixel, V2i(0, 0), V2i(4, 63)).count, 0) << "the board is not";
    EXPECT_EQ(patchOf(framed, yellowPixel, V2i(27, 0), V2i(63, 63)).count, 0);
    const Patch held = patchOf(framed, cyanPixel);
    ASSERT_GT(held.count, 8);

    // A press away from the click's spot, so no double click.
    const V2f start = badge->position();
    const V2i from = middle;
    dragBy(from, V2i(40, 0));
    EXPECT_NEAR(badge->position().x, start.x + 10.0f, 1e-3f);
    EXPECT_NEAR(badge->position().y, start.y, 1e-3f);
    EXPECT_NEAR(badge->savedDef()->position.x, start.x + 10.0f, 1e-3f);
    EXPECT_EQ(board->position(), start) << "the board stays";
    const Patch carried = patchOf(shown(), cyanPixel);
    EXPECT_EQ(carried.count, held.count);
    EXPECT_NEAR(carried.centre.x, held.centre.x + 40.0f, 0.5f);
    EXPECT_NEAR(carried.centre.y, held.centre.y, 0.5f);

    key(Key::Z, true);
    EXPECT_EQ(badge->position(), start);
    EXPECT_EQ(badge->savedDef()->position, start);
    const Patch back = patchOf(shown(), cyanPixel);
    EXPECT_NEAR(back.centre.x, held.centre.x, 0.5f);
    EXPECT_NEAR(back.centre.y, held.centre.y, 0.5f);
}

// The overlay's colours over what it covers: the selected badge's frame in
// (1, 1, 0) at 0.8, in (1, 0, 0) at 0.3 once its layer is locked; the grid
// lines in (0, 0.8, 0.3) at 0.3, every tenth at 0.6.
TEST_F(EditorBoards, TheOverlayFramesInYellowRedWhenLockedAndDrawsTheGrid)
{
    start();
    GraphicalEditor* ed = gui->graphicalEditor();
    const std::vector<unsigned char> plain = shown();

    // Both boards selected: the badge's own box lies inside the selection's
    // bounds, on pixel column 7 from row 23 to 39; the pivot keeps to 13 to 18.
    ObjectSelection& selection = gui->objectSelection();
    selection.selectObject(board);
    selection.addObject(badge);
    ed->highlightObject(PoolHandle());
    const std::vector<unsigned char> framed = shown();
    Layer::locked[Layer::Main] = 1;
    const std::vector<unsigned char> locked = shown();
    for (int y = 27; y <= 35; ++y) {
        SCOPED_TRACE(y);
        const Blend yellow = blendAt(framed, plain, 7, y, V3f(1.0f, 1.0f, 0.0f));
        EXPECT_NEAR(yellow.alpha, 0.8f, 0.03f);
        EXPECT_LT(yellow.residue, 4.0f);
        const Blend red = blendAt(locked, plain, 7, y, V3f(1.0f, 0.0f, 0.0f));
        EXPECT_NEAR(red.alpha, 0.3f, 0.03f);
        EXPECT_LT(red.residue, 4.0f);
    }
    Layer::locked[Layer::Main] = 0;

    // A grid of whole units: lines on every fourth pixel (whole units fall on
    // pixels 3, 7, ... 63), the tenth at x 20 and 30 (pixels 23 and 63) and
    // y 10 and 20 (pixels 7 and 47). Row 33 and column 33 lie between lines.
    selection.clear();
    const std::vector<unsigned char> bare = shown();
    the<PropertyManager>()->get("GUIManager.grid")->setString(gui, "1 1");
    gui->setShowGrid(true);
    ASSERT_EQ(ed->grid(), V2f(1.0f));
    const std::vector<unsigned char> grid = shown();
    const V3f green(0.0f, 0.8f, 0.3f);
    for (int i = 0; i < 58; ++i) {
        SCOPED_TRACE(i);
        const Blend across = blendAt(grid, bare, i, 33, green);
        const Blend down = blendAt(grid, bare, 33, i, green);
        const float expectedAcross = i % 4 != 3 ? 0.0f : i == 23 ? 0.6f : 0.3f;
        const float expectedDown = i % 4 != 3 ? 0.0f : (i == 7 || i == 47) ? 0.6f : 0.3f;
        EXPECT_NEAR(across.alpha, expectedAcross, 0.03f);
        EXPECT_LT(across.residue, 4.0f);
        EXPECT_NEAR(down.alpha, expectedDown, 0.03f);
        EXPECT_LT(down.residue, 4.0f);
    }
}

namespace {

constexpr Pixel ButtonOrange{255, 128, 0, 255};

// A control of the case's own on the editor's canvas: an orange block that
// counts the presses it gets.
class OrangeButton : public Widgets::Controls::Base {
public:
    using Base::Base;
    void Render(Widgets::Skin::Base* skin) override
    {
        skin->GetRender()->SetDrawColor(Widgets::Color(ButtonOrange[0], ButtonOrange[1], ButtonOrange[2], 255));
        skin->GetRender()->DrawFilledRect(GetRenderBounds());
    }
    void OnMouseClickLeft(int, int, bool down) override { presses += down; }
    void OnMouseClickRight(int, int, bool down) override { presses += down; }
    int presses = 0;
};

int orangeCount(const std::vector<unsigned char>& rgba)
{
    int n = 0;
    for (size_t i = 0; i < rgba.size(); i += 4)
        n += Pixel{rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]} == ButtonOrange;
    return n;
}

} // namespace

// A button on the editor's canvas over the right crate: drawn over the level
// while the editor is on and gone when it is off; a click on it stays with
// the GUI (nothing is selected, the camera does not pan), a click beside it
// selects the left crate below the pointer.
TEST_F(EditorYard, AButtonOnTheEditorsCanvasShowsWhileItIsOnAndKeepsItsClicksFromTheScene)
{
    loadYard("editorYard");
    GUIManager* gui = the<GUIManager>();
    gui->init();
    putEditorScreenAside();
    input = the<InputManager>();
    input->init();
    WidgetManager* widgets = the<WidgetManager>();
    ASSERT_NE(widgets->canvas(), nullptr);
    auto* orange = new OrangeButton(widgets->canvas());
    Node* left = NodeManager::getNode(Symbolize("crateLeft"));
    Node* right = NodeManager::getNode(Symbolize("crateRight"));
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    // A drawn frame of the game's loop: the editor's update draws its canvas
    // over the scene before the frame ends.
    auto shown = [&] {
        FrameDriver::frame(true);
        return readFrame();
    };
    EXPECT_EQ(orangeCount(shown()), 0) << "nothing while the editor is off";

    key(Key::E, true);
    ASSERT_TRUE(gui->active());
    // Half a unit per pixel about the crates: each 8 pixels wide.
    Camera2D* director = manager->directorsCam();
    director->setTargetPosition(V2f(14.0f, -6.0f), true);
    director->setZoom(director->size().x / 32.0f, true);
    FrameDriver::frame();
    const V2i onRight = pixelOf(right->position());
    const V2i onLeft = pixelOf(left->position());
    // Canvas rows count from the top.
    orange->SetBounds(onRight.x - 5, 64 - onRight.y - 5, 10, 10);
    const std::vector<unsigned char> on = shown();
    EXPECT_EQ(orangeCount(on), 100) << "the whole button";
    EXPECT_TRUE(magentaAt(on, onLeft.x, onLeft.y)) << "the left crate beside it";

    const V2f view = director->position();
    moveTo(onRight);
    EXPECT_TRUE(widgets->mouseFocussed());
    button(onRight, true);
    button(onRight, false);
    button(onRight, true, Mouse::Right);
    moveTo(V2i(onRight.x + 12, onRight.y));
    button(V2i(onRight.x + 12, onRight.y), false, Mouse::Right);
    EXPECT_EQ(orange->presses, 2) << "both presses reached the button";
    EXPECT_TRUE(gui->objectSelection().empty()) << "none reached the select mode";
    EXPECT_EQ(director->position(), view) << "nor the camera";

    moveTo(onLeft);
    EXPECT_FALSE(widgets->mouseFocussed());
    button(onLeft, true);
    button(onLeft, false);
    ASSERT_EQ(gui->objectSelection().items().size(), 1u);
    EXPECT_EQ(gui->objectSelection().firstObject(), left);

    key(Key::E, true);
    ASSERT_FALSE(gui->active());
    EXPECT_EQ(orangeCount(shown()), 0) << "gone with the editor";
}
