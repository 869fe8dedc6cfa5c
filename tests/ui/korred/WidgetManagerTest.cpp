// The editor's GUI root over a level: the focus queries that keep events
// from the scene, the stats line, activation, and selections made in lists.
#include "GuiRootFixture.h"

#include "Korrin/Korrin.h"
#include "actions/ActionManager.h"
#include "actions/UndoManager.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/Layer.h"
#include "core/NameDatabase.h"
#include "core/TemplateManager.h"
#include "core/tasks/TaskManager.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "input/InputManager.h"
#include "platform/os/File.h"
#include "platform/window/InputEvents.h"
#include "platform/window/RenderContext.h"
#include "ui/korred/modes/select/GraphicalEditor.h"
#include "ui/korred/root/GUIManager.h"
#include "ui/korred/root/WidgetManager.h"
#include "ui/korred/toolkit/KorrinInput.h"
#include "widgets/Controls/Canvas.h"

#include <tinyxml.h>

#include <string>
#include <vector>

namespace KRN::Test {
namespace {

// A control that takes the keyboard when clicked and counts its presses.
class TestButton : public Widgets::Controls::Base {
public:
    // The button covers x 10 to 50 and y 10 to 30, which is where the tests aim when they point at
    // it. Without keyboard input enabled a click would not give it the focus.
    explicit TestButton(Widgets::Controls::Base* parent) : Base(parent)
    {
        SetBounds(10, 10, 40, 20);
        SetKeyboardInputEnabled(true);
    }
    // The flag adds 1 for a press and 0 for a release, so a full click counts once.
    void OnMouseClickLeft(int, int, bool down) override { presses += down; }
    int presses = 0;
};

} // namespace

// The pointer moves between the button and the bare canvas, and after each step the focus queries
// are compared with whether the graphical editor accepts a key.
TEST_F(GuiRootTest, OnlyAControlOtherThanTheCanvasTakesThePointerOrTheKeys)
{
    gui.setActive(true);
    auto* button = new TestButton(widgets->canvas());
    GraphicalEditor* editor = gui.graphicalEditor();
    ASSERT_NE(editor, nullptr);

    // Engine y counts from the bottom of the 1024 pixels.
    InputEvents::OnMouseMoved.emit(20, 1004);
    // Engine y 1004 is about 20 pixels from the top, since 1024 - 1004 = 20, which lies within the
    // button's 10 to 30.
    EXPECT_TRUE(widgets->mouseFocussed()) << "the button is hovered";
    EXPECT_FALSE(widgets->keyboardFocussed());
    InputEvents::OnMouseMoved.emit(600, 500);
    EXPECT_FALSE(widgets->mouseFocussed()) << "only the canvas is hovered";
    EXPECT_TRUE(editor->onKeyPressed(Key::PAGE_DOWN, false, false, false)) << "the mode zooms";
    editor->onKeyReleased(Key::PAGE_DOWN, false, false, false);

    // A press on the canvas gives it the keyboard: that is no control's.
    InputEvents::OnMouseDown.emit(600, 500, Mouse::Left);
    InputEvents::OnMouseUp.emit(600, 500, Mouse::Left);
    // The canvas does hold the keyboard focus here, yet the next check wants false: focus on the
    // canvas must not block the editor's own keys.
    EXPECT_EQ(Widgets::KeyboardFocus, widgets->canvas());
    EXPECT_FALSE(widgets->keyboardFocussed());

    InputEvents::OnMouseMoved.emit(20, 1004);
    InputEvents::OnMouseDown.emit(20, 1004, Mouse::Left);
    InputEvents::OnMouseUp.emit(20, 1004, Mouse::Left);
    EXPECT_EQ(button->presses, 1);
    EXPECT_TRUE(widgets->keyboardFocussed());
    InputEvents::OnMouseMoved.emit(600, 500);
    // The pointer has left the button, so this answer rests on the keyboard alone; focussed() is
    // true when either of the two is taken.
    EXPECT_TRUE(widgets->focussed()) << "the keyboard is still the button's";
    EXPECT_FALSE(editor->onKeyPressed(Key::PAGE_DOWN, false, false, false)) << "the mode leaves its keys";
    editor->onKeyReleased(Key::PAGE_DOWN, false, false, false);
}

TEST_F(GuiRootTest, TheStatsLineShowsFramesPointerAndZoom)
{
    gui.setActive(true);
    Korrin* korrin = the<Korrin>();
    // Filling the whole buffer with frames of 1/60 second leaves no older times in it, so the rate
    // comes out as exactly 60.
    for (uint32_t i = 0; i < Korrin::FPS_BUFFER_SIZE; ++i)
        korrin->updateFps(1.0f / 60.0f);
    gui.setEditorMouseWorldPosition(V2f(1.25f, -3.5f));
    director()->setZoom(2.0f, true);
    widgets->update();
    // The position is printed with two decimals, so -3.5 reads "-3.50", and the zoom with one.
    EXPECT_EQ(widgets->statsText(), "60 fps   1.25/-3.50 (2.0)");
}

TEST_F(GuiRootTest, TheFirstActivationUnlocksTheEditableLayersAndGoingOffWritesTheOptions)
{
    Widgets::Controls::Canvas* canvas = widgets->canvas();
    ASSERT_NE(canvas, nullptr);
    // Before the first activation the canvas exists at full size but is hidden, disabled and
    // without input.
    EXPECT_TRUE(canvas->Hidden());
    EXPECT_TRUE(canvas->IsDisabled());
    EXPECT_FALSE(widgets->input()->IsActive());
    EXPECT_EQ(canvas->Width(), 1280);
    EXPECT_EQ(canvas->Height(), 1024);
    the<ConfigurationManager>()->init();
    const std::string options = ConfigurationManager::userConfigPath();
    ASSERT_FALSE(options.empty());
    // Any file left from earlier is removed, so finding one later proves that it was written
    // during this test.
    File::remove(options.c_str());
    // With every layer locked beforehand, each 0 found after the activation is an unlock made by
    // it.
    Layer::locked.fill(1);

    gui.setActive(true);
    EXPECT_FALSE(canvas->Hidden());
    EXPECT_FALSE(canvas->IsDisabled());
    EXPECT_TRUE(widgets->input()->IsActive());
    for (uint32_t layer = 0; layer <= 41; ++layer) {
        // Layers 1 to 38 are unlocked; 0 and everything from 39 up keep their lock.
        const bool stays = layer == 0 || layer >= 39;
        EXPECT_EQ(Layer::locked[layer], stays ? 1 : 0) << "layer " << layer;
    }
    // Activation alone writes nothing; the file appears only when the editor goes off.
    EXPECT_FALSE(File::exists(options.c_str()));

    gui.setActive(false);
    EXPECT_TRUE(canvas->Hidden());
    EXPECT_TRUE(canvas->IsDisabled());
    EXPECT_FALSE(widgets->input()->IsActive());
    EXPECT_TRUE(File::exists(options.c_str())) << "the options are written as the editor goes off";

    // The user locks "main"; the next activation leaves it so.
    Layer::locked[Layer::Main] = 1;
    gui.setActive(true);
    // Unlocking happens on the first activation only, otherwise a lock set by the user would be
    // lost each time the editor is switched on.
    EXPECT_EQ(Layer::locked[Layer::Main], 1);
}

// One choice made in a list and what it should lead to: the selected names and whether isolation
// is on afterwards. Nodes are named by their path, "parent.child", and components by path, colon
// and type, "parent.child:Sizer".
struct ItemCase {
    const char* what;
    Mode::Tag mode;
    ItemType kind;
    const char* name;
    std::vector<std::string> selection;
    bool isolation;
};

// Runs the same scene, a parent with one child and a separate node, once for each ItemCase below.
class SelectItem : public GuiRootTest, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(SelectItem, AChosenItemSelectsItsNode)
{
    const ItemCase& c = GetParam();
    Node* parent = boxAt("parent", V2f(0.0f, 0.0f));
    Node* child = loadRig("<node name=\"child\" position=\"1 1\"><Sizer size=\"1 1\"/></node>");
    parent->addChild(child->handle);
    Node* other = boxAt("other", V2f(5.0f, 0.0f));
    gui.setActive(true);
    gui.setEditorMode(c.mode);
    // Something else is selected first, so a choice that has no effect shows up as "other" and not
    // as an empty selection.
    gui.objectSelection().selectObject(other);

