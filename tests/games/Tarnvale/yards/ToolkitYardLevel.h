#pragma once

// A case of the toolkit yard: the editor's font and skin kept loaded as
// start-up keeps them, the editor's GUI over the game, on the test window or
// on one grown to the size a case asks for (shrunk back afterwards). Cases
// build the controls they drive on the editor's canvas, read the window's
// pixels back and send the pointer and keys through the engine's input
// signals.
#include "common/TestSupport.h"
#include "games/Tarnvale/yards/YardLevel.h"
#include "games/Tarnvale/yards/EditorScreenAside.h"
#include "ui/korred/EditorDriver.h"

#include "actions/UndoManager.h"
#include "graphics/FontManager.h"
#include "graphics/TextureManager.h"
#include "platform/OpenGL/Framebuffer.h"
#include "ui/korred/root/WidgetManager.h"
#include "widgets/Controls/Base.h"
#include "widgets/Controls/Canvas.h"
#include "widgets/Platform.h"

#include <stb_image.h>

#include <algorithm>
#include <string>
#include <vector>

namespace KRN::Test {

// Where a control lies on the canvas, in the window's pixels.
inline Widgets::Rect canvasRect(Widgets::Controls::Base* c)
{
    const Widgets::Point at = c->LocalPosToCanvas(Widgets::Point(0, 0));
    return {at.x, at.y, c->Width(), c->Height()};
}
// A rectangle of a control, on the canvas.
inline Widgets::Rect canvasRect(Widgets::Controls::Base* c, const Widgets::Rect& local)
{
    const Widgets::Point at = c->LocalPosToCanvas(Widgets::Point(local.x, local.y));
    return {at.x, at.y, local.w, local.h};
}
inline Widgets::Point rectCentre(const Widgets::Rect& r) { return {r.x + r.w / 2, r.y + r.h / 2}; }

inline Pixel pixelOf(Widgets::Color c) { return {c.r, c.g, c.b, c.a}; }
inline bool brightPixel(const Pixel& p) { return p[0] > 150 && p[1] > 150 && p[2] > 150; }

// The pixels of a window-sized picture, rows from the top as the toolkit
// counts them: read from the drawn window, or given.
class YardScreen {
public:
    YardScreen(int wide, int high) : m_wide(wide), m_high(high), m_rgba(size_t(wide) * size_t(high) * 4)
    {
        glReadPixels(0, 0, wide, high, GL_RGBA, GL_UNSIGNED_BYTE, m_rgba.data());
    }
    YardScreen(int wide, int high, std::vector<unsigned char> rgba)
        : m_wide(wide), m_high(high), m_rgba(std::move(rgba))
    {
    }

    Pixel at(int x, int y) const
    {
        const unsigned char* p = &m_rgba[size_t(((m_high - 1 - y) * m_wide + x) * 4)];
        return {p[0], p[1], p[2], p[3]};
    }
    Pixel at(Widgets::Point p) const { return at(p.x, p.y); }
    // Pixels of the rectangle, cut to the window, for which the test holds.
    template <class Test>
    int count(const Widgets::Rect& r, Test test) const
    {
        int n = 0;
        for (int y = std::max(r.y, 0); y < std::min(r.y + r.h, m_high); ++y)
            for (int x = std::max(r.x, 0); x < std::min(r.x + r.w, m_wide); ++x)
                n += test(at(x, y)) ? 1 : 0;
        return n;
    }
    int count(const Pixel& colour) const
    {
        return count(Widgets::Rect(0, 0, m_wide, m_high), [&](const Pixel& p) { return p == colour; });
    }
    // Pixels of the rectangle that differ from another picture's.
    int changed(const YardScreen& other, const Widgets::Rect& r) const
    {
        int n = 0;
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x)
                n += at(x, y) != other.at(x, y);
        return n;
    }
    const std::vector<unsigned char>& rgba() const { return m_rgba; }

private:
    int m_wide;
    int m_high;
    std::vector<unsigned char> m_rgba;
};

