// The inspectorYard's case on its yard level ("yard_inspectorYard"): the
// editor's Inspector by the window's events. A click selects the cyan crate,
// the next periodic refresh shows its position, a new position typed into
// the row and Return move it, Ctrl+Z puts it back.
#include "games/Tarnvale/yards/EditorYardLevel.h"

#include "actions/UndoManager.h"
#include "components/box2d/Box2dBody.h"
#include "ui/korred/browsers/LayerListBoxController.h"
#include "ui/korred/browsers/NodeBrowserController.h"
#include "ui/korred/browsers/TemplateList.h"
#include "ui/korred/inspector/PropertyInspectorTree.h"
#include "ui/korred/inspector/editors/PropertyEditors.h"
#include "ui/korred/root/NotificationController.h"
#include "widgets/Controls/CachedTable.h"
#include "widgets/Controls/ImageButton.h"
#include "widgets/Controls/ListBox.h"
#include "widgets/Controls/PopUpWindow.h"
#include "widgets/Controls/Button.h"
#include "widgets/Controls/Canvas.h"
#include "widgets/Controls/Label.h"
#include "widgets/Controls/Properties.h"
#include "widgets/Controls/TextBox.h"
#include "widgets/ToolTip.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

constexpr int InspectorWide = 640;
constexpr int InspectorHigh = 720;

// The crate's cyan, dimmed by the yard's light.
bool inspectorCyan(const unsigned char* p) { return p[0] < 60 && p[1] > 110 && p[2] > 110; }

// The centre of the cyan pixels, rows from the bottom; count 0 when none.
struct CyanSpot {
    int count = 0;
    double x = 0.0, y = 0.0;
};

CyanSpot findCyan()
{
    std::vector<unsigned char> rgba(size_t(InspectorWide) * InspectorHigh * 4);
    glReadPixels(0, 0, InspectorWide, InspectorHigh, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // Only the scene counts: the editor's bars and windows show swatches of
    // their own once something is selected.
    std::vector<Widgets::Rect> panels;
    if (WidgetManager* widgets = the<WidgetManager>(); widgets->canvas())
        for (Widgets::Controls::Base* c : {widgets->mainToolbar(), widgets->detailBar(), widgets->inspectorWindow()})
            if (c && !c->Hidden())
                panels.push_back(canvasRect(c));
    auto onPanel = [&](int x, int yDown) {
        for (const Widgets::Rect& r : panels)
            if (x >= r.x && x < r.x + r.w && yDown >= r.y && yDown < r.y + r.h)
                return true;
        return false;
    };
    CyanSpot spot;
    for (int y = 0; y < InspectorHigh; ++y)
        for (int x = 0; x < InspectorWide; ++x)
            if (inspectorCyan(&rgba[size_t(y * InspectorWide + x) * 4]) && !onPanel(x, InspectorHigh - 1 - y)) {
                ++spot.count;
                spot.x += x;
                spot.y += y;
            }
    if (spot.count) {
        spot.x /= spot.count;
        spot.y /= spot.count;
    }
    return spot;
}

class InspectorYard : public EditorYardLevel {
protected:
    InspectorYard() : EditorYardLevel(InspectorWide, InspectorHigh) {}

    static Widgets::Controls::Layout::TableRow* rowNamed(Widgets::Controls::ListBox* list, const std::string& text)
    {
        for (Widgets::Controls::Base* child : list->GetTable()->GetChildren())
            if (auto* row = dynamic_cast<Widgets::Controls::Layout::TableRow*>(child);
                row && !row->IsDeleted() && row->GetText(0) == text)
                return row;
        return nullptr;
    }
    // The row of that name in the Inspector's top section.
    static Widgets::Controls::PropertyRow* inspectorRow(const std::string& name)
    {
        Widgets::Controls::PropertyInspectorTree* inspector = the<WidgetManager>()->inspector();
        for (Widgets::Controls::Base* child : inspector->GetChildren())
            if (auto* section = dynamic_cast<Widgets::Controls::PropertyTreeNode*>(child);
                section && !section->IsDeleted())
                for (Widgets::Controls::Base* sheet : section->GetChildren())
                    if (auto* rows = dynamic_cast<Widgets::Controls::Properties*>(sheet))
                        for (Widgets::Controls::Base* row : rows->GetChildren())
                            if (auto* r = dynamic_cast<Widgets::Controls::PropertyRow*>(row);
                                r && r->GetLabel()->GetText() == name)
                                return r;
        return nullptr;
    }
    static std::vector<std::string> inspectorTitles(Widgets::Controls::Base* parent)
    {
        std::vector<std::string> out;
        for (Widgets::Controls::Base* child : parent->GetChildren())
            if (auto* section = dynamic_cast<Widgets::Controls::PropertyTreeNode*>(child);
                section && !section->IsDeleted())
                out.push_back(section->GetButton()->GetText());
        return out;
    }

    // 20 pixels a unit, the view right of the Inspector window.
    static void viewTheCrate()
    {
        viewEditor(V2f(-5.0f, 2.5f), 32.0f);
    }
};

} // namespace

