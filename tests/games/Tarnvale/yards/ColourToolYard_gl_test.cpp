// The colour tool's case on its yard level ("yard_colourToolYard"), by the
// window's events: three white sprites tinted red, green and blue, a click
// and two Shift+clicks select them, Ctrl+6 and 0.25 typed into Hue turn each
// a quarter of the way round, Escape restores them; a swatch of one selected
// sprite recolours it, live and saved, and Ctrl+Z puts it back.
#include "games/Tarnvale/yards/EditorYardLevel.h"

#include "components/rendering/RenderBase2D.h"
#include "core/NodeManager.h"
#include "ui/korred/inspector/editors/ColorSelectors.h"
#include "ui/korred/modes/colour/ColorToolController.h"
#include "ui/korred/modes/select/GraphicalEditorController.h"
#include "widgets/Controls/NumericTextBox.h"

#include <array>
#include <cmath>
#include <string>

using namespace KRN;
using namespace KRN::Test;

namespace {

constexpr int ColourToolWide = 640;
constexpr int ColourToolHigh = 480;

class ColourToolYard : public EditorYardLevel {
protected:
    ColourToolYard() : EditorYardLevel(ColourToolWide, ColourToolHigh) {}

    // The drawn colour of a sprite, each channel 0..1: off its middle, where
    // the editor marks the selection's centre.
    V3f drawnAt(const YardScreen& shot, V2f centre) const
    {
        const V2i p = windowPixel(centre + V2f(0.5f, -0.5f));
        const Pixel px = shot.at(p.x, p.y);
        return V3f(px[0], px[1], px[2]) / 255.0f;
    }
};

// The yard's light dims the tints evenly: a drawn colour read against its
// brightest channel.
void colourToolTint(V3f drawn, V3f tint, const char* what)
{
    const float top = std::max({drawn.x, drawn.y, drawn.z});
    ASSERT_GT(top, 0.3f) << what << " is lit";
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(drawn[c] / top, tint[c], 0.08f) << what << " channel " << c;
}

void colourToolColour(const Color4f& got, V4f want, const char* what)
{
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(got[c], want[c], 1e-4f) << what << " channel " << c;
}

} // namespace

