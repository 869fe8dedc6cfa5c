#pragma once

#include "widgets/Controls/Base.h"

namespace Widgets::Controls {
class Label;
class ScrollControl;
} // namespace Widgets::Controls

namespace KorrinGames {

// The gallery's scrolling: a column of numbered rows in a scroll control,
// for the wheel (with its momentum), the thumb's drag and its fading.
class GalleryScroll : public Widgets::Controls::Base {
public:
    // Canvas pixels, y down from the window's top.
    static constexpr Widgets::Rect Bounds{740, 0, 130, 220};
    static constexpr Widgets::Color Background{24, 24, 24, 255};
    static constexpr const char* Name = "galleryScroll";
    static constexpr const char* Title = "Wheel or drag";
    static constexpr int RowCount = 40;
    // With 40 rows of 24 in a view of 192, one wheel step (30 pixels of
    // nudge over 960 of content) moves the column by exactly one row.
    static constexpr int RowHeight = 24;
    static constexpr Widgets::Rect Column{4, 24, 122, 192};

    explicit GalleryScroll(Widgets::Controls::Base* parent);

    void Render(Widgets::Skin::Base* skin) override;

    Widgets::Controls::ScrollControl* column() const { return m_column; }
    // Rows count from 1, as they read.
    Widgets::Controls::Label* row(int number) const;

private:
    Widgets::Controls::ScrollControl* m_column = nullptr;
};

} // namespace KorrinGames