TEST_F(InspectorYard, AClickedCratesPositionRowMovesItOnReturnAndCtrlZPutsItBack)
{
    loadYard("inspectorYard");
    Node* crate = NodeManager::getNode(Symbolize("inspectorCrate"));
    ASSERT_NE(crate, nullptr);
    GUIManager* gui = editorOn();
    ASSERT_TRUE(gui->active());
    // The crate and (3, 4) right of the Inspector window.
    viewTheCrate();
    frame();
    const CyanSpot before = findCyan();
    ASSERT_GT(before.count, 400) << "the crate is in view";

    click(windowPixel(crate->position()));
    ASSERT_EQ(gui->objectSelection().firstObject(), crate);
    FrameDriver::frames(30);
    Widgets::Controls::PropertyRow* position = inspectorRow("position");
    ASSERT_NE(position, nullptr) << "the crate's section";
    EXPECT_EQ(position->GetProperty()->GetPropertyValue(), "-2.0 1.0");

    frame();
    auto* text = static_cast<Widgets::Controls::Property::Typed*>(position->GetProperty());
    const Widgets::Point field =
        text->GetTextBox()->LocalPosToCanvas(Widgets::Point(text->GetTextBox()->Width() / 2, 7));
    ASSERT_LT(field.y, InspectorHigh) << "the row is on the window";
    click(field);
    ASSERT_TRUE(text->IsEditing());
    // Control+A (the window's text 1) selects the old value, which the typing replaces.
    keyDown(Key::LCTRL, true);
    type("\x01");
    keyUp(Key::LCTRL);
    type("3 4");
    EXPECT_EQ(crate->position(), V2f(-2.0f, 1.0f)) << "nothing moves before Return";
    key(Key::RETURN);
    EXPECT_EQ(crate->position(), V2f(3.0f, 4.0f));
    EXPECT_EQ(crate->savedDef()->position, V2f(3.0f, 4.0f));
    frame();
    const CyanSpot moved = findCyan();
    EXPECT_NEAR(moved.x - before.x, 100.0, 2.0) << "5 units right";
    EXPECT_NEAR(moved.y - before.y, 60.0, 2.0) << "3 units up";

    key(Key::Z, true);
    EXPECT_EQ(crate->position(), V2f(-2.0f, 1.0f));
    EXPECT_EQ(crate->savedDef()->position, V2f(-2.0f, 1.0f));
    frame();
    const CyanSpot back = findCyan();
    EXPECT_NEAR(back.x, before.x, 1.0);
    EXPECT_NEAR(back.y, before.y, 1.0);
}

