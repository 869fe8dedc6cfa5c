#pragma once

#include "widgets/Events.h"
#include "widgets/Structures.h"

#include <list>
#include <map>
#include <memory>
#include <set>
#include <type_traits>

namespace Widgets {

namespace Skin {
class Base;
}

namespace DragAndDrop {
struct Package;
}

namespace Controls {

class Canvas;

// The root class of every control. A control is created with its parent as
// the only argument and is owned by it. Children added to a control with an
// inner panel live in the inner panel's list; the actual parent is the
// control whose list really holds this one.
//
// Besides the tree a control may belong to a master, an unrelated control
// it follows: hiding the master hides its slaves. A control's master is its
// top-level ancestor unless AddSlave says otherwise. Either side's
// destruction unlinks both.
class Base : public Event::Handler {
public:
    using List = std::list<Base*>;

    explicit Base(Base* parent);
    ~Base() override;

    // Removal from inside the control's own event handlers.
    virtual void DelayedDelete();

    virtual void SetParent(Base* parent);
    virtual Base* GetParent() const { return m_parent; }
    virtual Base* GetMaster() const { return m_master; }
    virtual Canvas* GetCanvas();
    virtual Base* FindMaster(Base* control);

    virtual List& GetChildren();
    virtual bool IsChild(Base* child);
    virtual unsigned int NumChildren();
    virtual bool SizeToChildren(bool w = true, bool h = true);
    virtual Point ChildrenSize();
    virtual Base* FindChildByName(const String& name, bool recursive = false);

    virtual List& GetSlaves() { return m_slaves; }
    virtual unsigned int NumSlaves();
    virtual bool IsSlave(Base* control);

    virtual void SetName(String name) { m_name = std::move(name); }
    virtual const String& GetName() { return m_name; }

    virtual void Think() {}

    virtual void AddChild(Base* child);
    virtual void RemoveChild(Base* child);
    virtual void OnChildAdded(Base* child);
    virtual void OnChildRemoved(Base* child);
    virtual void OnSlaveAdded(Base*) {}
    virtual void OnSlaveRemoved(Base*) {}
    virtual void AddSlave(Base* slave);
    virtual void RemoveSlave(Base* slave);
    virtual void RemoveAllChildren();
    virtual void RemoveAllSlaves();

    virtual void SendToBack();
    virtual void BringToFront();
    virtual void BringNextToControl(Base* control, bool behind);

    virtual Point LocalPosToCanvas(const Point& in = Point());
    virtual Point CanvasPosToLocal(const Point& in);

    virtual void Dock(int dock);
    virtual int GetDock() { return m_dock; }

    virtual void RestrictToParent(bool restrict) { m_restrictToParent = restrict; }
    virtual bool ShouldRestrictToParent() { return m_restrictToParent; }

    virtual int X() const { return m_bounds.x; }
    virtual int Y() const { return m_bounds.y; }
    virtual int Width() const { return m_bounds.w; }
    virtual int Height() const { return m_bounds.h; }
    virtual int Bottom() const { return m_bounds.y + m_bounds.h + m_margin.bottom; }
    virtual int Right() const { return m_bounds.x + m_bounds.w + m_margin.right; }

    virtual const Margin& GetMargin() const { return m_margin; }
    virtual const Padding& GetPadding() const { return m_padding; }

    virtual bool SetPos(int x, int y);
    virtual bool SetWidth(int w);
    virtual bool SetHeight(int h);
    virtual bool SetSize(int w, int h);
    virtual bool SetBounds(int x, int y, int w, int h);
    virtual bool SetBounds(const Rect& bounds);

    virtual void SetPadding(const Padding& padding);
    virtual void SetMargin(const Margin& margin);

    // Kept inside the parent when restricted to it.
    virtual void MoveTo(int x, int y);
    virtual void MoveBy(int x, int y);

    virtual const Rect& GetBounds() const { return m_bounds; }

    // The control under a local point: the last child first; a control
    // without mouse input is passed through.
    virtual Base* GetControlAt(int x, int y);

    virtual void OnBoundsChanged(Rect oldBounds);
    virtual void OnChildBoundsChanged(Rect, Base*) {}
    virtual void OnScaleChanged();

    virtual const Rect& GetInnerBounds() const { return m_innerBounds; }
    virtual const Rect& GetRenderBounds() const { return m_renderBounds; }
    virtual void UpdateRenderBounds();

    virtual void DoRender(Skin::Base* skin);
    virtual void DoCacheRender(Skin::Base* skin, Base* master);
    virtual void Render(Skin::Base*) {}
    virtual void RenderUnder(Skin::Base*) {}
    virtual void RenderOver(Skin::Base*) {}
    virtual void RenderFocus(Skin::Base* skin);

    virtual void SetHidden(bool hidden);
    // Hidden or deleted.
    virtual bool Hidden() const;
    virtual bool Visible() const;
    virtual void Hide() { SetHidden(true); }
    virtual void Show() { SetHidden(false); }

