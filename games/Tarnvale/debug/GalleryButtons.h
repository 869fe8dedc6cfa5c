#pragma once

#include "widgets/Controls/Base.h"

namespace Widgets::Controls {
class Button;
class CheckBox;
class Label;
class LabelClickable;
class PlainMenu;
class RadioButtonController;
class ImageMenuItem;
} // namespace Widgets::Controls

namespace KorrinGames {

// The gallery's buttons: a button that counts its presses on a label (a
// press that slides off counts none), a toggle, a check box with a caption
// that presses it, a group of three radio options and a plain menu of image
// items that flip their checks.
class GalleryButtons : public Widgets::Controls::Base {
public:
    // Canvas pixels, y down from the window's top.
    static constexpr Widgets::Rect Bounds{490, 140, 240, 200};
    static constexpr Widgets::Color Background{24, 24, 24, 255};
    static constexpr const char* Name = "galleryButtons";
    static constexpr int ImageItems = 6;

    explicit GalleryButtons(Widgets::Controls::Base* parent);

    void Render(Widgets::Skin::Base* skin) override;

    Widgets::Controls::Button* counter() const { return m_counter; }
    Widgets::Controls::Label* presses() const { return m_presses; }
    Widgets::Controls::Button* toggle() const { return m_toggle; }
    Widgets::Controls::CheckBox* checkBox() const { return m_check; }
    Widgets::Controls::LabelClickable* checkCaption() const { return m_caption; }
    Widgets::Controls::RadioButtonController* radios() const { return m_radios; }
    Widgets::Controls::PlainMenu* menu() const { return m_menu; }
    Widgets::Controls::ImageMenuItem* imageItem(int i) const { return m_items[i]; }

private:
    void onCount(Widgets::Controls::Base* control);

    Widgets::Controls::Button* m_counter = nullptr;
    Widgets::Controls::Label* m_presses = nullptr;
    Widgets::Controls::Button* m_toggle = nullptr;
    Widgets::Controls::CheckBox* m_check = nullptr;
    Widgets::Controls::LabelClickable* m_caption = nullptr;
    Widgets::Controls::RadioButtonController* m_radios = nullptr;
    Widgets::Controls::PlainMenu* m_menu = nullptr;
    Widgets::Controls::ImageMenuItem* m_items[ImageItems] = {};
    int m_count = 0;
};

} // namespace KorrinGames
