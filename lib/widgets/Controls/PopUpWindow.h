#pragma once

#include "widgets/Controls/Base.h"

namespace Widgets::Controls {

class ImageButton;
class Label;

// A small titled panel placed beside a target control in a direction (left
// 2 puts it right of the target, right 4 over it from the target's left
// edge, anything else below it), kept on the canvas and following the target
// whenever that is laid out. It is a slave of the target's top-level control.
// Closing only hides it unless it deletes itself on close; it then also goes
// with its target.
class PopUpWindow : public Base {
public:
    explicit PopUpWindow(Base* parent);
    ~PopUpWindow() override;

    // True hides the title bar with its close button.
    virtual void SetShowTitle(bool hide);
    // Also the pop-up's name.
    virtual void SetTitle(const String& title);
    virtual void SetClosable(bool closable);
    virtual void SetTarget(Base* target, int direction);
    virtual void SetTargetDirection(int direction);
    virtual Base* GetTarget() { return m_target; }
    virtual void Reposition();
    virtual void SetDeleteOnClose(bool deleteOnClose) { m_deleteOnClose = deleteOnClose; }

    // Always undocked, whatever is asked.
    void Dock(int dock) override;
    bool SetSize(int w, int h) override;
    void Render(Skin::Base* skin) override;
    void RenderFocus(Skin::Base*) override {}
    void SetHidden(bool hidden) override;
    void Touch() override;
    // The front-most pop-up among its siblings.
    bool IsOnTop() override;
    // Leaves the focus with a target that holds it.
    void Focus() override;

    int GetTargetDirection() const { return m_direction; }
    bool GetDeleteOnClose() const { return m_deleteOnClose; }
    Base* GetTitleBar() const { return m_titleBar; }
    Label* GetTitle() const { return m_title; }
    ImageButton* GetCloseButton() const { return m_closeButton; }

    // Only when the close button deletes the pop-up.
    Event::Caller onClosed;
    // On every hide.
    Event::Caller onHidden;

protected:
    void TargetLayouted(Base* control);
    void TargetDeleted(Base* control);
    void CloseButtonPressed(Base* control);

private:
    // Takes the pop-up off the list of the control it was registered with
    // as a slave.
    void RemoveSlaveLink();

    Base* m_target = nullptr;
    int m_direction = Pos::Left;
    bool m_deleteOnClose = false;
    Base* m_titleBar = nullptr;
    Label* m_title = nullptr;
    ImageButton* m_closeButton = nullptr;
    Base* m_inner = nullptr;
};

} // namespace Widgets::Controls
