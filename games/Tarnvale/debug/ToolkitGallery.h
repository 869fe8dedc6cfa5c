#pragma once

#include "componentsystem/ComponentClass.h"
#include "input/InputCodes.h"
#include "widgets/Structures.h"
#include "widgets/Texture.h"

#include <memory>

namespace Widgets {
namespace Controls {
class Canvas;
}
namespace Renderer {
class Korrin;
}
namespace Skin {
class KorredSkin;
}
} // namespace Widgets

namespace KorrinGames {

// A stopgap that shows the widget toolkit over the running game while the
// editor is switched on, until the editor's own GUI draws it: a canvas the
// window's size on the engine renderer, drawn after the frame and before the
// swap, fed the engine's input. It shows a test card: colour bars, a lined
// and a shaved-corner rectangle, a piece of "defaultTexture" and a line of
// "editorFont" text, over which the pointer is an I-beam. Below it, the
// editor's dark skin sampler: one live button that lights when hovered, then
// every drawing operation of the skin side by side in its states.
class ToolkitGallery : public KRN::Component {
    KRN_COMPONENT(ToolkitGallery, KRN::Component, KRN::UpdateStage::PostSound)
public:
    struct Def : KRN::Component::Def {};
    static void declareProperties(KRN::ComponentProperties<ToolkitGallery>& p);

    // The card's layout in canvas pixels (y down from the window's top).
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

    // Null until the card is first shown.
    Widgets::Controls::Canvas* canvas() const { return m_canvas; }
    // Where the text line lies on the canvas; empty until the card is built.
    Widgets::Rect textBounds() const;

    void onMouseMoved(unsigned x, unsigned y);
    void onMouseDown(unsigned x, unsigned y, KRN::Mouse::Button button);
    void onMouseUp(unsigned x, unsigned y, KRN::Mouse::Button button);
    void onMouseWheel(int delta);
    void onMouseLeft();
    void onKeyPressed(KRN::Key::Code key, bool alt, bool ctrl, bool shift);
    void onKeyReleased(KRN::Key::Code key, bool alt, bool ctrl, bool shift);
    void onTextInput(unsigned character);

    // The toolkit's key for an engine key (Invalid for the keys it does not
    // know: characters come as text).
    static int toolkitKey(KRN::Key::Code key);

private:
    void build();
    void release();
    // The canvas, while the editor is on and the card is built.
    Widgets::Controls::Canvas* shown() const;
    void key(KRN::Key::Code key, bool alt, bool ctrl, bool shift, bool down);
    void connect(bool on);

    std::unique_ptr<Widgets::Renderer::Korrin> m_renderer;
    std::unique_ptr<Widgets::Skin::KorredSkin> m_skin;
    Widgets::Texture m_texture;
    Widgets::Controls::Canvas* m_canvas = nullptr;
    Widgets::Controls::Base* m_text = nullptr;
    Widgets::Point m_lastMouse;
    bool m_connected = false;
    bool m_shown = false;
};

} // namespace KorrinGames