    virtual void SetSkin(Skin::Base* skin, bool doChildren = false);
    virtual Skin::Base* GetSkin();

    virtual bool ShouldDrawBackground() { return m_drawBackground; }
    virtual void SetShouldDrawBackground(bool draw) { m_drawBackground = draw; }

    virtual void OnSkinChanged(Skin::Base*) {}

    virtual void OnMouseMoved(int, int, int, int) {}
    virtual bool OnMouseWheeled(int delta);
    virtual void OnMouseClickLeft(int, int, bool) {}
    virtual void OnMouseClickRight(int, int, bool) {}
    virtual void OnMouseDoubleClickLeft(int x, int y);
    virtual void OnMouseDoubleClickRight(int x, int y);
    virtual void OnLostKeyboardFocus() {}
    virtual void OnKeyboardFocus() {}

    virtual void SetMouseInputEnabled(bool enabled) { m_mouseInputEnabled = enabled; }
    virtual bool GetMouseInputEnabled() { return m_mouseInputEnabled; }
    virtual void SetKeyboardInputEnabled(bool enabled) { m_keyboardInputEnabled = enabled; }
    virtual bool GetKeyboardInputEnabled() const { return m_keyboardInputEnabled; }
    virtual bool NeedsInputChars() { return false; }

    virtual bool OnChar(wchar_t) { return false; }
    // Dispatches to the key hooks; what they leave goes to the parent, whose
    // answer is not passed on.
    virtual bool OnKeyPress(int key, bool press = true);
    virtual bool OnKeyRelease(int key);

    virtual void OnPaste(Base*) {}
    virtual void OnCopy(Base*) {}
    virtual void OnCut(Base*) {}
    virtual void OnSelectAll(Base*) {}

    virtual bool OnKeyTab(bool down);
    virtual bool OnKeyShift(bool down);
    virtual bool OnKeySpace(bool) { return false; }
    virtual bool OnKeyReturn(bool) { return false; }
    virtual bool OnKeyBackspace(bool) { return false; }
    virtual bool OnKeyDelete(bool) { return false; }
    virtual bool OnKeyRight(bool) { return false; }
    virtual bool OnKeyLeft(bool) { return false; }
    virtual bool OnKeyHome(bool) { return false; }
    virtual bool OnKeyEnd(bool) { return false; }
    virtual bool OnKeyUp(bool) { return false; }
    virtual bool OnKeyDown(bool) { return false; }
    virtual bool OnKeyEscape(bool) { return false; }

    virtual void OnMouseEnter();
    virtual void OnMouseLeave();
    virtual bool IsHovered();
    virtual bool ShouldDrawHover();

    virtual void Touch();
    virtual void OnChildTouched(Base* child);

    virtual bool IsOnTop();

    virtual bool HasFocus();
    virtual void Focus();
    virtual void Blur();

    virtual void SetDisabled(bool active) { m_disabled = active; }
    virtual bool IsDisabled() { return m_disabled; }

    virtual void Redraw();
    virtual void SetCacheToTexture() { m_cacheToTexture = true; }
    virtual bool ShouldCacheToTexture() { return m_cacheToTexture; }

    virtual void SetCursor(unsigned char cursor) { m_cursor = cursor; }
    virtual void UpdateCursor();

    virtual Point GetMinimumSize() { return Point(1, 1); }
    virtual Point GetMaximumSize() { return Point(4096, 4096); }

    // A label of the text, followed by the first accelerator (in byte order)
    // in parentheses: accelerators added later do not show.
    virtual void SetToolTip(const String& text);
    // The tooltip control becomes a hidden child of this one.
    virtual void SetToolTip(Base* tooltip);
    virtual Base* GetToolTip() { return m_toolTip; }

    virtual bool IsMenuComponent();
    virtual void CloseMenus() {}

    virtual bool IsTabable() { return m_tabable; }
    virtual void SetTabable(bool tabable) { m_tabable = tabable; }

    virtual void AcceleratePressed() {}
    virtual bool AccelOnlyFocus() { return false; }
    // The own accelerators first, then the children's in order, hidden ones too.
    virtual bool HandleAccelerator(String& accelerator);

    virtual void RecurseLayout(Skin::Base* skin);
    virtual void Layout(Skin::Base* skin);
    virtual void PostLayout(Skin::Base*) {}

    virtual void DragAndDrop_SetPackage(bool draggable, const String& name = "", void* userData = nullptr);
    virtual bool DragAndDrop_Draggable();
    virtual bool DragAndDrop_ShouldStartDrag() { return true; }
    virtual void DragAndDrop_StartDragging(DragAndDrop::Package* package, int x, int y);
    virtual DragAndDrop::Package* DragAndDrop_GetPackage(int x, int y);
    virtual void DragAndDrop_EndDragging(bool, int, int) {}
    virtual void DragAndDrop_HoverEnter(DragAndDrop::Package*, int, int) {}
    virtual void DragAndDrop_HoverLeave(DragAndDrop::Package*) {}
    virtual void DragAndDrop_Hover(DragAndDrop::Package*, int, int) {}
    virtual bool DragAndDrop_HandleDrop(DragAndDrop::Package* package, int x, int y);
    virtual bool DragAndDrop_CanAcceptPackage(DragAndDrop::Package*) { return false; }

