// The editor's screen on its yard level ("yard_screenYard") in a 640 x 480
// window: the toolbar over the game, the Debug window's row about the stray
// sign's missing template, a double click on it and the Hide All preset;
// the Levels pop-up loading a level, saving into a new package and making a
// new level there; a package saved before a restart picked again from
// "Packages"; the yard's signpost, whose warning comes with the editor; and
// the meadow, which raises no notice.
#include "games/Tarnvale/yards/EditorYardLevel.h"

#include "core/ConfigurationManager.h"
#include "core/NodeUtils.h"
#include "gameflow/PackageManager.h"
#include "platform/os/File.h"

#include <functional>
#include "ui/korred/root/NotificationController.h"
#include "widgets/Controls/Canvas.h"
#include "widgets/Controls/Label.h"
#include "widgets/Controls/ListBox.h"
#include "widgets/Controls/MenuItem.h"
#include "widgets/Controls/TextBox.h"
#include "widgets/Controls/WindowControl.h"

using namespace KRN;
using namespace KRN::Test;
using Widgets::Controls::Layout::TableRow;

namespace {

constexpr int ScreenW = 640;
constexpr int ScreenH = 480;

// The window's pixels, rows from the top as the toolkit counts them.
struct ScreenShot {
    ScreenShot() : rgba(size_t(ScreenW * ScreenH * 4))
    {
        glReadPixels(0, 0, ScreenW, ScreenH, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    }
    Pixel at(int x, int y) const
    {
        const unsigned char* p = &rgba[size_t(((ScreenH - 1 - y) * ScreenW + x) * 4)];
        return {p[0], p[1], p[2], p[3]};
    }
    std::vector<unsigned char> rgba;
};

bool screenRed(const Pixel& p) { return p[0] > 200 && p[1] < 60 && p[2] < 60; }
bool screenGreen(const Pixel& p) { return p[1] > p[0] + 30 && p[1] > p[2] + 30; }
// The sky's gradient runs from (64, 115, 217) to (204, 224, 242): blue leads.
bool screenSky(const Pixel& p) { return p[2] >= p[1] && p[1] >= p[0] && p[2] > 150; }
// The editor's own overlays: the world frame's magenta lines, blended over
// the sky, and the yellow caret of a selected node without content. A line's
// edge pixel, covered in part, holds only a little magenta (how much follows
// where the view stands between pixels): red above green, which the sky
// never has.
bool screenOverlay(const Pixel& p)
{
    const bool magenta = p[0] > p[1] && p[2] > 100;
    const bool yellow = p[0] > 150 && p[1] > 150 && p[2] < 90;
    return magenta || yellow;
}
bool skyOrOverlay(const Pixel& p) { return screenSky(p) || screenOverlay(p); }

class EditorScreenYard : public EditorYardLevel {
protected:
    explicit EditorScreenYard(int width = ScreenW, int height = ScreenH) : EditorYardLevel(width, height) {}
    void SetUp() override
    {
        EditorYardLevel::SetUp();
        savedVisible = Layer::visible;
    }
    void TearDown() override
    {
        Layer::visible = savedVisible;
        EditorYardLevel::TearDown();
    }

    // As at start-up: the GUI exists before the level loads, so the load's
    // notices reach the Debug window. The editor is still off.
    GUIManager* startOnTheYard()
    {
        GUIManager* gui = startEditorInput();
        loadYard("screenYard");
        startWindowInput();
        return gui;
    }
    // Typed into the control with the keyboard, then Return.
    void enter(const char* text)
    {
        type(text);
        key(Key::RETURN);
    }
    // The first control of the type whose test passes, depth first.
    template <class C>
    static C* findControl(Widgets::Controls::Base* in, const std::function<bool(C*)>& wanted)
    {
        for (Widgets::Controls::Base* child : in->GetChildren()) {
            if (auto* c = dynamic_cast<C*>(child); c && wanted(c))
                return c;
            if (C* found = findControl<C>(child, wanted))
                return found;
        }
        return nullptr;
    }
    // The Debug window, shown by every notice, moved off the pop-ups.
    static void notesAside()
    {
        if (auto* window = the<WidgetManager>()->notifications()->window())
            window->SetHidden(true);
    }

