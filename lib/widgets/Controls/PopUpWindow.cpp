/*
 * Builds a titled panel and keeps it beside a target control. A new target or direction, a layout
 * of the target, a resize and a show all lead to Reposition, which does nothing while the pop-up
 * is hidden or has no target. SetTarget makes the slave link and the two event handlers together,
 * and undoes those of the former target first.
 */
#include "widgets/Controls/PopUpWindow.h"

#include "widgets/Controls/Canvas.h"
#include "widgets/Controls/ImageButton.h"
#include "widgets/Controls/Label.h"
#include "widgets/Controls/WindowControl.h"
#include "widgets/Skin.h"

#include <algorithm>

namespace Widgets::Controls {

PopUpWindow::PopUpWindow(Base* parent) : Base(parent)
{
    m_titleBar = new Base(this);
    m_titleBar->Dock(Pos::Top | Pos::KeepHeight);
    m_titleBar->SetMargin(Margin(15, 0, 15, 15));
    m_titleBar->SetHeight(15);

    const ControlsInternal::TitleBarParts parts = ControlsInternal::FillTitleBar(m_titleBar, "");
    m_title = parts.title;
    m_closeButton = parts.closeButton;
    m_closeButton->onPress.Add(this, &PopUpWindow::CloseButtonPressed);

    m_inner = new Base(this);
    m_inner->SetPadding(Padding(3, 15, 15, 15));
    m_inner->Dock(Pos::Fill);
    SetInnerPanel(m_inner);

    BringToFront();
    SetTabable(false);
    Focus();
    // Reaches Reposition through this class's SetSize, which returns at once because no target is
    // set yet.
    SetSize(128, 128);
    SetKeyboardInputEnabled(true);
    SetMouseInputEnabled(true);
}

PopUpWindow::~PopUpWindow() = default;

void PopUpWindow::SetShowTitle(bool hide) { m_titleBar->SetHidden(hide); }

void PopUpWindow::SetTitle(const String& title)
{
    m_title->SetText(title, true);
    SetName(title);
}

void PopUpWindow::SetClosable(bool closable) { m_closeButton->SetHidden(!closable); }

void PopUpWindow::RemoveSlaveLink()
{
    // AddSlave registered the pop-up with the target's top-level control,
    // which need not be the target itself.
    Base* master = GetMaster();
    // With the link already gone, as after the close button, IsSlave is false and nothing is
    // removed twice.
    if (master && master != this && master->IsSlave(this))
        master->RemoveSlave(this);
}

void PopUpWindow::SetTarget(Base* target, int direction)
{
    // Setting the same target again also passes here, so its handlers are not added a second time.
    if (m_target) {
        RemoveSlaveLink();
        // A former target's layout or deletion is no business of this pop-up.
        m_target->onLayouted.RemoveHandler(this);
        m_target->onDeleted.RemoveHandler(this);
    }
    m_target = target;
    m_direction = direction;
    // A null target leaves the pop-up where it stands, with the new direction stored.
    if (!m_target)
        return;
    m_target->AddSlave(this);
    m_target->onLayouted.Add(this, &PopUpWindow::TargetLayouted);
    m_target->onDeleted.Add(this, &PopUpWindow::TargetDeleted);
    Reposition();
}

void PopUpWindow::SetTargetDirection(int direction)
{
    m_direction = direction;
    Reposition();
}

void PopUpWindow::TargetLayouted(Base*) { Reposition(); }

void PopUpWindow::TargetDeleted(Base*)
{
    if (m_deleteOnClose)
        DelayedDelete();
    // Cleared whether or not the pop-up goes too, since Reposition, Touch and Focus would
    // otherwise use a deleted control.
    m_target = nullptr;
}

void PopUpWindow::CloseButtonPressed(Base*)
{
    // Fires onHidden, so a pop-up that deletes itself reports onHidden first and onClosed after.
    // The deletion is only queued by then, so the onClosed handlers still get a live control.
    SetHidden(true);
    if (m_target)
        RemoveSlaveLink();
    if (m_deleteOnClose) {
        DelayedDelete();
        onClosed.Call(this);
    }
}

void PopUpWindow::Reposition()
{
    if (!m_target || Hidden())
        return;
    const int tw = m_target->Width();
    const int th = m_target->Height();
    int x = 0;
    int y = 0;
    if (m_direction == Pos::Left || m_direction == Pos::Right) {
        // For a 100 x 20 target at (50, 40) on the canvas and direction Left, the anchor is (150,
        // 50). A 128 x 128 pop-up then gets x = 150 and y = 50 - 64 = -14, which the clamp below
        // raises to 0.
        const Point anchor = m_target->LocalPosToCanvas(Point(m_direction == Pos::Left ? tw : 0, th / 2));
        x = anchor.x;
        y = anchor.y - Height() / 2;
    } else {
        // The same target gives the anchor (100, 60) here, so the pop-up is centred under it at x
        // = 36, y = 60.
        const Point anchor = m_target->LocalPosToCanvas(Point(tw / 2, th));
        x = anchor.x - Width() / 2;
        y = anchor.y;
    }
    x = std::max(x, 0);
    y = std::max(y, 0);
    // Larger than the canvas it starts above or left of it: its far edge stays on.
    if (Canvas* canvas = GetCanvas()) {
        if (x + Width() > canvas->Width())
            x = canvas->Width() - Width();
        if (y + Height() > canvas->Height())
            y = canvas->Height() - Height();
    }
    SetPos(x, y);
    // Over everything but a modal window its target is not part of.
    ControlsInternal::Modal::BringToFrontBelowModals(this, m_target);
}

void PopUpWindow::Dock(int)
{
    // The requested dock is dropped, as docking would let the parent's layout fight over the
    // position set by Reposition.
    Base::Dock(Pos::None);
    Reposition();
}

bool PopUpWindow::SetSize(int w, int h)
{
    Base::SetSize(w, h);
    // The centring depends on the pop-up's own size, so a resize has to place it again.
    Reposition();
    return true;
}

void PopUpWindow::Render(Skin::Base* skin) { skin->DrawPopUpWindow(this, m_titleBar->Height(), m_direction, true); }

void PopUpWindow::SetHidden(bool hidden)
{
    // Comes first because Reposition tests Hidden() and would skip a pop-up still marked hidden.
    Base::SetHidden(hidden);
    if (hidden)
        onHidden.Call(this);
    else
        Reposition();
}

void PopUpWindow::Touch()
{
    Base::Touch();
    ControlsInternal::Modal::BringToFrontBelowModals(this, m_target ? m_target : this);
}

bool PopUpWindow::IsOnTop()
{
    Base* parent = GetParent();
    if (!parent)
        return false;
    List& siblings = parent->GetChildren();
    // Walks from the front-most sibling back and lets the first pop-up decide; other controls are
    // passed over. With children A, B and a button, where A and B are pop-ups, B is on top.
    for (auto it = siblings.rbegin(); it != siblings.rend(); ++it) {
        if (dynamic_cast<PopUpWindow*>(*it))
            return *it == this;
    }
    return false;
}

void PopUpWindow::Focus()
{
    // The null test on the target matters: with no target and no focused control, the two null
    // pointers would compare equal and the focus would be refused.
    if (HasFocus() || !GetKeyboardInputEnabled() || (m_target && KeyboardFocus == m_target))
        return;
    Base::Focus();
}

} // namespace Widgets::Controls