// The orange slab, saved flat: it neither draws nor catches the ball. With
// it selected and the editor switched off and on, its scale row refuses
// letters (the row shows the scale in force and says why, the notice goes to
// the Debug window) and takes "1 1": the slab draws again and the ball
// dropped on it rests on its top. On the way, the Stats line of a pointer
// far out fits beside the "Debug" button.
TEST_F(InspectorYard, AFlatSlabTakesATypedScaleAfterTheEditorWentOffAndOnAndCatchesTheBallAgain)
{
    loadYard("inspectorYard");
    Node* slab = NodeManager::getNode(Symbolize("inspectorSlab"));
    Node* ball = NodeManager::getNode(Symbolize("inspectorBall"));
    ASSERT_TRUE(slab && ball && slab->isPhysical());
    ASSERT_EQ(slab->scale(), V2f(0.0f, 0.0f));
    GUIManager* gui = editorOn();
    ASSERT_TRUE(gui->active());
    WidgetManager* widgets = the<WidgetManager>();
    // The slab's orange pixels in its box (4 by 1 units about (6, -2)), the
    // view on the crate and the slab, the Debug window that notices show
    // moved off the window.
    auto slabPixels = [&] {
        viewTheCrate();
        if (widgets->notifications() && widgets->notifications()->window())
            widgets->notifications()->window()->SetPos(10000, 400);
        frame();
        const V2i corner = windowPixel(V2f(4.2f, -1.6f));
        const V2i far = windowPixel(V2f(7.8f, -2.4f));
        const Widgets::Rect box(corner.x, corner.y, far.x - corner.x, far.y - corner.y);
        const int orange = screen().count(
            box, [](const Pixel& p) { return p[0] > 120 && p[1] > 40 && p[1] < 0.75 * p[0] && p[2] < 40; });
        return double(orange) / double(box.w * box.h);
    };
    EXPECT_EQ(slabPixels(), 0.0) << "a flat slab draws nothing";

    gui->setEditorMouseWorldPosition(V2f(-12345.25f, -6789.5f));
    frame();
    frame();
    Widgets::Controls::Label* stats = widgets->statsLabel();
    Widgets::Controls::Base* debug = widgets->mainToolbar()->FindChildByName("Debug", true);
    ASSERT_GT(stats->TextWidth(), 160) << stats->GetText();
    EXPECT_GE(stats->TextX(), 0) << "the whole line in its label";
    EXPECT_LE(stats->TextRight(), stats->Width() - 4) << "its last glyph off the window's edge";
    EXPECT_LE(debug->X() + debug->Width(), stats->X()) << "beside the button, not under it";

    // Dropped while the game runs, the ball passes the flat slab.
    auto drop = [&] {
        auto* body = ball->getComponent<Box2dBody>();
        body->setModelPosition(V2f(6.0f, 1.0f));
        body->setModelVelocity(V2f(0.0f, 0.0f));
        float lowest = ball->worldPosition().y;
        for (int f = 0; f < 60; ++f) {
            FrameDriver::frame();
            lowest = std::min(lowest, ball->worldPosition().y);
        }
        return lowest;
    };
    key(Key::E, true);
    ASSERT_FALSE(gui->active());
    EXPECT_LT(drop(), -3.0f) << "through the slab";

    key(Key::E, true);
    gui->objectSelection().addObject(slab);
    FrameDriver::frames(30);
    key(Key::E, true);
    key(Key::E, true);
    ASSERT_TRUE(gui->active());
    FrameDriver::frames(30);
    Widgets::Controls::PropertyRow* scale = inspectorRow("scale");
    ASSERT_NE(scale, nullptr) << "the slab's rows made again";
    auto* text = static_cast<Widgets::Controls::Property::Typed*>(scale->GetProperty());
    auto typeIntoScale = [&](const std::string& typed) {
        click(text->GetTextBox()->LocalPosToCanvas(Widgets::Point(text->GetTextBox()->Width() / 2, 7)));
        keyDown(Key::LCTRL, true);
        type("\x01");
        keyUp(Key::LCTRL);
        type(typed);
        key(Key::RETURN);
    };
    const size_t notices = gui->noticeMark();
    typeIntoScale("one one");
    EXPECT_EQ(slab->scale(), V2f(0.0f, 0.0f));
    EXPECT_EQ(text->GetPropertyValue(), "0.0 0.0") << "the scale in force";
    auto* why = dynamic_cast<Widgets::Controls::Label*>(text->GetToolTip());
    EXPECT_EQ(why ? why->GetText() : "", "refused: not 2 numbers between blanks");
    EXPECT_EQ(ToolTip::g_ToolTip, text) << "shown, the pointer being over the row";
    EXPECT_EQ(gui->noticeMark(), notices + 1);
    EXPECT_EQ(gui->notifications().empty() ? "" : gui->notifications().back().text,
              "inspectorSlab/scale: \"one one\" refused: not 2 numbers between blanks");

    typeIntoScale("1 1");
    EXPECT_EQ(slab->scale(), V2f(1.0f, 1.0f));
    EXPECT_GT(slabPixels(), 0.9) << "the slab draws again";

    key(Key::E, true);
    ASSERT_FALSE(gui->active());
    EXPECT_GT(drop(), -1.2f) << "it catches the ball";
    EXPECT_NEAR(ball->worldPosition().y, -1.0f, 0.1f) << "at rest on its top";
}

