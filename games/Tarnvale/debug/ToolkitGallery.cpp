/*
 * Fills a panel on the editor's canvas with a test card, samples of the skin's drawing operations
 * and the gallery's sections. update() waits for the canvas and calls build(), which hangs
 * everything on one GalleryPanel; the getters then find the sections by name under it. The panel
 * can go in two ways: release() deletes it, or it is deleted from outside and its destructor tells
 * the component through panelDeleted(). Either way the component's pointers are cleared, and a
 * later update() may build anew.
 */
#include "Tarnvale/debug/ToolkitGallery.h"

#include "Tarnvale/debug/GalleryButtons.h"
#include "Tarnvale/debug/GalleryFinder.h"
#include "Tarnvale/debug/GalleryLists.h"
#include "Tarnvale/debug/GalleryHandles.h"
#include "Tarnvale/debug/GalleryScroll.h"
#include "Tarnvale/debug/GalleryText.h"
#include "Tarnvale/debug/GalleryWindows.h"
#include "Tarnvale/debug/GallerySheet.h"

#include "ui/korred/KorredSkin.h"
#include "ui/korred/WidgetManager.h"
#include "widgets/Controls/Canvas.h"
#include "widgets/Platform.h"
#include "widgets/Renderers/Korrin.h"

#include <algorithm>
#include <functional>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(ToolkitGallery)

namespace {

using Card = ToolkitGallery::Card;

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
        // The bars lie edge to edge: each is 6 wide from x = 2, so the seven end at x = 44, inside
        // the card's width of 50. These are card coordinates, which match the panel's because the
        // card sits at its origin.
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
    // Points at the gallery's own texture, so the panel must be deleted before that texture is
    // reset.
    Widgets::Texture* m_texture;
};

// One line of text, an I-beam over it.
class TextLine : public Widgets::Controls::Base {
public:
    TextLine(Widgets::Controls::Base* parent, Widgets::Skin::Base* skin) : Base(parent)
    {
        // Measured with the font and string that Render() draws, so the control, and with it the
        // I-beam, covers just the text.
        const Widgets::Point size = skin->GetRender()->MeasureText(skin->GetDefaultFont(), Card::Line);
        SetBounds(Card::Text.x, Card::Text.y, size.x, size.y);
        SetCursor(Widgets::CursorType::Beam);
    }

    void Render(Widgets::Skin::Base* skin) override
    {
        // Drawn at the control's own origin, since its bounds already hold the card's text
        // position.
        skin->GetRender()->RenderText(skin->GetDefaultFont(), Widgets::Point(0, 0), Card::Line);
    }
};

using Draw = std::function<void(Widgets::Skin::KorredSkin*, Widgets::Controls::Base*)>;

// One skin operation in one state.
class Sample : public Widgets::Controls::Base {
public:
    Sample(Widgets::Controls::Base* parent, Widgets::Skin::KorredSkin* skin, Widgets::Rect bounds, Draw draw)
        : Base(parent), m_skin(skin), m_draw(std::move(draw))
    {
        SetBounds(bounds);
    }

    // Uses the skin stored at construction, because the draw functions take a KorredSkin and the
    // argument here is only the base type.
    void Render(Widgets::Skin::Base*) override { m_draw(m_skin, this); }

private:
    Widgets::Skin::KorredSkin* m_skin;
    Draw m_draw;
};

// Lays samples out left to right, wrapping at the canvas width it is given.
class SampleRow {
public:
    SampleRow(Widgets::Controls::Base* parent, Widgets::Skin::KorredSkin* skin, int top, int width)
        : m_parent(parent), m_skin(skin), m_x(2), m_y(top), m_width(width)
    {
    }

