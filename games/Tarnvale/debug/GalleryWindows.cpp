/*
 * Opens one modal dialog at a time from a button and tracks it until it is deleted. The dialog is
 * a child of the canvas, so m_dialog serves both as the mark that one is open and as the
 * destructor's means of removing it.
 */
#include "Tarnvale/debug/GalleryWindows.h"

#include "widgets/Controls/Button.h"
#include "widgets/Controls/Canvas.h"
#include "widgets/Controls/NumericTextBox.h"
#include "widgets/Controls/WindowControl.h"

namespace KorrinGames {

GalleryWindows::GalleryWindows(Widgets::Controls::Base* parent) : Base(parent)
{
    // Placed on the canvas whatever the gallery panel's own place.
    const Widgets::Point origin = parent ? parent->LocalPosToCanvas(Widgets::Point(0, 0)) : Widgets::Point();
    // Bounds is in canvas pixels but SetBounds is relative to the parent: with the parent at (100,
    // 50), the section's 740, 230 becomes 640, 180.
    SetBounds(Bounds.x - origin.x, Bounds.y - origin.y, Bounds.w, Bounds.h);
    SetMouseInputEnabled(false);
    SetName(Name);

    m_button = new Widgets::Controls::Button(this);
    m_button->SetText("Dialog");
    m_button->SetBounds(8, 8, 60, 20);
    m_button->onPress.Add(this, &GalleryWindows::OpenDialog);
}

GalleryWindows::~GalleryWindows()
{
    // An open dialog lives on the canvas, not in this section.
    delete m_dialog;
}

void GalleryWindows::OpenDialog(Widgets::Controls::Base*)
{
    Widgets::Controls::Canvas* canvas = GetCanvas();
    // A second press while a dialog is open does nothing, so m_dialog is never overwritten.
    if (m_dialog || !canvas)
        return;
    auto* dialog = new Widgets::Controls::WindowControl(canvas);
    m_dialog = dialog;
    dialog->SetTitle("Dialog");
    dialog->SetBounds(DialogBounds);
    dialog->DeleteOnClose = true;
    dialog->onDeleted.Add(this, &GalleryWindows::DialogGone);

    m_number = new Widgets::Controls::NumericTextBox(dialog);
    m_number->SetPos(10, 10);
    m_slider = new Widgets::Controls::NumericSliderBox(dialog);
    // Wide enough that the text shows beside the slider.
    m_slider->SetBounds(10, 40, 240, 20);
    m_slider->SetMin(0.0f);
    m_slider->SetMax(10.0f);

    dialog->MakeModal(false);
}

void GalleryWindows::DialogGone(Widgets::Controls::Base*)
{
    // The two fields are children of the dialog, so their pointers are dropped with it. A null
    // m_dialog lets the button open a new one.
    m_dialog = nullptr;
    m_number = nullptr;
    m_slider = nullptr;
}

} // namespace KorrinGames
