// The toolkitYard's test card, a panel on the editor's canvas, over the game
// while the editor is on: colour bars, a lined and a shaved-corner
// rectangle, a piece of "defaultTexture" and a line of "editorFont" text,
// over which the pointer is an I-beam. Below it, the editor's dark skin
// sampler: one live button that lights when hovered, then every drawing
// operation of the skin side by side in its states. The pointer reaches
// them through the editor's input adapter.
#include "games/Tarnvale/yards/ToolkitYardLevel.h"

#include "ui/korred/toolkit/KorredSkin.h"
#include "widgets/Renderers/Korrin.h"
#include "widgets/Texture.h"

#include <functional>

using namespace KRN;
using namespace KRN::Test;

namespace {

constexpr int Side = 64;

// The card's layout in canvas pixels (y down from the window's top): its
// panel lies at the canvas's origin.
struct Card {
    static constexpr Widgets::Rect Bounds{0, 0, 50, 48};
    static constexpr Widgets::Color Background{24, 24, 24, 255};
    static constexpr int BarCount = 7;
    static constexpr Widgets::Rect FirstBar{2, 2, 6, 8};
    // White, yellow, cyan, green, magenta, red, blue.
    static constexpr Widgets::Color Bars[BarCount] = {{255, 255, 255, 255}, {255, 255, 0, 255}, {0, 255, 255, 255},
                                                      {0, 255, 0, 255},     {255, 0, 255, 255}, {255, 0, 0, 255},
                                                      {0, 0, 255, 255}};
    static constexpr Widgets::Rect Lined{2, 13, 12, 10};
    static constexpr Widgets::Color LinedColor{255, 128, 0, 255};
    static constexpr Widgets::Rect Shaved{16, 13, 12, 10};
    static constexpr Widgets::Color ShavedColor{0, 255, 255, 255};
    // A quarter of the texture each way, one texel a pixel.
    static constexpr Widgets::Rect Picture{32, 13, 16, 16};
    static constexpr Widgets::Point Text{2, 31};
    static constexpr const char* Line = "Toolkit";
};

// The sampler's first row lies under the card, the rest further down.
struct Sampler {
    static constexpr Widgets::Rect LiveButton{2, 48, 30, 16};
    static constexpr Widgets::Rect CheckOff{34, 51, 10, 10};
    static constexpr Widgets::Rect CheckOn{46, 51, 10, 10};
    static constexpr int Top = 70;
};

// The bars and rectangles of the card on a dark ground.
class TestCard : public Widgets::Controls::Base {
public:
    TestCard(Widgets::Controls::Base* parent, Widgets::Texture* texture) : Base(parent), m_texture(texture)
    {
        SetBounds(Card::Bounds);
    }

    void Render(Widgets::Skin::Base* skin) override
    {
        Widgets::Renderer::Base* render = skin->GetRender();
        render->SetDrawColor(Card::Background);
        render->DrawFilledRect(GetRenderBounds());
        Widgets::Rect bar = Card::FirstBar;
        for (const Widgets::Color& colour : Card::Bars) {
            render->SetDrawColor(colour);
            render->DrawFilledRect(bar);
            bar.x += bar.w;
        }
        render->SetDrawColor(Card::LinedColor);
        render->DrawLinedRect(Card::Lined);
        render->SetDrawColor(Card::ShavedColor);
        render->DrawShavedCornerRect(Card::Shaved);
        render->SetDrawColor(Widgets::Color(255, 255, 255, 255));
        render->DrawTexturedRect(m_texture, Card::Picture, 0.0f, 0.0f, 0.25f, 0.25f);
    }

private:
    Widgets::Texture* m_texture;
};

// One line of text, an I-beam over it.
class TextLine : public Widgets::Controls::Base {
public:
    TextLine(Widgets::Controls::Base* parent, Widgets::Skin::Base* skin) : Base(parent)
    {
        const Widgets::Point size = skin->GetRender()->MeasureText(skin->GetDefaultFont(), Card::Line);
        SetBounds(Card::Text.x, Card::Text.y, size.x, size.y);
        SetCursor(Widgets::CursorType::Beam);
    }

