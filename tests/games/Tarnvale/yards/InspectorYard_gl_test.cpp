// The inspectorYard's case on its yard level ("yard_inspectorYard"): the
// editor's Inspector by the window's events. A click selects the cyan crate,
// the next periodic refresh shows its position, a new position typed into
// the row and Return move it, Ctrl+Z puts it back.
#include "games/Tarnvale/yards/ToolkitYardLevel.h"

#include "core/actions/UndoManager.h"
#include "input/InputManager.h"
#include "platform/EventSource.h"
#include "ui/korred/PropertyEditors.h"
#include "ui/korred/PropertyInspectorTree.h"
#include "widgets/Controls/Button.h"
#include "widgets/Controls/Canvas.h"
#include "widgets/Controls/Label.h"
#include "widgets/Controls/Properties.h"
#include "widgets/Controls/TextBox.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

constexpr int InspectorWide = 640;
constexpr int InspectorHigh = 360;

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
    CyanSpot spot;
    for (int y = 0; y < InspectorHigh; ++y)
        for (int x = 0; x < InspectorWide; ++x)
            if (inspectorCyan(&rgba[size_t(y * InspectorWide + x) * 4])) {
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

class InspectorYard : public ToolkitYardLevel {
protected:
    InspectorYard() : ToolkitYardLevel(InspectorWide, InspectorHigh) {}

    void TearDown() override
    {
        // The editor lets go of the input before the input goes.
        if (Singleton<GUIManager>::exists())
            the<GUIManager>()->setActive(false);
        Singleton<InputManager>::destroyInstance();
        ToolkitYardLevel::TearDown();
    }

    // Window events as the window delivers them: rows from the top.
    void send(const sf::Event& event)
    {
        input->setThrottled(false);
        input->eventSource()->handleEvent(event, unsigned(InspectorHigh));
        input->eventSource()->endOfEvents();
    }
    void click(int x, int y)
    {
        send(mouseMoveEvent(x, y));
        send(mouseButtonEvent(sf::Mouse::Left, x, y, true));
        send(mouseButtonEvent(sf::Mouse::Left, x, y, false));
    }
    void key(sf::Keyboard::Key code, bool control = false)
    {
        send(keyEvent(code, true, false, control, false));
        send(keyEvent(code, false, false, control, false));
    }
    void type(const char* text)
    {
        for (const char* c = text; *c; ++c) {
            sf::Event event;
            event.type = sf::Event::TextEntered;
            event.text.unicode = sf::Uint32(*c);
            send(event);
        }
    }
    // A world point in the window's pixels, rows from the top.
    V2i pixelOf(V2f world) const
    {
        const V2f s = manager->directorsCam()->worldToScreen(world);
        return V2i(int(std::lround(s.x)), InspectorHigh - int(std::lround(s.y)));
    }

    // The row of that name in the Inspector's top section.
    static Widgets::Controls::PropertyRow* inspectorRow(const std::string& name)
    {
        Widgets::Controls::PropertyInspectorTree* inspector = the<WidgetManager>()->inspector();
        for (Widgets::Controls::Base* child : inspector->GetChildren())
            if (auto* section = dynamic_cast<Widgets::Controls::PropertyTreeNode*>(child); section && !section->IsDeleted())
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
            if (auto* section = dynamic_cast<Widgets::Controls::PropertyTreeNode*>(child); section && !section->IsDeleted())
                out.push_back(section->GetButton()->GetText());
        return out;
    }

    InputManager* input = nullptr;
};

} // namespace

