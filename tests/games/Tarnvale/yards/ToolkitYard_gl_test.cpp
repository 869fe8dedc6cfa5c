// The toolkitYard's case on its yard level ("yard_toolkitYard"): the widget
// toolkit's test card, a panel on the editor's canvas, over the game while
// the editor is on; the pointer reaches it through the editor's input adapter.
#include "games/Tarnvale/yards/ToolkitYardLevel.h"

#include "Tarnvale/debug/ToolkitGallery.h"
#include "core/actions/UndoManager.h"
#include "graphics/FontManager.h"
#include "graphics/TextureManager.h"
#include "ui/korred/WidgetManager.h"
#include "widgets/Controls/Canvas.h"
#include "widgets/Platform.h"

#include <stb_image.h>

using namespace KRN;
using namespace KRN::Test;
using Card = KorrinGames::ToolkitGallery::Card;
using Sampler = KorrinGames::ToolkitGallery::Sampler;

namespace {

constexpr int Side = 64;

// The test window's pixels, rows from the top as the toolkit counts them.
struct Screen {
    std::vector<unsigned char> rgba = std::vector<unsigned char>(Side * Side * 4);
    Screen() { glReadPixels(0, 0, Side, Side, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data()); }
    Pixel at(int x, int y) const
    {
        const unsigned char* p = &rgba[size_t(((Side - 1 - y) * Side + x) * 4)];
        return {p[0], p[1], p[2], p[3]};
    }
    int count(const Pixel& colour) const
    {
        int n = 0;
        for (int y = 0; y < Side; ++y)
            for (int x = 0; x < Side; ++x)
                n += at(x, y) == colour;
        return n;
    }
};

Pixel pixel(Widgets::Color c) { return {c.r, c.g, c.b, c.a}; }

// A pixel of the committed skin image.
Pixel skinPixel(int x, int y)
{
    const std::string path = std::string(KRN_SOURCE_DIR) + "/data/global/textures/editor/DarkSkin2.png";
    int w = 0, h = 0, channels = 0;
    unsigned char* image = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!image)
        return {};
    const unsigned char* p = image + (y * w + x) * 4;
    const Pixel result{p[0], p[1], p[2], p[3]};
    stbi_image_free(image);
    return result;
}

Widgets::Point centre(const Widgets::Rect& r) { return {r.x + r.w / 2, r.y + r.h / 2}; }

class ToolkitYard : public ToolkitYardLevel {};

} // namespace

