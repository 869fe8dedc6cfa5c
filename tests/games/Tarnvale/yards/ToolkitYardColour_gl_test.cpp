// The toolkit yard's colour picker: a swatch on the editor's canvas opens the
// picker in a pop-up beside it, and the colour picked tints the yard's lamp;
// the pointer reaches them through the engine's input signals.
#include "games/Tarnvale/yards/ToolkitYardLevel.h"

#include "components/rendering/RenderBase2D.h"
#include "widgets/Controls/ColorControls.h"
#include "widgets/Controls/HSVAColorPicker.h"
#include "widgets/Controls/PopUpWindow.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

constexpr int ColourWide = 640;
constexpr int ColourHigh = 400;

// A swatch showing the lamp's colour; a press on it opens the picker beside
// it, and every colour the picker reports goes to the swatch and the lamp.
class LampSwatch : public Widgets::Event::Handler {
public:
    LampSwatch(Widgets::Controls::Canvas* canvas, RenderBase2D* lamp) : m_lamp(lamp)
    {
        swatch = new Widgets::ControlsInternal::ColorDisplay(canvas);
        swatch->SetPos(8, 8);
        const Color4f c = lamp->blendColor();
        swatch->SetColor(Widgets::Color(byte(c.r), byte(c.g), byte(c.b), byte(c.a)));
        swatch->onClicked.Add(this, &LampSwatch::open);

        popUp = new Widgets::Controls::PopUpWindow(canvas);
        popUp->SetTitle("Color");
        popUp->Hide();
        picker = new Widgets::Controls::HSVAColorPicker(popUp);
        // Below the title bar, with the bubble's rim around it.
        popUp->SetSize(picker->Width() + 30, picker->Height() + 48);
        picker->onColorChanged.Add(this, &LampSwatch::picked);
    }

    Widgets::ControlsInternal::ColorDisplay* swatch;
    Widgets::Controls::PopUpWindow* popUp;
    Widgets::Controls::HSVAColorPicker* picker;

private:
    static unsigned char byte(float f) { return static_cast<unsigned char>(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f); }

    void open(Widgets::Controls::Base*)
    {
        picker->SetColor(swatch->GetColor(), false, true);
        popUp->SetTarget(swatch, Widgets::Pos::Left);
        popUp->Show();
    }
    void picked(Widgets::Controls::Base*)
    {
        const Widgets::Color c = picker->GetColor();
        swatch->SetColor(c);
        m_lamp->setBlendColor(Color4f(c.r, c.g, c.b, c.a) / 255.0f);
    }

    RenderBase2D* m_lamp;
};

// The lamp's blend colour (0.6, 0.2, 1) over its white sprite.
bool lampPurple(const Pixel& p) { return std::abs(p[0] - 153) < 12 && std::abs(p[1] - 51) < 12 && p[2] > 240; }
bool lampCyan(const Pixel& p) { return p[0] < 12 && p[1] > 240 && p[2] > 240; }

class ToolkitYardColour : public ToolkitYardLevel {
protected:
    ToolkitYardColour() : ToolkitYardLevel(ColourWide, ColourHigh) {}
};

} // namespace

TEST_F(ToolkitYardColour, TheSwatchOpensThePickerWhoseHueAndCornerTurnTheLampCyan)
{
    Widgets::Controls::Canvas* canvas = openEditor();
    putEditorScreenAside();
    Node* lampNode = NodeManager::getNode(Symbolize("toolkitYard.lamp"));
    ASSERT_NE(lampNode, nullptr);
    auto* lamp = lampNode->getComponent<RenderBase2D>();
    ASSERT_NE(lamp, nullptr);
    frame();

    // Where the lamp lies: its purple pixels, clear of the picker's place.
    const YardScreen before = screen();
    Widgets::Rect lampArea(ColourWide, ColourHigh, 0, 0);
    int purple = 0;
    for (int y = 0; y < ColourHigh; ++y)
        for (int x = 0; x < ColourWide; ++x)
            if (lampPurple(before.at(x, y))) {
                ++purple;
                lampArea.w = std::max(lampArea.w, x + 1);
                lampArea.h = std::max(lampArea.h, y + 1);
                lampArea.x = std::min(lampArea.x, x);
                lampArea.y = std::min(lampArea.y, y);
            }
    ASSERT_GT(purple, 20) << "the lamp in view";
    lampArea.w -= lampArea.x;
    lampArea.h -= lampArea.y;
    EXPECT_EQ(before.count(lampArea, lampCyan), 0);

    LampSwatch tint(canvas, lamp);

    click(tint.swatch);
    ASSERT_FALSE(tint.popUp->Hidden()) << "opened by the press";
    frame();
    const Widgets::Rect popUp = canvasRect(tint.popUp);
    EXPECT_EQ(popUp.x, canvasRect(tint.swatch).x + tint.swatch->Width()) << "beside the swatch";
    ASSERT_LE(popUp.x + popUp.w, lampArea.x) << "the picker leaves the lamp in view";
    EXPECT_EQ(tint.picker->GetInitialSwatch()->GetColor(), tint.swatch->GetColor());

    Widgets::Controls::ColorSlider* hue = tint.picker->GetHueSlider();
    click(pointOf(hue, hue->Width() / 2, hue->Height() / 2));
    EXPECT_EQ(tint.picker->GetColorBox()->GetHue(), 180);
    Widgets::Controls::ColorLerpBox* box = tint.picker->GetColorBox();
    click(pointOf(box, box->Width() - 1, 0));
    EXPECT_EQ(box->GetCursor(), Widgets::Point(box->Width() - 1, 0));
    move({ColourWide - 2, ColourHigh - 2});
    frame();

    const YardScreen after = screen();
    EXPECT_EQ(after.count(lampArea, lampPurple), 0) << "no purple left";
    EXPECT_EQ(after.count(lampArea, lampCyan), purple) << "every lamp pixel cyan";
    EXPECT_TRUE(lampCyan(pixelOf(tint.swatch->GetColor())));
}
