// The toolkit yard's property sheet section: a new position typed into the
// lamp's row and confirmed with Return moves the lamp on screen, Up in the
// state box steps the mill's machine, all through the engine's input
// signals; a material preview draws the skin's test picture once named.
#include "games/Tarnvale/yards/ToolkitYardLevel.h"

#include "Tarnvale/debug/GallerySheet.h"
#include "Tarnvale/debug/ToolkitGallery.h"
#include "core/stateMachine/StateMachine.h"
#include "ui/korred/widget-extensions/Controls/StatemachineTextBox.h"
#include "ui/korred/widget-extensions/Controls/Viewers.h"
#include "widgets/Controls/Canvas.h"
#include "widgets/Controls/Properties.h"
#include "widgets/Controls/TextBox.h"

#include <stb_image.h>

#include <iterator>

using namespace KRN;
using namespace KRN::Test;
using KorrinGames::GallerySheet;

namespace {

// Wide enough for the section at the canvas's top right, high enough for
// the lamp below it.
constexpr int SheetWide = 1460;
constexpr int SheetHigh = 520;

// The window's pixels, rows from the top as the toolkit counts them.
struct SheetScreen {
    std::vector<unsigned char> rgba = std::vector<unsigned char>(size_t(SheetWide) * SheetHigh * 4);
    SheetScreen() { glReadPixels(0, 0, SheetWide, SheetHigh, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data()); }
    Pixel at(int x, int y) const
    {
        const unsigned char* p = &rgba[size_t(((SheetHigh - 1 - y) * SheetWide + x) * 4)];
        return {p[0], p[1], p[2], p[3]};
    }
    // How many pixels of the window pass, and their mean column.
    template <class Test>
    std::pair<int, double> find(Test test) const
    {
        int n = 0;
        double sum = 0.0;
        for (int y = 0; y < SheetHigh; ++y)
            for (int x = 0; x < SheetWide; ++x)
                if (test(at(x, y))) {
                    ++n;
                    sum += x;
                }
        return {n, n ? sum / n : 0.0};
    }
};

// The lamp's blend colour (0.6, 0.2, 1).
bool sheetLampColour(const Pixel& p) { return std::abs(p[0] - 153) < 12 && std::abs(p[1] - 51) < 12 && p[2] > 240; }

// The committed skin image's pixels.
struct SheetSkinImage {
    int w = 0, h = 0, channels = 0;
    unsigned char* data = nullptr;
    SheetSkinImage()
    {
        const std::string path = std::string(KRN_SOURCE_DIR) + "/data/global/textures/editor/DarkSkin2.png";
        data = stbi_load(path.c_str(), &w, &h, &channels, 4);
    }
    ~SheetSkinImage() { stbi_image_free(data); }
    Pixel at(int x, int y) const
    {
        const unsigned char* p = data + (y * w + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
};

Widgets::Point sheetMiddle(Widgets::Controls::Base* control)
{
    return control->LocalPosToCanvas(Widgets::Point(control->Width() / 2, control->Height() / 2));
}

class ToolkitYardSheet : public ToolkitYardLevel {
protected:
    ToolkitYardSheet() : ToolkitYardLevel(SheetWide, SheetHigh) {}

    // The yard with the editor on and its gallery built and laid out.
    GallerySheet* start()
    {
        loadYard("toolkitYard");
        GUIManager* gui = the<GUIManager>();
        gui->init();
        gui->setActive(true);
        frame();
        Node* node = NodeManager::getNode(Symbolize("toolkitYard.gallery"));
        auto* gallery = node ? node->getComponent<KorrinGames::ToolkitGallery>() : nullptr;
        return gallery ? gallery->sheetSection() : nullptr;
    }
    // A left click at the middle of a control; engine y counts from the bottom.
    void click(Widgets::Controls::Base* control)
    {
        const Widgets::Point at = sheetMiddle(control);
        const unsigned x = unsigned(at.x);
        const unsigned y = unsigned(SheetHigh - at.y);
        InputEvents::OnMouseDown.emit(x, y, Mouse::Left);
        InputEvents::OnMouseUp.emit(x, y, Mouse::Left);
    }
    void tap(Key::Code key)
    {
        InputEvents::OnKeyPressed.emit(key, false, false, false);
        InputEvents::OnKeyReleased.emit(key, false, false, false);
    }
};

} // namespace

TEST_F(ToolkitYardSheet, ANewXTypedIntoThePositionRowAndReturnMoveTheLamp)
{
    GallerySheet* section = start();
    ASSERT_NE(section, nullptr);
    ASSERT_LE(section->LocalPosToCanvas().x + section->Width(), SheetWide);
    Node* lamp = NodeManager::getNode(GallerySheet::Lamp);
    ASSERT_NE(lamp, nullptr);
    const auto before = SheetScreen().find(sheetLampColour);
    ASSERT_GT(before.first, 20) << "the lamp is in view";

    auto* property = static_cast<Widgets::Controls::Property::Text*>(section->positionRow()->GetProperty());
    click(property->GetTextBox());
    ASSERT_TRUE(property->IsEditing());
    // Control+A selects the old value, which the typing replaces.
    InputEvents::OnKeyPressed.emit(Key::LCTRL, false, true, false);
    InputEvents::OnTextInput.emit(1u);
    InputEvents::OnKeyReleased.emit(Key::LCTRL, false, true, false);
    const float y = lamp->position().y;
    const float x = lamp->position().x + 4.0f;
    char typed[32];
    std::snprintf(typed, sizeof(typed), "%g %g", double(x), double(y));
    for (const char* c = typed; *c; ++c)
        InputEvents::OnTextInput.emit(unsigned(*c));
    EXPECT_EQ(lamp->position().x, x - 4.0f) << "nothing moves before Return";
    tap(Key::RETURN);
    EXPECT_FLOAT_EQ(lamp->position().x, x);
    EXPECT_FLOAT_EQ(lamp->position().y, y);
    EXPECT_FALSE(property->IsEditing());

    frame();
    const auto after = SheetScreen().find(sheetLampColour);
    ASSERT_GT(after.first, 20) << "still in view";
    EXPECT_GT(after.second, before.second + 10.0) << "drawn further right";
}

TEST_F(ToolkitYardSheet, UpInTheStateBoxStepsTheMillsMachineAndItsText)
{
    GallerySheet* section = start();
    ASSERT_NE(section, nullptr);
    StateMachine* machine = GallerySheet::millMachine();
    ASSERT_NE(machine, nullptr);
    Widgets::Controls::StatemachineTextBox* box = section->stateBox();
    EXPECT_EQ(box->GetStateMachine(), machine);
    EXPECT_EQ(box->GetText(), machine->currentStateName().c_str());

    const auto& states = machine->states();
    const auto at = states.find(machine->currentStateName());
    ASSERT_NE(at, states.end());
    const Symbol next = std::next(at) == states.end() ? states.begin()->first : std::next(at)->first;
    click(box);
    ASSERT_TRUE(box->HasFocus());
    tap(Key::UP);
    EXPECT_EQ(machine->currentStateName(), next);
    EXPECT_EQ(box->GetText(), next.c_str());
    frame();
    EXPECT_EQ(box->GetText(), machine->currentStateName().c_str());
}

TEST_F(ToolkitYardSheet, AMaterialPreviewDrawsTheSkinsTestPictureOnlyOnceNamed)
{
    GallerySheet* section = start();
    ASSERT_NE(section, nullptr);
    auto* viewer = new Widgets::Controls::MaterialViewer(section);
    viewer->SetPos(GallerySheet::Bounds.w - 40, 104);
    frame();
    const Widgets::Point origin = viewer->LocalPosToCanvas();
    const Pixel ground{GallerySheet::Background.r, GallerySheet::Background.g, GallerySheet::Background.b, 255};
    auto matches = [&](const SheetScreen& screen, auto expected) {
        int n = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                n += screen.at(origin.x + x, origin.y + y) == expected(x, y);
        return n;
    };
    EXPECT_EQ(matches(SheetScreen(), [&](int, int) { return ground; }), 32 * 32) << "nothing before a name";

    viewer->SetMaterial("defaultMaterial");
    frame();
    const SheetSkinImage skin;
    ASSERT_NE(skin.data, nullptr);
    // The test picture's place on the skin image.
    const int left = 0;
    const int top = 49;
    const SheetScreen named;
    EXPECT_GT(matches(named, [&](int x, int y) { return skin.at(left + x, top + y); }), 32 * 32 * 9 / 10)
        << "the test picture, texel for pixel";
    EXPECT_LT(matches(named, [&](int, int) { return ground; }), 32 * 32 / 2);
}