    // Width or height grows from 0 to the current size, or shrinks from it to
    // 0 and hides the control when asked to (shows it otherwise).
    virtual void Anim_WidthIn(float length, float delay = 0.0f, float ease = 1.0f);
    virtual void Anim_HeightIn(float length, float delay = 0.0f, float ease = 1.0f);
    virtual void Anim_WidthOut(float length, bool hide, float delay = 0.0f, float ease = 1.0f);
    virtual void Anim_HeightOut(float length, bool hide, float delay = 0.0f, float ease = 1.0f);

    // Marks this control for layout and its cached drawing as stale.
    void Invalidate();
    void InvalidateChildren(bool recursive = false);

    // Accelerators are kept by their exact text (bytes compared, no case
    // folding), as the input handler composes it: "Ctrl + ", "Shift + ", the
    // character.
    void AddAccelerator(const String& accelerator);
    void AddAccelerator(const String& accelerator, Event::Handler::Function function,
                        Event::Handler* handler = nullptr);
    template <typename T>
    void AddAccelerator(const String& accelerator, void (T::*function)(Base*), std::type_identity_t<T>* handler)
    {
        AddAccelerator(accelerator, static_cast<Event::Handler::Function>(function), handler);
    }
    void DefaultAccel(Base* control);

    // Set by DelayedDelete and at the start of destruction.
    bool IsDeleted() const { return m_deleted; }
    Base* GetActualParent() const { return m_actualParent; }
    Base* GetInnerPanel() const { return m_innerPanel; }
    // The list this control itself holds, whatever its inner panel holds.
    const List& GetOwnChildren() const { return m_children; }
    bool NeedsLayout() const { return m_needsLayout; }
    bool CacheTextureDirty() const { return m_cacheTextureDirty; }
    unsigned char GetCursor() const { return m_cursor; }
    const std::map<String, std::unique_ptr<Event::Caller>>& Accelerators() const { return m_accelerators; }

    Event::Caller onHoverEnter;
    Event::Caller onHoverLeave;
    Event::Caller onLayouted;
    Event::Caller onDeleted;

    // Free for the owner.
    void* UserData = nullptr;
    int UserId = 0;

protected:
    // Subclasses with an inner panel set it here; AddChild forwards to it.
    void SetInnerPanel(Base* panel) { m_innerPanel = panel; }
    void SetCacheTextureDirty(bool dirty) { m_cacheTextureDirty = dirty; }
    // Tells the child's watchers, then deletes it; for owners that take a
    // child out of their list themselves.
    static void DeleteOwnedChild(Base* child);

private:
    void AnnounceDeleted();

    void LinkMaster(Base* master);
    bool InParentsOwnList() const;

    bool m_deleted = false;
    // onDeleted has been called, so the destructor need not call it again.
    bool m_deletedAnnounced = false;
    // The canvas whose queue holds this control: it may have left that
    // canvas's tree before it is deleted.
    Canvas* m_queuedOn = nullptr;
    Rect m_innerBounds;
    std::map<String, std::unique_ptr<Event::Caller>> m_accelerators;
    List m_children;
    List m_slaves;
    Base* m_parent = nullptr;
    Base* m_master = nullptr;
    Base* m_innerPanel = nullptr;
    Base* m_actualParent = nullptr;
    Base* m_toolTip = nullptr;
    Skin::Base* m_skin = nullptr;
    Rect m_bounds{0, 0, 10, 10};
    Rect m_renderBounds;
    Padding m_padding;
    Margin m_margin;
    String m_name;
    bool m_restrictToParent = false;
    bool m_disabled = false;
    bool m_hidden = false;
    bool m_mouseInputEnabled = true;
    bool m_keyboardInputEnabled = false;
    bool m_drawBackground = true;
    int m_dock = Pos::None;
    unsigned char m_cursor = 0;
    bool m_tabable = false;
    bool m_shiftHeld = false;
    bool m_needsLayout = true;
    bool m_cacheTextureDirty = true;
    bool m_cacheToTexture = false;
    std::unique_ptr<DragAndDrop::Package> m_dragPackage;
    // Controls whose master pointer names this one, slaves or not, so that
    // none keeps it once this control is gone.
    std::set<Base*> m_followers;
};

} // namespace Controls

// The control under the pointer, the one with the keyboard focus and the one
// holding the mouse. A control's destructor clears each that names it.
extern Controls::Base* HoveredControl;
extern Controls::Base* KeyboardFocus;
extern Controls::Base* MouseFocus;

} // namespace Widgets