// In the meadow: with the editor on, the west windmill selected shows as
// "westMill (Windmill)" with its buttons, rows, components and smoke; a
// typed position and Return move it, Ctrl+Z puts it back; the project's
// "Crate" from the Templates pop-up is placed and selected. Nothing is drawn.
TEST_F(InspectorYard, TheMeadowsWestMillShowsInTheInspectorTakesATypedPositionAndACrateIsPlaced)
{
    loadLevel("meadow");
    GUIManager* gui = editorOn();
    ASSERT_TRUE(gui->active());
    Node* mill = NodeManager::getNode(Symbolize("meadow.westMill"));
    ASSERT_NE(mill, nullptr);
    gui->objectSelection().addObject(mill);
    FrameDriver::frames(30);
    Widgets::Controls::PropertyInspectorTree* inspector = the<WidgetManager>()->inspector();
    const std::vector<std::string> titles = inspectorTitles(inspector);
    ASSERT_EQ(titles, std::vector<std::string>{"westMill (Windmill)"});
    Widgets::Controls::Base* section = nullptr;
    for (Widgets::Controls::Base* child : inspector->GetChildren())
        if (dynamic_cast<Widgets::Controls::PropertyTreeNode*>(child) && !child->IsDeleted())
            section = child;
    ASSERT_NE(section, nullptr);
    EXPECT_FALSE(inspectorTitles(section).empty()) << "components and children";
    std::vector<std::string> buttons;
    for (Widgets::Controls::Base* child : inspector->GetChildren())
        if (!child->IsDeleted() && !dynamic_cast<Widgets::Controls::PropertyTreeNode*>(child))
            for (Widgets::Controls::Base* button : child->GetChildren())
                if (auto* b = dynamic_cast<Widgets::Controls::Button*>(button))
                    buttons.push_back(b->GetText());
    EXPECT_EQ(buttons, (std::vector<std::string>{"Template", "Detach", "Locate"}));
    Widgets::Controls::PropertyRow* position = inspectorRow("position");
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->GetProperty()->GetPropertyValue(), "-22.0 -2.0");

    position->GetProperty()->SetPropertyValue("-20 -1", false);
    position->GetProperty()->OnTextEntered(position->GetProperty());
    EXPECT_EQ(mill->position(), V2f(-20.0f, -1.0f));
    EXPECT_EQ(mill->savedDef()->position, V2f(-20.0f, -1.0f));
    key(Key::Z, true);
    EXPECT_EQ(mill->position(), V2f(-22.0f, -2.0f));
    EXPECT_EQ(mill->savedDef()->position, V2f(-22.0f, -2.0f));

    // The Templates pop-up: "project", then "Crate" places a selected crate.
    Widgets::Controls::TemplateList* templates = the<WidgetManager>()->templateList();
    Widgets::Controls::ListBox* project = templates->groupList(Symbolize("project"));
    ASSERT_NE(project, nullptr);
    Widgets::Controls::Layout::TableRow* crate = rowNamed(project, "Crate");
    ASSERT_NE(crate, nullptr);
    crate->onRowSelected.Call(crate);
    Node* placed = gui->objectSelection().firstObject();
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(std::string(placed->name().c_str()).rfind("Crate", 0), 0u) << placed->name().c_str();
}

