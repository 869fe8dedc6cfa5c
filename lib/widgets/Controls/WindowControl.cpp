#include "widgets/Controls/WindowControl.h"

#include "widgets/Controls/Canvas.h"
#include "widgets/Controls/Dragger.h"
#include "widgets/Controls/ImageButton.h"
#include "widgets/Controls/Label.h"
#include "widgets/Skin.h"

#include <iterator>

namespace Widgets {

namespace ControlsInternal {

Modal::Modal(Controls::Base* parent) : Controls::Base(parent)
{
    SetKeyboardInputEnabled(true);
    SetMouseInputEnabled(true);
    SetShouldDrawBackground(true);
}

void Modal::Render(Skin::Base* skin)
{
    if (ShouldDrawBackground())
        skin->DrawModalControl(this);
}

void Modal::Layout(Skin::Base*)
{
    if (Controls::Canvas* canvas = GetCanvas())
        SetBounds(0, 0, canvas->Width(), canvas->Height());
}

namespace {

bool ModalLayerHolds(Controls::Base* layer, Controls::Base* control)
{
    for (Controls::Base* at = control; at; at = at->GetParent())
        if (at == layer)
            return true;
    return false;
}

} // namespace

void Modal::BringToFrontBelowModals(Controls::Base* control, Controls::Base* owner)
{
    Controls::Base* parent = control->GetParent();
    if (!parent)
        return;
    const Controls::Base::List& siblings = parent->GetOwnChildren();
    // Layers behind the frontmost one holding the owner are passed over.
    auto from = siblings.begin();
    for (auto it = siblings.begin(); it != siblings.end(); ++it)
        if (dynamic_cast<Modal*>(*it) && ModalLayerHolds(*it, owner))
            from = std::next(it);
    for (auto it = from; it != siblings.end(); ++it) {
        if (*it == control || !dynamic_cast<Modal*>(*it) || (*it)->Hidden() || ModalLayerHolds(*it, owner))
            continue;
        // Already just behind it: reordering again would lay the canvas out
        // again, and with it every pop-up's target, each frame.
        if (it != siblings.begin() && *std::prev(it) == control)
            return;
        control->BringNextToControl(*it, false);
        return;
    }
    control->BringToFront();
}

TitleBarParts FillTitleBar(Controls::Base* bar, const String& title)
{
    auto* label = new Controls::Label(bar);
    label->SetAlignment(Pos::Center);
    label->SetText(title);
    label->Dock(Pos::Fill);

    auto* closeButton = new Controls::ImageButton(bar);
    closeButton->SetIcon(3);
    closeButton->Dock(Pos::Right | Pos::KeepWidth | Pos::KeepHeight);
    closeButton->SetMargin(Margin(2, 2, 0, 0));
    closeButton->SetTabable(false);
    closeButton->SetName("closeButton");
    return {label, closeButton};
}

} // namespace ControlsInternal

namespace Controls {

WindowControl::WindowControl(Base* parent) : ResizableControl(parent)
{
    m_titleBar = new ControlsInternal::Dragger(this);
    m_titleBar->Dock(Pos::Top);
    m_titleBar->SetHeight(18);
    m_titleBar->SetPadding(Padding(2, 0, 0, 0));
    m_titleBar->SetTarget(this);

    const ControlsInternal::TitleBarParts parts = ControlsInternal::FillTitleBar(m_titleBar, "Window");
    m_title = parts.title;
    m_closeButton = parts.closeButton;
    m_closeButton->onPress.Add(this, &WindowControl::CloseButtonPressed);

    Base* inner = new Base(this);
    inner->SetPadding(Padding(1, 1, 1, 1));
    inner->Dock(Pos::Fill);
    SetInnerPanel(inner);

    BringToFront();
    SetTabable(false);
    Focus();
    SetMinimumSize(Point(100, 40));
    SetClampMovement(false);
    SetKeyboardInputEnabled(false);
}

WindowControl::~WindowControl()
{
    // A modal window destroyed other than by Close would leave its layer
    // over the canvas, taking every click. A layer being deleted itself (it
    // is deleting this window) is left alone.
    if (m_modal && !m_modal->IsDeleted()) {
        // Out of the layer first: a queued layer no longer lets its children go.
        ControlsInternal::Modal* layer = m_modal;
        SetParent(nullptr);
        layer->DelayedDelete();
    }
    m_modal = nullptr;
    Forget();
}

void WindowControl::Render(Skin::Base* skin) { skin->DrawWindow(this, m_titleBar->Bottom(), IsOnTop()); }

void WindowControl::SetHidden(bool hidden)
{
    if (!hidden)
        ControlsInternal::Modal::BringToFrontBelowModals(this, this);
    ResizableControl::SetHidden(hidden);
}

void WindowControl::Touch()
{
    ResizableControl::Touch();
    ControlsInternal::Modal::BringToFrontBelowModals(this, this);
}

bool WindowControl::IsOnTop()
{
    Base* parent = GetParent();
    if (!parent)
        return false;
    // The parent's own list: a window living in an inner panel is not found
    // there, which is as the skin has always drawn it.
    const List& children = parent->GetOwnChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (dynamic_cast<WindowControl*>(*it))
            return *it == this;
    return false;
}

void WindowControl::SetTitle(String title) { m_title->SetText(title, true); }

void WindowControl::SetClosable(bool closable) { m_closeButton->SetHidden(!closable); }

void WindowControl::CloseButtonPressed(Base*) { Close(); }

void WindowControl::MakeModal(bool noBackground)
{
    Canvas* canvas = GetCanvas();
    if (m_modal || !canvas)
        return;
    Forget();
    m_oldParent = GetParent();
    if (m_oldParent)
        m_oldParent->onDeleted.Add(&m_oldParentWatch, &ParentWatch::Gone);
    m_modal = new ControlsInternal::Modal(canvas);
    SetParent(m_modal);
    if (noBackground)
        m_modal->SetShouldDrawBackground(false);
}

void WindowControl::Close()
{
    SetHidden(true);
    if (m_modal) {
        Base* back = OldParent();
        if (!back)
            back = GetCanvas();
        SetParent(back);
        m_modal->DelayedDelete();
        m_modal = nullptr;
        Forget();
    }
    if (DeleteOnClose)
        DelayedDelete();
}

Base* WindowControl::OldParent() const
{
    // The watch loses its one link when the old parent is queued or destroyed.
    return m_oldParentWatch.Callers().empty() ? nullptr : m_oldParent;
}

void WindowControl::Forget()
{
    m_oldParentWatch.CleanLinks();
    m_oldParent = nullptr;
}

} // namespace Controls
} // namespace Widgets