// The committed editor skin image, whose regions the skin draws.
class SkinImage {
public:
    SkinImage()
    {
        const std::string path = KRN::Test::sourceDir() + "/data/global/textures/editor/DarkSkin2.png";
        m_data = stbi_load(path.c_str(), &m_w, &m_h, &m_channels, 4);
    }
    ~SkinImage() { stbi_image_free(m_data); }
    SkinImage(const SkinImage&) = delete;
    SkinImage& operator=(const SkinImage&) = delete;

    bool loaded() const { return m_data != nullptr; }
    Pixel at(int x, int y) const
    {
        if (!m_data || x < 0 || y < 0 || x >= m_w || y >= m_h)
            return {};
        const unsigned char* p = m_data + (y * m_w + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

private:
    int m_w = 0, m_h = 0, m_channels = 0;
    unsigned char* m_data = nullptr;
};

class ToolkitYardLevel : public YardLevel {
protected:
    explicit ToolkitYardLevel(int width = 64, int height = 64) : wide(width), high(height) {}

    void SetUp() override
    {
        YardLevel::SetUp();
        if (wide != 64 || high != 64) {
            ASSERT_TRUE(GLTestContext::resize(unsigned(wide), unsigned(high)));
            the<RenderContext>()->setWindowSize(V2u(unsigned(wide), unsigned(high)));
        }
        the<TextureManager>()->init();
        the<FontManager>()->init();
    }
    void TearDown() override
    {
        if (Singleton<GUIManager>::exists())
            the<GUIManager>()->setActive(false);
        Singleton<GUIManager>::destroyInstance();
        Singleton<UndoManager>::destroyInstance();
        Widgets::Platform::SetCursor(Widgets::CursorType::Normal);
        // The next case's level loads without them.
        for (const char* name : {"editorFont", "defaultSkin"})
            if (Texture* texture = the<TextureManager>()->getIfLoaded(FixedSymbolize(name)))
                texture->setPersistent(false);
        if (Font* font = the<FontManager>()->getIfLoaded(FixedSymbolize("editorFont")))
            font->setPersistent(false);
        YardLevel::TearDown();
        if (wide != 64 || high != 64)
            GLTestContext::resize(64, 64);
    }

    // The toolkit yard with the editor's GUI on, drawn once: the canvas to
    // build on.
    Widgets::Controls::Canvas* openEditor()
    {
        loadYard("toolkitYard");
        GUIManager* gui = the<GUIManager>();
        gui->init();
        gui->setActive(true);
        frame();
        return the<WidgetManager>()->canvas();
    }

    // A drawn frame of the game's loop on the whole window, the editor's
    // GUI among it.
    void frame()
    {
        FrameDriver::frame(true);
        glFinish();
        Framebuffer::activatePrimary({0, 0, wide, high});
    }
    YardScreen screen() const { return YardScreen(wide, high); }

    // The pointer at window pixels (rows from the top), keys and text, as
    // the input signals bring them.
    void move(Widgets::Point p) { signals().moveTo(fromTop(p)); }
    void down(Widgets::Point p) { signals().button(fromTop(p), true); }
    void up(Widgets::Point p) { signals().release(fromTop(p)); }
    void click(Widgets::Point p) { signals().click(fromTop(p)); }
    void click(Widgets::Controls::Base* control) { click(middleOf(control)); }
    void drag(Widgets::Point from, Widgets::Point to)
    {
        signals().dragBy(fromTop(from), V2f(fromTop(to) - fromTop(from)), 1);
    }
    void tap(Key::Code key) { signals().key(key); }
    // Notches of the vertical wheel.
    void wheel(float notches) { signals().wheel(notches); }
    void type(const std::string& text) { signals().type(text); }

    const int wide;
    const int high;

private:
    EditorDriver& signals()
    {
        m_signals.asSignals();
        return m_signals;
    }
    V2i fromTop(Widgets::Point p) const { return V2i(p.x, high - p.y); }

    EditorDriver m_signals;
};

} // namespace KRN::Test