TEST_F(InspectorYard, AClickedCratesPositionRowMovesItOnReturnAndCtrlZPutsItBack)
{
    loadYard("inspectorYard");
    GUIManager* gui = the<GUIManager>();
    gui->init();
    input = the<InputManager>();
    input->init();
    Node* crate = NodeManager::getNode(Symbolize("inspectorCrate"));
    ASSERT_NE(crate, nullptr);
    send(keyEvent(sf::Keyboard::E, true, false, true, false));
    send(keyEvent(sf::Keyboard::E, false, false, true, false));
    ASSERT_TRUE(gui->active());
    // 20 pixels a unit; the crate and (3, 4) right of the Inspector window.
    CameraController& camera = gui->cameraController();
    camera.setPosition(V2f(-5.0f, 2.5f));
    camera.setViewWidth(32.0f);
    frame();
    const CyanSpot before = findCyan();
    ASSERT_GT(before.count, 400) << "the crate is in view";

    const V2i onCrate = pixelOf(crate->position());
    click(onCrate.x, onCrate.y);
    ASSERT_EQ(gui->objectSelection().firstObject(), crate);
    for (int i = 0; i < 30; ++i)
        gui->update();
    Widgets::Controls::PropertyRow* position = inspectorRow("position");
    ASSERT_NE(position, nullptr) << "the crate's section";
    EXPECT_EQ(position->GetProperty()->GetPropertyValue(), "-2.0 1.0");

    frame();
    auto* text = static_cast<Widgets::Controls::Property::Typed*>(position->GetProperty());
    const Widgets::Point field =
        text->GetTextBox()->LocalPosToCanvas(Widgets::Point(text->GetTextBox()->Width() / 2, 7));
    ASSERT_LT(field.y, InspectorHigh) << "the row is on the window";
    click(field.x, field.y);
    ASSERT_TRUE(text->IsEditing());
    // Control+A (the window's text 1) selects the old value, which the typing replaces.
    send(keyEvent(sf::Keyboard::LControl, true, false, true, false));
    type("\x01");
    send(keyEvent(sf::Keyboard::LControl, false, false, false, false));
    type("3 4");
    EXPECT_EQ(crate->position(), V2f(-2.0f, 1.0f)) << "nothing moves before Return";
    key(sf::Keyboard::Return);
    EXPECT_EQ(crate->position(), V2f(3.0f, 4.0f));
    EXPECT_EQ(crate->savedDef()->position, V2f(3.0f, 4.0f));
    frame();
    const CyanSpot moved = findCyan();
    EXPECT_NEAR(moved.x - before.x, 100.0, 2.0) << "5 units right";
    EXPECT_NEAR(moved.y - before.y, 60.0, 2.0) << "3 units up";

    key(sf::Keyboard::Z, true);
    EXPECT_EQ(crate->position(), V2f(-2.0f, 1.0f));
    EXPECT_EQ(crate->savedDef()->position, V2f(-2.0f, 1.0f));
    frame();
    const CyanSpot back = findCyan();
    EXPECT_NEAR(back.x, before.x, 1.0);
    EXPECT_NEAR(back.y, before.y, 1.0);
}

// The meadow's demo: with the editor on, the west windmill selected shows as
// "westMill (Windmill)" with its buttons, rows, components and sails; a
// typed position and Return move it, Ctrl+Z puts it back. Nothing is drawn.
TEST_F(InspectorYard, TheMeadowsWestMillShowsInTheInspectorAndTakesATypedPosition)
{
    loadLevel("meadow");
    GUIManager* gui = the<GUIManager>();
    gui->init();
    input = the<InputManager>();
    input->init();
    send(keyEvent(sf::Keyboard::E, true, false, true, false));
    send(keyEvent(sf::Keyboard::E, false, false, true, false));
    ASSERT_TRUE(gui->active());
    Node* mill = NodeManager::getNode(Symbolize("meadow.westMill"));
    ASSERT_NE(mill, nullptr);
    gui->objectSelection().addObject(mill);
    for (int i = 0; i < 30; ++i)
        gui->update();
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
    send(keyEvent(sf::Keyboard::Z, true, false, true, false));
    send(keyEvent(sf::Keyboard::Z, false, false, true, false));
    EXPECT_EQ(mill->position(), V2f(-22.0f, -2.0f));
    EXPECT_EQ(mill->savedDef()->position, V2f(-22.0f, -2.0f));
}