TEST_F(ToolkitYard, TheEditorShowsTheTestCardOverTheGameWhichIsUntouchedWithoutIt)
{
    loadYard("toolkitYard");
    GUIManager* gui = the<GUIManager>();
    gui->init();
    Node* node = NodeManager::getNode(Symbolize("toolkitYard.gallery"));
    ASSERT_NE(node, nullptr);
    auto* gallery = node->getComponent<KorrinGames::ToolkitGallery>();
    ASSERT_NE(gallery, nullptr);

    frame();
    const Screen game;
    ASSERT_NE(gallery->panel(), nullptr) << "on the editor's canvas";
    EXPECT_EQ(gallery->panel()->GetCanvas(), the<WidgetManager>()->canvas());
    EXPECT_TRUE(the<WidgetManager>()->canvas()->Hidden()) << "nothing of the toolkit while the editor is off";
    EXPECT_GT(game.count(Green), 20) << "the level's squares are in view";
    EXPECT_GT(game.count(Blue), 20);

    gui->setActive(true);
    ASSERT_TRUE(gui->active());
    putEditorScreenAside();
    frame();
    const Screen card;
    Widgets::Rect bar = Card::FirstBar;
    for (const Widgets::Color& colour : Card::Bars) {
        EXPECT_EQ(card.at(bar.x, bar.y), pixel(colour)) << "bar at " << bar.x;
        EXPECT_EQ(card.at(bar.x + bar.w - 1, bar.y + bar.h - 1), pixel(colour)) << "bar at " << bar.x;
        bar.x += bar.w;
    }
    EXPECT_EQ(card.at(bar.x, bar.y), pixel(Card::Background)) << "after the last bar";

    const Widgets::Rect lined = Card::Lined;
    EXPECT_EQ(card.at(lined.x, lined.y), pixel(Card::LinedColor));
    EXPECT_EQ(card.at(lined.x + lined.w - 1, lined.y + lined.h - 1), pixel(Card::LinedColor));
    EXPECT_EQ(card.at(lined.x + 1, lined.y + 1), pixel(Card::Background));
    const Widgets::Rect shaved = Card::Shaved;
    EXPECT_EQ(card.at(shaved.x, shaved.y), pixel(Card::Background)) << "the corner is shaved";
    EXPECT_EQ(card.at(shaved.x + 1, shaved.y + 1), pixel(Card::ShavedColor));
    EXPECT_EQ(card.at(shaved.x + 2, shaved.y), pixel(Card::ShavedColor));

    // The default texture's magenta and white squares of eight texels.
    const Pixel magenta{255, 0, 255, 255};
    const Widgets::Rect picture = Card::Picture;
    EXPECT_EQ(card.at(picture.x + 3, picture.y + 3), magenta);
    EXPECT_EQ(card.at(picture.x + 11, picture.y + 3), White);
    EXPECT_EQ(card.at(picture.x + 3, picture.y + 11), White);
    EXPECT_EQ(card.at(picture.x + 11, picture.y + 11), magenta);

    const Widgets::Rect text = gallery->textBounds();
    EXPECT_EQ(Widgets::Point(text.x, text.y), Card::Text);
    ASSERT_GT(text.w, 10);
    ASSERT_GT(text.h, 5);
    int glyph = 0, strayBelow = 0;
    for (int y = text.y; y < text.y + text.h; ++y)
        for (int x = text.x; x < std::min(text.x + text.w, Side); ++x)
            glyph += card.at(x, y)[1] > 150;
    for (int y = text.y + text.h; y < Card::Bounds.h; ++y)
        for (int x = Card::Bounds.x; x < Card::Bounds.w; ++x)
            strayBelow += card.at(x, y) != pixel(Card::Background);
    EXPECT_GT(glyph, 15) << "glyph pixels inside the text's box";
    EXPECT_EQ(strayBelow, 0);
    // The squares beside the card, and a bar of each colour on it.
    const int barArea = Card::FirstBar.w * Card::FirstBar.h;
    EXPECT_EQ(card.count(Green), game.count(Green) + barArea);
    EXPECT_EQ(card.count(Blue), game.count(Blue) + barArea);

    // Engine mouse positions count from the bottom.
    const int overText = Side - (text.y + text.h / 2);
    InputEvents::OnMouseMoved.emit(unsigned(text.x + 3), unsigned(overText));
    EXPECT_EQ(Widgets::Platform::GetCursor(), Widgets::CursorType::Beam) << "an I-beam over the text";
    EXPECT_TRUE(the<WidgetManager>()->mouseFocussed()) << "the gallery has the pointer";
    InputEvents::OnMouseMoved.emit(unsigned(Card::Bounds.w / 2), unsigned(Side - 2));
    EXPECT_EQ(Widgets::Platform::GetCursor(), Widgets::CursorType::Normal);
    // Right of the card, above the sampler: the canvas, and so the scene.
    InputEvents::OnMouseMoved.emit(unsigned(Card::Bounds.w + 8), unsigned(Side - Card::Bounds.h / 2));
    EXPECT_FALSE(the<WidgetManager>()->mouseFocussed());
    InputEvents::OnMouseMoved.emit(unsigned(text.x + 3), unsigned(overText));

    gui->setActive(false);
    frame();
    EXPECT_EQ(Widgets::Platform::GetCursor(), Widgets::CursorType::Normal) << "the I-beam goes with the card";
    const Screen after;
    EXPECT_EQ(after.rgba, game.rgba) << "the game's frame after the toolkit's, as without it";
}

TEST_F(ToolkitYard, TheSamplerDrawsTheDarkSkinAndItsLiveButtonLightsUnderThePointer)
{
    loadYard("toolkitYard");
    GUIManager* gui = the<GUIManager>();
    gui->init();
    gui->setActive(true);
    frame();
    const Screen plain;
    const Widgets::Point button = centre(Sampler::LiveButton);
    // The button region (194, 0, 24, 24) and the hover region below it.
    EXPECT_EQ(plain.at(button.x, button.y), skinPixel(206, 12));
    const Widgets::Point off = centre(Sampler::CheckOff);
    const Widgets::Point on = centre(Sampler::CheckOn);
    EXPECT_NE(plain.at(off.x, off.y), plain.at(on.x, on.y)) << "check box off and on";

    InputEvents::OnMouseMoved.emit(unsigned(button.x), unsigned(Side - 1 - button.y));
    frame();
    const Screen hovered;
    EXPECT_EQ(hovered.at(button.x, button.y), skinPixel(206, 37));
    EXPECT_NE(hovered.at(button.x, button.y), plain.at(button.x, button.y));
}
