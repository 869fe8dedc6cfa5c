// The default font drawn through GL: every pixel of laid-out text is the
// coverage of its glyph on the font's page, so the file's rectangles and
// offsets, the layout and the texture coordinates agree.
#include "graphics/FontManager.h"
#include "graphics/TextureManager.h"

#include "GraphicsTestSupport.h"
#include "common/GLTestContext.h"
#include "platform/os/System.h"

#include <stb_image.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace KRN;

namespace {

// Lays out a line of text with the default font, draws its quads into an offscreen target and
// checks the result pixel by pixel against the font's page image. The fixture loads page and font
// through their managers, and draw() turns the layout into red values. The test decodes the page
// again on its own and works out from the quads which page pixel belongs where. Width and Height
// size the target, the projection and the pixel arrays alike, keeping one layout unit to one
// pixel.
constexpr int Width = 256, Height = 64;

class FontDrawing : public KRN::Test::GLTest {
protected:
    void SetUp() override
    {
        KRN::Test::GLTest::SetUp();
        const std::string global = System::globalResourcePath().c_str();
        pagePath = global + "textures/fonts/default.png";
        Texture::Def page;
        page.filename = FixedSymbolize(pagePath.c_str());
        // The page goes in before the font and under the same name, so that the font has a texture
        // to find.
        ASSERT_NE(textures->load(name, &page), nullptr);
        Font::Def def;
        def.filename = FixedSymbolize((global + "fonts/default.fnt").c_str());
        font = fonts->load(name, &def);
        ASSERT_NE(font, nullptr);
        ASSERT_NE(font->texture(), nullptr);
    }

    void TearDown() override
    {
        // Fonts go before the textures they point at, the reverse of loading.
        fonts->shutdown();
        textures->shutdown();
        KRN::Test::GLTest::TearDown();
    }

    // Draws the laid-out quads with fixed-function GL, layout units as
    // pixels, the origin at the top-left corner; returns the red channel,
    // rows from the bottom.
    std::vector<int> draw(const std::vector<float>& vertices, const std::vector<unsigned short>& indices,
                          unsigned glyphs)
    {
        KRN::Test::OffscreenTarget target(Width, Height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Layout y runs from 0 down to -Height: a vertex at y = -10 lands 54 rows above the bottom
        // edge.
        glOrtho(0, Width, -Height, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, font->texture()->glTexture());
        glEnable(GL_BLEND);
        // Over black, red comes out as the page's red times its alpha, which is the coverage
        // wherever the page is white.
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(1, 1, 1, 1);
        glBegin(GL_TRIANGLES);
        for (unsigned i = 0; i < glyphs * 6; ++i) {
            const float* v = &vertices[size_t(indices[i]) * 4];
            glTexCoord2f(v[2], v[3]);
            glVertex2f(v[0], v[1]);
        }
        glEnd();
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, 0);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();

        std::vector<unsigned char> rgba(size_t(Width) * Height * 4);
        glReadPixels(0, 0, Width, Height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        std::vector<int> red(size_t(Width) * Height);
        for (size_t p = 0; p < red.size(); ++p)
            red[p] = rgba[p * 4];
        return red;
    }

    const FixedSymbol name = FixedSymbolize("defaultFont");
    TextureManager* textures = Singleton<TextureManager>::instance();
    FontManager* fonts = Singleton<FontManager>::instance();
    Font* font = nullptr;
    std::string pagePath;
};

TEST_F(FontDrawing, DrawnTextIsTheGlyphCoverageOfThePage)
{
    const std::string text = "Hello, Tarnvale! <right> 42";
    std::vector<float> vertices(size_t(font->getNumVertices(text)) * 4);
    std::vector<unsigned short> indices(font->getNumIndices(text));
    V2f size;
    const unsigned glyphs = font->renderIntoVertices(text, vertices.data(), indices.data(), 0, &size, 0, false,
                                                     Geometry::Left, false, 0.0f);
    ASSERT_EQ(glyphs, 21u); // blanks are empty quads; "<right>" is one
    ASSERT_LE(size.x, float(Width));
    const std::vector<int> drawn = draw(vertices, indices, glyphs);

    int width = 0, height = 0, channels = 0;
    unsigned char* page = stbi_load(pagePath.c_str(), &width, &height, &channels, 4);
    ASSERT_NE(page, nullptr);
    auto coverage = [&](int x, int y) { return int(page[(size_t(y) * width + x) * 4 + 3]); };

    // Which window pixels each quad covers (rows from the bottom), and what
    // the page says they hold. Pixels under two quads are left out.
    std::vector<int> owners(drawn.size(), 0), expected(drawn.size(), 0);
    unsigned compared = 0, inked = 0;
    for (unsigned g = 0; g < glyphs; ++g) {
        // Four vertices of x, y, u, v make 16 floats a glyph. Vertex 0 is the top-left corner,
        // v[4] the right edge, v[9] the bottom edge.
        const float* v = &vertices[size_t(g) * 16];
        const int left = int(v[0]), top = int(v[1]);
        const int w = int(v[4] - v[0]), h = int(v[1] - v[9]);
        // Adding a half rounds to the nearest page pixel; 36.9999 would otherwise truncate to 36.
        const int pageX = int(v[2] * width + 0.5f), pageY = int(v[3] * height + 0.5f);
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                // Page rows count down and window rows up: with top = -3, the quad's first row is
                // 64 - 3 - 0 - 1 = 60.
                const int x = left + i, row = Height + top - j - 1;
                ASSERT_TRUE(x >= 0 && x < Width && row >= 0 && row < Height) << "glyph " << g;
                owners[size_t(row) * Width + x] += 1;
                expected[size_t(row) * Width + x] = coverage(pageX + i, pageY + j);
            }
    }
    stbi_image_free(page);
    for (size_t p = 0; p < drawn.size(); ++p) {
        // Blending mixes overlapping quads, while expected keeps just the last one's value. Pixels
        // under no quad stay in with 0 expected, so stray ink fails too.
        if (owners[p] > 1)
            continue;
        ++compared;
        inked += expected[p] > 128;
        EXPECT_LE(std::abs(drawn[p] - expected[p]), 2) << "pixel " << p % Width << ", " << p / Width;
    }
    // An empty page would match an empty drawing, so more than 8192 of the 16384 pixels must be
    // compared and over 200 of them well covered.
    EXPECT_GT(compared, drawn.size() / 2);
    EXPECT_GT(inked, 200u);
}

} // namespace
