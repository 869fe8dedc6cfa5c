// Bitmap fonts without a GL context: reading BMFont files, laying text out
// into quads, markup, kerning, alignment, the 16-bit index limit and the
// expansion of "{mapping}" tokens.
#include "graphics/Font.h"
#include "graphics/FontManager.h"

#include "GraphicsTestSupport.h"
#include "common/InputTestSupport.h"
#include "core/Enum.h"
#include "input/InputManager.h"
#include "input/MappingManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace KRN;

namespace {

std::string fontFixture(const char* name) { return KRN::Test::graphicsFixture("fonts/") + name; }

// One glyph's quad as laid out: corners (left, top), (right, top),
// (right, bottom), (left, bottom) and their texture coordinates.
struct Quad {
    float left, top, right, bottom;
    float uL, vT, uR, vB;
};

struct Laid {
    unsigned count = 0;
    V2f size{-1.0f, -1.0f};
    std::vector<float> vertices;
    std::vector<unsigned short> indices;
    unsigned stride = 4;

    Quad quad(unsigned glyph) const
    {
        const float* v = &vertices[size_t(glyph) * 4 * stride];
        const unsigned uv = stride - 2;
        return {v[0], v[1], v[stride], v[2 * stride + 1], v[uv], v[uv + 1], v[stride + uv], v[2 * stride + uv + 1]};
    }
};

class FontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Font::Def def;
        def.filename = FixedSymbolize(fontFixture("layout.fnt").c_str());
        font = std::make_unique<Font>(FixedSymbolize("layout"), def);
        ASSERT_TRUE(font->loadFromFile(def.filename.c_str()));
    }

    Laid lay(const std::string& text, int tracking = 0, bool plain = false,
             Geometry::Alignment alignment = Geometry::Left, bool withDepth = false, float depth = 0.0f,
             unsigned short baseIndex = 0) const
    {
        Laid out;
        out.stride = withDepth ? 5 : 4;
        out.vertices.assign(size_t(font->getNumVertices(text)) * out.stride, -12345.0f);
        out.indices.assign(font->getNumIndices(text), 0xBEEF);
        out.count = font->renderIntoVertices(text, out.vertices.data(), out.indices.data(), baseIndex, &out.size,
                                             tracking, plain, alignment, withDepth, depth);
        return out;
    }

    std::unique_ptr<Font> font;
};

TEST_F(FontTest, ReadsTheFileKeepingTheFirstOfRepeatedGlyphsAndNames)
{
    EXPECT_EQ(font->size(), 9);
    EXPECT_EQ(font->lineHeight(), 10);
    EXPECT_EQ(font->base(), 8);
    EXPECT_EQ(font->scaleW(), 64);
    EXPECT_EQ(font->scaleH(), 32);
    // "2,3" halved and rounded down.
    EXPECT_EQ(font->spacing(), V2f(1.0f, 1.0f));
    EXPECT_EQ(font->glyphs().size(), 10u);
    ASSERT_NE(font->glyph('A'), nullptr);
    EXPECT_EQ(font->glyph('A')->x, 10.0f);
    EXPECT_EQ(font->glyph('A')->xadvance, 7u);
    ASSERT_EQ(font->namedGlyphs().count("AB"), 1u);
    EXPECT_EQ(font->namedGlyphs().at("AB"), 9733);
    // Kerning lives with the second glyph, keyed by the first; a repeated pair overwrites.
    EXPECT_EQ(font->glyph('V')->kerning, (std::map<uint32_t, int32_t>{{65u, -2}}));
    EXPECT_EQ(font->glyph('B')->kerning, (std::map<uint32_t, int32_t>{{86u, 3}}));
    EXPECT_TRUE(font->glyph('A')->kerning.empty());
}

TEST_F(FontTest, EmptyTextDrawsNothingAndIsOneLineHigh)
{
    Laid out = lay("");
    EXPECT_EQ(out.count, 0u);
    EXPECT_EQ(out.size, V2f(0.0f, 10.0f));
}

