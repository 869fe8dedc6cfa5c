/*
 * Holds the behaviour shared by controls in a tree whose parents own and delete their children.
 * Changes to bounds, docking or skin mark controls for layout; RecurseLayout then gives docked
 * children their bounds, and DoRender draws children in list order, so later siblings lie on top
 * and GetControlAt searches from the end of the list. When an inner panel is set, added children
 * go into it, and m_actualParent then differs from m_parent. Three globals point at the hovered,
 * keyboard-focused and mouse-focused controls without owning them, and the destructor clears them.
 */
#include "widgets/Controls/Base.h"

#include "widgets/Anim.h"
#include "widgets/Controls/Canvas.h"
#include "widgets/Controls/Label.h"
#include "widgets/Debug.h"
#include "widgets/DragAndDrop.h"
#include "widgets/InputHandler.h"
#include "widgets/Platform.h"
#include "widgets/Renderers/Base.h"
#include "widgets/Skin.h"
#include "widgets/ToolTip.h"

#include "platform/os/Logger.h"

#include <algorithm>

namespace Widgets {

Controls::Base* HoveredControl = nullptr;
Controls::Base* KeyboardFocus = nullptr;
Controls::Base* MouseFocus = nullptr;

namespace Controls {

Base::Base(Base* parent)
{
    // The parent link has to exist before FindMaster runs, because that search climbs through the
    // parents.
    SetParent(parent);
    LinkMaster(FindMaster(this));
    RestrictToParent(false);
    SetMouseInputEnabled(true);
    SetKeyboardInputEnabled(false);
    Invalidate();
    SetCursor(0);
    SetToolTip(nullptr);
    SetTabable(false);
    SetShouldDrawBackground(true);
}

Base::~Base()
{
    // Set first, because children destroyed below check this flag in SetParent and then leave this
    // control's list alone.
    m_deleted = true;
    // A plain delete tells the watchers too, so none keeps a dangling pointer.
    if (!m_deletedAnnounced)
        AnnounceDeleted();
    // A queued control deleted by other means must not be deleted again,
    // wherever it has been moved since it was queued.
    if (m_queuedOn)
        m_queuedOn->PreDelete(this);
    // The canvas is reached through the parent, so this must happen before SetParent(nullptr) cuts
    // that link. The canvas that queued the control has been told already and is skipped.
    if (Canvas* canvas = m_parent ? m_parent->GetCanvas() : nullptr; canvas && canvas != m_queuedOn)
        canvas->PreDelete(this);

    // Each child is taken off the list before it is deleted, so the loop ends and the list never
    // holds a destroyed child.
    while (!m_children.empty()) {
        Base* child = m_children.front();
        m_children.pop_front();
        DeleteOwnedChild(child);
    }

    RemoveAllSlaves();
    // Former slaves and controls moved out of this one's tree keep no pointer to it.
    for (Base* follower : m_followers)
        follower->m_master = nullptr;
    m_followers.clear();
    // A slave gone without DelayedDelete leaves its master's list too.
    if (m_master && m_master != this) {
        if (m_master->IsSlave(this))
            m_master->RemoveSlave(this);
        m_master->m_followers.erase(this);
        m_master = nullptr;
    }

    m_accelerators.clear();
    SetParent(nullptr);

    if (HoveredControl == this)
        HoveredControl = nullptr;
    if (KeyboardFocus == this)
        KeyboardFocus = nullptr;
    if (MouseFocus == this)
        MouseFocus = nullptr;
    // These modules can still refer to the control. Cancelling its animations matters in
    // particular, since they call setters through their control pointer at the next Anim::Think.
    DragAndDrop::ControlDeleted(this);
    ToolTip::ControlDeleted(this);
    Anim::Cancel(this);
}

void Base::DelayedDelete()
{
    if (m_master)
        m_master->RemoveSlave(this);
    // From here Hidden() returns true, so layout, drawing and hit tests pass over the control
    // while it waits for its deletion.
    m_deleted = true;
    // The canvas deletes it at its next think or after its next render.
    if (Canvas* canvas = GetCanvas()) {
        canvas->AddDelayedDelete(this);
        m_queuedOn = canvas;
    }
    AnnounceDeleted();
}

void Base::AnnounceDeleted()
{
    // The flag is set before the watchers run, and the destructor reads it so as not to announce a
    // second time.
    m_deletedAnnounced = true;
    onDeleted.Call(this);
}

void Base::DeleteOwnedChild(Base* child)
{
    child->AnnounceDeleted();
    delete child;
}

// Keeps m_master and the master's follower set in step, so that a dying master can clear the
// pointer in each control that refers to it. A control that is its own master is not entered as a
// follower.
void Base::LinkMaster(Base* master)
{
    if (m_master && m_master != this)
        m_master->m_followers.erase(this);
    m_master = master;
    if (m_master && m_master != this)
        m_master->m_followers.insert(this);
}

// Tree

void Base::SetParent(Base* parent)
{
    if (m_parent == parent)
        return;
    if (m_parent && !m_parent->m_deleted)
        m_parent->RemoveChild(this);
    m_parent = parent;
    m_actualParent = nullptr;
    if (m_parent)
        m_parent->AddChild(this);
}

Canvas* Base::GetCanvas() { return m_parent ? m_parent->GetCanvas() : nullptr; }

// Climbs from this control and stops at the first one that has no parent, sits directly on the
// canvas, or lists the given control among its slaves. For a button inside a window on the canvas,
// the result is the window.
Base* Base::FindMaster(Base* control)
{
    Base* at = this;
    for (;;) {
        Base* parent = at->GetParent();
        const bool parentIsCanvas = parent && parent->GetCanvas() == parent;
        if (!parent || parentIsCanvas || at->IsSlave(control))
            return at;
        at = parent;
    }
}

Base::List& Base::GetChildren() { return m_innerPanel ? m_innerPanel->GetChildren() : m_children; }

bool Base::IsChild(Base* child) { return std::find(m_children.begin(), m_children.end(), child) != m_children.end(); }

unsigned int Base::NumChildren() { return static_cast<unsigned int>(m_children.size()); }

// The far right and bottom edges of the children that are not hidden, measured from this control's
// origin. The children's margins and this control's padding are not added.
Point Base::ChildrenSize()
{
    Point size;
    for (Base* child : m_children) {
        if (child->Hidden())
            continue;
        size.x = std::max(size.x, child->Right());
        size.y = std::max(size.y, child->Bottom());
    }
    return size;
}

bool Base::SizeToChildren(bool w, bool h)
{
    const Point size = ChildrenSize();
    return SetSize(w ? size.x : Width(), h ? size.y : Height());
}

// Searches depth first: a child's whole subtree is tried before the next sibling, and the first
// match wins.
Base* Base::FindChildByName(const String& name, bool recursive)
{
    for (Base* child : m_children) {
        if (child->GetName() == name)
            return child;
        if (recursive) {
            if (Base* found = child->FindChildByName(name, true))
                return found;
        }
    }
    return nullptr;
}

unsigned int Base::NumSlaves() { return static_cast<unsigned int>(m_slaves.size()); }

bool Base::IsSlave(Base* control) { return std::find(m_slaves.begin(), m_slaves.end(), control) != m_slaves.end(); }

void Base::AddChild(Base* child)
{
    // The child ends up in the inner panel's list with the panel as its m_actualParent, while its
    // m_parent stays the control it was given to.
    if (m_innerPanel) {
        m_innerPanel->AddChild(child);
        return;
    }
    m_children.push_back(child);
    OnChildAdded(child);
    child->m_actualParent = this;
}

void Base::RemoveChild(Base* child)
{
    // Removing the inner panel itself drops the pointer to it, so later children go into the
    // control's own list again. Other children are passed on to the panel, which may be the one
    // holding them.
    if (child == m_innerPanel)
        m_innerPanel = nullptr;
    else if (m_innerPanel)
        m_innerPanel->RemoveChild(child);
    const auto at = std::find(m_children.begin(), m_children.end(), child);
    if (at != m_children.end())
        m_children.erase(at);
    OnChildRemoved(child);
}

void Base::OnChildAdded(Base*) { Invalidate(); }

void Base::OnChildRemoved(Base*) { Invalidate(); }

void Base::AddSlave(Base* slave)
{
    // The slave is attached to the master found by climbing from here, which can be an ancestor of
    // this control.
    Base* master = FindMaster(this);
    slave->LinkMaster(master);
    master->m_slaves.push_back(slave);
    master->OnSlaveAdded(slave);
}

void Base::RemoveSlave(Base* slave)
{
    // Every entry: one added twice must not stay behind half-removed.
    m_slaves.remove(slave);
    OnSlaveRemoved(slave);
}

void Base::RemoveAllChildren()
{
    while (!m_children.empty())
        RemoveChild(m_children.front());
}

void Base::RemoveAllSlaves()
{
    while (!m_slaves.empty())
        RemoveSlave(m_slaves.front());
}

// The three reorderings work on the parent's own list only: a control that
// lives in the parent's inner panel is left where it is, as adding it to the
// own list too would have it deleted twice.
bool Base::InParentsOwnList() const
{
    return m_parent && std::find(m_parent->m_children.begin(), m_parent->m_children.end(), this) !=
                           m_parent->m_children.end();
}

void Base::SendToBack()
{
    if (!InParentsOwnList() || m_parent->m_children.front() == this)
        return;
    Base* innerPanel = m_parent->m_innerPanel;
    m_parent->RemoveChild(this);
    m_parent->m_children.push_front(this);
    // RemoveChild has just cleared m_innerPanel if this control was the panel, so the pointer is
    // put back.
    if (innerPanel == this)
        m_parent->m_innerPanel = this;
    m_parent->Invalidate();
}

void Base::BringToFront()
{
    if (!InParentsOwnList() || m_parent->m_children.back() == this)
        return;
    // Working on the list directly leaves m_innerPanel alone and does not run the hooks for added
    // and removed children.
    m_parent->m_children.remove(this);
    m_parent->m_children.push_back(this);
    m_parent->Invalidate();
}

void Base::BringNextToControl(Base* control, bool behind)
{
    if (!InParentsOwnList())
        return;
    List& siblings = m_parent->m_children;
    siblings.remove(this);
    auto at = std::find(siblings.begin(), siblings.end(), control);
    // A control that is not a sibling, or is this control itself, is not found here, and this one
    // goes to the end of the list.
    if (at == siblings.end()) {
        siblings.push_back(this);
    } else if (!behind) {
        siblings.insert(at, this);
    } else if (std::next(at) == siblings.end()) {
        siblings.push_back(this);
    } else {
        siblings.insert(std::next(at), this);
    }
    m_parent->Invalidate();
}

bool Base::IsOnTop() { return m_parent && !m_parent->m_children.empty() && m_parent->m_children.front() == this; }

// Travels upwards, as the default OnChildTouched calls Touch again; an ancestor that overrides it
// can react to a touch anywhere below.
void Base::Touch()
{
    if (m_parent)
        m_parent->OnChildTouched(this);
}

void Base::OnChildTouched(Base*) { Touch(); }

bool Base::IsMenuComponent() { return m_parent && m_parent->IsMenuComponent(); }

// Geometry

Point Base::LocalPosToCanvas(const Point& in)
{
    if (!m_parent)
        return in;
    Point p = in + Point(X(), Y());
    // A child held by the inner panel has a position relative to that panel, while m_parent names
    // the outer control, so the panel's own offset is added. CanvasPosToLocal subtracts the same
    // offsets.
    Base* inner = m_parent->m_innerPanel;
    if (inner && inner->IsChild(this))
        p = p + Point(inner->X(), inner->Y());
    return m_parent->LocalPosToCanvas(p);
}

Point Base::CanvasPosToLocal(const Point& in)
{
    if (!m_parent)
        return in;
    Point p = m_parent->CanvasPosToLocal(in) - Point(X(), Y());
    Base* inner = m_parent->m_innerPanel;
    if (inner && inner->IsChild(this))
        p = p - Point(inner->X(), inner->Y());
    return p;
}

void Base::Dock(int dock)
{
    if (m_dock == dock)
        return;
    // The parent is invalidated too, because its layout pass is what positions docked children.
    m_dock = dock;
    Invalidate();
    if (m_parent)
        m_parent->Invalidate();
}

bool Base::SetPos(int x, int y) { return SetBounds(x, y, Width(), Height()); }

bool Base::SetWidth(int w) { return SetSize(w, Height()); }

bool Base::SetHeight(int h) { return SetSize(Width(), h); }

bool Base::SetSize(int w, int h) { return SetBounds(X(), Y(), w, h); }

bool Base::SetBounds(const Rect& bounds) { return SetBounds(bounds.x, bounds.y, bounds.w, bounds.h); }

// Returns whether anything changed. Equal bounds return early without OnBoundsChanged, so setting
// the same bounds again in a layout pass causes no new redraw or layout.
bool Base::SetBounds(int x, int y, int w, int h)
{
    if (m_bounds == Rect(x, y, w, h))
        return false;
    const Rect old = m_bounds;
    m_bounds = Rect(x, y, w, h);
    OnBoundsChanged(old);
    return true;
}

void Base::SetPadding(const Padding& padding)
{
    if (m_padding == padding)
        return;
    m_padding = padding;
    Invalidate();
    if (m_parent)
        m_parent->Invalidate();
}

void Base::SetMargin(const Margin& margin)
{
    if (m_margin == margin)
        return;
    m_margin = margin;
    Invalidate();
    if (m_parent)
        m_parent->Invalidate();
}

void Base::MoveTo(int x, int y)
{
    // Keeps the control, widened by its own padding, inside the parent's margins. In a parent 100
    // wide without margins or padding, a control 30 wide moved to x 90 stops at 70. The right and
    // bottom checks come last, so they win when the control does not fit.
    if (m_restrictToParent && m_parent) {
        const Padding& p = m_padding;
        const Margin& m = m_parent->GetMargin();
        const int parentWidth = m_parent->Width();
        const int parentHeight = m_parent->Height();
        if (x - p.left < m.left)
            x = m.left + p.left;
        if (y - p.top < m.top)
            y = m.top + p.top;
        if (x + Width() + p.right > parentWidth - m.right)
            x = parentWidth - m.right - Width() - p.right;
        if (y + Height() + p.bottom > parentHeight - m.bottom)
            y = parentHeight - m.bottom - Height() - p.bottom;
    }
    SetBounds(x, y, Width(), Height());
}

void Base::MoveBy(int x, int y) { SetBounds(X() + x, Y() + y, Width(), Height()); }

Base* Base::GetControlAt(int x, int y)
{
    // x and y are relative to this control; the right and bottom edges are exclusive, so a width
    // of 10 accepts 0 to 9.
    if (Hidden() || x < 0 || y < 0 || x >= Width() || y >= Height())
        return nullptr;
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        Base* child = *it;
        if (Base* found = child->GetControlAt(x - child->X(), y - child->Y()))
            return found;
    }
    // With mouse input off the control itself is never the answer, but its children can be, and
    // the caller goes on to siblings further back.
    return m_mouseInputEnabled ? this : nullptr;
}

void Base::OnBoundsChanged(Rect oldBounds)
{
    if (m_parent)
        m_parent->OnChildBoundsChanged(oldBounds, this);
    // Moving alone needs no new layout, since children are placed in local coordinates; only a
    // change of size does.
    if (oldBounds.w != Width() || oldBounds.h != Height())
        Invalidate();
    Redraw();
    UpdateRenderBounds();
}

void Base::OnScaleChanged()
{
    for (Base* child : m_children)
        child->OnScaleChanged();
}

void Base::UpdateRenderBounds() { m_renderBounds = Rect(0, 0, Width(), Height()); }

// Visibility, skin and redraw

void Base::SetHidden(bool hidden)
{
    if (m_hidden == hidden)
        return;
    m_hidden = hidden;
    Invalidate();
    // Hiding reaches the slaves, while showing the control again leaves them hidden.
    if (hidden) {
        // A copy: a slave's own hiding may change this list.
        const List slaves = m_slaves;
        for (Base* slave : slaves)
            slave->SetHidden(true);
    }
}

bool Base::Hidden() const { return m_hidden || m_deleted; }

bool Base::Visible() const
{
    if (Hidden())
        return false;
    return !m_parent || m_parent->Visible();
}

void Base::Redraw()
{
    // Marks the ancestors up to the root as well, because a cached ancestor's texture contains
    // this control's picture.
    m_cacheTextureDirty = true;
    if (m_parent)
        m_parent->Redraw();
}

void Base::SetSkin(Skin::Base* skin, bool doChildren)
{
    if (m_skin == skin)
        return;
    m_skin = skin;
    Invalidate();
    Redraw();
    OnSkinChanged(skin);
    if (doChildren) {
        for (Base* child : m_children)
            child->SetSkin(skin, true);
    }
}

// The nearest skin up the tree applies. A tree with none at all trips the assertion and yields
// null, so callers must be ready for that.
Skin::Base* Base::GetSkin()
{
    if (m_skin)
        return m_skin;
    if (m_parent)
        return m_parent->GetSkin();
    Debug::AssertCheck(false, "Base::GetSkin Returning NULL!\n");
    return nullptr;
}

void Base::UpdateCursor() { Platform::SetCursor(m_cursor); }

void Base::Invalidate()
{
    m_needsLayout = true;
    m_cacheTextureDirty = true;
}

void Base::InvalidateChildren(bool recursive)
{
    for (Base* child : m_children) {
        child->Invalidate();
        if (recursive)
            child->InvalidateChildren(true);
    }
    if (m_innerPanel) {
        for (Base* child : m_innerPanel->m_children) {
            child->Invalidate();
            if (recursive)
                child->InvalidateChildren(true);
        }
    }
}

// Mouse and hover

void Base::OnMouseEnter()
{
    onHoverEnter.Call(this);
    // The control's own tooltip comes first, then that of its direct parent; ancestors further up
    // are not asked.
    if (GetToolTip())
        ToolTip::Enable(this);
    else if (m_parent && m_parent->GetToolTip())
        ToolTip::Enable(m_parent);
}

void Base::OnMouseLeave()
{
    onHoverLeave.Call(this);
    if (GetToolTip())
        ToolTip::Disable(this);
    else if (m_parent && m_parent->GetToolTip())
        ToolTip::Disable(m_parent);
}

bool Base::IsHovered() { return HoveredControl == this; }

// While another control holds the mouse focus, for instance during a drag, this one shows no hover
// state.
bool Base::ShouldDrawHover() { return MouseFocus == nullptr || MouseFocus == this; }

// Goes to m_actualParent, so an inner panel sees the wheel before the outer control does.
bool Base::OnMouseWheeled(int delta) { return m_actualParent ? m_actualParent->OnMouseWheeled(delta) : false; }

void Base::OnMouseDoubleClickLeft(int x, int y) { OnMouseClickLeft(x, y, true); }

void Base::OnMouseDoubleClickRight(int x, int y) { OnMouseClickRight(x, y, true); }

// Keyboard

bool Base::HasFocus() { return KeyboardFocus == this; }

void Base::Focus()
{
    if (KeyboardFocus == this || !m_keyboardInputEnabled)
        return;
    Base* old = KeyboardFocus;
    // The global changes before either callback runs, so a control told of its loss already sees
    // the new owner in KeyboardFocus.
    KeyboardFocus = this;
    if (old)
        old->OnLostKeyboardFocus();
    OnKeyboardFocus();
    Redraw();
}

void Base::Blur()
{
    if (KeyboardFocus != this)
        return;
    KeyboardFocus = nullptr;
    OnLostKeyboardFocus();
    Redraw();
}

bool Base::OnKeyPress(int key, bool press)
{
    bool handled = false;
    switch (key) {
    case Key::Return: handled = OnKeyReturn(press); break;
    case Key::Backspace: handled = OnKeyBackspace(press); break;
    case Key::Delete: handled = OnKeyDelete(press); break;
    case Key::Left: handled = OnKeyLeft(press); break;
    case Key::Right: handled = OnKeyRight(press); break;
    case Key::Shift: handled = OnKeyShift(press); break;
    case Key::Tab: handled = OnKeyTab(press); break;
    case Key::Space: handled = OnKeySpace(press); break;
    case Key::Home: handled = OnKeyHome(press); break;
    case Key::End: handled = OnKeyEnd(press); break;
    case Key::Up: handled = OnKeyUp(press); break;
    case Key::Down: handled = OnKeyDown(press); break;
    case Key::Escape: handled = OnKeyEscape(press); break;
    default: break;
    }
    // True means that this control's own handler took the key. Otherwise the key goes up to the
    // parent, whose answer is not returned.
    if (handled)
        return true;
    if (m_parent)
        m_parent->OnKeyPress(key, press);
    return false;
}

bool Base::OnKeyRelease(int key) { return OnKeyPress(key, false); }

bool Base::OnKeyShift(bool down)
{
    m_shiftHeld = down;
    return false;
}

bool Base::OnKeyTab(bool down)
{
    // The key is taken either way. Shift is read from the key state, not from
    // this control's own flag: a control focused by an earlier Shift+Tab
    // never saw the Shift press.
    if (!down)
        return true;
    Canvas* canvas = GetCanvas();
    if (!canvas)
        return true;
    Base* target = Input::IsShiftDown() ? canvas->BackwardTabTarget() : canvas->ForwardTabTarget();
    if (target) {
        target->Focus();
        Redraw();
    }
    return true;
}

void Base::RenderFocus(Skin::Base* skin)
{
    if (KeyboardFocus != this || !IsTabable() || !skin)
        return;
    skin->DrawKeyboardHighlight(this, GetRenderBounds(), 3);
}

// Accelerators

void Base::AddAccelerator(const String& accelerator, Event::Handler::Function function, Event::Handler* handler)
{
    auto caller = std::make_unique<Event::Caller>();
    caller->AddInternal(handler ? handler : this, function);
    // Adding the same text again replaces the earlier handler.
    m_accelerators[accelerator] = std::move(caller);
}

void Base::AddAccelerator(const String& accelerator)
{
    AddAccelerator(accelerator, &Base::DefaultAccel, this);
    // The texts are data to the log line, never its format.
    KRN_LOG("Added keyboard shortcut <%s> to element '%s'", accelerator.c_str(), m_name.c_str());
}

void Base::DefaultAccel(Base*) { AcceleratePressed(); }

bool Base::HandleAccelerator(String& accelerator)
{
    // A control that wants accelerators only when focused is skipped here, but its children are
    // still tried below. The first control that has the text ends the search.
    if (KeyboardFocus == this || !AccelOnlyFocus()) {
        const auto found = m_accelerators.find(accelerator);
        if (found != m_accelerators.end()) {
            found->second->Call(this);
            return true;
        }
    }
    for (Base* child : m_children) {
        if (child->HandleAccelerator(accelerator))
            return true;
    }
    return false;
}

// Tooltip

void Base::SetToolTip(const String& text)
{
    String shown = text;
    if (!m_accelerators.empty())
        shown += " (" + m_accelerators.begin()->first + ")";
    Label* label = new Label(this);
    label->SetText(shown, true);
    label->SizeToContents();
    SetToolTip(label);
}

void Base::SetToolTip(Base* tooltip)
{
    m_toolTip = tooltip;
    // As a child, the tooltip is owned and deleted by this control; being hidden keeps it out of
    // normal layout and drawing.
    if (tooltip) {
        tooltip->SetParent(this);
        tooltip->SetHidden(true);
    }
}

// Drag and drop

void Base::DragAndDrop_SetPackage(bool draggable, const String& name, void* userData)
{
    // The package is created once and then updated in place, so a pointer handed out earlier by
    // DragAndDrop_GetPackage stays valid across calls.
    if (!m_dragPackage)
        m_dragPackage = std::make_unique<DragAndDrop::Package>();
    m_dragPackage->draggable = draggable;
    m_dragPackage->name = name;
    m_dragPackage->userdata = userData;
}

bool Base::DragAndDrop_Draggable() { return m_dragPackage && m_dragPackage->draggable; }

DragAndDrop::Package* Base::DragAndDrop_GetPackage(int, int) { return m_dragPackage.get(); }

void Base::DragAndDrop_StartDragging(DragAndDrop::Package* package, int x, int y)
{
    if (!package)
        return;
    package->holdoffset = CanvasPosToLocal(Point(x, y));
    package->drawcontrol = this;
}

bool Base::DragAndDrop_HandleDrop(DragAndDrop::Package*, int, int)
{
    if (DragAndDrop::SourceControl)
        DragAndDrop::SourceControl->SetParent(this);
    return true;
}

// Size animations

void Base::Anim_WidthIn(float length, float delay, float ease)
{
    // The animation has to read Width() before it is set to 0. A control 120 wide grows from 0 by
    // 120; in the opposite order it would grow by 0. Setting 0 at once also keeps it collapsed
    // during the delay.
    Anim::Add(this, new Anim::Size::Width(0, Width(), length, false, delay, ease));
    SetWidth(0);
}

void Base::Anim_HeightIn(float length, float delay, float ease)
{
    Anim::Add(this, new Anim::Size::Height(0, Height(), length, false, delay, ease));
    SetHeight(0);
}

void Base::Anim_WidthOut(float length, bool hide, float delay, float ease)
{
    // The change is the negated width, so the size ends at 0.
    Anim::Add(this, new Anim::Size::Width(Width(), -Width(), length, hide, delay, ease));
}

void Base::Anim_HeightOut(float length, bool hide, float delay, float ease)
{
    Anim::Add(this, new Anim::Size::Height(Height(), -Height(), length, hide, delay, ease));
}

// Layout

void Base::Layout(Skin::Base* skin)
{
    Renderer::Base* render = skin ? skin->GetRender() : nullptr;
    Renderer::ICacheToTexture* cache = render ? render->GetCTT() : nullptr;
    if (cache && ShouldCacheToTexture())
        cache->CreateControlCacheTexture(this);
}

void Base::RecurseLayout(Skin::Base* skin)
{
    if (m_skin)
        skin = m_skin;
    if (Hidden())
        return;
    if (m_needsLayout) {
        // Cleared before Layout runs, so an Invalidate made inside Layout or by the children is
        // kept for the next pass.
        m_needsLayout = false;
        Layout(skin);
    }

    // The area is in local coordinates, starting at 0, 0 inside the padding, and shrinks as docked
    // children take their share.
    Rect area = m_renderBounds;
    area.x += m_padding.left;
    area.w -= m_padding.left + m_padding.right;
    area.y += m_padding.top;
    area.h -= m_padding.top + m_padding.bottom;

    for (Base* child : m_children) {
        if (child->Hidden())
            continue;
        const int dock = child->GetDock();
        // Fill children wait until the others have taken their space; here their subtree is only
        // laid out with the present bounds.
        if (dock & Pos::Fill) {
            child->RecurseLayout(skin);
            continue;
        }
        // List order decides who gets which space. In an area of 200 by 100 without margins, a Top
        // child 20 high becomes 200 wide and leaves 200 by 80; a Left child 50 wide after it
        // becomes 80 high and leaves 150 by 80 for Fill.
        const Margin& m = child->GetMargin();
        Rect r = child->GetBounds();
        r.x = area.x + m.left;
        r.y = area.y + m.top;
        // The flags apply one after the other to the same rectangle, each
        // using the area the earlier ones left.
        if (dock & Pos::Top) {
            if (!(dock & Pos::KeepWidth))
                r.w = area.w - m.left - m.right;
            const int taken = m.top + m.bottom + child->Height();
            area.y += taken;
            area.h -= taken;
        }
        if (dock & Pos::Left) {
            if (!(dock & Pos::KeepHeight))
                r.h = area.h - m.top - m.bottom;
            const int taken = m.left + m.right + child->Width();
            area.x += taken;
            area.w -= taken;
        }
        if (dock & Pos::Right) {
            r.x = area.x + area.w - child->Width() - m.left;
            if (!(dock & Pos::KeepHeight))
                r.h = area.h - m.top - m.bottom;
            area.w -= m.left + m.right + child->Width();
        }
        if (dock & Pos::Bottom) {
            r.y = area.y + area.h - child->Height() - m.bottom;
            if (!(dock & Pos::KeepWidth))
                r.w = area.w - m.left - m.right;
            area.h -= child->Height() + m.bottom + m.top;
        }
        // Undocked children keep the position and size they were given.
        if (dock != Pos::None)
            child->SetBounds(r);
        child->RecurseLayout(skin);
    }

    m_innerBounds = area;

    // The area is not reduced in this loop, so several Fill children get the same space and
    // overlap.
    for (Base* child : m_children) {
        if (!(child->GetDock() & Pos::Fill))
            continue;
        const Margin& m = child->GetMargin();
        child->SetBounds(area.x + m.left, area.y + m.top, area.w - m.left - m.right, area.h - m.top - m.bottom);
        child->RecurseLayout(skin);
    }

    PostLayout(skin);
    // Children come before their parent: that is the tab order.
    if (IsTabable() || KeyboardFocus == this) {
        if (Canvas* canvas = GetCanvas())
            canvas->NoteLaidOut(this);
    }
    onLayouted.Call(this);
}

// Rendering

void Base::DoRender(Skin::Base* skin)
{
    Think();
    if (m_skin)
        skin = m_skin;
    Renderer::Base* render = skin ? skin->GetRender() : nullptr;
    if (!render)
        return;
    if (render->GetCTT() && ShouldCacheToTexture()) {
        DoCacheRender(skin, this);
        return;
    }

    const Point oldOffset = render->GetRenderOffset();
    render->AddRenderOffset(GetBounds());
    // Drawn before the control's own clip is added, so it may reach outside the bounds, as a
    // shadow does.
    RenderUnder(skin);

    const Rect oldClip = render->ClipRegion();
    render->AddClipRegion(GetBounds());
    // A control clipped away entirely skips its own drawing and that of its subtree.
    if (render->ClipRegionVisible()) {
        render->StartClip();
        Render(skin);
        for (Base* child : m_children) {
            if (!child->Hidden())
                child->DoRender(skin);
        }
        // The caller's clip region returns before RenderOver, which is therefore not cut to this
        // control's bounds either.
        render->SetClipRegion(oldClip);
        render->StartClip();
        RenderOver(skin);
    } else {
        render->SetClipRegion(oldClip);
    }

    RenderFocus(skin);
    render->SetRenderOffset(oldOffset);
}

void Base::DoCacheRender(Skin::Base* skin, Base* master)
{
    if (m_skin)
        skin = m_skin;
    Renderer::Base* render = skin ? skin->GetRender() : nullptr;
    Renderer::ICacheToTexture* cache = render ? render->GetCTT() : nullptr;
    if (!cache)
        return;

    const Point oldOffset = render->GetRenderOffset();
    const Rect oldClip = render->ClipRegion();
    // The control that starts the caching draws at offset zero, so its content lands at the origin
    // of its texture; those below add their positions to that.
    if (this == master) {
        render->SetRenderOffset(Point());
        render->SetClipRegion(GetBounds());
    } else {
        render->AddRenderOffset(GetBounds());
        render->AddClipRegion(GetBounds());
    }

    if (m_cacheTextureDirty && render->ClipRegionVisible()) {
        render->StartClip();
        if (ShouldCacheToTexture())
            cache->SetupCacheTexture(this);
        Render(skin);
        for (Base* child : m_children) {
            if (!child->Hidden())
                child->DoCacheRender(skin, master);
        }
        // Only a control with a texture of its own clears its flag; the others stay dirty and are
        // drawn again whenever a caching ancestor is refreshed.
        if (ShouldCacheToTexture()) {
            cache->FinishCacheTexture(this);
            m_cacheTextureDirty = false;
        }
    }

    render->SetClipRegion(oldClip);
    render->StartClip();
    // The old offset has to be back before the cached texture is drawn, so that it appears in the
    // caller's coordinates. This step also runs when the texture was not refreshed.
    render->SetRenderOffset(oldOffset);
    cache->DrawCachedControlTexture(this);
}

} // namespace Controls

} // namespace Widgets
