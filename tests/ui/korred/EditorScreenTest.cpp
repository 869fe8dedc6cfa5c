// The editor's screen: the mode buttons and their accelerators, the panel
// buttons and their pop-ups, the detail bar's panels and the layer presets.
#include "GuiRootFixture.h"

#include "common/FakeStore.h"
#include "networking/SteamClient.h"
#include "ui/korred/modes/DetailbarController.h"
#include "widgets/Controls/ListBox.h"
#include "widgets/InputHandler.h"
#include "widgets/Controls/MenuItem.h"
#include "widgets/Controls/PopUpWindow.h"

#include <gmock/gmock.h>

namespace KRN::Test {
namespace {

using Widgets::Controls::MenuItem;

// A mode panel of the test's own that counts the mouse moves it hears.
class CountingPanel : public Widgets::Controllers::DetailbarController {
public:
    using DetailbarController::DetailbarController;
    // Counts calls only; the tests emit InputEvents::OnMouseMoved, and whether the call arrives
    // depends on the panel being shown.
    void OnMouseMoved(unsigned, unsigned) override { ++moves; }
    int moves = 0;
};

// Layer visibility and parallax factors are static and shared by the whole program, so they are
// saved here and put back in TearDown. Each test starts with the layers visible and the editor
// active; the accelerators do nothing while it is off.
class EditorScreenTest : public GuiRootTest {
protected:
    void SetUp() override
    {
        GuiRootTest::SetUp();
        savedVisible = Layer::visible;
        savedParallax = Layer::parallaxFactors;
        Layer::visible.fill(1);
        gui.setActive(true);
    }
    void TearDown() override
    {
        // The panels belong to the tests, not to the widgets, so the slots are emptied before the
        // base fixture takes the screen down.
        widgets->setModePanel(Mode::Select, nullptr);
        widgets->setModePanel(Mode::ColorTool, nullptr);
        Layer::visible = savedVisible;
        Layer::parallaxFactors = savedParallax;
        GuiRootTest::TearDown();
    }

    Widgets::Controls::Canvas* canvas() const { return widgets->canvas(); }
    // Ctrl (and Shift) held while the character is typed.
    void accelerate(wchar_t character, bool shift = false)
    {
        // The modifiers must be down when the character arrives, as that is when the accelerator
        // is matched. Both are released afterwards, so one call leaves nothing held for the next.
        canvas()->InputKey(Widgets::Key::Control, true);
        canvas()->InputKey(Widgets::Key::Shift, shift);
        canvas()->InputCharacter(character);
        canvas()->InputKey(Widgets::Key::Shift, false);
        canvas()->InputKey(Widgets::Key::Control, false);
    }
    MenuItem* button(const char* name) const
    {
        // Searches the whole tree below the canvas. The result is null if the name is absent or
        // belongs to a control that is not a MenuItem, which the store tests use to show that a
        // button was not made.
        return dynamic_cast<MenuItem*>(canvas()->FindChildByName(name, true));
    }
    // Returns every checked name, so a comparison with one name also catches a second button left
    // checked.
    std::vector<std::string> checkedModes() const
    {
        std::vector<std::string> names;
        for (MenuItem* mode : widgets->modeButtons())
            if (mode->GetChecked())
                names.push_back(mode->GetName());
        return names;
    }
    // World units across the view.
    float viewWidth() const { return director()->size().x / director()->zoom(); }
    bool shown(const char* popUp) const { return !widgets->popUp(popUp)->Hidden(); }

