// The engine renderer of the toolkit under Xvfb, drawing into a 200 x 100
// view: where rectangles, textures and text land, when the batch is drawn,
// clipping, what End leaves for the engine, cursors and the clipboard.
#include "WidgetsTestSupport.h"

#include "base/Symbols.h"
#include "common/GLTestContext.h"
#include "core/PropertyManager.h"
#include "graphics/Font.h"
#include "graphics/FontManager.h"
#include "graphics/Texture.h"
#include "graphics/TextureManager.h"
#include "platform/os/System.h"
#include "platform/window/RenderContext.h"
#include "platform/window/RenderWindow.h"
#include "widgets/Colors.h"
#include "widgets/Controls/ImagePanel.h"
#include "widgets/Renderers/Korrin.h"
#include "widgets/Texture.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using namespace Widgets;
using KRN::Test::Pixel;

namespace {

// Used for the window size, the colour buffer and the viewport alike. They have to agree, or pixel
// positions would no longer match toolkit coordinates.
constexpr int ViewWidth = 200;
constexpr int ViewHeight = 100;

// A texture of one colour in the engine's texture manager.
KRN::Texture* oneColourTexture(const char* name, Color colour)
{
    KRN::Texture::Def def;
    // No file name is given; the four texels are uploaded by hand below.
    def.width = 2;
    def.height = 2;
    KRN::Texture* texture = Singleton<KRN::TextureManager>::instance()->load(KRN::FixedSymbolize(name), &def);
    // Four texels of four bytes each, all the same, so the sampled colour does not depend on
    // texture coordinates or filtering within the texture.
    const std::array<unsigned char, 16> pixels{colour.r, colour.g, colour.b, colour.a, colour.r, colour.g,
                                               colour.b, colour.a, colour.r, colour.g, colour.b, colour.a,
                                               colour.r, colour.g, colour.b, colour.a};
    texture->uploadData(0, KRN::V2i(0, 0), KRN::V2i(2, 2), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return texture;
}

// The engine's managers and textures are set up once for the suite, while each test draws into a
// framebuffer of its own that starts black. Results are read back as pixels, so a renderer call is
// judged by what it leaves in the buffer.
class KorrinRendererGL : public KRN::Test::GLTest {
protected:
    static void SetUpTestSuite()
    {
        // Without a GL context nothing below can be created, so the suite set-up stops here.
        if (!KRN::Test::GLTestContext::ensure())
            return;
        // Comes before the first name is turned into a symbol further down.
        Symbols::createSymbolDatabase();
        KRN::PropertyManager::initTypes();
        Singleton<KRN::TextureManager>::instance()->init();
        Singleton<KRN::FontManager>::instance()->init();
        KRN::Texture::Def def;
        def.filename =
            KRN::FixedSymbolize((std::string(KRN::System::globalResourcePath().c_str()) + "textures/default.png").c_str());
        // The one texture loaded from a file. The tests use it as a checkerboard with known
        // squares.
        Singleton<KRN::TextureManager>::instance()->load(KRN::FixedSymbolize("defaultTexture"), &def);
        oneColourTexture("tkRed", Color(255, 0, 0, 255));
        oneColourTexture("tkBlue", Color(0, 0, 255, 255));
        oneColourTexture("tkWhite", Color(255, 255, 255, 255));
    }

    static void TearDownTestSuite()
    {
        // The set-up may have returned early. Asking first keeps the clean-up from creating a
        // manager just to shut it down.
        if (Singleton<KRN::FontManager>::exists())
            Singleton<KRN::FontManager>::instance()->unloadAll();
        if (Singleton<KRN::TextureManager>::exists())
            Singleton<KRN::TextureManager>::instance()->shutdown();
    }

    void SetUp() override
    {
        KRN::Test::GLTest::SetUp();
        KRN::RenderContext* context = Singleton<KRN::RenderContext>::instance();
        // No window is opened, but the context still gets a size, which the renderer takes as its
        // view when there is no default camera.
        context->setHeadless(true);
        context->setWindowSize(KRN::V2u(ViewWidth, ViewHeight));
        // Drawing goes into an RGBA8 buffer of known size, so the pixels read back do not depend
        // on a visible window.
        glGenRenderbuffers(1, &colourBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, colourBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, ViewWidth, ViewHeight);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colourBuffer);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        glViewport(0, 0, ViewWidth, ViewHeight);
        // glClear obeys the scissor box, so a clip left on by an earlier test would leave part of
        // the buffer uncleared.
        glDisable(GL_SCISSOR_TEST);
        // Black means untouched in these tests: anything else was drawn after this point.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    void TearDown() override
    {
        // Unbound before it is deleted, back to the default framebuffer.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(1, &colourBuffer);
        // The cursor is shared by the whole process, so a test that changed it must not affect the
        // next.
        Platform::SetCursor(CursorType::Normal);
        KRN::Test::GLTest::TearDown();
    }

    // The pixel at (x, y) of the view, y from the top.
    static Pixel at(int x, int y)
    {
        unsigned char rgba[4] = {};
        // GL counts rows from the bottom, so with a height of 100 the toolkit's y = 10 is read
        // from row 89.
        glReadPixels(x, ViewHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2], rgba[3]};
    }
    // The whole view, rows from the top.
    static std::vector<Pixel> view()
    {
        std::vector<unsigned char> rgba(size_t(ViewWidth * ViewHeight * 4));
        // One read for the whole buffer, which the loop then turns upside down: output row 0 comes
        // from GL row 99. The entry for (x, y) is at y * ViewWidth + x.
        glReadPixels(0, 0, ViewWidth, ViewHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        std::vector<Pixel> out(size_t(ViewWidth * ViewHeight));
        for (int y = 0; y < ViewHeight; ++y)
            for (int x = 0; x < ViewWidth; ++x) {
                const unsigned char* p = &rgba[size_t(((ViewHeight - 1 - y) * ViewWidth + x) * 4)];
                out[size_t(y * ViewWidth + x)] = {p[0], p[1], p[2], p[3]};
            }
        return out;
    }
    static Pixel pixelOf(Color c) { return {c.r, c.g, c.b, c.a}; }
    // Alpha is ignored; only the colour tells whether something was drawn.
    static bool black(const Pixel& p) { return p[0] == 0 && p[1] == 0 && p[2] == 0; }

    Texture texture(const char* name)
    {
        Texture t;
        // Fills the toolkit texture from the engine texture of that name, so the name must already
        // be in the engine's manager.
        t.Load(name, &renderer);
        return t;
    }

    GLuint framebuffer = 0;
    GLuint colourBuffer = 0;
    Renderer::Korrin renderer;
};

// Fills its bounds in its colour, or a rectangle of its own when given one.
struct Filler : Controls::Base {
    // The default width of -1 marks that no rectangle of its own was given. A width of 0 would
    // count as given.
    Filler(Controls::Base* parent, Rect bounds, Color colour_, Rect draw_ = Rect(0, 0, -1, -1))
        : Controls::Base(parent), colour(colour_), draw(draw_)
    {
        SetBounds(bounds);
    }
    void Render(Skin::Base* skin) override
    {
        skin->GetRender()->SetDrawColor(colour);
        // The own rectangle may reach beyond the bounds on purpose, so that a test can tell
        // whether clipping really cuts it off.
        skin->GetRender()->DrawFilledRect(draw.w < 0 ? GetRenderBounds() : draw);
    }
    Color colour;
    Rect draw;
};

// Draws two textures side by side in one control.
struct TwoTextures : Controls::Base {
    // Just the pointers are kept, so the textures must live until the canvas has been rendered.
    TwoTextures(Controls::Base* parent, Texture* a_, Texture* b_) : Controls::Base(parent), a(a_), b(b_)
    {
        SetBounds(Rect(0, 0, 100, 50));
    }
    void Render(Skin::Base* skin) override
    {
        // White leaves the textures' colours unchanged, so a wrong colour on screen means the
        // wrong texture was bound.
        skin->GetRender()->SetDrawColor(Colors::White);
        skin->GetRender()->DrawTexturedRect(a, Rect(10, 10, 20, 20), 0, 0, 1, 1);
        skin->GetRender()->DrawTexturedRect(b, Rect(40, 10, 20, 20), 0, 0, 1, 1);
    }
    Texture* a;
    Texture* b;
};

} // namespace

TEST_F(KorrinRendererGL, ARectangleLandsInWindowPixelsCountedFromTheTop)
{
    renderer.Begin();
    EXPECT_EQ(KRN_View, Rect(0, 0, ViewWidth, ViewHeight)) << "without a default camera, the window";
    renderer.SetDrawColor(Color(0, 255, 0, 255));
    renderer.DrawFilledRect(Rect(10, 10, 5, 5));
    renderer.End();

    // Starting at 10 with a size of 5 the rectangle covers pixels 10 to 14. The checks at 9 and 15
    // catch a shift by one pixel on each side.
    EXPECT_EQ(at(10, 10), KRN::Test::Green);
    EXPECT_EQ(at(14, 14), KRN::Test::Green);
    EXPECT_TRUE(black(at(12, 9)));
    EXPECT_TRUE(black(at(12, 15)));
    EXPECT_TRUE(black(at(9, 12)));
    EXPECT_TRUE(black(at(15, 12)));
}

TEST_F(KorrinRendererGL, AClipBecomesAScissorBoxFromTheBottomLeftAndAZeroWidthClipDrawsNothing)
{
    renderer.Begin();
    renderer.SetClipRegion(Rect(10, 10, 20, 20));
    renderer.StartClip();
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    // GL measures the box from the bottom: 100 - 10 - 20 = 70 for its lower edge, while x and the
    // size stay the same.
    EXPECT_EQ((std::array<GLint, 4>{box[0], box[1], box[2], box[3]}), (std::array<GLint, 4>{10, 70, 20, 20}));
    renderer.SetDrawColor(Color(0, 255, 0, 255));
    // The rectangle covers the whole view, so the 20 by 20 pixels counted below are the work of
    // the clip alone.
    renderer.DrawFilledRect(Rect(0, 0, ViewWidth, ViewHeight));
    renderer.EndClip();
    renderer.End();

    int green = 0;
    for (const Pixel& p : view())
        green += p == KRN::Test::Green;
    EXPECT_EQ(green, 20 * 20);
    EXPECT_EQ(at(10, 10), KRN::Test::Green);
    EXPECT_EQ(at(29, 29), KRN::Test::Green);

    // Through the render walk: a control without width draws nothing, even
    // beyond its bounds; its sibling draws.
    glClear(GL_COLOR_BUFFER_BIT);
    Skin::Base skin;
    skin.SetRender(&renderer);
    auto* canvas = new Controls::Canvas(&skin);
    canvas->SetSize(ViewWidth, ViewHeight);
    // The bounds have no width but the control draws 40 by 20 pixels. If an empty clip were taken
    // for no clip at all, they would show up as red.
    new Filler(canvas, Rect(10, 10, 0, 20), Color(255, 0, 0, 255), Rect(0, 0, 40, 20));
    // Drawn after the empty control, to show that its clip does not stay in force: 10 by 10 gives
    // the 100 blue pixels expected below.
    new Filler(canvas, Rect(100, 10, 10, 10), Color(0, 0, 255, 255));
    canvas->RenderCanvas();
    canvas->Release();

    int red = 0, blue = 0;
    for (const Pixel& p : view()) {
        // Counts a pixel with any red in it, so even a faint trace fails the test.
        red += p[0] > 0;
        blue += p == KRN::Test::Blue;
    }
    EXPECT_EQ(red, 0);
    EXPECT_EQ(blue, 100);
}

TEST_F(KorrinRendererGL, SevenHundredPixelsInOneBatchAreAllDrawnAndNoTriangleIsSplit)
{
    renderer.Begin();
    renderer.SetDrawColor(Color(255, 255, 0, 255));
    int drawn = 0;
    auto pixel = [&] {
        // Pixels are laid out row by row. With a width of 200, number 682 lands in row 3 at x =
        // 82.
        renderer.DrawPixel(drawn % ViewWidth, drawn / ViewWidth);
        ++drawn;
    };
    while (drawn < 682)
        pixel();
    // A pixel is two triangles, so six vertices: 682 * 6 = 4092.
    EXPECT_EQ(renderer.VertexCount(), 4092);
    pixel();
    // The next pixel's first triangle brings the batch to 4095 vertices, or 1365 whole triangles,
    // and these are drawn. Its second triangle starts the new batch with 3.
    EXPECT_EQ(renderer.VertexCount(), 3) << "4095 drawn, the rest waits";
    while (drawn < 700)
        pixel();
    // 17 more pixels: 3 + 17 * 6 = 105.
    EXPECT_EQ(renderer.VertexCount(), 105);
    renderer.End();
    EXPECT_EQ(renderer.VertexCount(), 0);

    const std::vector<Pixel> pixels = view();
    int yellow = 0;
    // The view has the same row order as the drawing above, so the first 700 entries are exactly
    // the pixels drawn and entry 700 is the first untouched one.
    for (int i = 0; i < 700; ++i)
        yellow += pixels[size_t(i)] == KRN::Test::Yellow;
    EXPECT_EQ(yellow, 700);
    EXPECT_TRUE(black(pixels[700]));
}

TEST_F(KorrinRendererGL, TheBatchIsDrawnWhenTexturingTurnsTheTextureChangesAClipStartsOrEnds)
{
    Texture red = texture("tkRed");
    Texture blue = texture("tkBlue");
    struct Step {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; the renderer and
        // both textures are passed in.
        void (*draw)(Renderer::Korrin&, Texture&, Texture&);
        int waiting; // after the step
    };
    // A rectangle adds six vertices. When it needs another state, the waiting ones are drawn first
    // and just its own six remain; with the same texture the count grows to 12. Starting or ending
    // a clip adds nothing and leaves 0.
    const Step steps[] = {
        {"a filled rectangle", [](Renderer::Korrin& r, Texture&, Texture&) { r.DrawFilledRect(Rect(0, 0, 2, 2)); },
         6},
        {"texturing on", [](Renderer::Korrin& r, Texture& a, Texture&) { r.DrawTexturedRect(&a, Rect(0, 0, 2, 2), 0, 0, 1, 1); },
         6},
        {"the same texture", [](Renderer::Korrin& r, Texture& a, Texture&) { r.DrawTexturedRect(&a, Rect(2, 0, 2, 2), 0, 0, 1, 1); },
         12},
        {"another texture", [](Renderer::Korrin& r, Texture&, Texture& b) { r.DrawTexturedRect(&b, Rect(4, 0, 2, 2), 0, 0, 1, 1); },
         6},
        {"texturing off", [](Renderer::Korrin& r, Texture&, Texture&) { r.DrawFilledRect(Rect(6, 0, 2, 2)); }, 6},
        {"a clip starts", [](Renderer::Korrin& r, Texture&, Texture&) { r.StartClip(); }, 0},
        {"then a rectangle", [](Renderer::Korrin& r, Texture&, Texture&) { r.DrawFilledRect(Rect(8, 0, 2, 2)); }, 6},
        {"the clip ends", [](Renderer::Korrin& r, Texture&, Texture&) { r.EndClip(); }, 0},
        {"and another", [](Renderer::Korrin& r, Texture&, Texture&) { r.DrawFilledRect(Rect(10, 0, 2, 2)); }, 6},
        {"the end", [](Renderer::Korrin& r, Texture&, Texture&) { r.End(); }, 0},
    };
    renderer.Begin();
    // The region covers the whole view, so the batch is drawn because a clip starts, not because
    // something is cut off.
    renderer.SetClipRegion(Rect(0, 0, ViewWidth, ViewHeight));
    // The steps share one Begin and depend on their order, since each count follows from the state
    // the step before left.
    for (const Step& step : steps) {
        step.draw(renderer, red, blue);
        EXPECT_EQ(renderer.VertexCount(), step.waiting) << step.name;
    }
}

TEST_F(KorrinRendererGL, TwoTexturesInOneControlShowEachItsOwnColourAndATextureWithoutDataIsRed)
{
    Texture red = texture("tkRed");
    Texture blue = texture("tkBlue");
    // It has no engine texture behind it, which is the case checked with both draw calls below.
    Texture missing; // never loaded
    Skin::Base skin;
    skin.SetRender(&renderer);
    auto* canvas = new Controls::Canvas(&skin);
    canvas->SetSize(ViewWidth, ViewHeight);
    new TwoTextures(canvas, &red, &blue);
    canvas->RenderCanvas();
    // Both rectangles come from a single Render call. If the first were not drawn before the
    // second texture is bound, both would show the same colour.
    EXPECT_EQ(at(15, 15), KRN::Test::Red);
    EXPECT_EQ(at(45, 15), KRN::Test::Blue);

    // The buffer is not cleared in between; these two rectangles lie to the right of the earlier
    // ones.
    renderer.Begin();
    renderer.DrawTexturedRect(&missing, Rect(70, 10, 5, 5), 0, 0, 1, 1);
    renderer.DrawMaterialRect(&missing, "anything", Rect(80, 10, 5, 5), 0, 0, 1, 1);
    renderer.End();
    canvas->Release();
    EXPECT_EQ(at(72, 12), pixelOf(Colors::Red));
    EXPECT_EQ(at(82, 12), pixelOf(Colors::Red));
}

TEST_F(KorrinRendererGL, ATexturedRectangleIsTintedByTheDrawColourAndShowsTheTexturesPixels)
{
    Texture white = texture("tkWhite");
    Texture checker = texture("defaultTexture");
    // Loading also fills in the size from the engine's texture.
    EXPECT_EQ(Point(checker.width, checker.height), Point(64, 64));

    renderer.Begin();
    renderer.SetDrawColor(Color(0, 255, 0, 255));
    // The colour multiplies the texel: white times green gives green.
    renderer.DrawTexturedRect(&white, Rect(0, 0, 10, 10), 0, 0, 1, 1);
    renderer.SetDrawColor(Colors::White);
    // 64 pixels for 64 texels, so a screen pixel shows exactly one texel: x = 103 is texel 3 in
    // the first square and x = 111 is texel 11 in the second.
    renderer.DrawTexturedRect(&checker, Rect(100, 0, 64, 64), 0, 0, 1, 1);
    renderer.End();

    EXPECT_EQ(at(5, 5), KRN::Test::Green);
    // Magenta and white squares of eight pixels, magenta at the top left.
    const Pixel magenta{255, 0, 255, 255};
    EXPECT_EQ(at(103, 3), magenta);
    EXPECT_EQ(at(111, 3), KRN::Test::White);
    EXPECT_EQ(at(103, 11), KRN::Test::White);
    EXPECT_EQ(at(111, 11), magenta);
}

TEST_F(KorrinRendererGL, TheTextureScaleAnEngineMaterialLeftDoesNotReachTheToolkit)
{
    Texture checker = texture("defaultTexture");
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    // Stands for an engine material that scales its texture and leaves the matrix that way.
    glScalef(4.0f, 4.0f, 1.0f);

    renderer.Begin();
    // A quarter of the texture, 16 texels, on 16 pixels keeps the squares eight pixels wide. With
    // the scale of 4 still active the whole texture would be squeezed in and the squares would be
    // two pixels wide, so (11, 3) would be magenta instead of white.
    renderer.DrawTexturedRect(&checker, Rect(0, 0, 16, 16), 0, 0, 0.25f, 0.25f);
    renderer.End();
    // The scale was set by this test, so it is taken back here, and the matrix mode with it,
    // before other tests run.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);

    const Pixel magenta{255, 0, 255, 255};
    EXPECT_EQ(at(3, 3), magenta);
    EXPECT_EQ(at(11, 3), KRN::Test::White);
    EXPECT_EQ(at(3, 11), KRN::Test::White);
}

TEST_F(KorrinRendererGL, AMaterialRectangleDrawsWhatWaitsInTheCurrentColourWhateverTheMaterial)
{
    Texture white = texture("tkWhite");
    renderer.Begin();
    renderer.SetDrawColor(Color(255, 0, 0, 255));
    renderer.DrawTexturedRect(&white, Rect(0, 0, 10, 10), 0, 0, 1, 1);
    // The first rectangle was queued while the colour was red and is still waiting. The material
    // call draws it together with its own, and both come out blue.
    renderer.SetDrawColor(Color(0, 0, 255, 255));
    // The name matches no material, and the rectangle is drawn all the same.
    renderer.DrawMaterialRect(&white, "noSuchMaterial", Rect(20, 0, 10, 10), 0, 0, 1, 1);
    EXPECT_EQ(renderer.VertexCount(), 0) << "drawn at once";
    renderer.End();

    EXPECT_EQ(at(5, 5), KRN::Test::Blue);
    EXPECT_EQ(at(25, 5), KRN::Test::Blue);
}

TEST_F(KorrinRendererGL, TextIsMeasuredByTheEngineFontAndDrawnInItsOwnColoursInsideItsBox)
{
    const KRN::Font* engine = Singleton<KRN::FontManager>::instance()->get(KRN::FixedSymbolize("editorFont"));
    ASSERT_NE(engine, nullptr);
    float* vertices = nullptr;
    unsigned short* indices = nullptr;
    unsigned vertexCount = 0, indexCount = 0;
    KRN::V2f size;
    // The engine is asked directly for the size of the same text, as the reference for the
    // toolkit's measurement. It hands out two arrays that the caller has to delete.
    engine->getRenderDataForString("Abc", &vertices, &vertexCount, &indices, &indexCount, &size, 0, true,
                                   KRN::Geometry::Alignment(1), false, -1.0f);
    delete[] vertices;
    delete[] indices;

    Font font; // the editor font, loaded at its first use
    const Point measured = renderer.MeasureText(&font, "Abc");
    // The engine's size is fractional and is cut down to whole pixels.
    EXPECT_EQ(measured, Point(int(size.x), int(size.y)));
    EXPECT_GT(measured.x, 10);
    EXPECT_EQ(font.size, float(engine->size()));
    EXPECT_EQ(renderer.MeasureText(nullptr, "Abc"), measured) << "the default font is the editor font";

    const Point pos(20, 30);
    renderer.Begin();
    // Red on purpose: if the draw colour reached the glyphs, their three colour channels would
    // differ and be counted as tinted.
    renderer.SetDrawColor(Colors::Red);
    renderer.RenderText(&font, pos, "Abc");
    renderer.End();

    int lit = 0, bright = 0, outside = 0, tinted = 0;
    const std::vector<Pixel> pixels = view();
    for (int y = 0; y < ViewHeight; ++y)
        for (int x = 0; x < ViewWidth; ++x) {
            const Pixel& p = pixels[size_t(y * ViewWidth + x)];
            if (black(p))
                continue;
            ++lit;
            // Requires some strong pixels, so that a faint smear of glyph edges is not enough to
            // pass.
            bright += p[0] > 200;
            tinted += p[0] != p[1] || p[1] != p[2];
            // The box includes its left and top edge but not its right and bottom one, like the
            // rectangles above.
            outside += x < pos.x || x >= pos.x + measured.x || y < pos.y || y >= pos.y + measured.y;
        }
    // Without a minimum of lit pixels the two zero counts below would also hold for text that was
    // never drawn.
    EXPECT_GT(lit, 20);
    EXPECT_GT(bright, 5);
    EXPECT_EQ(tinted, 0) << "glyphs in the font's white, not the draw colour";
    EXPECT_EQ(outside, 0);
}

TEST_F(KorrinRendererGL, AFontWithoutEngineDataMeasuresNothingAndDrawsNothing)
{
    // The suite loads the editor font only: no default font stands in.
    Font font{"noSuchFont", 16.0f, nullptr};
    // An unknown font gives a size of zero and no failure, so layout code can go on with it.
    EXPECT_EQ(renderer.MeasureText(&font, "Abc"), Point(0, 0));
    renderer.Begin();
    renderer.RenderText(&font, Point(10, 10), "Abc");
    renderer.End();
    for (const Pixel& p : view())
        ASSERT_TRUE(black(p));
}

TEST_F(KorrinRendererGL, FreeingTexturesAndFontsLeavesThemToTheEngine)
{
    Texture red = texture("tkRed");
    Font font;
    renderer.LoadFont(&font);
    // Remembered before the free calls, to compare the toolkit objects with afterwards.
    KRN::Font* engineFont = font.data;
    KRN::Texture* engineTexture = red.data;
    renderer.FreeTexture(&red);
    renderer.FreeFont(&font);
    EXPECT_EQ(red.data, engineTexture);
    EXPECT_EQ(font.data, engineFont);

    // The same pointer alone would not prove that the texture still exists, so it is drawn once
    // more after being freed.
    renderer.Begin();
    renderer.DrawTexturedRect(&red, Rect(0, 0, 4, 4), 0, 0, 1, 1);
    renderer.End();
    EXPECT_EQ(at(1, 1), KRN::Test::Red);
}

TEST_F(KorrinRendererGL, EndLeavesTheStateTheEnginesFrameExpects)
{
    auto integer = [](GLenum name) {
        GLint v = 0;
        glGetIntegerv(name, &v);
        return v;
    };
    // Unusual numbers, so that the box found at the end can only be this one and not a default or
    // the clip set below.
    glScissor(1, 2, 3, 4);
    glMatrixMode(GL_TEXTURE); // where the engine's materials leave it
    // Taken before Begin: equal depths afterwards mean that each matrix pushed was also popped.
    const GLint depths[3] = {integer(GL_MODELVIEW_STACK_DEPTH), integer(GL_PROJECTION_STACK_DEPTH),
                             integer(GL_TEXTURE_STACK_DEPTH)};
    Texture red = texture("tkRed");

    renderer.Begin();
    renderer.SetClipRegion(Rect(0, 0, 50, 50));
    // The clip is deliberately still open when End is called, so End has to bring back the scissor
    // box by itself.
    renderer.StartClip();
    // Texture, text and plain rectangle are mixed so that the renderer has to switch its texture,
    // array and blend states before End.
    renderer.DrawTexturedRect(&red, Rect(0, 0, 4, 4), 0, 0, 1, 1);
    renderer.RenderText(nullptr, Point(10, 10), "Abc");
    renderer.DrawFilledRect(Rect(0, 0, 4, 4));
    renderer.End();

    EXPECT_EQ(integer(GL_MODELVIEW_STACK_DEPTH), depths[0]);
    EXPECT_EQ(integer(GL_PROJECTION_STACK_DEPTH), depths[1]);
    EXPECT_EQ(integer(GL_TEXTURE_STACK_DEPTH), depths[2]);
    // The matrix mode is not put back to what it was. It was GL_TEXTURE before Begin and has to be
    // GL_MODELVIEW after End.
    EXPECT_EQ(integer(GL_MATRIX_MODE), GL_MODELVIEW);
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), 0);
    EXPECT_EQ(integer(GL_ARRAY_BUFFER_BINDING), 0);
    EXPECT_EQ(integer(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
    for (GLenum off : {GLenum(GL_BLEND), GLenum(GL_TEXTURE_2D), GLenum(GL_VERTEX_ARRAY),
                       GLenum(GL_TEXTURE_COORD_ARRAY), GLenum(GL_COLOR_ARRAY)})
        EXPECT_FALSE(glIsEnabled(off)) << std::hex << off;
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ((std::array<GLint, 4>{box[0], box[1], box[2], box[3]}), (std::array<GLint, 4>{1, 2, 3, 4}));
    // glGetError reports errors recorded since the last query, so this covers the calls made
    // during the drawing too.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(KorrinRendererGL, CursorCodesShowTheirSystemCursorOnTheWindowAndNothingWithoutOne)
{
    KRN::RenderContext* context = Singleton<KRN::RenderContext>::instance();
    Platform::SetCursor(CursorType::Beam);
    // While the context is headless the shape on it stays the arrow, but the toolkit still
    // remembers the code that was asked for.
    EXPECT_EQ(context->cursorShape(), KRN::CursorShape::Arrow) << "no window";
    EXPECT_EQ(Platform::GetCursor(), CursorType::Beam);

    // From here on a real window of 64 by 64 is opened, because the shapes can be checked only on
    // one.
    context->setHeadless(false);
    context->useVerticalSync(false);
    context->setFullscreen(false);
    context->setWindowSize(KRN::V2u(64, 64));
    context->init();
    ASSERT_TRUE(context->isOpen());
    struct Case {
        unsigned char code;
        KRN::CursorShape shape;
    };
    // Several codes may share one system shape: 9 and 12 both give the vertical size cursor.
    const Case cases[] = {{1, KRN::CursorShape::Text},           {3, KRN::CursorShape::SizeAll},
                          {8, KRN::CursorShape::SizeHorizontal}, {9, KRN::CursorShape::SizeVertical},
                          {12, KRN::CursorShape::SizeVertical},  {14, KRN::CursorShape::NotAllowed},
                          {15, KRN::CursorShape::Arrow}};
    for (const Case& c : cases) {
        Platform::SetCursor(c.code);
        EXPECT_EQ(context->cursorShape(), c.shape) << "code " << int(c.code);
    }
    Platform::SetCursor(CursorType::Beam);
    // Hiding lasts only until the mouse moves, and the movement reported below ends it.
    Platform::SetCursorHidden(true);
    EXPECT_TRUE(context->window().cursorHiddenUntilMoved());
    context->window().mouseMoved();
    EXPECT_FALSE(context->window().cursorHiddenUntilMoved());

    Platform::SetCursor(CursorType::Normal);
    // The test opened a window of its own, so it closes it and returns to headless. The GL context
    // of the suite is then asked for again, since TearDown and later tests still make GL calls.
    context->shutdown();
    context->setHeadless(true);
    ASSERT_TRUE(KRN::Test::GLTestContext::ensure());
}

TEST_F(KorrinRendererGL, TheClipboardTakesTextAndAnEmptyTextLeavesItAsItIs)
{
    EXPECT_TRUE(Platform::SetClipboardText("abc"));
    EXPECT_EQ(Platform::GetClipboardText(), "abc");
    // An empty text is refused with false, and the "abc" set before must still be there.
    EXPECT_FALSE(Platform::SetClipboardText(""));
    EXPECT_EQ(Platform::GetClipboardText(), "abc");
}

TEST_F(KorrinRendererGL, AnImagePanelShowsItsTextureTintedAndOneWithoutATextureIsRed)
{
    Skin::Base skin;
    skin.SetRender(&renderer);
    auto* canvas = new Controls::Canvas(&skin);
    canvas->SetSize(ViewWidth, ViewHeight);
    auto* empty = new Controls::ImagePanel(canvas);
    empty->SetBounds(10, 10, 20, 20);
    auto* tinted = new Controls::ImagePanel(canvas);
    // The texture is found by its name in the engine's manager. The panel without this call is the
    // red case.
    tinted->SetImage("tkWhite");
    tinted->SizeToContents();
    // SizeToContents takes over the 2 by 2 texels of the texture, which is why the bounds are set
    // again afterwards.
    EXPECT_EQ(tinted->GetBounds(), Rect(0, 0, 2, 2)) << "the engine texture's size";
    tinted->SetBounds(40, 10, 20, 20);
    // White texels multiplied by green give pure green, so the tint can be read off directly.
    tinted->SetDrawColor(Color(0, 255, 0, 255));
    canvas->RenderCanvas();
    EXPECT_EQ(at(10, 10), pixelOf(Colors::Red));
    // Together with the corner above this spans the whole panel, 10 to 29 in both directions; x =
    // 30 is the first pixel outside.
    EXPECT_EQ(at(29, 29), pixelOf(Colors::Red));
    EXPECT_TRUE(black(at(30, 20))) << "only over the panel";
    // Two texels stretched over 20 pixels: their middles are pure.
    EXPECT_EQ(at(45, 15), KRN::Test::Green);
    EXPECT_EQ(at(54, 24), KRN::Test::Green);
    canvas->Release();
}