    widgets->selectItem({c.kind, Symbolize(c.name)});
    EXPECT_EQ(selected(), c.selection) << c.what;
    EXPECT_EQ(gui.objectSelection().isolationMode(), c.isolation) << c.what;
    if (c.isolation) {
        // The isolation root is the chosen node's parent, not the chosen node.
        EXPECT_EQ(gui.objectSelection().isolationRoot, parent->handle) << c.what;
    }
}

// Isolation is expected only in the select mode and only for something below a root.
// "parent.child:Path" counts as unknown because the child has just a Sizer, and the template named
// "parent" must not select the node of the same name.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SelectItem,
    ::testing::Values(
        ItemCase{"a child in the select mode", Mode::Select, ItemType::Node, "parent.child", {"parent.child"}, true},
        ItemCase{"a child in the path mode", Mode::Path, ItemType::Node, "parent.child", {"parent.child"}, false},
        ItemCase{"a root in the select mode", Mode::Select, ItemType::Node, "parent", {"parent"}, false},
        ItemCase{"a component", Mode::Select, ItemType::Component, "parent.child:Sizer", {"parent.child"}, true},
        ItemCase{"an unknown node", Mode::Select, ItemType::Node, "nobody", {"other"}, false},
        ItemCase{"an unknown component", Mode::Select, ItemType::Component, "parent.child:Path", {"other"}, false},
        ItemCase{"a template, for the inspector", Mode::Select, ItemType::Template, "parent", {"other"}, false}));

