// The toolkit yard's property sheet on the editor's canvas: a new position
// typed into the lamp's row and confirmed with Return moves the lamp on
// screen, Up in the state box steps the mill's machine, all through the
// engine's input signals; a material preview draws the skin's test picture
// once named.
#include "games/Tarnvale/yards/ToolkitYardLevel.h"
#include "games/Tarnvale/yards/ToolkitYardSections.h"

#include <iterator>

using namespace KRN;
using namespace KRN::Test;

namespace {

// Wide enough for the section at the canvas's top right, high enough for
// the lamp below it.
constexpr int SheetWide = 1460;
constexpr int SheetHigh = 520;

// The lamp's blend colour (0.6, 0.2, 1).
bool sheetLampColour(const Pixel& p) { return std::abs(p[0] - 153) < 12 && std::abs(p[1] - 51) < 12 && p[2] > 240; }

// How many pixels of the window pass, and their mean column.
template <class Test>
std::pair<int, double> sheetFind(const YardScreen& screen, Test test)
{
    int n = 0;
    double sum = 0.0;
    for (int y = 0; y < SheetHigh; ++y)
        for (int x = 0; x < SheetWide; ++x)
            if (test(screen.at(x, y))) {
                ++n;
                sum += x;
            }
    return {n, n ? sum / n : 0.0};
}

class ToolkitYardSheet : public ToolkitYardLevel {
protected:
    ToolkitYardSheet() : ToolkitYardLevel(SheetWide, SheetHigh) {}

    // The yard with the editor on and the section built and laid out.
    SheetSection* start()
    {
        auto* section = new SheetSection(openEditor());
        frame();
        return section;
    }
};

} // namespace

TEST_F(ToolkitYardSheet, ANewXTypedIntoThePositionRowAndReturnMoveTheLamp)
{
    SheetSection* section = start();
    ASSERT_NE(section, nullptr);
    ASSERT_LE(section->LocalPosToCanvas().x + section->Width(), SheetWide);
    Node* lamp = NodeManager::getNode(SheetSection::Lamp);
    ASSERT_NE(lamp, nullptr);
    const auto before = sheetFind(screen(), sheetLampColour);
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
    type(typed);
    EXPECT_EQ(lamp->position().x, x - 4.0f) << "nothing moves before Return";
    tap(Key::RETURN);
    EXPECT_FLOAT_EQ(lamp->position().x, x);
    EXPECT_FLOAT_EQ(lamp->position().y, y);
    EXPECT_FALSE(property->IsEditing());

    frame();
    const auto after = sheetFind(screen(), sheetLampColour);
    ASSERT_GT(after.first, 20) << "still in view";
    EXPECT_GT(after.second, before.second + 10.0) << "drawn further right";
}

TEST_F(ToolkitYardSheet, UpInTheStateBoxStepsTheMillsMachineAndItsText)
{
    SheetSection* section = start();
    ASSERT_NE(section, nullptr);
    StateMachine* machine = SheetSection::millMachine();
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
    SheetSection* section = start();
    ASSERT_NE(section, nullptr);
    auto* viewer = new Widgets::Controls::MaterialViewer(section);
    viewer->SetPos(SheetSection::Bounds.w - 40, 104);
    frame();
    const Widgets::Point origin = viewer->LocalPosToCanvas();
    const Pixel ground = pixelOf(SheetSection::Background);
    auto matches = [&](const YardScreen& shot, auto expected) {
        int n = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                n += shot.at(origin.x + x, origin.y + y) == expected(x, y);
        return n;
    };
    EXPECT_EQ(matches(screen(), [&](int, int) { return ground; }), 32 * 32) << "nothing before a name";

    viewer->SetMaterial("defaultMaterial");
    frame();
    const SkinImage skin;
    ASSERT_TRUE(skin.loaded());
    // The test picture's place on the skin image.
    const int left = 0;
    const int top = 49;
    const YardScreen named = screen();
    EXPECT_GT(matches(named, [&](int x, int y) { return skin.at(left + x, top + y); }), 32 * 32 * 9 / 10)
        << "the test picture, texel for pixel";
    EXPECT_LT(matches(named, [&](int, int) { return ground; }), 32 * 32 / 2);
}