    std::array<uint8_t, Layer::Count> savedVisible{};
    std::array<float, Layer::Count> savedParallax{};
};

} // namespace

TEST_F(EditorScreenTest, TheModeButtonsKeepTheirOrderAndTheirAcceleratorsPickTheModes)
{
    std::vector<std::string> names;
    for (MenuItem* mode : widgets->modeButtons()) {
        names.push_back(mode->GetName());
        EXPECT_EQ(mode->GetParent(), widgets->modeToolbar());
    }
    EXPECT_THAT(names, testing::ElementsAre("Select", "Path", "Joint", "Forced", "Animation", "Color Tool"));
    EXPECT_THAT(checkedModes(), testing::ElementsAre("Select"));

    struct Case {
        wchar_t key;
        Mode::Tag mode;
        const char* button;
    };
    // The third and fourth keys follow the buttons, not the mode numbers.
    const Case cases[] = {{'2', Mode::Path, "Path"},           {'3', Mode::Joint, "Joint"},
                          {'4', Mode::Forced, "Forced"},       {'5', Mode::Animation, "Animation"},
                          {'6', Mode::ColorTool, "Color Tool"}, {'1', Mode::Select, "Select"}};
    // Select is already active at the start, so its key comes last: by then another mode is on and
    // Ctrl + 1 has something to change.
    for (const Case& c : cases) {
        accelerate(c.key);
        EXPECT_EQ(gui.mode(), c.mode) << "Ctrl + " << char(c.key);
        EXPECT_THAT(checkedModes(), testing::ElementsAre(c.button)) << "Ctrl + " << char(c.key);
    }
}

TEST_F(EditorScreenTest, TheModeDecidesTheCheckedButtonAndTheWindowsShown)
{
    struct Case {
        Mode::Tag mode;
        const char* checked;
        bool inspector;
        bool animations;
    };
    // The last row is a mode number without a button of its own: Select is checked, as a fallback,
    // but neither window is shown, so the checked button alone does not tell the mode.
    const Case cases[] = {{Mode::ColorTool, "Color Tool", false, false},
                          {Mode::Animation, "Animation", true, true},
                          {Mode::Select, "Select", true, false},
                          {Mode::Tag(3), "Select", false, false}};
    for (const Case& c : cases) {
        gui.setEditorMode(c.mode);
        EXPECT_THAT(checkedModes(), testing::ElementsAre(c.checked)) << "mode " << c.mode;
        EXPECT_EQ(!widgets->inspectorWindow()->Hidden(), c.inspector) << "mode " << c.mode;
        EXPECT_EQ(!widgets->animationsWindow()->Hidden(), c.animations) << "mode " << c.mode;
    }
}

TEST_F(EditorScreenTest, ThePanelButtonsSwitchTheirPopUpsAndPackagesStaysHidden)
{
    for (const char* name : {"Debug", "Settings", "Levels", "Packages", "Layers", "Templates", "Node"}) {
        MenuItem* panel = button(name);
        ASSERT_NE(panel, nullptr) << name;
        EXPECT_EQ(panel->GetParent(), widgets->mainToolbar()) << name;
        // The Packages button is made and placed like the others but kept hidden; its pop-up
        // exists as well.
        EXPECT_EQ(panel->Hidden(), std::string(name) == "Packages") << name;
    }
    // Debug is left out here: it has a button on the toolbar but is not looked up as a pop-up.
    for (const char* name : {"Settings", "Levels", "Packages", "Layers", "Templates", "Node"}) {
        ASSERT_NE(widgets->popUp(name), nullptr) << name;
        EXPECT_FALSE(shown(name)) << name;
    }

    // Opening one pop-up closes the other, and the same key again closes its own, so the sequence
    // runs from Levels to Settings to none.
    accelerate('l', true);
    EXPECT_TRUE(shown("Levels"));
    EXPECT_TRUE(button("Levels")->GetChecked());
    accelerate(';', true);
    EXPECT_TRUE(shown("Settings"));
    EXPECT_FALSE(shown("Levels")) << "one pop-up at a time";
    // The check of "Levels" stays on: a pop-up's button is a switch, not a state.
    EXPECT_TRUE(button("Levels")->GetChecked());
    accelerate(';', true);
    EXPECT_FALSE(shown("Settings"));
    for (const char* name : {"Settings", "Levels", "Packages", "Layers", "Templates", "Node"})
        EXPECT_FALSE(shown(name)) << name;
}

TEST_F(EditorScreenTest, AModePanelLiesInTheDetailBarAndHearsTheMouseOnlyWhileShown)
{
    // The main toolbar is passed as parent, yet the panel ends up in the detail bar, hidden until
    // its mode is shown.
    CountingPanel select(widgets->mainToolbar());
    // On the heap, unlike the other panel, because it is deleted halfway through the test.
    auto* colour = new CountingPanel(widgets->mainToolbar());
    EXPECT_EQ(colour->panel()->GetParent(), widgets->detailBar());
    EXPECT_NE(colour->panel()->GetParent(), widgets->mainToolbar());
    EXPECT_TRUE(colour->panel()->Hidden());
    widgets->setModePanel(Mode::Select, &select);
    widgets->setModePanel(Mode::ColorTool, colour);

    // Changing the mode shows that mode's panel and hides the other, and with it moves the mouse
    // events from one to the other.
    gui.setEditorMode(Mode::ColorTool);
    EXPECT_FALSE(colour->panel()->Hidden());
    EXPECT_TRUE(select.panel()->Hidden());
    InputEvents::OnMouseMoved.emit(600, 500);
    EXPECT_EQ(colour->moves, 1);
    EXPECT_EQ(select.moves, 0);

    gui.setEditorMode(Mode::Select);
    InputEvents::OnMouseMoved.emit(610, 500);
    EXPECT_EQ(colour->moves, 1) << "a hidden panel no longer hears the mouse";
    EXPECT_EQ(select.moves, 1);

    // Deleted while shown: the next move must not reach it.
    gui.setEditorMode(Mode::ColorTool);
    // The slot is emptied before the panel is deleted, so the later mode change does not touch a
    // freed panel.
    widgets->setModePanel(Mode::ColorTool, nullptr);
    delete colour;
    InputEvents::OnMouseMoved.emit(620, 500);
    gui.setEditorMode(Mode::Select);
    InputEvents::OnMouseMoved.emit(630, 500);
    // The second panel counts the moves at 610 and 630. It was hidden for those at 600 and 620, so
    // the total is 2.
    EXPECT_EQ(select.moves, 2);
}

TEST_F(EditorScreenTest, HideAllHidesTheSceneryAndShowsEveryLayerAgain)
{
    // Begins from another preset, with the main layer hidden, to show that switching HideAll off
    // makes every layer visible instead of returning to what was visible before.
    widgets->onToolbarButtonToggled("Parallax", true);
    EXPECT_FALSE(Layer::visible[Layer::Main]) << "Plx shows the parallax layers only";
    accelerate('h', true);
    EXPECT_TRUE(button("HideAll")->GetChecked());
    for (uint32_t layer = 0; layer < Layer::Count; ++layer) {
        // Two ranges are hidden, 1 to 38 and 42 to 51. Layer 0, layers 39 to 41 and anything above
        // 51 stay visible: 40 is shown, 42 is not.
        const bool hidden = (layer >= 1 && layer <= 38) || (layer >= 42 && layer <= 51);
        EXPECT_EQ(Layer::visible[layer] == 0, hidden) << "layer " << layer;
    }
    accelerate('h', true);
    EXPECT_FALSE(button("HideAll")->GetChecked());
    for (uint32_t layer = 0; layer < Layer::Count; ++layer)
        EXPECT_TRUE(Layer::visible[layer]) << "layer " << layer;
}

TEST_F(EditorScreenTest, LockAllLocksTheEditableLayers)
{
    // The fixture sets visibility but not locks, so the test clears them itself.
    Layer::locked.fill(0);
    accelerate('o', true);
    // Narrower than HideAll: only 1 to 38 are locked, while 42 to 51, which HideAll hides, stay
    // unlocked.
    for (uint32_t layer = 0; layer < Layer::Count; ++layer)
        EXPECT_EQ(Layer::locked[layer] != 0, layer >= 1 && layer <= 38) << "layer " << layer;
    accelerate('o', true);
    for (uint32_t layer = 0; layer < Layer::Count; ++layer)
        EXPECT_FALSE(Layer::locked[layer]) << "layer " << layer;
}

TEST_F(EditorScreenTest, UiShowsOnlyTheInterfaceLayersOneWindowWideAtTheOrigin)
{
    // Everything is locked and the camera is moved away first, so the unlocked interface layers
    // and the view at the origin can only come from the preset.
    Layer::locked.fill(1);
    gui.cameraController().setPosition(V2f(40.0f, -12.0f));
    accelerate('u', true);
    // Layers for which isFB holds are skipped. For the rest the border is 43: from there on a
    // layer is visible and unlocked, below it hidden and locked, so 42 does not count as interface
    // here.
    for (uint32_t layer = 1; layer <= 51; ++layer) {
        if (Layer::isFB(layer))
            continue;
        const bool ui = layer >= 43;
        EXPECT_EQ(Layer::visible[layer] != 0, ui) << "layer " << layer;
        EXPECT_EQ(Layer::locked[layer] != 0, !ui) << "layer " << layer;
    }
    EXPECT_NEAR(gui.cameraController().camPosition().x, 0.0f, 1e-4f);
    EXPECT_NEAR(gui.cameraController().camPosition().y, 0.0f, 1e-4f);
    EXPECT_NEAR(viewWidth(), 1280.0f, 0.01f);

    // Switching off does not restore the earlier state: the main layer was locked before the first
    // press and is unlocked now, and layer 45 was visible and is hidden now.
    accelerate('u', true);
    EXPECT_TRUE(Layer::visible[Layer::Main]);
    EXPECT_FALSE(Layer::locked[Layer::Main]);
    EXPECT_FALSE(Layer::visible[45]);
}

TEST_F(EditorScreenTest, DesignLooksAtTheDesignResolutionWhenThereIsOne)
{
    const float zoom = gui.cameraController().zoom();
    // Without a design resolution the layers are still switched; only the camera is left alone.
    widgets->onToolbarButtonToggled("Design", true);
    EXPECT_FLOAT_EQ(gui.cameraController().zoom(), zoom) << "no design resolution, no move";
    EXPECT_TRUE(Layer::visible[47]);
    EXPECT_FALSE(Layer::visible[Layer::Main]);

    the<ConfigurationManager>()->setValue("designResolution", "1920 1080", "rendering", FixedSymbolize("level"));
    // Toggled on again without an off in between, and the new setting is read at that moment. The
    // camera goes to half the resolution, 1920 / 2 = 960 and 1080 / 2 = 540, and the zoom makes
    // the view 1920 units wide.
    widgets->onToolbarButtonToggled("Design", true);
    EXPECT_NEAR(gui.cameraController().camPosition().x, 960.0f, 0.01f);
    EXPECT_NEAR(gui.cameraController().camPosition().y, 540.0f, 0.01f);
    EXPECT_NEAR(viewWidth(), 1920.0f, 0.01f);
}

TEST_F(EditorScreenTest, ParallaxAllClearsTheFactorsAndPutsThemBack)
{
    Layer::setParallaxFactors();
    const auto factors = Layer::parallaxFactors;
    // If all factors were zero to begin with, clearing them would change nothing and the checks
    // below would pass without meaning.
    ASSERT_NE(std::count(factors.begin(), factors.end(), 0.0f), long(factors.size()));
    widgets->onToolbarButtonToggled("ParallaxAll", true);
    EXPECT_EQ(std::count(Layer::parallaxFactors.begin(), Layer::parallaxFactors.end(), 0.0f),
              long(factors.size()));
    widgets->onToolbarButtonToggled("ParallaxAll", false);
    // The whole array is compared, so each layer must get its own factor back, not a common
    // default.
    EXPECT_EQ(Layer::parallaxFactors, factors);
}

// Every press and toggle, whatever it does, is followed by one refresh of the
// layer list, the button that leaves the editor too.
TEST_F(EditorScreenTest, EveryToolbarActionRefreshesTheLayerListOnce)
{
    int refreshes = 0;
    // The callback holds a reference to the local counter, so it has to be taken away again before
    // the test returns.
    widgets->setLayerListRefresh([&] { ++refreshes; });
    struct Case {
        const char* name;
        bool toggle;
        bool checked;
    };
    // Names that no button has are included, since they must refresh too. Quit has to be the last
    // row, because it switches the editor off.
    const Case cases[] = {{"Path", false, false},    {"Select", false, false},  {"Browse", false, false},
                          {"nothing", false, false}, {"HideAll", true, true},   {"HideAll", true, false},
                          {"Debug", true, true},     {"Layers", true, true},    {"Layers", true, false},
                          {"UI", true, false},       {"unknown", true, true},   {"Quit", false, false}};
    int expected = 0;
    for (const Case& c : cases) {
        if (c.toggle)
            widgets->onToolbarButtonToggled(c.name, c.checked);
        else
            widgets->onToolbarButtonPressed(c.name);
        // The expected count goes up by one per row, so a missing refresh and a double one both
        // fail at the row that caused them.
        EXPECT_EQ(refreshes, ++expected) << c.name;
    }
    EXPECT_FALSE(gui.active()) << "Quit left the editor before the refresh";
    accelerate('h', true);
    EXPECT_EQ(refreshes, expected) << "the editor is off: its keys reach nothing";
    widgets->setLayerListRefresh(nullptr);
    // With no callback set, an action must still run. The count stays at 12, one for each row.
    widgets->onToolbarButtonPressed("Select");
    EXPECT_EQ(refreshes, expected);
}

TEST_F(EditorScreenTest, WithoutTheStoreTheLevelsPopUpOffersNoWorkshop)
{
    // Only the two workshop buttons depend on the store; the rest of the pop-up, with Quit,
    // NewLevel and the level list, is there without it.
    EXPECT_EQ(button("Browse"), nullptr);
    EXPECT_EQ(button("Publish"), nullptr);
    ASSERT_NE(button("Quit"), nullptr);
    EXPECT_NE(button("NewLevel"), nullptr);
    EXPECT_NE(widgets->levelList(), nullptr);
}

TEST_F(EditorScreenTest, WithTheStoreTheLevelsPopUpOffersBrowseAndPublish)
{
    // The fake must be in place before the client starts. The old client is destroyed so that a
    // new one initialises against the fake.
    FakeStore::install();
    Singleton<SteamClient>::destroyInstance();
    the<SteamClient>()->init();
    ASSERT_TRUE(the<SteamClient>()->initialised());
    // The Levels pop-up decides on its workshop buttons when the widgets are built, so they are
    // built again now that the client is initialised.
    widgets->init();
    EXPECT_NE(button("Browse"), nullptr);
    EXPECT_NE(button("Publish"), nullptr);
    EXPECT_NE(widgets->popUp("Levels")->FindChildByName("Publish", true), nullptr);
    // Undone in reverse order: the client shuts down while the fake is still installed, then its
    // instance goes, so later tests do not find one that counts as initialised.
    the<SteamClient>()->shutdown();
    Singleton<SteamClient>::destroyInstance();
    FakeStore::uninstall();
}

} // namespace KRN::Test
