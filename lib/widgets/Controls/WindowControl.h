#pragma once

#include "widgets/Controls/Base.h"
#include "widgets/Controls/ResizableControl.h"
#include "widgets/Events.h"

namespace Widgets {

namespace Controls {
class Label;
class ImageButton;
} // namespace Controls

namespace ControlsInternal {
class Dragger;

// The layer between a modal window and the rest of the canvas: as large as
// the canvas, on top of it, taking every click that misses the window. It
// draws the dimmed ground unless its background is turned off.
class Modal : public Controls::Base {
public:
    explicit Modal(Controls::Base* parent);

    void Render(Skin::Base* skin) override;
    void Layout(Skin::Base* skin) override;

    // Brings a control to the front of its parent's own list, but not over
    // an open layer that does not hold its owner (the control itself, or the
    // control a pop-up belongs to): a modal window stays on top until it
    // closes, while what it opens comes over it.
    static void BringToFrontBelowModals(Controls::Base* control, Controls::Base* owner);
};

// What a window's and a pop-up's title bars hold: a centred title filling
// the bar and, at its right end, the close button; the owner wires the
// button's press.
struct TitleBarParts {
    Controls::Label* title;
    Controls::ImageButton* closeButton;
};
TitleBarParts FillTitleBar(Controls::Base* bar, const String& title);
} // namespace ControlsInternal

namespace Controls {

// A movable, resizable window: a title bar that drags it, a centred title, a
// close button and an inner panel for its content. It comes to the front
// when created, shown or touched, and is drawn focused while it is the
// frontmost window of its parent's own list.
class WindowControl : public ResizableControl {
public:
    explicit WindowControl(Base* parent);
    ~WindowControl() override;

    void Render(Skin::Base* skin) override;
    void RenderFocus(Skin::Base*) override {}
    void SetHidden(bool hidden) override;
    void Touch() override;
    bool IsOnTop() override;

    virtual void SetTitle(String title);
    virtual void SetClosable(bool closable);

    // Moves the window into a layer over the whole canvas until Close; a
    // window already modal stays as it is. With noBackground the layer
    // takes the input but draws nothing.
    void MakeModal(bool noBackground);
    // Hides the window; a modal one goes back where it came from (or under
    // the canvas when that is gone) and its layer is queued for deletion.
    void Close();
    void CloseButtonPressed(Base* control);

    bool IsModal() const { return m_modal != nullptr; }
    ControlsInternal::Modal* GetModal() const { return m_modal; }
    ControlsInternal::Dragger* GetTitleBar() const { return m_titleBar; }
    Label* GetTitle() const { return m_title; }
    ImageButton* GetCloseButton() const { return m_closeButton; }

    // Queue the window for deletion when it is closed; set by the owner.
    bool DeleteOnClose = false;

private:
    // Hears the old parent's deletion, and loses its link to it when the old
    // parent is destroyed without one.
    struct ParentWatch : Event::Handler {
        void Gone(Base*) { CleanLinks(); }
    };

    void Forget();
    Base* OldParent() const;

    ControlsInternal::Dragger* m_titleBar = nullptr;
    Label* m_title = nullptr;
    ImageButton* m_closeButton = nullptr;
    ControlsInternal::Modal* m_modal = nullptr;
    Base* m_oldParent = nullptr;
    ParentWatch m_oldParentWatch;
};

} // namespace Controls
} // namespace Widgets