    void add(int w, int h, Draw draw)
    {
        // A sample that would pass the right edge starts a new row below the tallest one of this
        // row. The test on m_x lets a sample wider than the whole row stay at its start instead of
        // leaving an empty row above it.
        if (m_x + w > m_width && m_x > 2) {
            m_x = 2;
            m_y += m_rowHeight + 4;
            m_rowHeight = 0;
        }
        // The sample is handed to its parent, and no pointer to it is kept here.
        new Sample(m_parent, m_skin, Widgets::Rect(m_x, m_y, w, h), std::move(draw));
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

using Skin = Widgets::Skin::KorredSkin;
using Control = Widgets::Controls::Base;

// The lambdas run when the samples are rendered, after this function has returned, so they capture
// the loop values by copy; a reference would dangle.
void addSamples(Control* parent, Skin* skin)
{
    using Sampler = ToolkitGallery::Sampler;
    // Asks for the hover state at draw time, so this button follows the pointer, while the row's
    // buttons below have theirs fixed.
    new Sample(parent, skin, Sampler::LiveButton, [](Skin* s, Control* c) { s->DrawButton(c, false, c->IsHovered()); });
    new Sample(parent, skin, Sampler::CheckOff, [](Skin* s, Control* c) { s->DrawCheckBox(c, false, false); });
    new Sample(parent, skin, Sampler::CheckOn, [](Skin* s, Control* c) { s->DrawCheckBox(c, true, false); });

    SampleRow row(parent, skin, Sampler::Top, 480);
    // State 1 sets the hover argument, state 2 the one before it, and state 0 neither.
    for (int state = 0; state < 3; ++state)
        row.add(40, 20, [state](Skin* s, Control* c) { s->DrawButton(c, state == 2, state == 1); });
    for (bool on : {false, true}) {
        row.add(16, 16, [on](Skin* s, Control* c) { s->DrawRadioButton(c, on, false); });
        row.add(10, 10, [on](Skin* s, Control* c) { s->DrawCheckBox(c, on, false); });
    }
    for (bool focus : {false, true})
        row.add(60, 20, [focus](Skin* s, Control* c) {
            // The skin reads the focus from the toolkit.
            Control* before = Widgets::KeyboardFocus;
            // The focus is lent to this control for one draw call and given back straight after,
            // so the user's real focus stays where it was.
            if (focus)
                Widgets::KeyboardFocus = c;
            s->DrawTextBox(c);
            Widgets::KeyboardFocus = before;
        });
    for (bool focus : {true, false})
        row.add(60, 50, [focus](Skin* s, Control* c) { s->DrawWindow(c, 20, focus); });
    // The first of these wraps: the samples before it bring m_x to 458, and 458 + 70 is over 480.
    // The row began at y = 70 and its tallest samples are the 50 high windows, so the new row
    // begins at 70 + 50 + 4 = 124.
    for (unsigned direction : {2u, 8u, 4u, 16u})
        row.add(70, 60, [direction](Skin* s, Control* c) { s->DrawPopUpWindow(c, 20, direction, true); });
    const Widgets::Color rows[] = {Widgets::Skin::KorredRed, Widgets::Skin::KorredPink, Widgets::Skin::KorredGreen,
                                   Widgets::Skin::KorredBlue, Widgets::Skin::KorredYellow};
    // The second pill sets the first flag and the third pill the second flag; the other three show
    // their colour with neither.
    for (int i = 0; i < 5; ++i)
        row.add(40, 16, [colour = rows[i], i](Skin* s, Control* c) { s->DrawPill(c, i == 1, i == 2, colour); });
    row.add(12, 60, [](Skin* s, Control* c) { s->DrawScrollBar(c, false, false, 1.0f); });
    row.add(12, 30, [](Skin* s, Control* c) { s->DrawScrollBarBar(c, false, false, false, 1.0f); });
    row.add(100, 16, [](Skin* s, Control* c) { s->DrawSlider(c, true, 11, 10); });
    row.add(9, 8, [](Skin* s, Control* c) { s->DrawSliderButton(c, true, false); });
    row.add(9, 8, [](Skin* s, Control* c) { s->DrawSliderButton(c, false, false); });
    for (bool selected : {false, true})
        row.add(13, 13, [selected](Skin* s, Control* c) { s->DrawMarker(c, selected, false); });
    // Runs through the indices 0 to 15 while the two flags cycle by threes: 0 sets the first, 1
    // the second, 2 neither, and 3 starts again.
    for (int i = 0; i < 16; ++i)
        row.add(13, 13, [i](Skin* s, Control* c) { s->DrawImageButton(c, i % 3 == 0, i % 3 == 1, i); });
    for (int i = 0; i < 16; ++i)
        row.add(8, 8, [i](Skin* s, Control* c) { s->DrawImageCheckBox(c, i % 2 == 1, false, i); });
    for (int i = 0; i < 32; ++i)
        row.add(16, 16, [i](Skin* s, Control* c) { s->DrawImageMenuItem(c, i % 4 == 0, false, i); });
    for (bool highlighted : {false, true})
        row.add(11, 11, [highlighted](Skin* s, Control* c) { s->DrawNavArrow(c, highlighted); });
    for (bool open : {true, false}) {
        row.add(13, 13, [open](Skin* s, Control* c) { s->DrawTreeButton(c, open, false); });
        row.add(13, 13, [open](Skin* s, Control* c) { s->DrawTreeButton(c, open, true); });
    }
    row.add(20, 20, [](Skin* s, Control* c) { s->DrawComboBoxButton(c, false); });
    for (bool up : {true, false})
        row.add(12, 10, [up](Skin* s, Control* c) { s->DrawNumericUpDownButton(c, false, up); });
    // The overlay is drawn over a colour that is already there, so a red ground is filled first.
    row.add(64, 64, [](Skin* s, Control* c) {
        s->GetRender()->SetDrawColor(Widgets::Color(255, 0, 0, 255));
        s->GetRender()->DrawFilledRect(c->GetRenderBounds());
        s->DrawColorPickerOverlay(c);
    });
    row.add(24, 16, [](Skin* s, Control* c) { s->DrawColorDisplay(c, Widgets::Color(255, 137, 32, 128)); });
    row.add(60, 40, [](Skin* s, Control* c) { s->DrawMenu(c, false); });
    row.add(60, 20, [](Skin* s, Control* c) {
        c->SetShouldDrawBackground(true);
        s->DrawMenuStrip(c);
    });
}

// The gallery's pieces, at the canvas's origin. Between them the pointer
// passes to the canvas, and so to the scene.
class GalleryPanel : public Widgets::Controls::Base {
public:
    GalleryPanel(Widgets::Controls::Base* parent, ToolkitGallery* gallery) : Base(parent), m_gallery(gallery)
    {
        SetMouseInputEnabled(false);
    }
    ~GalleryPanel() override
    {
        // Without this call the component would keep a dangling pointer and release() would delete
        // the panel a second time.
        if (m_gallery)
            m_gallery->panelDeleted();
    }
    // The component deletes the panel itself: no call back.
    void forget() { m_gallery = nullptr; }

private:
    ToolkitGallery* m_gallery;
};

} // namespace

ToolkitGallery::ToolkitGallery() = default;

// Covers a component destroyed without deInit(); after a deInit() there is no panel left to
// delete.
ToolkitGallery::~ToolkitGallery() { release(); }

void ToolkitGallery::declareProperties(KRN::ComponentProperties<ToolkitGallery>&) {}

void ToolkitGallery::init(void* data, KRN::InitStage::Enum stage)
{
    Component::init(data, stage);
    // A component that is set up again must not carry over a panel from its earlier use.
    if (stage == KRN::InitStage::Allocated)
        release();
}

void ToolkitGallery::deInit()
{
    release();
    Component::deInit();
}

void ToolkitGallery::build()
{
    // Needs a widget manager with a canvas and no panel yet, which update() checks. A second call
    // would overwrite the only pointer to the first panel.
    KRN::WidgetManager* widgets = Singleton<KRN::WidgetManager>::instance();
    Widgets::Skin::KorredSkin* skin = widgets->skin();
    // Loaded before the card is made; the card keeps the address of this member, not a copy.
    m_texture.Load("defaultTexture", widgets->renderer());
    auto* panel = new GalleryPanel(widgets->canvas(), this);
    m_panel = panel;
    new TestCard(panel, &m_texture);
    m_text = new TextLine(panel, skin);
    addSamples(panel, skin);
    // The finder becomes a child of the lists section, which is why finder() searches there and
    // not in the panel.
    new GalleryFinder(new GalleryLists(panel), panel);
    new GalleryText(panel);
    new GalleryButtons(panel);
    new GalleryHandles(panel);
    new GalleryScroll(panel);
    new GalleryWindows(panel);
    new GallerySheet(panel);
    // Comes last, so that the size takes in the sections added above.
    panel->SizeToChildren();
}

void ToolkitGallery::release()
{
    // The static cast holds because build() is the only place that gives m_panel a control, and
    // that is a GalleryPanel. With no panel this step is skipped, so release() can be called
    // repeatedly.
    if (auto* panel = static_cast<GalleryPanel*>(m_panel)) {
        panel->forget();
        delete panel;
    }
    m_panel = nullptr;
    m_text = nullptr;
    // Reset only after the panel is gone, since its card points at this texture.
    m_texture = Widgets::Texture();
}

void ToolkitGallery::panelDeleted()
{
    m_panel = nullptr;
    m_text = nullptr;
}

Widgets::Rect ToolkitGallery::textBounds() const { return m_text ? m_text->GetBounds() : Widgets::Rect(); }

GalleryLists* ToolkitGallery::lists() const
{
    // Looked up afresh on each call, so there is no section pointer to clear when the panel goes.
    // The cast gives null if the child is missing or of another type; the other section getters
    // work the same way.
    return m_panel ? dynamic_cast<GalleryLists*>(m_panel->FindChildByName(GalleryLists::Name)) : nullptr;
}

GalleryFinder* ToolkitGallery::finder() const
{
    GalleryLists* section = lists();
    return section ? dynamic_cast<GalleryFinder*>(section->FindChildByName(GalleryFinder::Name)) : nullptr;
}

GalleryScroll* ToolkitGallery::scrollSection() const
{
    return m_panel ? dynamic_cast<GalleryScroll*>(m_panel->FindChildByName(GalleryScroll::Name)) : nullptr;
}

GalleryText* ToolkitGallery::textSection() const
{
    return m_panel ? dynamic_cast<GalleryText*>(m_panel->FindChildByName(GalleryText::Name)) : nullptr;
}

GalleryButtons* ToolkitGallery::buttonsSection() const
{
    return m_panel ? dynamic_cast<GalleryButtons*>(m_panel->FindChildByName(GalleryButtons::Name)) : nullptr;
}

GalleryHandles* ToolkitGallery::handlesSection() const
{
    return m_panel ? dynamic_cast<GalleryHandles*>(m_panel->FindChildByName(GalleryHandles::Name)) : nullptr;
}

GalleryWindows* ToolkitGallery::windowsSection() const
{
    return m_panel ? dynamic_cast<GalleryWindows*>(m_panel->FindChildByName(GalleryWindows::Name)) : nullptr;
}

GallerySheet* ToolkitGallery::sheetSection() const
{
    return m_panel ? dynamic_cast<GallerySheet*>(m_panel->FindChildByName(GallerySheet::Name)) : nullptr;
}

// The editor's GUI may come after the level (a test, a start without it).
void ToolkitGallery::update(KRN::UpdateStage::Enum)
{
    // Ends here on each tick once the panel stands. exists() is asked first so that instance() is
    // not used without a manager.
    if (m_panel || !Singleton<KRN::WidgetManager>::exists())
        return;
    if (Singleton<KRN::WidgetManager>::instance()->canvas())
        build();
}

} // namespace KorrinGames