    void Render(Widgets::Skin::Base* skin) override
    {
        skin->GetRender()->RenderText(skin->GetDefaultFont(), Widgets::Point(0, 0), Card::Line);
    }
};

using CardDraw = std::function<void(Widgets::Skin::KorredSkin*, Widgets::Controls::Base*)>;

// One skin operation in one state.
class CardSample : public Widgets::Controls::Base {
public:
    CardSample(Widgets::Controls::Base* parent, Widgets::Skin::KorredSkin* skin, Widgets::Rect bounds, CardDraw draw)
        : Base(parent), m_skin(skin), m_draw(std::move(draw))
    {
        SetBounds(bounds);
    }

    void Render(Widgets::Skin::Base*) override { m_draw(m_skin, this); }

private:
    Widgets::Skin::KorredSkin* m_skin;
    CardDraw m_draw;
};

// Lays samples out left to right, wrapping at the canvas width it is given.
class CardSampleRow {
public:
    CardSampleRow(Widgets::Controls::Base* parent, Widgets::Skin::KorredSkin* skin, int top, int width)
        : m_parent(parent), m_skin(skin), m_x(2), m_y(top), m_width(width)
    {
    }

    void add(int w, int h, CardDraw draw)
    {
        if (m_x + w > m_width && m_x > 2) {
            m_x = 2;
            m_y += m_rowHeight + 4;
            m_rowHeight = 0;
        }
        new CardSample(m_parent, m_skin, Widgets::Rect(m_x, m_y, w, h), std::move(draw));
        m_x += w + 4;
        m_rowHeight = std::max(m_rowHeight, h);
    }

private:
    Widgets::Controls::Base* m_parent;
    Widgets::Skin::KorredSkin* m_skin;
    int m_x;
    int m_y;
    int m_width;
    int m_rowHeight = 0;
};

using CardSkin = Widgets::Skin::KorredSkin;
using CardControl = Widgets::Controls::Base;

void addCardSamples(CardControl* parent, CardSkin* skin)
{
    new CardSample(parent, skin, Sampler::LiveButton,
                   [](CardSkin* s, CardControl* c) { s->DrawButton(c, false, c->IsHovered()); });
    new CardSample(parent, skin, Sampler::CheckOff,
                   [](CardSkin* s, CardControl* c) { s->DrawCheckBox(c, false, false); });
    new CardSample(parent, skin, Sampler::CheckOn,
                   [](CardSkin* s, CardControl* c) { s->DrawCheckBox(c, true, false); });

    CardSampleRow row(parent, skin, Sampler::Top, 480);
    for (int state = 0; state < 3; ++state)
        row.add(40, 20, [state](CardSkin* s, CardControl* c) { s->DrawButton(c, state == 2, state == 1); });
    for (bool on : {false, true}) {
        row.add(16, 16, [on](CardSkin* s, CardControl* c) { s->DrawRadioButton(c, on, false); });
        row.add(10, 10, [on](CardSkin* s, CardControl* c) { s->DrawCheckBox(c, on, false); });
    }
    for (bool focus : {false, true})
        row.add(60, 20, [focus](CardSkin* s, CardControl* c) {
            // The skin reads the focus from the toolkit.
            CardControl* before = Widgets::KeyboardFocus;
            if (focus)
                Widgets::KeyboardFocus = c;
            s->DrawTextBox(c);
            Widgets::KeyboardFocus = before;
        });
    for (bool focus : {true, false})
        row.add(60, 50, [focus](CardSkin* s, CardControl* c) { s->DrawWindow(c, 20, focus); });
    for (unsigned direction : {2u, 8u, 4u, 16u})
        row.add(70, 60, [direction](CardSkin* s, CardControl* c) { s->DrawPopUpWindow(c, 20, direction, true); });
    const Widgets::Color rows[] = {Widgets::Skin::KorredRed, Widgets::Skin::KorredPink, Widgets::Skin::KorredGreen,
                                   Widgets::Skin::KorredBlue, Widgets::Skin::KorredYellow};
    for (int i = 0; i < 5; ++i)
        row.add(40, 16, [colour = rows[i], i](CardSkin* s, CardControl* c) { s->DrawPill(c, i == 1, i == 2, colour); });
    row.add(12, 60, [](CardSkin* s, CardControl* c) { s->DrawScrollBar(c, false, false, 1.0f); });
    row.add(12, 30, [](CardSkin* s, CardControl* c) { s->DrawScrollBarBar(c, false, false, false, 1.0f); });
    row.add(100, 16, [](CardSkin* s, CardControl* c) { s->DrawSlider(c, true, 11, 10); });
    row.add(9, 8, [](CardSkin* s, CardControl* c) { s->DrawSliderButton(c, true, false); });
    row.add(9, 8, [](CardSkin* s, CardControl* c) { s->DrawSliderButton(c, false, false); });
    for (bool selected : {false, true})
        row.add(13, 13, [selected](CardSkin* s, CardControl* c) { s->DrawMarker(c, selected, false); });
    for (int i = 0; i < 16; ++i)
        row.add(13, 13, [i](CardSkin* s, CardControl* c) { s->DrawImageButton(c, i % 3 == 0, i % 3 == 1, i); });
    for (int i = 0; i < 16; ++i)
        row.add(8, 8, [i](CardSkin* s, CardControl* c) { s->DrawImageCheckBox(c, i % 2 == 1, false, i); });
    for (int i = 0; i < 32; ++i)
        row.add(16, 16, [i](CardSkin* s, CardControl* c) { s->DrawImageMenuItem(c, i % 4 == 0, false, i); });
    for (bool highlighted : {false, true})
        row.add(11, 11, [highlighted](CardSkin* s, CardControl* c) { s->DrawNavArrow(c, highlighted); });
    for (bool open : {true, false}) {
        row.add(13, 13, [open](CardSkin* s, CardControl* c) { s->DrawTreeButton(c, open, false); });
        row.add(13, 13, [open](CardSkin* s, CardControl* c) { s->DrawTreeButton(c, open, true); });
    }
    row.add(20, 20, [](CardSkin* s, CardControl* c) { s->DrawComboBoxButton(c, false); });
    for (bool up : {true, false})
        row.add(12, 10, [up](CardSkin* s, CardControl* c) { s->DrawNumericUpDownButton(c, false, up); });
    row.add(64, 64, [](CardSkin* s, CardControl* c) {
        s->GetRender()->SetDrawColor(Widgets::Color(255, 0, 0, 255));
        s->GetRender()->DrawFilledRect(c->GetRenderBounds());
        s->DrawColorPickerOverlay(c);
    });
    row.add(24, 16, [](CardSkin* s, CardControl* c) { s->DrawColorDisplay(c, Widgets::Color(255, 137, 32, 128)); });
    row.add(60, 40, [](CardSkin* s, CardControl* c) { s->DrawMenu(c, false); });
    row.add(60, 20, [](CardSkin* s, CardControl* c) {
        c->SetShouldDrawBackground(true);
        s->DrawMenuStrip(c);
    });
}

// The card and the sampler on a panel at the canvas's origin, which passes
// the pointer on between them.
class CardPanel : public Widgets::Controls::Base {
public:
    explicit CardPanel(WidgetManager* widgets) : Base(widgets->canvas())
    {
        SetMouseInputEnabled(false);
        m_texture.Load("defaultTexture", widgets->renderer());
        new TestCard(this, &m_texture);
        m_text = new TextLine(this, widgets->skin());
        addCardSamples(this, widgets->skin());
        SizeToChildren();
    }
    Widgets::Rect textBounds() const { return m_text->GetBounds(); }

private:
    Widgets::Texture m_texture;
    Widgets::Controls::Base* m_text;
};

class ToolkitYard : public ToolkitYardLevel {};

// The yard's squares under the paused game's menu background (black at 0.4
// over the level): one channel alone, dimmed below the toolkit's full colours.
int litSquarePixels(const YardScreen& screen, int channel)
{
    return screen.count(Widgets::Rect(0, 0, Side, Side), [channel](const Pixel& p) {
        for (int c = 0; c < 3; ++c)
            if (c == channel ? p[c] < 60 || p[c] > 250 : p[c] > 20)
                return false;
        return true;
    });
}

} // namespace