TEST_F(FontTest, LineBreaksMeasureOneLineHeightEach)
{
    struct Case {
        const char* text;
        bool plain;
        unsigned glyphs;
        float height;
    };
    const Case cases[] = {
        {"A\nA", false, 2, 20}, {"A\\nA", false, 2, 20}, {"A\\NA", false, 2, 20}, {"A\n", false, 1, 20},
        {"A\n\nA", false, 2, 30},
        // Plain text: the backslash and the n are drawn, a line feed has no glyph.
        {"A\\nA", true, 4, 10}, {"A\nA", true, 2, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Laid out = lay(c.text, 0, c.plain);
        EXPECT_EQ(out.count, c.glyphs);
        EXPECT_EQ(out.size.y, c.height);
    }
    // The second line starts at the left, one line height down.
    Laid two = lay("AV\nA");
    EXPECT_EQ(two.quad(2).left, 0.0f);
    EXPECT_EQ(two.quad(2).top, -10.0f - 1.0f);
    EXPECT_EQ(two.size.x, 7.0f - 2.0f + 6.0f);
}

TEST_F(FontTest, KerningAppliesToThePairInTheFileOnly)
{
    const float aAdvance = 7, vOffset = 1, aOffset = 0, vAdvance = 6;
    // A then V: V moves by the pair's -2.
    EXPECT_EQ(lay("AV").quad(1).left, aAdvance + vOffset - 2);
    // V then A: no pair.
    EXPECT_EQ(lay("VA").quad(1).left, vAdvance + aOffset);
    // The first glyph of a text has nothing before it.
    EXPECT_EQ(lay("V").quad(0).left, vOffset);
    // Nor has the first glyph of a line.
    EXPECT_EQ(lay("A\nV").quad(1).left, vOffset);
    // The kerning moves the pen, so the text is narrower by it.
    EXPECT_EQ(lay("AV").size.x, aAdvance - 2 + vAdvance);
}

TEST_F(FontTest, TrackingAddsBeforeEveryGlyphOfEveryLine)
{
    Laid out = lay("AA\nA", 3);
    EXPECT_EQ(out.quad(0).left, 3.0f);
    EXPECT_EQ(out.quad(1).left, 3.0f + 7.0f + 3.0f);
    EXPECT_EQ(out.quad(2).left, 3.0f);
    EXPECT_EQ(out.size.x, 2 * (3.0f + 7.0f));
}

TEST_F(FontTest, NegativeAdvancesMoveThePenBackInsteadOfWrapping)
{
    Laid out = lay("AA", -10);
    EXPECT_EQ(out.quad(0).left, -10.0f);
    EXPECT_EQ(out.quad(1).left, -10.0f + (7.0f - 10.0f));
    EXPECT_EQ(out.size.x, 0.0f);
}

TEST_F(FontTest, NamedGlyphsAndEscapes)
{
    struct Case {
        const char* text;
        std::vector<float> lefts; // of the drawn glyphs, in order
    };
    const Case cases[] = {
        {"<AB>", {0}},                  // the star, one glyph for four bytes
        {"<AB>A", {0, 10}},             // the pen moves by the star's advance
        {"<AB", {0, 6, 6 + 7 + 1}},     // no ">": "<", then A and B as letters
        {"<CD>", {0}},                  // unknown name: "<" is drawn; C, D and ">" have no glyphs
        {"\\\\A", {0, 4}},              // a doubled backslash draws one
        {"A\\", {0, 7}},                // a backslash at the end is drawn
        {"\\A", {0, 4}},                // before anything but n, N or another backslash too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Laid out = lay(c.text);
        ASSERT_EQ(out.count, c.lefts.size());
        for (unsigned g = 0; g < out.count; ++g)
            EXPECT_EQ(out.quad(g).left, c.lefts[g]) << "glyph " << g;
    }
    // The named glyph's quad is the star's rectangle.
    Laid star = lay("<AB>");
    EXPECT_EQ(star.quad(0).uR, (20.0f + 9.0f) / 64.0f);
    // Plain text draws the brackets and letters as they are.
    EXPECT_EQ(lay("<AB>", 0, true).count, 3u);
}

TEST_F(FontTest, CharactersBeyondAsciiDrawOneQuadAndInvalidBytesNothing)
{
    Laid accent = lay("A\xc3\xa9" "A");
    ASSERT_EQ(accent.count, 3u);
    EXPECT_EQ(accent.quad(1).left, 7.0f);
    EXPECT_EQ(accent.quad(1).uL, (10.0f - 2.0f) / 64.0f);
    EXPECT_EQ(accent.quad(2).left, 7.0f + 6.0f);
    // A lone continuation byte, a byte 0xFF and characters without a glyph take no room.
    Laid skipped = lay(std::string("A\x80\xffz\x01", 5) + std::string(1, '\0') + "A");
    ASSERT_EQ(skipped.count, 2u);
    EXPECT_EQ(skipped.quad(1).left, 7.0f);
}

TEST_F(FontTest, QuadsCarryPositionsTextureCoordinatesAndIndices)
{
    // "z" has no glyph: its room in the buffers stays untouched.
    Laid out = lay("AVz", 0, false, Geometry::Left, true, 0.25f, 8);
    ASSERT_EQ(out.count, 2u);
    const Quad a = out.quad(0);
    EXPECT_EQ(a.left, 0.0f);
    EXPECT_EQ(a.top, -1.0f);
    EXPECT_EQ(a.right, 6.0f);
    EXPECT_EQ(a.bottom, -9.0f);
    // Spacing (1, 1) widens the rectangle to the left and the top by two pixels.
    EXPECT_FLOAT_EQ(a.uL, 8.0f / 64.0f);
    EXPECT_FLOAT_EQ(a.uR, 16.0f / 64.0f);
    EXPECT_FLOAT_EQ(a.vT, 2.0f / 32.0f);
    EXPECT_FLOAT_EQ(a.vB, 12.0f / 32.0f);
    // Every vertex has the depth third.
    for (unsigned vertex = 0; vertex < 8; ++vertex)
        EXPECT_EQ(out.vertices[vertex * 5 + 2], 0.25f);
    const std::vector<unsigned short> expected = {8, 9, 10, 8, 11, 10, 12, 13, 14, 12, 15, 14};
    EXPECT_EQ(std::vector<unsigned short>(out.indices.begin(), out.indices.begin() + 12), expected);
    // Nothing past the glyphs drawn is written.
    EXPECT_EQ(out.indices[12], 0xBEEF);
}

TEST_F(FontTest, AlignmentMovesTheWholeBlock)
{
    // Two lines: "AV" (11 wide) over "A" (7 wide); the block is 11 x 20.
    struct Case {
        Geometry::Alignment alignment;
        float dx, dy;
    };
    const Case cases[] = {
        {Geometry::Center, -5, 10},  {Geometry::Left, 0, 0},       {Geometry::Top, 0, 20},
        {Geometry::Right, -11, 0},   {Geometry::Bottom, 0, 0},     {Geometry::TopLeft, 0, 20},
        {Geometry::TopRight, -11, 20}, {Geometry::BottomLeft, 0, 0}, {Geometry::BottomRight, -11, 0},
    };
    const Laid plain = lay("AV\nA");
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.alignment));
        Laid out = lay("AV\nA", 0, false, c.alignment);
        ASSERT_EQ(out.count, 3u);
        EXPECT_EQ(out.size, V2f(11.0f, 20.0f));
        // Both lines move alike: lines are not aligned one by one.
        for (unsigned g = 0; g < 3; ++g) {
            EXPECT_EQ(out.quad(g).left, plain.quad(g).left + c.dx);
            EXPECT_EQ(out.quad(g).top, plain.quad(g).top + c.dy);
        }
    }
}

