#pragma once

#include "widgets/Controls/ResizableControl.h"

namespace Widgets::Controls {
class HorizontalSlider;
class HorizontalSliderLabeled;
class Label;
class SplitterBar;
class ToolbarStrip;
} // namespace Widgets::Controls

namespace KorrinGames {

// The panel of the handles section: two panes split by a bar that is
// dragged sideways, the whole resized by its bottom edge and corner.
class GallerySplitPanel : public Widgets::Controls::ResizableControl {
public:
    static constexpr Widgets::Point MinimumSize{80, 50};
    static constexpr int SplitterWidth = 4;
    static constexpr Widgets::Color Left{70, 70, 120, 255};
    static constexpr Widgets::Color Right{120, 95, 50, 255};

    explicit GallerySplitPanel(Widgets::Controls::Base* parent);

    void Render(Widgets::Skin::Base* skin) override;
    // The bar keeps the panel's height above the bottom handle.
    void OnResized() override;

    Widgets::Controls::SplitterBar* splitter() const { return m_splitter; }

private:
    void onSplitterDragged(Widgets::Controls::Base* control);

    Widgets::Controls::SplitterBar* m_splitter;
};

// The gallery's handles: a strip of three image items, a toggle bar that
// chooses which of three coloured pages shows, a 0 to 10 slider whose value
// a label shows, a labelled slider, and a resizable panel split by a bar.
class GalleryHandles : public Widgets::Controls::Base {
public:
    // Canvas pixels, y down from the window's top.
    static constexpr Widgets::Rect Bounds{880, 0, 260, 220};
    static constexpr Widgets::Color Background{24, 24, 24, 255};
    static constexpr const char* Name = "galleryHandles";
    static constexpr int PageCount = 3;
    static constexpr Widgets::Color Pages[PageCount] = {{40, 90, 160, 255}, {160, 60, 40, 255}, {60, 140, 60, 255}};

    explicit GalleryHandles(Widgets::Controls::Base* parent);

    void Render(Widgets::Skin::Base* skin) override;

    Widgets::Controls::ToolbarStrip* strip() const { return m_strip; }
    Widgets::Controls::Base* page(int i) const { return m_pages[i]; }
    Widgets::Controls::HorizontalSlider* slider() const { return m_slider; }
    Widgets::Controls::Label* value() const { return m_value; }
    Widgets::Controls::HorizontalSliderLabeled* labelled() const { return m_labelled; }
    GallerySplitPanel* panel() const { return m_panel; }

private:
    void onSlider(Widgets::Controls::Base* control);
    // The pressed item's user id names its page.
    void onPage(Widgets::Controls::Base* control);

    Widgets::Controls::ToolbarStrip* m_strip = nullptr;
    Widgets::Controls::Base* m_pages[PageCount] = {};
    Widgets::Controls::HorizontalSlider* m_slider = nullptr;
    Widgets::Controls::Label* m_value = nullptr;
    Widgets::Controls::HorizontalSliderLabeled* m_labelled = nullptr;
    GallerySplitPanel* m_panel = nullptr;
};

} // namespace KorrinGames