TEST_F(GuiRootTest, ALayerChosenInTheListSelectsItsActiveNodesUnlessLocked)
{
    boxAt("m1", V2f(0.0f, 0.0f));
    Node* asleep = boxAt("m2", V2f(2.0f, 0.0f));
    asleep->setActive(false);
    boxAt("m3", V2f(4.0f, 0.0f));
    boxAt("f1", V2f(6.0f, 0.0f), "front01");
    gui.setActive(true);
    // "m2" is left out because it is inactive and "f1" because it lies on another layer, which
    // leaves "m1" and "m3".
    widgets->onLayerSelected(Layer::Main);
    EXPECT_EQ(selected(), (std::vector<std::string>{"m1", "m3"}));
    Layer::locked[Layer::Main] = 1;
    widgets->onLayerSelected(Layer::Main);
    // Choosing a locked layer empties the selection; it does not leave "m1" and "m3" selected.
    EXPECT_TRUE(selected().empty());
    widgets->onLayerSelected(Layer::Count);
    EXPECT_TRUE(selected().empty());
}

TEST_F(GuiRootTest, ATemplateIsPlacedWhereTheUserLooksOrAtTheIsolationRootsOrigin)
{
    TiXmlDocument templates;
    templates.Parse(R"(<root><node templateName="Lamp" layer="main"><Sizer size="1 1"/></node></root>)");
    // The template has to be known to the manager under "Lamp" before it can be placed by that
    // name.
    the<TemplateManager>()->parseScene(templates.RootElement()->FirstChildElement(), FixedSymbolize("level"));
    Node* house = boxAt("house", V2f(-8.0f, 3.0f));
    gui.setActive(true);
    director()->setTargetPosition(V2f(7.0f, -3.0f), true);
    // A bare control without a parent stands in for a list row; its name is what tells the handler
    // which template to place.
    Widgets::Controls::Base lamp(nullptr);
    lamp.SetName("Lamp");

    widgets->onTemplateInstantiateClicked(&lamp);
    ASSERT_EQ(selected().size(), 1u);
    Node* placed = gui.objectSelection().firstObject();
    EXPECT_EQ(placed->parent(), nullptr);
    EXPECT_EQ(placed->position(), V2f(7.0f, -3.0f)) << "centred on the camera";
    // The saved definition must move along with the live node, not keep the position from the
    // template.
    EXPECT_EQ(placed->savedDef()->position, V2f(7.0f, -3.0f));

    ObjectSelection& selection = gui.objectSelection();
    // Isolation is set by hand here, flag and root together, to reach the second way of placing
    // without going through a selection.
    selection.isolation = true;
    selection.isolationRoot = house->handle;
    widgets->onTemplateInstantiateClicked(&lamp);
    ASSERT_EQ(selected().size(), 1u);
    Node* inside = selection.firstObject();
    EXPECT_EQ(inside->parent(), house);
    // The position is relative to the parent, so (0, 0) puts the lamp at the house's own place,
    // (-8, 3), and the camera's target no longer matters.
    EXPECT_EQ(inside->position(), V2f(0.0f, 0.0f));

    Widgets::Controls::Base nothing(nullptr);
    nothing.SetName("Nothing");
    widgets->onTemplateInstantiateClicked(&nothing);
    EXPECT_EQ(selection.firstObject(), inside) << "no template, no change";
    // The state set by hand is put back, so the isolation does not outlast the test.
    selection.isolation = false;
    selection.isolationRoot = PoolHandle();
}