    std::array<uint8_t, Layer::Count> savedVisible{};
};

// Wide enough that the Levels pop-up, at the right, leaves the dialogs in the
// middle free.
class EditorLevelsYard : public EditorScreenYard {
protected:
    EditorLevelsYard() : EditorScreenYard(1280, 480) {}
    // The packages the case made and the levels it edited are forgotten:
    // the next case reads the shipped ones afresh.
    void TearDown() override
    {
        EditorScreenYard::TearDown();
        Singleton<PackageManager>::instance()->clear();
    }
};

class MeadowQuiet : public ToolkitYardLevel {};

} // namespace

// Ctrl+E: the toolbar runs across the top and the Debug window shows the
// load's Error about the stray sign on a red row; a double click on the row
// selects the sign alone and centres the view on the yard's root. With the
// Debug window closed (Ctrl+Shift+D), Ctrl+Shift+H leaves only the sky where
// the red marker and the green ground were.
TEST_F(EditorScreenYard, TheDebugRowOfAMissingTemplateFliesToItsNodeAndHideAllLeavesTheSky)
{
    GUIManager* gui = startOnTheYard();
    WidgetManager* widgets = the<WidgetManager>();
    Node* root = NodeManager::getNode(Symbolize("screenYard"));
    Node* stray = NodeManager::getNode(Symbolize("screenYard.straySign"));
    ASSERT_NE(root, nullptr);
    ASSERT_NE(stray, nullptr);

    frame();
    const ScreenShot off;
    key(Key::E, true);
    ASSERT_TRUE(gui->active());
    // The saved options may bring back a grid an earlier case left on; its
    // green lines would stay over the hidden layers.
    gui->setShowGrid(false);
    frame();
    const ScreenShot on;

    const Widgets::Rect bar = canvasRect(widgets->mainToolbar());
    EXPECT_EQ(bar.x, 0);
    EXPECT_EQ(bar.y, 0);
    EXPECT_EQ(bar.w, ScreenW);
    ASSERT_GT(bar.h, 4);
    int covered = 0;
    for (int x = 0; x < ScreenW; ++x)
        covered += on.at(x, bar.h / 2) != off.at(x, bar.h / 2);
    EXPECT_GT(covered, ScreenW * 95 / 100) << "the toolbar over the sky from edge to edge";

    Widgets::Controllers::NotificationController* notes = widgets->notifications();
    ASSERT_NE(notes->window(), nullptr);
    EXPECT_FALSE(notes->window()->Hidden());
    // The newest notice titles the window: the signpost's check, made as
    // the editor came on.
    EXPECT_EQ(std::string(notes->window()->GetTitle()->GetText()), "Warning");
    TableRow* row = findControl<TableRow>(notes->list(), [](TableRow* r) {
        return std::string(r->GetText(0)) == "template VanishedSign not found (reqested by straySign)";
    });
    ASSERT_NE(row, nullptr);
    const Widgets::Rect r = canvasRect(row);
    // The row runs past the list's right edge: its end is read inside the list.
    const Widgets::Rect list = canvasRect(notes->list());
    const int right = std::min(r.x + r.w, list.x + list.w);
    auto reddish = [&](int y0) {
        int n = 0;
        for (int y = y0; y < y0 + r.h; ++y)
            for (int x = r.x; x < right; ++x)
                n += on.at(x, y)[0] - on.at(x, y)[1] > 50;
        return n;
    };
    const int rowArea = (right - r.x) * r.h;
    EXPECT_GT(reddish(r.y), rowArea * 2 / 3) << "the Error row's red about its text";
    EXPECT_EQ(reddish(r.y + r.h * 2), 0) << "the empty list below it";

    const V2f view = manager->directorsCam()->position();
    ASSERT_NE(view, root->position()) << "the view starts elsewhere";
    const Widgets::Point onRow{r.x + r.w / 2, r.y + r.h / 2};
    click(onRow);
    click(onRow);
    ASSERT_EQ(gui->objectSelection().items().size(), 1u);
    EXPECT_EQ(gui->objectSelection().firstObject(), stray);
    EXPECT_EQ(manager->directorsCam()->position(), root->position()) << "the view on the sign's root";

    // The pointer rests on the Inspector, so that no tooltip covers the scene.
    const Widgets::Rect inspector = canvasRect(widgets->inspectorWindow());
    hover(inspector.x + 20, inspector.y + inspector.h / 2);
    controlKey(Key::D, 'd', true);
    EXPECT_TRUE(notes->window()->Hidden());
    const Widgets::Rect detail = canvasRect(widgets->detailBar());
    const int left = inspector.x + inspector.w + 4, top = detail.y + detail.h + 4;
    auto count = [&](const ScreenShot& shot, bool (*test)(const Pixel&)) {
        int n = 0;
        for (int y = top; y < ScreenH - 4; ++y)
            for (int x = left; x < ScreenW - 4; ++x)
                n += test(shot.at(x, y));
        return n;
    };
    frame();
    const ScreenShot scenery;
    EXPECT_GT(count(scenery, screenRed), 100) << "the marker";
    EXPECT_GT(count(scenery, screenGreen), 100) << "the ground";

    controlKey(Key::H, 'h', true);
    frame();
    const ScreenShot sky;
    EXPECT_EQ(count(sky, screenRed), 0);
    EXPECT_EQ(count(sky, screenGreen), 0);
    const int area = (ScreenW - 4 - left) * (ScreenH - 4 - top);
    EXPECT_EQ(count(sky, skyOrOverlay), area) << "only the sky, under the editor's overlays";
    EXPECT_GT(count(sky, screenSky), area * 95 / 100);
}

// In an empty per-user folder, through the window's events: the Levels
// pop-up's list loads the pond at the frame's end with the editor still on;
// "Save" in the shipped package asks for a package name, and "mine" makes a
// user package of it with the pond's files; there "New Level" from the
// glade template makes and opens a level of the player's own.
TEST_F(EditorLevelsYard, LevelsLoadsThePondSavesItIntoANewPackageAndMakesALevelThere)
{
    GUIManager* gui = startOnTheYard();
    WidgetManager* widgets = the<WidgetManager>();
    PackageManager* packages = the<PackageManager>();
    Package* master = packages->activePackage();
    ASSERT_NE(master, nullptr);
    ASSERT_FALSE(master->editable);
    key(Key::E, true);
    ASSERT_TRUE(gui->active());
    EXPECT_TRUE(widgets->newLevelButton()->Hidden()) << "no new levels in the shipped package";
    // Clicks go to the screen, not to the notices of the yard's load.
    notesAside();

    controlKey(Key::L, 'l', true);
    frame();
    ASSERT_FALSE(widgets->popUp("Levels")->Hidden());
    TableRow* pond = findControl<TableRow>(widgets->levelList(), [](TableRow* row) {
        return row->GetText(0) == "Singleplayer.pond";
    });
    ASSERT_NE(pond, nullptr);
    clickOn(pond);
    EXPECT_STREQ(gameStates->currentStateName().c_str(), "Singleplayer.yard_screenYard") << "not inside the click";
    frame();
    EXPECT_STREQ(gameStates->currentStateName().c_str(), "Singleplayer.pond");
    EXPECT_TRUE(gui->active()) << "the editor stays on";
    EXPECT_TRUE(widgets->popUp("Levels")->Hidden());

    notesAside();
    controlKey(Key::L, 'l', true);
    frame();
    auto* save = dynamic_cast<Widgets::Controls::MenuItem*>(widgets->popUp("Levels")->FindChildByName("Save", true));
    ASSERT_NE(save, nullptr);
    clickOn(save);
    frame();
    auto* dialog = dynamic_cast<Widgets::Controls::WindowControl*>(widgets->canvas()->FindChildByName("New Scene", true));
    ASSERT_NE(dialog, nullptr) << "the shipped package asks for a new one";
    auto* packageName = findControl<Widgets::Controls::TextBox>(dialog, [](auto*) { return true; });
    ASSERT_NE(packageName, nullptr);
    clickOn(packageName);
    enter("mine");
    Package* mine = packages->activePackage();
    ASSERT_NE(mine, master);
    EXPECT_TRUE(mine->editable);
    EXPECT_EQ(std::string(mine->friendlyName.c_str()), "mine");
    const std::string folder = mine->dataFolder.c_str();
    EXPECT_EQ(folder.rfind(System::packagePath().c_str(), 0), 0u) << folder;
    EXPECT_TRUE(File::exists((folder + "levels/pond.objects.xml").c_str()));
    EXPECT_TRUE(File::exists((folder + "levels/templates/glade.desc.xml").c_str()));
    EXPECT_STREQ(gameStates->currentStateName().c_str(), "Singleplayer.pond") << "not reloaded";
    ConfigurationManager* config = the<ConfigurationManager>();
    EXPECT_EQ(config->getValue<std::string>(config->getEntry("customStartLevel", "editor")), "pond");

    // The next activation offers "New Level" in the player's own package.
    key(Key::E, true);
    key(Key::E, true);
    ASSERT_FALSE(widgets->newLevelButton()->Hidden());
    notesAside();
    controlKey(Key::L, 'l', true);
    frame();
    clickOn(widgets->newLevelButton());
    frame();
    dialog = dynamic_cast<Widgets::Controls::WindowControl*>(widgets->canvas()->FindChildByName("New Level", true));
    ASSERT_NE(dialog, nullptr);
    auto* levelName = findControl<Widgets::Controls::TextBox>(dialog, [](auto*) { return true; });
    ASSERT_NE(levelName, nullptr);
    clickOn(levelName);
    enter("myglade");
    frame();
    EXPECT_STREQ(gameStates->currentStateName().c_str(), "Singleplayer.myglade");
    EXPECT_TRUE(gui->active());
    EXPECT_NE(NodeManager::getNode(Symbolize("gladeGround")), nullptr);
    EXPECT_TRUE(File::exists((folder + "levels/myglade.objects.xml").c_str()));
    EXPECT_NE(readFile(folder + "info.xml").find("myglade"), std::string::npos);
}

// Work saved into a package of the player's own is reached again after a
// restart, which starts in the shipped package: the toolbar's "Packages"
// button shows once such a package exists, and picking it in its pop-up
// loads the level as it was saved, the editor on.
TEST_F(EditorLevelsYard, APackageSavedBeforeARestartIsPickedFromPackagesWithItsWork)
{
    GUIManager* gui = startOnTheYard();
    WidgetManager* widgets = the<WidgetManager>();
    PackageManager* packages = the<PackageManager>();
    key(Key::E, true);
    ASSERT_TRUE(gui->active());
    ASSERT_NE(widgets->packagesButton(), nullptr);
    EXPECT_TRUE(widgets->packagesButton()->Hidden()) << "only the shipped package";
    notesAside();

    Node* marker = NodeManager::getNode(Symbolize("screenYard.marker"));
    ASSERT_NE(marker, nullptr);
    const V2f moved = marker->position() + V2f(3.0f, -1.0f);
    NodeUtils::setNodePosition(marker, moved, true, true);
    key(Key::S, true);
    frame();
    ASSERT_NE(widgets->canvas()->FindChildByName("New Scene", true), nullptr);
    enter("mine");
    Package* mine = packages->activePackage();
    ASSERT_TRUE(mine && mine->editable);
    const FixedSymbol mineName = mine->name;
    EXPECT_FALSE(widgets->packagesButton()->Hidden());

    // The program again, on the same per-user folder.
    key(Key::E, true);
    Widgets::HoveredControl = nullptr;
    Singleton<InputManager>::destroyInstance();
    Singleton<GUIManager>::destroyInstance();
    Singleton<UndoManager>::destroyInstance();
    gameStates->shutdown();
    gameStates = nullptr;
    stopEngine(manager);
    packages->clear();
    manager = startDemoEngine(game);
    the<RenderContext>()->setWindowSize(V2u(unsigned(wide), unsigned(high)));
    the<TextureManager>()->init();
    the<FontManager>()->init();
    gui = startOnTheYard();
    widgets = the<WidgetManager>();
    ASSERT_FALSE(packages->activePackage()->editable) << "a restart starts in the shipped package";
    key(Key::E, true);
    ASSERT_TRUE(gui->active());
    EXPECT_FALSE(widgets->packagesButton()->Hidden());
    notesAside();
    frame();

    const Widgets::Point onButton = middleOf(widgets->packagesButton());
    EXPECT_EQ(widgets->canvas()->GetControlAt(onButton.x, onButton.y), widgets->packagesButton());
    clickOn(widgets->packagesButton());
    frame();
    ASSERT_FALSE(widgets->popUp("Packages")->Hidden());
    TableRow* row = findControl<TableRow>(widgets->packageList(), [&](TableRow* r) {
        return r->GetName() == mineName.c_str();
    });
    ASSERT_NE(row, nullptr);
    clickOn(row);
    frame();
    EXPECT_EQ(packages->activePackage()->name, mineName);
    EXPECT_STREQ(gameStates->currentStateName().c_str(), "Singleplayer.yard_screenYard");
    EXPECT_TRUE(gui->active());
    marker = NodeManager::getNode(Symbolize("screenYard.marker"));
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->position(), moved);
}

