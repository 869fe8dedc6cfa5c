#include "widgets/Controls/Canvas.h"

#include "widgets/Anim.h"
#include "widgets/DragAndDrop.h"
#include "widgets/InputHandler.h"
#include "widgets/Renderers/Base.h"
#include "widgets/Skin.h"
#include "widgets/ToolTip.h"

#include <cctype>

namespace Widgets::Controls {

Canvas::Canvas(Skin::Base* skin) : Base(nullptr)
{
    SetBounds(0, 0, 10000, 10000);
    SetSkin(skin, false);
    SetScale(1.0f);
    SetBackgroundColor(Color(1, 1, 1, 1));
    SetDrawBackground(false);
    // So that the canvas itself can hold the keyboard focus.
    SetKeyboardInputEnabled(true);
}

Canvas::~Canvas()
{
    // Queued controls moved out of the tree would be lost otherwise.
    ProcessDelayedDeletes();
}

void Canvas::Release()
{
    List& children = GetChildren();
    while (!children.empty()) {
        Base* child = children.front();
        RemoveChild(child);
        delete child;
    }
    delete this;
}

void Canvas::RenderCanvas()
{
    DoThink();

    Skin::Base* skin = GetSkin();
    Renderer::Base* render = skin ? skin->GetRender() : nullptr;
    if (render) {
        render->Begin();
        RecurseLayout(skin);
        render->SetClipRegion(GetBounds());
        render->SetRenderOffset(Point(0, 0));
        render->SetScale(Scale());
        if (m_drawBackground) {
            render->SetDrawColor(m_backgroundColor);
            render->DrawFilledRect(GetRenderBounds());
        }
        DoRender(skin);
        DragAndDrop::RenderOverlay(this, skin);
        ToolTip::RenderToolTip(skin);
        render->EndClip();
        render->End();
    }

    ProcessDelayedDeletes();
}

void Canvas::DoThink()
{
    if (Hidden())
        return;
    Anim::Think();
    m_firstTab = m_nextTab = m_prevTab = nullptr;
    ProcessDelayedDeletes();

    m_tabStops.clear();
    m_tabStopSet.clear();
    m_focusLaidOut = false;
    m_collectingTabs = true;
    RecurseLayout(GetSkin());
    m_collectingTabs = false;
    FindTabTargets();

    Input::OnCanvasThink(this);
}

void Canvas::NoteLaidOut(Base* control)
{
    if (!m_collectingTabs)
        return;
    if (control == KeyboardFocus && !m_focusLaidOut) {
        m_focusLaidOut = true;
        m_focusAt = m_tabStops.size();
    }
    if (control->IsTabable() && m_tabStopSet.insert(control).second)
        m_tabStops.push_back(control);
}

void Canvas::FindTabTargets()
{
    m_tabStopSet.clear();
    if (m_tabStops.empty())
        return;
    m_firstTab = m_tabStops.front();
    if (m_focusLaidOut) {
        // The focus itself sits at its own place when it is tabable.
        const bool focusIsStop = m_focusAt < m_tabStops.size() && m_tabStops[m_focusAt] == KeyboardFocus;
        const size_t after = m_focusAt + (focusIsStop ? 1 : 0);
        m_nextTab = after < m_tabStops.size() ? m_tabStops[after] : nullptr;
        m_prevTab = m_focusAt > 0 ? m_tabStops[m_focusAt - 1] : nullptr;
    } else {
        m_nextTab = m_firstTab;
    }
    // Both ways wrap: past the last comes the first, before the first the last.
    if (!m_nextTab)
        m_nextTab = m_firstTab;
    if (!m_prevTab)
        m_prevTab = m_tabStops.back();
    m_tabStops.clear();
}

void Canvas::Render(Skin::Base*) { m_needsRedraw = false; }

void Canvas::OnBoundsChanged(Rect oldBounds)
{
    Base::OnBoundsChanged(oldBounds);
    InvalidateChildren(true);
}

void Canvas::SetScale(float scale)
{
    if (m_scale == scale)
        return;
    m_scale = scale;
    Skin::Base* skin = GetSkin();
    if (skin && skin->GetRender())
        skin->GetRender()->SetScale(scale);
    OnScaleChanged();
    Redraw();
}

void Canvas::AddDelayedDelete(Base* control)
{
    if (!m_deleteSet.insert(control).second)
        return;
    m_anyDelete = true;
    m_deleteList.push_back(control);
}

void Canvas::PreDelete(Base* control)
{
    if (m_deleteSet.erase(control)) {
        m_deleteList.remove(control);
        m_anyDelete = !m_deleteSet.empty();
    }
    if (m_firstTab == control)
        m_firstTab = nullptr;
    if (m_nextTab == control)
        m_nextTab = nullptr;
    if (m_prevTab == control)
        m_prevTab = nullptr;
}

void Canvas::ProcessDelayedDeletes()
{
    // One at a time: deleting a control deletes its children, and one of
    // them may be queued too; its destructor then takes it out of the queue
    // before its turn. What the destructors queue comes last, in order.
    while (m_anyDelete) {
        Base* control = m_deleteList.front();
        m_deleteList.pop_front();
        m_deleteSet.erase(control);
        m_anyDelete = !m_deleteList.empty();
        delete control;
    }
}

// Input

bool Canvas::InputMouseMoved(int x, int y, int dx, int dy)
{
    if (Hidden())
        return false;
    Input::OnMouseMoved(this, x, y, dx, dy);
    Base* hovered = HoveredControl;
    if (!hovered)
        return false;
    hovered->UpdateCursor();
    if (hovered == this || hovered->GetCanvas() != this)
        return false;
    hovered->OnMouseMoved(x, y, dx, dy);
    DragAndDrop::OnMouseMoved(hovered, x, y);
    return true;
}

bool Canvas::InputMouseButton(int button, bool down)
{
    if (Hidden())
        return false;
    return Input::OnMouseClicked(this, button, down);
}

bool Canvas::InputKey(int key, bool down)
{
    if (Hidden() || key <= Key::Invalid || key >= Key::Count)
        return false;
    return Input::OnKeyEvent(this, key, down);
}

bool Canvas::InputCharacter(wchar_t chr)
{
    if (Hidden())
        return false;
    const bool control = Input::IsControlDown();
    // The window reports Control with a letter as the characters 1 to 26.
    if (control && chr >= 1 && chr <= 26)
        chr = static_cast<wchar_t>(L'a' + chr - 1);
    // The C library's classification is defined for single bytes only, and
    // the toolkit's text has one byte per character.
    if (chr < 0 || chr > 255 || !std::isprint(static_cast<int>(chr)))
        return false;

    // Plain typing with no control focused belongs to the game and the editor.
    if (!control && KeyboardFocus == this && !Input::IsShiftDown())
        return false;

    if (Input::HandleAccelerator(this, chr))
        return true;
    if (Input::DoSpecialKeys(this, chr))
        return true;

    Base* focus = KeyboardFocus;
    if (!focus || focus->GetCanvas() != this || !focus->Visible() || control)
        return false;
    return focus->OnChar(chr);
}

bool Canvas::InputMouseWheel(int delta)
{
    Base* hovered = HoveredControl;
    if (Hidden() || !hovered || hovered == this || hovered->GetCanvas() != this)
        return false;
    return hovered->OnMouseWheeled(delta);
}

bool Canvas::InputMouseLeft()
{
    if (!Hidden())
        Input::OnMouseLeft(this);
    return false;
}

} // namespace Widgets::Controls