// Notices come before the GUI exists and after it is gone: the manager
// keeps them and nothing is forwarded.
TEST_F(GuiRootTest, NoticesBeforeInitAndAfterShutdownAreKept)
{
    // As before start-up made it.
    Singleton<WidgetManager>::destroyInstance();
    // Notices are counted from this mark, so those raised earlier do not disturb the numbers
    // below.
    const std::size_t before = gui.noticeMark();
    gui.notify(WarnLevel::Warning, "early");
    // The check uses exists() because the<WidgetManager>() would create the instance it is looking
    // for.
    EXPECT_FALSE(Singleton<WidgetManager>::exists()) << "a notice makes no GUI";
    // The fixture's pointer went stale when the instance was destroyed, so it is replaced by the
    // new one.
    widgets = the<WidgetManager>();
    widgets->init();
    widgets->shutdown();
    EXPECT_EQ(widgets->canvas(), nullptr);
    Node* node = boxAt("late", V2f(0.0f, 0.0f));
    gui.notify(WarnLevel::Error, "late", node);
    ASSERT_EQ(gui.noticeMark(), before + 2);
    const std::vector<GUIManager::Notification> since = gui.noticesSince(before);
    ASSERT_EQ(since.size(), 2u);
    EXPECT_EQ(since[0].text, "early");
    // Even without a GUI the notice keeps its node, which can still be looked up afterwards.
    EXPECT_EQ(since[1].node(), node);
}

// A GUI root torn down without shutdown (as here) leaves nothing bound to
// the input signals.
TEST_F(GuiRootTest, AGuiRootDestroyedWhileOnLeavesNoBinding)
{
    gui.setActive(true);
    // Taken while the root is alive; after the destruction it serves only to ask the signal about
    // a binding and is not dereferenced here.
    Widgets::Input::KorrinInput* adapter = widgets->input();
    ASSERT_TRUE(InputEvents::OnMouseMoved.isConnected(adapter));
    Singleton<WidgetManager>::destroyInstance();
    EXPECT_FALSE(InputEvents::OnMouseMoved.isConnected(adapter));
    // The hovered control is a global pointer, so it must be cleared along with the controls it
    // could point to.
    EXPECT_EQ(Widgets::HoveredControl, nullptr);
    // These signals are sent with no GUI root left; a binding that remained on any of them would
    // call into a destroyed object.
    InputEvents::OnMouseMoved.emit(20, 1004);
    InputEvents::OnMouseDoubleDown.emit(20, 1004, Mouse::Left);
    InputEvents::OnKeyPressed.emit(Key::RETURN, false, false, false);
    InputEvents::OnResize.emit(640, 480);
    InputEvents::OnLostFocus.emit();
}

} // namespace KRN::Test