// The toolbar's pop-ups by the window's events: Templates, "level", "yardBall"
// gives a new selected ball with the camera on it; the Node pop-up's Add
// Component of a class whose requirement is missing posts the notice and
// adds nothing; the "main" row's show/hide button in Layers hides the
// crate's pixels.
TEST_F(InspectorYard, TheToolbarsPopUpsPlaceATemplateRefuseAnIncompleteComponentAndHideALayer)
{
    loadYard("inspectorYard");
    GUIManager* gui = editorOn();
    ASSERT_TRUE(gui->active());
    WidgetManager* widgets = the<WidgetManager>();
    // The layer flags are global: the case puts them back.
    const auto visible = Layer::visible;
    const auto locked = Layer::locked;
    viewTheCrate();
    CameraController& camera = gui->cameraController();
    frame();
    ASSERT_GT(findCyan().count, 400) << "the crate is in view";

    clickOn(widgets->mainToolbar()->FindChildByName("Templates", true));
    frame();
    Widgets::Controls::TemplateList* templates = widgets->templateList();
    ASSERT_FALSE(widgets->popUp("Templates")->Hidden());
    Widgets::Controls::Layout::TableRow* level = rowNamed(templates, "level");
    ASSERT_NE(level, nullptr);
    clickOn(level);
    frame();
    Widgets::Controls::ListBox* levelTemplates = templates->groupList(Symbolize("level"));
    ASSERT_FALSE(templates->groupPopUp(Symbolize("level"))->Hidden());
    Widgets::Controls::Layout::TableRow* ball = rowNamed(levelTemplates, "yardBall");
    ASSERT_NE(ball, nullptr);
    clickOn(ball);
    Node* placed = gui->objectSelection().firstObject();
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(std::string(placed->name().c_str()).rfind("yardBall", 0), 0u) << placed->name().c_str();
    EXPECT_NEAR(camera.camPosition().x, placed->worldPosition().x, 0.01f) << "the camera on it";
    EXPECT_NEAR(camera.camPosition().y, placed->worldPosition().y, 0.01f);

    Widgets::Controllers::NodeBrowserController* browser = widgets->nodeBrowser();
    clickOn(widgets->mainToolbar()->FindChildByName("Node", true));
    frame();
    ASSERT_FALSE(browser->popUp()->Hidden());
    clickOn(browser->addComponentButton());
    frame();
    ASSERT_FALSE(browser->componentsPopUp()->Hidden());
    Widgets::Controls::Layout::TableRow* events = rowNamed(browser->catalogue(), "Events");
    ASSERT_NE(events, nullptr);
    clickOn(events);
    frame();
    Widgets::Controls::Layout::TableRow* collision =
        rowNamed(browser->categoryListOf(Symbolize("Events")), "CollisionEvent");
    ASSERT_NE(collision, nullptr);
    const size_t components = placed->components().size();
    const size_t notices = gui->noticeMark();
    clickOn(collision);
    EXPECT_EQ(placed->components().size(), components);
    ASSERT_EQ(gui->noticeMark(), notices + 1);
    EXPECT_EQ(gui->notifications().back().text,
              "'CollisionEvent' depends on component 'Box2dBody', add that one first!");

    clickOn(widgets->mainToolbar()->FindChildByName("Layers", true));
    frame();
    ASSERT_FALSE(widgets->popUp("Layers")->Hidden());
    Widgets::Controls::ImageButton* hideMain = widgets->layerList()->visibleButton(Layer::Main);
    ASSERT_LT(hideMain->LocalPosToCanvas().y + hideMain->Height(), InspectorHigh) << "on the window";
    clickOn(hideMain);
    EXPECT_FALSE(Layer::visible[Layer::Main]);
    // The pop-up closed, the scene shows.
    clickOn(widgets->mainToolbar()->FindChildByName("Layers", true));
    frame();
    EXPECT_EQ(findCyan().count, 0) << "the crate is hidden with its layer";
    Layer::visible = visible;
    Layer::locked = locked;
}
