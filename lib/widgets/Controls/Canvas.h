#pragma once

#include "widgets/Controls/Base.h"

#include <list>
#include <set>
#include <vector>

namespace Widgets::Controls {

// The root of a control tree: it holds the skin of the whole tree, thinks
// once a frame (animations, delayed deletes, layout, focus clean-up), draws
// the tree, the drag overlay and the tooltip, and takes the input. Each
// input entry point answers whether the GUI used the input, so the caller
// can withhold it from the game and the editor.
class Canvas : public Base {
public:
    explicit Canvas(Skin::Base* skin);
    ~Canvas() override;

    Canvas* GetCanvas() override { return this; }
    void OnBoundsChanged(Rect oldBounds) override;
    // Draws nothing of its own.
    void Render(Skin::Base* skin) override;
    void Redraw() override { m_needsRedraw = true; }

    virtual void Initialize() {}
    virtual void RenderCanvas();
    virtual void DoThink();
    virtual bool NeedsRedraw() { return m_needsRedraw; }
    virtual void SetScale(float scale);
    virtual float Scale() const { return m_scale; }
    // Deletes the children, then the canvas itself.
    virtual void Release();
    virtual void AddDelayedDelete(Base* control);
    // Until nothing is queued, including what the deleted controls queue.
    virtual void ProcessDelayedDeletes();

    virtual bool InputMouseMoved(int x, int y, int dx, int dy);
    virtual bool InputMouseButton(int button, bool down);
    virtual bool InputKey(int key, bool down);
    virtual bool InputCharacter(wchar_t chr);
    virtual bool InputMouseWheel(int delta);
    virtual bool InputMouseLeft();

    virtual void SetBackgroundColor(const Color& color) { m_backgroundColor = color; }
    virtual void SetDrawBackground(bool draw) { m_drawBackground = draw; }

    // A control being destroyed leaves the queue and the tab targets.
    void PreDelete(Base* control);

    // Where Tab and Shift+Tab go from the keyboard focus, as the last think
    // found them in layout order.
    Base* FirstTabTarget() const { return m_firstTab; }
    Base* ForwardTabTarget() const { return m_nextTab; }
    Base* BackwardTabTarget() const { return m_prevTab; }
    // Called by each control at the end of its layout.
    void NoteLaidOut(Base* control);

    const Color& GetBackgroundColor() const { return m_backgroundColor; }
    bool GetDrawBackground() const { return m_drawBackground; }

private:
    void FindTabTargets();

    Base* m_firstTab = nullptr;
    Base* m_nextTab = nullptr;
    Base* m_prevTab = nullptr;
    bool m_needsRedraw = false;
    bool m_anyDelete = false;
    float m_scale = 1.0f;
    std::list<Base*> m_deleteList;
    std::set<Base*> m_deleteSet;
    bool m_drawBackground = false;
    Color m_backgroundColor;

    // Tabable controls in the order of their first layout in a think (a
    // filling control is laid out twice), and the keyboard focus's place
    // among them.
    bool m_collectingTabs = false;
    std::vector<Base*> m_tabStops;
    std::set<Base*> m_tabStopSet;
    bool m_focusLaidOut = false;
    size_t m_focusAt = 0;
};

} // namespace Widgets::Controls
