/*
 * Lays out draggable and toggling controls for trying by hand, and defines the split panel and the
 * page they use. The controls report through callbacks: a strip item picks the visible page by its
 * user id, the plain slider writes its value to a label, and the panel's bar is held to sideways
 * movement. The panel stores no split of its own, since painting reads the bar's position each
 * time.
 */
#include "Tarnvale/debug/GalleryHandles.h"

#include "widgets/Controls/Label.h"
#include "widgets/Controls/Resizer.h"
#include "widgets/Controls/Slider.h"
#include "widgets/Controls/Splitter.h"
#include "widgets/Controls/Toolbar.h"
#include "widgets/Platform.h"
#include "widgets/Renderers/Base.h"
#include "widgets/Skin.h"

#include <cstdio>

namespace KorrinGames {

GallerySplitPanel::GallerySplitPanel(Widgets::Controls::Base* parent) : ResizableControl(parent)
{
    SetMinimumSize(MinimumSize);
    SetClampMovement(true);
    m_splitter = new Widgets::Controls::SplitterBar(this);
    m_splitter->SetCursor(Widgets::CursorType::SizeLeftRight);
    m_splitter->onDragged.Add(this, &GallerySplitPanel::onSplitterDragged);
}

// The bar divides sideways only.
void GallerySplitPanel::onSplitterDragged(Widgets::Controls::Base*) { m_splitter->SetPos(m_splitter->X(), 0); }

// The bottom handle's height is taken off so that the bar does not cover the strip by which the
// panel is resized.
void GallerySplitPanel::OnResized()
{
    // A new size lays the bar out again, which keeps it inside.
    m_splitter->SetSize(SplitterWidth, Height() - GetBottomHandle()->Height());
}

void GallerySplitPanel::Render(Widgets::Skin::Base* skin)
{
    Widgets::Renderer::Base* render = skin->GetRender();
    // Both panes follow from the bar: at x 78 and 4 wide in a panel of 160, the left pane covers 0
    // to 78 and the right one starts at 82 and is 78 wide.
    const int split = m_splitter->X();
    render->SetDrawColor(Left);
    render->DrawFilledRect(Widgets::Rect(0, 0, split, Height()));
    const int right = split + m_splitter->Width();
    render->SetDrawColor(Right);
    render->DrawFilledRect(Widgets::Rect(right, 0, Width() - right, Height()));
}

namespace {

// One page of the section: a field of its colour.
class GalleryPage : public Widgets::Controls::Base {
public:
    GalleryPage(Widgets::Controls::Base* parent, Widgets::Color colour) : Base(parent), m_colour(colour)
    {
        SetMouseInputEnabled(false);
    }
    void Render(Widgets::Skin::Base* skin) override
    {
        skin->GetRender()->SetDrawColor(m_colour);
        skin->GetRender()->DrawFilledRect(GetRenderBounds());
    }

private:
    Widgets::Color m_colour;
};

} // namespace

GalleryHandles::GalleryHandles(Widgets::Controls::Base* parent) : Base(parent)
{
    SetName(Name);
    SetBounds(Bounds);
    SetPadding(Widgets::Padding(4, 4, 4, 4));
    // Between the controls the pointer goes on to the scene.
    SetMouseInputEnabled(false);

    // Docked at the top inside the padding; its items run from the left.
    m_strip = new Widgets::Controls::ToolbarStrip(this);
    m_strip->SetShouldDrawBackground(true);
    m_strip->SetIsTogglebar(true);
    for (int i = 0; i < PageCount; ++i) {
        auto* item = new Widgets::Controls::ImageMenuItem(this);
        item->icon = i;
        // onPage() compares this id with the page index, so the two must stay equal.
        item->UserId = i;
        m_strip->AddMenuItem(item);
        item->onPress.Add(this, &GalleryHandles::onPage);
        m_pages[i] = new GalleryPage(this, Pages[i]);
        // The pages share one rectangle, so at most one may be visible. Page 0 starts shown,
        // matching the item checked below.
        m_pages[i]->SetBounds(4, 24, 252, 36);
        m_pages[i]->SetHidden(i != 0);
        if (i == 0)
            item->SetCheck(true);
    }

    m_slider = new Widgets::Controls::HorizontalSlider(this);
    m_slider->SetBounds(4, 66, 110, 16);
    m_slider->SetRange(0, 10);
    m_slider->SetNotchCount(10);
    // Focused by a click, it steps on the arrow keys.
    m_slider->SetKeyboardInputEnabled(true);
    m_slider->onValueChanged.Add(this, &GalleryHandles::onSlider);
    m_value = new Widgets::Controls::Label(this);
    m_value->SetBounds(120, 66, 60, 16);
    // Called by hand to fill the label before the slider has changed. It needs both m_slider and
    // m_value, so it comes after the label is made.
    onSlider(m_slider);

    m_labelled = new Widgets::Controls::HorizontalSliderLabeled(this);
    m_labelled->SetBounds(4, 88, 150, 20);
    m_labelled->SetRange(0, 100);
    m_labelled->SetNotchCount(4);
    m_labelled->SetClampToNotches(true);
    m_labelled->SetValue(25);

    m_panel = new GallerySplitPanel(this);
    m_panel->SetBounds(4, 114, 160, 90);
    // An x of 78 centres the bar, (160 - 4) / 2, which makes the panes equally wide. Its height of
    // 74 stops short of the panel's bottom edge.
    m_panel->splitter()->SetBounds(78, 0, GallerySplitPanel::SplitterWidth, 90 - 16);
}

void GalleryHandles::Render(Widgets::Skin::Base* skin)
{
    skin->GetRender()->SetDrawColor(Background);
    skin->GetRender()->DrawFilledRect(GetRenderBounds());
}

// Hides each page but the one whose index matches; an id outside 0 to 2 would hide them all.
void GalleryHandles::onPage(Widgets::Controls::Base* control)
{
    for (int i = 0; i < PageCount; ++i)
        m_pages[i]->SetHidden(i != control->UserId);
}

void GalleryHandles::onSlider(Widgets::Controls::Base*)
{
    char text[32];
    // One decimal place, so 2.5 reads "2.5" and a whole 10 reads "10.0".
    std::snprintf(text, sizeof(text), "%.1f", double(m_slider->GetValue()));
    m_value->SetText(text, true);
}

} // namespace KorrinGames
