// The editor's screen on its yard level ("yard_screenYard") in a 640 x 480
// window: the toolbar over the game, the Debug window's row about the stray
// sign's missing template, a double click on it and the Hide All preset;
// and the meadow's signpost, whose warning comes with the editor.
#include "games/Tarnvale/yards/ToolkitYardLevel.h"

#include "input/InputManager.h"
#include "ui/korred/NotificationController.h"
#include "widgets/Controls/Canvas.h"
#include "widgets/Controls/Label.h"
#include "widgets/Controls/ListBox.h"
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
// the sky, and the yellow caret of a selected node without content.
bool screenOverlay(const Pixel& p)
{
    const bool magenta = p[0] > p[1] + 10 && p[2] > 100;
    const bool yellow = p[0] > 150 && p[1] > 150 && p[2] < 90;
    return magenta || yellow;
}
bool skyOrOverlay(const Pixel& p) { return screenSky(p) || screenOverlay(p); }

class EditorScreenYard : public ToolkitYardLevel {
protected:
    EditorScreenYard() : ToolkitYardLevel(ScreenW, ScreenH) {}
    void SetUp() override
    {
        ToolkitYardLevel::SetUp();
        savedVisible = Layer::visible;
    }
    void TearDown() override
    {
        Layer::visible = savedVisible;
        if (Singleton<GUIManager>::exists())
            the<GUIManager>()->setActive(false);
        Singleton<GUIManager>::destroyInstance();
        Singleton<InputManager>::destroyInstance();
        ToolkitYardLevel::TearDown();
    }

    // Window events, as the window delivers them (y grows downwards).
    void send(const sf::Event& event)
    {
        input->setThrottled(false);
        input->eventSource()->handleEvent(event, ScreenH);
        input->eventSource()->endOfEvents();
    }
    void controlE()
    {
        send(keyEvent(sf::Keyboard::E, true, false, true, false));
        send(keyEvent(sf::Keyboard::E, false, false, true, false));
    }
    void click(Widgets::Point p)
    {
        send(mouseMoveEvent(p.x, p.y));
        send(mouseButtonEvent(sf::Mouse::Left, p.x, p.y, true));
        send(mouseButtonEvent(sf::Mouse::Left, p.x, p.y, false));
    }
    // Ctrl+Shift and a letter, as the GUI's input adapter hears them.
    static void controlShift(Key::Code key, char letter)
    {
        InputEvents::OnKeyPressed.emit(Key::LCTRL, false, true, false);
        InputEvents::OnKeyPressed.emit(Key::LSHFT, false, true, true);
        InputEvents::OnKeyPressed.emit(key, false, true, true);
        InputEvents::OnTextInput.emit(unsigned(letter));
        InputEvents::OnKeyReleased.emit(key, false, true, true);
        InputEvents::OnKeyReleased.emit(Key::LSHFT, false, true, true);
        InputEvents::OnKeyReleased.emit(Key::LCTRL, false, true, false);
    }

    InputManager* input = nullptr;
    std::array<uint8_t, Layer::Count> savedVisible{};
};

class MeadowSignpost : public ToolkitYardLevel {};

} // namespace

// Ctrl+E: the toolbar runs across the top and the Debug window shows the
// load's Error about the stray sign on a red row; a double click on the row
// selects the sign alone and centres the view on the yard's root. With the
// Debug window closed (Ctrl+Shift+D), Ctrl+Shift+H leaves only the sky where
// the red marker and the green ground were.
TEST_F(EditorScreenYard, TheDebugRowOfAMissingTemplateFliesToItsNodeAndHideAllLeavesTheSky)
{
    GUIManager* gui = the<GUIManager>();
    // As at start-up: the GUI exists before the level loads, so the load's
    // notices reach the Debug window.
    gui->init();
    loadYard("screenYard");
    input = the<InputManager>();
    input->init();
    WidgetManager* widgets = the<WidgetManager>();
    Node* root = NodeManager::getNode(Symbolize("screenYard"));
    Node* stray = NodeManager::getNode(Symbolize("screenYard.straySign"));
    ASSERT_NE(root, nullptr);
    ASSERT_NE(stray, nullptr);

    frame();
    const ScreenShot off;
    controlE();
    ASSERT_TRUE(gui->active());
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
    EXPECT_EQ(std::string(notes->window()->GetTitle()->GetText()), "Error");
    TableRow* row = notes->list()->GetSelectedRow();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(std::string(row->GetText(0)), "template VanishedSign not found (reqested by straySign)");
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
    send(mouseMoveEvent(inspector.x + 20, inspector.y + inspector.h / 2));
    controlShift(Key::D, 'd');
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

    controlShift(Key::H, 'h');
    frame();
    const ScreenShot sky;
    EXPECT_EQ(count(sky, screenRed), 0);
    EXPECT_EQ(count(sky, screenGreen), 0);
    const int area = (ScreenW - 4 - left) * (ScreenH - 4 - top);
    EXPECT_EQ(count(sky, skyOrOverlay), area) << "only the sky, under the editor's overlays";
    EXPECT_GT(count(sky, screenSky), area * 95 / 100);
}

// The meadow's signpost: switching the editor on reports its check, which
// names a value it lacks, as a warning about it; the row flies to it.
TEST_F(MeadowSignpost, TheMeadowsSignpostWarnsWhenTheEditorComesOn)
{
    loadLevel("meadow");
    GUIManager* gui = the<GUIManager>();
    gui->init();
    Node* signpost = NodeManager::getNode(Symbolize("crookedSignpost"));
    ASSERT_NE(signpost, nullptr);
    Widgets::Controllers::NotificationController* notes = the<WidgetManager>()->notifications();
    EXPECT_EQ(notes->list()->GetSelectedRow(), nullptr) << "the meadow loads without a notice";

    gui->setActive(true);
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
