#pragma once

#include "widgets/Controls/Base.h"

namespace Widgets::Controls {
class Label;
class TextBox;
class TextBoxNumeric;
class TextBoxHex;
} // namespace Widgets::Controls

namespace KorrinGames {

// The gallery's text controls: a title label, two text boxes to type, select,
// copy and paste between, a numeric and a hexadecimal box, and a label that
// shows what Return last committed in any of them.
class GalleryText : public Widgets::Controls::Base {
public:
    // Canvas pixels, y down from the window's top.
    static constexpr Widgets::Rect Bounds{490, 0, 240, 130};
    static constexpr Widgets::Color Background{24, 24, 24, 255};
    static constexpr const char* Name = "galleryText";
    static constexpr const char* Title = "Type, Shift+arrows, Ctrl+C/V";
    // The title is meant to be red; the engine draws every text white.
    static constexpr Widgets::Color TitleColor{188, 0, 0, 255};

    explicit GalleryText(Widgets::Controls::Base* parent);

    void Render(Widgets::Skin::Base* skin) override;

    Widgets::Controls::Label* title() const { return m_title; }
    Widgets::Controls::TextBox* first() const { return m_first; }
    Widgets::Controls::TextBox* second() const { return m_second; }
    Widgets::Controls::TextBoxNumeric* numeric() const { return m_numeric; }
    Widgets::Controls::TextBoxHex* hex() const { return m_hex; }
    Widgets::Controls::Label* committed() const { return m_committed; }

private:
    void onReturn(Widgets::Controls::Base* control);

    Widgets::Controls::Label* m_title = nullptr;
    Widgets::Controls::TextBox* m_first = nullptr;
    Widgets::Controls::TextBox* m_second = nullptr;
    Widgets::Controls::TextBoxNumeric* m_numeric = nullptr;
    Widgets::Controls::TextBoxHex* m_hex = nullptr;
    Widgets::Controls::Label* m_committed = nullptr;
};

} // namespace KorrinGames