TEST_F(ToolkitYard, TheEditorShowsTheTestCardOverTheGameWhichIsUntouchedWithoutIt)
{
    loadYard("toolkitYard");
    GUIManager* gui = the<GUIManager>();
    gui->init();
    auto* cardPanel = new CardPanel(the<WidgetManager>());

    // The game stands still under its own pause: the frames before, with and
    // after the toolkit show the same moment of it.
    the<Korrin>()->setPaused(true);
    frame();
    const YardScreen game = screen();
    EXPECT_TRUE(the<WidgetManager>()->canvas()->Hidden()) << "nothing of the toolkit while the editor is off";
    EXPECT_GT(litSquarePixels(game, 1), 20) << "the level's squares are in view";
    EXPECT_GT(litSquarePixels(game, 2), 20);

    gui->setActive(true);
    ASSERT_TRUE(gui->active());
    putEditorScreenAside();
    frame();
    const YardScreen card = screen();
    Widgets::Rect bar = Card::FirstBar;
    for (const Widgets::Color& colour : Card::Bars) {
        EXPECT_EQ(card.at(bar.x, bar.y), pixelOf(colour)) << "bar at " << bar.x;
        EXPECT_EQ(card.at(bar.x + bar.w - 1, bar.y + bar.h - 1), pixelOf(colour)) << "bar at " << bar.x;
        bar.x += bar.w;
    }
    EXPECT_EQ(card.at(bar.x, bar.y), pixelOf(Card::Background)) << "after the last bar";

    const Widgets::Rect lined = Card::Lined;
    EXPECT_EQ(card.at(lined.x, lined.y), pixelOf(Card::LinedColor));
    EXPECT_EQ(card.at(lined.x + lined.w - 1, lined.y + lined.h - 1), pixelOf(Card::LinedColor));
    EXPECT_EQ(card.at(lined.x + 1, lined.y + 1), pixelOf(Card::Background));
    const Widgets::Rect shaved = Card::Shaved;
    EXPECT_EQ(card.at(shaved.x, shaved.y), pixelOf(Card::Background)) << "the corner is shaved";
    EXPECT_EQ(card.at(shaved.x + 1, shaved.y + 1), pixelOf(Card::ShavedColor));
    EXPECT_EQ(card.at(shaved.x + 2, shaved.y), pixelOf(Card::ShavedColor));

    // The default texture's magenta and white squares of eight texels.
    const Pixel magenta{255, 0, 255, 255};
    const Widgets::Rect picture = Card::Picture;
    EXPECT_EQ(card.at(picture.x + 3, picture.y + 3), magenta);
    EXPECT_EQ(card.at(picture.x + 11, picture.y + 3), White);
    EXPECT_EQ(card.at(picture.x + 3, picture.y + 11), White);
    EXPECT_EQ(card.at(picture.x + 11, picture.y + 11), magenta);

    const Widgets::Rect text = cardPanel->textBounds();
    EXPECT_EQ(Widgets::Point(text.x, text.y), Card::Text);
    ASSERT_GT(text.w, 10);
    ASSERT_GT(text.h, 5);
    int glyph = 0, strayBelow = 0;
    for (int y = text.y; y < text.y + text.h; ++y)
        for (int x = text.x; x < std::min(text.x + text.w, Side); ++x)
            glyph += card.at(x, y)[1] > 150;
    for (int y = text.y + text.h; y < Card::Bounds.h; ++y)
        for (int x = Card::Bounds.x; x < Card::Bounds.w; ++x)
            strayBelow += card.at(x, y) != pixelOf(Card::Background);
    EXPECT_GT(glyph, 15) << "glyph pixels inside the text's box";
    EXPECT_EQ(strayBelow, 0);
    // The squares beside the card, and a bar of each colour on it.
    const int barArea = Card::FirstBar.w * Card::FirstBar.h;
    EXPECT_EQ(litSquarePixels(card, 1), litSquarePixels(game, 1));
    EXPECT_EQ(litSquarePixels(card, 2), litSquarePixels(game, 2));
    EXPECT_EQ(card.count(Green), game.count(Green) + barArea);
    EXPECT_EQ(card.count(Blue), game.count(Blue) + barArea);

    // Engine mouse positions count from the bottom.
    const int overText = Side - (text.y + text.h / 2);
    InputEvents::OnMouseMoved.emit(unsigned(text.x + 3), unsigned(overText));
    EXPECT_EQ(Widgets::Platform::GetCursor(), Widgets::CursorType::Beam) << "an I-beam over the text";
    EXPECT_TRUE(the<WidgetManager>()->mouseFocussed()) << "the card has the pointer";
    InputEvents::OnMouseMoved.emit(unsigned(Card::Bounds.w / 2), unsigned(Side - 2));
    EXPECT_EQ(Widgets::Platform::GetCursor(), Widgets::CursorType::Normal);
    // Right of the card, above the sampler: the canvas, and so the scene.
    InputEvents::OnMouseMoved.emit(unsigned(Card::Bounds.w + 8), unsigned(Side - Card::Bounds.h / 2));
    EXPECT_FALSE(the<WidgetManager>()->mouseFocussed());
    InputEvents::OnMouseMoved.emit(unsigned(text.x + 3), unsigned(overText));

    // Switched off, the editor resumes the game it paused; paused again, the
    // game's frame shows the moment of the first.
    gui->setActive(false);
    EXPECT_FALSE(the<Korrin>()->paused());
    the<Korrin>()->setPaused(true);
    frame();
    EXPECT_EQ(Widgets::Platform::GetCursor(), Widgets::CursorType::Normal) << "the I-beam goes with the card";
    const YardScreen after = screen();
    EXPECT_EQ(after.rgba(), game.rgba()) << "the game's frame after the toolkit's, as without it";
}