TEST_F(FontTest, LayoutStopsWhereSixteenBitIndicesEnd)
{
    KRN::Test::LogCapture log;
    const std::string text(20000, 'A');
    Laid out = lay(text);
    EXPECT_EQ(out.count, 16384u);
    EXPECT_EQ(out.indices[16383 * 6 + 4], 65535);
    EXPECT_EQ(out.indices[16384 * 6], 0xBEEF);
    EXPECT_NE(log.text().find("text cut after 16384 glyphs"), std::string::npos);

    // From a base index near the end, only what still fits.
    EXPECT_EQ(lay("AAA", 0, false, Geometry::Left, false, 0, 65532).count, 1u);
    EXPECT_EQ(lay("AAA", 0, false, Geometry::Left, false, 0, 65533).count, 0u);
}

TEST_F(FontTest, RenderDataForStringAllocatesForTheExpandedText)
{
    float* vertices = nullptr;
    unsigned short* indices = nullptr;
    unsigned vertexCount = 0, indexCount = 0;
    V2f size;
    font->getRenderDataForString("AV\\nB", &vertices, &vertexCount, &indices, &indexCount, &size, 0, false,
                                 Geometry::Center, true, 0.5f);
    EXPECT_EQ(vertexCount, 12u);
    EXPECT_EQ(indexCount, 18u);
    EXPECT_EQ(size, V2f(11.0f, 20.0f));
    EXPECT_EQ(vertices[2], 0.5f);
    delete[] vertices;
    delete[] indices;
}

