#pragma once

#include "widgets/Controls/Base.h"

namespace Widgets::Controls {
class Button;
class NumericSliderBox;
class NumericTextBox;
class WindowControl;
} // namespace Widgets::Controls

namespace KorrinGames {

// The windows section of the toolkit's gallery: a "Dialog" button that opens
// a modal window holding a number field and a 0 to 10 slider box. While the
// dialog is open nothing behind it takes the pointer; its title drags it and
// its close button ends it. A dialog still open goes with the section.
class GalleryWindows : public Widgets::Controls::Base {
public:
    // Where the section lies on the canvas, and where the dialog opens.
    static constexpr Widgets::Rect Bounds{740, 230, 400, 150};
    static constexpr Widgets::Rect DialogBounds{780, 240, 300, 120};
    static constexpr const char* Name = "galleryWindows";

    explicit GalleryWindows(Widgets::Controls::Base* parent);
    ~GalleryWindows() override;

    Widgets::Controls::Button* dialogButton() const { return m_button; }
    // Null while no dialog is open.
    Widgets::Controls::WindowControl* dialog() const { return m_dialog; }
    Widgets::Controls::NumericTextBox* numberBox() const { return m_number; }
    Widgets::Controls::NumericSliderBox* sliderBox() const { return m_slider; }

private:
    void OpenDialog(Widgets::Controls::Base* control);
    void DialogGone(Widgets::Controls::Base* control);

    Widgets::Controls::Button* m_button = nullptr;
    Widgets::Controls::WindowControl* m_dialog = nullptr;
    Widgets::Controls::NumericTextBox* m_number = nullptr;
    Widgets::Controls::NumericSliderBox* m_slider = nullptr;
};

} // namespace KorrinGames