TEST_F(ToolkitYard, TheSamplerDrawsTheDarkSkinAndItsLiveButtonLightsUnderThePointer)
{
    loadYard("toolkitYard");
    GUIManager* gui = the<GUIManager>();
    gui->init();
    gui->setActive(true);
    // Over the editor's screen, which switching on builds.
    new CardPanel(the<WidgetManager>());
    frame();
    const YardScreen plain = screen();
    const SkinImage skinImage;
    const Widgets::Point button = rectCentre(Sampler::LiveButton);
    // The button region (194, 0, 24, 24) and the hover region below it.
    EXPECT_EQ(plain.at(button.x, button.y), skinImage.at(206, 12));
    const Widgets::Point off = rectCentre(Sampler::CheckOff);
    const Widgets::Point on = rectCentre(Sampler::CheckOn);
    EXPECT_NE(plain.at(off.x, off.y), plain.at(on.x, on.y)) << "check box off and on";

    InputEvents::OnMouseMoved.emit(unsigned(button.x), unsigned(Side - 1 - button.y));
    frame();
    const YardScreen hovered = screen();
    EXPECT_EQ(hovered.at(button.x, button.y), skinImage.at(206, 37));
    EXPECT_NE(hovered.at(button.x, button.y), plain.at(button.x, button.y));
}