TEST_F(ColourToolYard, HueTypedTurnsTheSelectedTintsEscapeRestoresThemAndASwatchEditUndoes)
{
    loadYard("colourToolYard");
    const char* names[] = {"colourToolRed", "colourToolGreen", "colourToolBlue"};
    const std::array<V4f, 3> tints = {V4f(1, 0, 0, 1), V4f(0, 1, 0, 1), V4f(0, 0, 1, 1)};
    std::array<Node*, 3> sprites{};
    std::array<RenderBase2D*, 3> renderers{};
    for (int i = 0; i < 3; ++i) {
        sprites[size_t(i)] = NodeManager::getNode(Symbolize(names[i]));
        ASSERT_NE(sprites[size_t(i)], nullptr) << names[i];
        renderers[size_t(i)] = sprites[size_t(i)]->getComponent<RenderBase2D>();
        ASSERT_NE(renderers[size_t(i)], nullptr) << names[i];
    }

    GUIManager* gui = editorOn();
    ASSERT_TRUE(gui->active());
    // 20 pixels a unit, the sprites right of the editor's windows.
    viewEditor(V2f(-8.0f, 3.0f), 32.0f);
    frame();
    const YardScreen before = screen();
    for (int i = 0; i < 3; ++i)
        colourToolTint(drawnAt(before, sprites[size_t(i)]->position()), V3f(tints[size_t(i)]), names[i]);

    // A click on the red sprite, Shift+clicks on the other two.
    click(windowPixel(sprites[0]->position()));
    keyDown(Key::LSHFT, false, true);
    click(windowPixel(sprites[1]->position()));
    click(windowPixel(sprites[2]->position()));
    keyUp(Key::LSHFT);
    ASSERT_EQ(gui->objectSelection().items().size(), 3u);
    for (Node* sprite : sprites)
        EXPECT_TRUE(gui->objectSelection().isSelected(sprite->handle));

    controlDigit(6);
    auto* tool =
        dynamic_cast<Widgets::Controllers::ColorToolController*>(the<WidgetManager>()->modePanel(Mode::ColorTool));
    ASSERT_NE(tool, nullptr);
    frame();
    Widgets::Controls::NumericSliderBox* hue = tool->slider(Widgets::Controllers::ColorToolController::Hue);
    ASSERT_FALSE(hue->Hidden()) << "Ctrl+6 shows the colour tool";
    // The text part of the box is left of its slider.
    const Widgets::Point field = pointOf(hue, 6, hue->Height() / 2);
    ASSERT_LT(field.x, ColourToolWide);
    click(field);
    ASSERT_TRUE(hue->HasFocus());
    // The old value cleared from its end, then the new one typed.
    key(Key::END);
    for (int i = 0; i < 8; ++i)
        key(Key::BACKSPACE);
    type("0.25");
    EXPECT_NEAR(hue->GetValue(), 0.25f, 1e-6f);

    const std::array<V4f, 3> turned = {V4f(0.5f, 1, 0, 1), V4f(0, 0.5f, 1, 1), V4f(1, 0, 0.5f, 1)};
    for (int i = 0; i < 3; ++i)
        colourToolColour(renderers[size_t(i)]->blendColor(), turned[size_t(i)], names[i]);
    frame();
    const YardScreen shifted = screen();
    for (int i = 0; i < 3; ++i)
        colourToolTint(drawnAt(shifted, sprites[size_t(i)]->position()), V3f(turned[size_t(i)]), names[i]);

    key(Key::ESCAPE);
    for (int i = 0; i < 3; ++i) {
        colourToolColour(renderers[size_t(i)]->blendColor(), tints[size_t(i)], names[i]);
        colourToolColour(renderers[size_t(i)]->savedBlendColor(), tints[size_t(i)], names[i]);
    }
    frame();
    const YardScreen restored = screen();
    for (int i = 0; i < 3; ++i)
        colourToolTint(drawnAt(restored, sprites[size_t(i)]->position()), V3f(tints[size_t(i)]), names[i]);

    // The select mode, a click on the air to leave the Hue box, Shift+clicks
    // letting go of red and blue; the green sprite's first swatch.
    controlDigit(1);
    click(windowPixel(V2f(-2.0f, 7.0f)));
    keyDown(Key::LSHFT, false, true);
    click(windowPixel(sprites[0]->position()));
    click(windowPixel(sprites[2]->position()));
    keyUp(Key::LSHFT);
    ASSERT_EQ(gui->objectSelection().items().size(), 1u);
    ASSERT_EQ(gui->objectSelection().firstObject(), sprites[1]);
    auto* select =
        dynamic_cast<Widgets::Controllers::GraphicalEditorController*>(the<WidgetManager>()->modePanel(Mode::Select));
    ASSERT_NE(select, nullptr);
    ASSERT_FALSE(select->swatch(0)->IsDisabled());
    EXPECT_TRUE(select->swatch(1)->IsDisabled()) << "one renderer, one swatch";
    select->swatch(0)->SetPropertyValue("1 0.5 0 1");
    select->onChangeBlendcolor(select->swatch(0));
    colourToolColour(renderers[1]->blendColor(), V4f(1, 0.5f, 0, 1), "the green sprite, live");
    colourToolColour(renderers[1]->savedBlendColor(), V4f(1, 0.5f, 0, 1), "the green sprite, saved");
    frame();
    colourToolTint(drawnAt(screen(), sprites[1]->position()), V3f(1, 0.5f, 0), "the recoloured sprite");

    key(Key::Z, true);
    colourToolColour(renderers[1]->blendColor(), tints[1], "the green sprite, live");
    colourToolColour(renderers[1]->savedBlendColor(), tints[1], "the green sprite, saved");
    colourToolColour(renderers[0]->blendColor(), tints[0], "the red sprite, untouched");
    frame();
    colourToolTint(drawnAt(screen(), sprites[1]->position()), V3f(tints[1]), "the green sprite again");
}
