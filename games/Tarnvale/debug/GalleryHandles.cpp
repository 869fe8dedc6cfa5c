#include "Tarnvale/debug/GalleryHandles.h"

#include "widgets/Controls/Label.h"
#include "widgets/Controls/Resizer.h"
#include "widgets/Controls/Slider.h"
#include "widgets/Controls/Splitter.h"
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

void GallerySplitPanel::OnResized()
{
    // A new size lays the bar out again, which keeps it inside.
    m_splitter->SetSize(SplitterWidth, Height() - GetBottomHandle()->Height());
}

void GallerySplitPanel::Render(Widgets::Skin::Base* skin)
{
    Widgets::Renderer::Base* render = skin->GetRender();
    const int split = m_splitter->X();
    render->SetDrawColor(Left);
    render->DrawFilledRect(Widgets::Rect(0, 0, split, Height()));
    const int right = split + m_splitter->Width();
    render->SetDrawColor(Right);
    render->DrawFilledRect(Widgets::Rect(right, 0, Width() - right, Height()));
}

GalleryHandles::GalleryHandles(Widgets::Controls::Base* parent) : Base(parent)
{
    SetName(Name);
    SetBounds(Bounds);
    SetPadding(Widgets::Padding(4, 4, 4, 4));
    // Between the controls the pointer goes on to the scene.
    SetMouseInputEnabled(false);

    m_slider = new Widgets::Controls::HorizontalSlider(this);
    m_slider->SetBounds(4, 66, 110, 16);
    m_slider->SetRange(0, 10);
    m_slider->SetNotchCount(10);
    // Focused by a click, it steps on the arrow keys.
    m_slider->SetKeyboardInputEnabled(true);
    m_slider->onValueChanged.Add(this, &GalleryHandles::onSlider);
    m_value = new Widgets::Controls::Label(this);
    m_value->SetBounds(120, 66, 60, 16);
    onSlider(m_slider);

    m_labelled = new Widgets::Controls::HorizontalSliderLabeled(this);
    m_labelled->SetBounds(4, 88, 150, 20);
    m_labelled->SetRange(0, 100);
    m_labelled->SetNotchCount(4);
    m_labelled->SetClampToNotches(true);
    m_labelled->SetValue(25);

    m_panel = new GallerySplitPanel(this);
    m_panel->SetBounds(4, 114, 160, 90);
    m_panel->splitter()->SetBounds(78, 0, GallerySplitPanel::SplitterWidth, 90 - 16);
}

void GalleryHandles::Render(Widgets::Skin::Base* skin)
{
    skin->GetRender()->SetDrawColor(Background);
    skin->GetRender()->DrawFilledRect(GetRenderBounds());
}

void GalleryHandles::onSlider(Widgets::Controls::Base*)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f", double(m_slider->GetValue()));
    m_value->SetText(text, true);
}

} // namespace KorrinGames