// The yard's signpost: switching the editor on reports its check, which
// names a value it lacks, as a warning about it; the row flies to it.
TEST_F(EditorScreenYard, TheSignpostWarnsWhenTheEditorComesOn)
{
    GUIManager* gui = startOnTheYard();
    Node* signpost = NodeManager::getNode(Symbolize("crookedSignpost"));
    ASSERT_NE(signpost, nullptr);
    Widgets::Controllers::NotificationController* notes = the<WidgetManager>()->notifications();
    const size_t before = gui->noticeMark();

    gui->setActive(true);
    ASSERT_EQ(gui->noticeMark(), before + 1);
    TableRow* row = notes->list()->GetSelectedRow();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(std::string(notes->window()->GetTitle()->GetText()), "Warning");
    auto* tip = dynamic_cast<Widgets::Controls::Label*>(row->GetToolTip());
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(std::string(tip->GetText()), "ConditionalEventBool: ConditionalEvent crookedSignpost: cant find its property");
    notes->onDoubleClicked(row);
    ASSERT_EQ(gui->objectSelection().items().size(), 1u);
    EXPECT_EQ(gui->objectSelection().firstObject(), signpost);
    EXPECT_EQ(the<RenderManager>()->directorsCam()->position(), signpost->position());
}

// The shipped meadow loads, and takes the editor, without a notice.
TEST_F(MeadowQuiet, TheMeadowRaisesNoNoticeWhenTheEditorComesOn)
{
    GUIManager* gui = the<GUIManager>();
    gui->init();
    loadLevel("meadow");
    EXPECT_EQ(NodeManager::getNode(Symbolize("crookedSignpost")), nullptr);
    gui->setActive(true);
    for (const auto& notice : gui->notifications())
        ADD_FAILURE() << "notice: " << notice.text;
    EXPECT_EQ(the<WidgetManager>()->notifications()->list()->GetSelectedRow(), nullptr);
}
