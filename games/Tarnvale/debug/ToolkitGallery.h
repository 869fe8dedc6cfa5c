#pragma once

#include "componentsystem/ComponentClass.h"
#include "widgets/Structures.h"
#include "widgets/Texture.h"

namespace Widgets::Controls {
class Base;
}

namespace KorrinGames {

class GalleryButtons;
class GalleryFinder;
class GalleryLists;
class GalleryHandles;
class GalleryScroll;
class GalleryText;
class GalleryWindows;
class GallerySheet;

// The widget toolkit's gallery: a panel at the top left of the editor's
// canvas, so it shows over the running game while the editor is on and takes
// the pointer over its pieces only. It shows a test card: colour bars, a
// lined and a shaved-corner rectangle, a piece of "defaultTexture" and a line
// of "editorFont" text, over which the pointer is an I-beam. Below it, the
// editor's dark skin sampler: one live button that lights when hovered, then
// every drawing operation of the skin side by side in its states. The panel
// is built once the editor's GUI exists and goes with the component.
class ToolkitGallery : public KRN::Component {
    KRN_COMPONENT(ToolkitGallery, KRN::Component, KRN::UpdateStage::PostSound)
public:
    struct Def : KRN::Component::Def {};
    static void declareProperties(KRN::ComponentProperties<ToolkitGallery>& p);

    // The card's layout in canvas pixels (y down from the window's top): the
    // panel lies at the canvas's origin.
    struct Card {
        static constexpr Widgets::Rect Bounds{0, 0, 50, 48};
        static constexpr Widgets::Color Background{24, 24, 24, 255};
        static constexpr int BarCount = 7;
        static constexpr Widgets::Rect FirstBar{2, 2, 6, 8};
        // White, yellow, cyan, green, magenta, red, blue.
        static constexpr Widgets::Color Bars[BarCount] = {{255, 255, 255, 255}, {255, 255, 0, 255},
                                                          {0, 255, 255, 255},   {0, 255, 0, 255},
                                                          {255, 0, 255, 255},   {255, 0, 0, 255},
                                                          {0, 0, 255, 255}};
        static constexpr Widgets::Rect Lined{2, 13, 12, 10};
        static constexpr Widgets::Color LinedColor{255, 128, 0, 255};
        static constexpr Widgets::Rect Shaved{16, 13, 12, 10};
        static constexpr Widgets::Color ShavedColor{0, 255, 255, 255};
        // A quarter of the texture each way, one texel a pixel.
        static constexpr Widgets::Rect Picture{32, 13, 16, 16};
        static constexpr Widgets::Point Text{2, 31};
        static constexpr const char* Line = "Toolkit";
    };

    // The sampler's first row lies under the card, the rest further down.
    struct Sampler {
        static constexpr Widgets::Rect LiveButton{2, 48, 30, 16};
        static constexpr Widgets::Rect CheckOff{34, 51, 10, 10};
        static constexpr Widgets::Rect CheckOn{46, 51, 10, 10};
        static constexpr int Top = 70;
    };

    ToolkitGallery();
    ~ToolkitGallery() override;

    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    void update(KRN::UpdateStage::Enum stage);

    // The panel on the editor's canvas; null until the editor's GUI exists.
    Widgets::Controls::Base* panel() const { return m_panel; }
    // Where the text line lies on the canvas; empty until the card is built.
    Widgets::Rect textBounds() const;
    // The lists section; null until the panel is built.
    GalleryLists* lists() const;
    // The text controls' section; null until the panel is built.
    GalleryText* textSection() const;
    // The buttons' section; null until the panel is built.
    GalleryButtons* buttonsSection() const;
    // The sliders, toolbar and resizable panel's section; null until then.
    GalleryHandles* handlesSection() const;
    // The finder box above the lists section's node list; null until built.
    GalleryFinder* finder() const;
    // The scrolling section; null until the panel is built.
    GalleryScroll* scrollSection() const;

    // The windows section; null until the panel is built.
    GalleryWindows* windowsSection() const;
    // The property sheet and editor extras' section; null until then.
    GallerySheet* sheetSection() const;

    // The panel tells of its deletion (with the canvas it lies on).
    void panelDeleted();

private:
    void build();
    void release();

    Widgets::Texture m_texture;
    Widgets::Controls::Base* m_panel = nullptr;
    Widgets::Controls::Base* m_text = nullptr;
};

} // namespace KorrinGames