TEST(FontFileTest, MissingOrWrongFilesGiveAFontThatDrawsNothing)
{
    KRN::Test::LogCapture log;
    const std::string dir = KRN::Test::makeTempDir("fonts");
    KRN::Test::writeFile(dir + "/other.fnt", "<notafont><chars><char id=\"65\" width=\"5\" /></chars></notafont>");
    KRN::Test::writeFile(dir + "/broken.fnt", "<font><chars>");
    for (const std::string& path : {dir + "/missing.fnt", dir + "/other.fnt", dir + "/broken.fnt"}) {
        Font font(FixedSymbolize("f"), Font::Def());
        EXPECT_FALSE(font.loadFromFile(path.c_str())) << path;
        float vertices[16];
        unsigned short indices[6];
        EXPECT_EQ(font.renderIntoVertices("A", vertices, indices, 0, nullptr, 0, false, Geometry::Left, false, 0), 0u);
    }
    EXPECT_NE(log.text().find("skipping missing file '" + dir + "/missing.fnt'"), std::string::npos);
    // A malformed file outside the shipped data is outside input: logged, not fatal.
    EXPECT_NE(log.text().find("skipping malformed file '" + dir + "/broken.fnt'"), std::string::npos);
}

// Tokens naming input mappings, against a real input manager and mappings.
class FontTokenTest : public KRN::Test::InputTest {
protected:
    void SetUp() override
    {
        KRN::Test::InputTest::SetUp();
        Enum::preMain();
        font = std::make_unique<Font>(FixedSymbolize("tokens"), Font::Def());
        mappings()->addMapping("flap", 0, Joy::Cross, Joy::AxisNone, Key::SPACE, Mouse::None);
        mappings()->addMapping("grab", 0, Joy::None, Joy::AxisNone, Key::Code('g'), Mouse::Right);
        mappings()->addMapping("dash", 1, Joy::None, Joy::AxisNone, Key::Code('d'), Mouse::None);
        mappings()->addMapping("pause", 0, Joy::Start, Joy::AxisNone, Key::NONE, Mouse::None);
    }

    static MappingManager* mappings() { return Singleton<MappingManager>::instance(); }

    std::unique_ptr<Font> font;
};

TEST_F(FontTokenTest, TokensShowTheBoundKeyOrTheTokenItself)
{
    ASSERT_FALSE(Singleton<InputManager>::instance()->gamepadConnected(0));
    struct Case {
        const char* text;
        const char* expanded;
    };
    const Case cases[] = {
        {"Press {flap} to fly", "Press SPACE to fly"},
        {"{FLAP}", "SPACE"},         // the token is lower-cased before the look-up
        {"{grab}", "RIGHT"},         // a mouse button before a key
        {"{dash}", "DASH"},          // player 1's mapping does not count
        {"{pause}", "PAUSE"},        // a button without a pad does not count either
        {"{nothing}", "NOTHING"},    // no mapping: the token upper-cased
        {"{flap", "{flap"},          // no closing brace: left as it is
        {"a{}b", "ab"},              // empty braces: the empty mapping's label, nothing
        {"{}{flap}", "SPACE"},       // ... and the text after them is still expanded
        {"{{flap}", "{FLAP"},        // the token runs from the first brace
        {"{flap}{grab}!", "SPACERIGHT!"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(font->expandString(c.text), c.expanded) << c.text;
}

TEST_F(FontTokenTest, AConnectedPadShowsTheBoundButton)
{
    pads->plug("pad", Recorded::pad(0x1234, 20, 6));
    detect();
    ASSERT_TRUE(Singleton<InputManager>::instance()->gamepadConnected(0));
    EXPECT_EQ(font->expandString("{flap} or {pause}"), "CROSS or START");
    // Without a button the key still shows.
    EXPECT_EQ(font->expandString("{grab}"), "RIGHT");
}

} // namespace
