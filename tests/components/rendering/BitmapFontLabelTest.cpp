// Bitmap-font labels without a GL context: what the layout puts into the
// label's buffers and when it runs. The test font "layout" (line height 10:
// "A" advances 7, "B" 6) gives exact figures; the default font has every
// letter.
#include "RenderingTest.h"

#include "platform/os/System.h"

#include <memory>
#include <string>
#include <vector>

using namespace KRN;

namespace KRN::Test {

// Shows its text twice: the layout asks displayText, not the stored text.
class TwiceLabel : public BitmapFontLabel {
    // FrameDraw is the stage that draw() runs below, so this label is laid out by the same call as
    // a plain one.
    KRN_COMPONENT(TwiceLabel, BitmapFontLabel, UpdateStage::FrameDraw)
public:
    // Adds no fields, so the font and text attributes load as for the base, and a saved def can be
    // read as the base's Def.
    struct Def : BitmapFontLabel::Def {};

    const std::string& displayText() const override
    {
        // The caller gets a reference, so the doubled text has to live in a member; mutable lets
        // this const method fill it. The next call overwrites it.
        m_shown = text() + text();
        return m_shown;
    }

private:
    mutable std::string m_shown;
};

KRN_REGISTER_COMPONENT(TwiceLabel)

} // namespace KRN::Test

namespace {

// Makes labels on nodes of their own and reads the layout straight from their buffers: four
// vertices a glyph, five floats a vertex, six indices a glyph.
class LabelTest : public KRN::Test::FontRenderingTest {
protected:
    void SetUp() override
    {
        FontRenderingTest::SetUp();
        // The start-up's: the default name and the editor's font.
        Font::Def def;
        def.filename = FixedSymbolize((std::string(System::globalResourcePath().c_str()) + "fonts/default.fnt").c_str());
        // The name matters: labels whose own font is missing fall back to "defaultFont".
        defaultFont = Singleton<FontManager>::instance()->load(FixedSymbolize("defaultFont"), &def);
        ASSERT_NE(defaultFont, nullptr);
        ASSERT_GT(defaultFont->lineHeight(), 0);
    }

    BitmapFontLabel* label(const std::string& attributes)
    {
        // The counter gives each label's node its own name, as one test may load several.
        const std::string xml = "<node name=\"l" + std::to_string(++made) + "\"><BitmapFontLabel " + attributes +
                                "/></node>";
        return loadRenderer<BitmapFontLabel>(xml.c_str());
    }

    // One run of the stage serves all labels loaded so far, so a test can load several and draw
    // once.
    static void draw() { ComponentManager::updateComponents(UpdateStage::FrameDraw); }

    // Corner k (0 top left, 1 top right, 2 bottom right, 3 bottom left) of glyph g.
    static V2f corner(const BitmapFontLabel* l, unsigned g, unsigned k)
    {
        // Corner 2 of glyph 1 is vertex 6 and starts at float 30.
        const float* v = &l->vertexBuffer()[(size_t(g) * 4 + k) * 5];
        return V2f(v[0], v[1]);
    }

    static std::vector<float> laidOut(const BitmapFontLabel* l)
    {
        // Cut to the vertices in use: the buffer keeps its size after a longer text, so its tail
        // may hold old data.
        return std::vector<float>(l->vertexBuffer().begin(), l->vertexBuffer().begin() + l->vertexCount() * 5);
    }

    Font* defaultFont = nullptr;
    int made = 0;
};

TEST_F(LabelTest, TwoLinesGiveSixteenVerticesTwentyFourIndicesAndTwoLineHeights)
{
    BitmapFontLabel* l = label(R"(font="defaultFont")");
    l->setText("ab\ncd");
    // Four letters give 4 x 4 vertices and 4 x 6 indices; the newline takes no quad. No draw() is
    // needed, since setText lays out at once here.
    EXPECT_EQ(l->vertexCount(), 16u);
    EXPECT_EQ(l->indexCount(), 24u);
    EXPECT_FLOAT_EQ(l->size().y, 2.0f * float(defaultFont->lineHeight()));
    // Quad by quad, from index 0.
    const std::vector<uint16_t> firstTwo(l->indexBuffer().begin(), l->indexBuffer().begin() + 12);
    // Both triangles of a quad share the diagonal from corner 0 to corner 2; the second quad
    // repeats the pattern 4 higher.
    EXPECT_EQ(firstTwo, (std::vector<uint16_t>{0, 1, 2, 0, 3, 2, 4, 5, 6, 4, 7, 6}));
}

TEST_F(LabelTest, BackslashNBackslashCapitalNAndNewlineBreakTheLine)
{
    // The first two texts hold a backslash and a letter, the third a real newline character.
    for (const char* text : {"A\\nB", "A\\NB", "A\nB"}) {
        SCOPED_TRACE(text);
        BitmapFontLabel* l = label(R"(font="layout" text=")" + std::string(text) + "\"");
        draw();
        EXPECT_EQ(l->vertexCount(), 8u);
        EXPECT_FLOAT_EQ(l->size().y, 20.0f);
    }
    // Two backslashes draw one.
    BitmapFontLabel* l = label(R"(font="layout" text="A\\B")");
    draw();
    // In the raw string both backslashes reach the label. "A", one backslash and "B" make three
    // glyphs on one line.
    EXPECT_EQ(l->vertexCount(), 12u);
    EXPECT_FLOAT_EQ(l->size().y, 10.0f);
}

TEST_F(LabelTest, CapitalsByDefaultAndWhenBothCaseFlagsAreSet)
{
    struct Case {
        const char* flags;
        const char* sameAs;
    };
    // Uppercase is on by default and wins over lowercase, which takes effect only once uppercase
    // is switched off. With both off the text stays as written.
    const Case cases[] = {
        {"", "AB"},
        {R"(uppercase="true" lowercase="true")", "AB"},
        {R"(uppercase="false" lowercase="true")", "ab"},
        {R"(uppercase="false")", "Ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        BitmapFontLabel* l = label(std::string(R"(font="defaultFont" text="Ab" )") + c.flags);
        // The reference switches uppercase off, so the expected spelling is drawn exactly as
        // given.
        BitmapFontLabel* reference = label(std::string(R"(font="defaultFont" uppercase="false" text=")") +
                                           c.sameAs + "\"");
        draw();
        ASSERT_EQ(l->vertexCount(), 8u);
        EXPECT_EQ(laidOut(l), laidOut(reference));
    }
    // The two spellings really differ.
    BitmapFontLabel* upper = label(R"(font="defaultFont" text="ab")");
    BitmapFontLabel* lower = label(R"(font="defaultFont" uppercase="false" text="ab")");
    draw();
    // Backs up the table above: if the font drew both cases alike, its comparisons would pass
    // whatever the flags did.
    EXPECT_NE(laidOut(upper), laidOut(lower));
}

TEST_F(LabelTest, CenterShiftsABoxOf101ByFiftyAndBottomRightLiesLikeRight)
{
    // One "B" whose tracking makes the box 101 wide.
    BitmapFontLabel* probe = label(R"(font="layout" alignment="left" tracking="0" text="B")");
    draw();
    // Tracking widens the box by its own amount for the single glyph, so the missing width is the
    // tracking needed: a box 6 wide would need 95.
    const int tracking = 101 - int(probe->size().x);
    auto laid = [&](const char* alignment) {
        BitmapFontLabel* l = label(std::string("font=\"layout\" text=\"B\" tracking=\"") + std::to_string(tracking) +
                                   "\" alignment=\"" + alignment + "\"");
        draw();
        return l;
    };
    BitmapFontLabel* left = laid("left");
    BitmapFontLabel* center = laid("center");
    BitmapFontLabel* right = laid("right");
    BitmapFontLabel* bottomRight = laid("bottom right");
    BitmapFontLabel* top = laid("top");
    ASSERT_FLOAT_EQ(left->size().x, 101.0f);
    ASSERT_FLOAT_EQ(left->size().y, 10.0f);
    for (unsigned k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        // Half of 101 is rounded down to 50, which keeps the corners on whole units; half of the
        // height 10 moves the box up by 5.
        EXPECT_EQ(corner(center, 0, k), corner(left, 0, k) + V2f(-50.0f, 5.0f));
        EXPECT_EQ(corner(right, 0, k), corner(left, 0, k) + V2f(-101.0f, 0.0f));
        EXPECT_EQ(corner(bottomRight, 0, k), corner(right, 0, k));
        // Top moves the box up by its full height and leaves x as for left.
        EXPECT_EQ(corner(top, 0, k), corner(left, 0, k) + V2f(0.0f, 10.0f));
    }
}

TEST_F(LabelTest, OnlyMissingGlyphsLayOutNothing)
{
    BitmapFontLabel* l = label(R"(font="layout" text="ZZZ")");
    draw();
    EXPECT_EQ(l->vertexCount(), 0u);
    EXPECT_EQ(l->indexCount(), 0u);
    // The layout did run and found nothing to place, so it is not tried again. An empty text
    // differs: it stays pending.
    EXPECT_FALSE(l->layoutPending());
}

TEST_F(LabelTest, LayoutWaitsForTheFirstFrameAndForAHiddenLabelToBeShown)
{
    // Set before the label is loaded, so that the label stays below LevelStarted and setText only
    // stores.
    Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneObjectsLoaded);
    BitmapFontLabel* l = label(R"(font="layout" text="AB" visible="false")");
    ASSERT_LT(l->initStage(), InitStage::LevelStarted);
    l->setText("ABA");
    EXPECT_EQ(l->vertexCount(), 0u); // stored only
    draw();
    EXPECT_TRUE(l->layoutPending());
    EXPECT_EQ(l->vertexCount(), 0u);
    l->setVisible(true);
    draw();
    EXPECT_FALSE(l->layoutPending());
    // Three glyphs: the text set while hidden is laid out, not the "AB" from the XML.
    EXPECT_EQ(l->vertexCount(), 12u);
}

TEST_F(LabelTest, FromLevelStartedATextIsLaidOutAtOnce)
{
    BitmapFontLabel* l = label(R"(font="layout" text="A")");
    ASSERT_EQ(l->initStage(), InitStage::LevelStarted);
    l->setText("AAB");
    EXPECT_EQ(l->vertexCount(), 12u);
    // Property writes go through the same operation.
    l->getProperty("text")->setString(l, "B");
    // One glyph without a draw() in between, so the property write has run the layout itself.
    EXPECT_EQ(l->vertexCount(), 4u);
}

TEST_F(LabelTest, TrackingAlignmentAndDepthWaitForTheNextLayout)
{
    Node* node = load(R"(<node name="t" layer="main"><BitmapFontLabel font="layout" text="AB" alignment="left"/></node>)");
    auto* l = node->getComponent<BitmapFontLabel>();
    draw();
    const std::vector<float> before = laidOut(l);
    ASSERT_FALSE(before.empty());
    // The third float of a vertex is its depth, worked out from the node's layer at layout time.
    EXPECT_FLOAT_EQ(before[2], Layer::depth(8.0f, Layer::Main));

    l->getProperty("tracking")->setString(l, "20");
    l->getProperty("alignment")->setString(l, "center");
    node->setLayer(Layer::Front);
    draw();
    // The new values are stored, but neither the writes nor a drawn frame rebuild the vertices.
    EXPECT_EQ(laidOut(l), before);

    // Setting the same text again still runs a layout, which is how the waiting changes are
    // brought in.
    l->setText("AB");
    const std::vector<float> after = laidOut(l);
    EXPECT_NE(after, before);
    EXPECT_FLOAT_EQ(after[2], Layer::depth(8.0f, Layer::Front));
}

TEST_F(LabelTest, BuffersGrowAndNeverShrink)
{
    BitmapFontLabel* l = label(R"(font="layout" text="A")");
    EXPECT_GE(l->vertexBuffer().capacity(), 30u);
    EXPECT_GE(l->indexBuffer().capacity(), 180u);
    l->setText(std::string(100, 'A'));
    EXPECT_EQ(l->vertexCount(), 400u);
    // 100 glyphs need 400 vertices of 5 floats, so 2000, and 600 indices.
    const size_t floats = l->vertexBuffer().size(), indices = l->indexBuffer().size();
    EXPECT_GE(floats, 2000u);
    EXPECT_GE(indices, 600u);
    l->setText("A");
    EXPECT_EQ(l->vertexCount(), 4u);
    // The buffers' sizes say nothing about the current text; only vertexCount() and indexCount()
    // do.
    EXPECT_EQ(l->vertexBuffer().size(), floats);
    EXPECT_EQ(l->indexBuffer().size(), indices);
}

TEST_F(LabelTest, AVeryLongTextStopsAtSixteenThousandThreeHundredEightyFourGlyphs)
{
    BitmapFontLabel* l = label(R"(font="layout" text="A")");
    l->setText(std::string(16390, 'A'));
    // Indices are 16 bits wide and reach 65536 vertices, which is 16384 glyphs of four. The last 6
    // of the 16390 letters are dropped.
    EXPECT_EQ(l->vertexCount(), 65536u);
    EXPECT_EQ(l->indexCount(), 98304u);
    // The highest index just fits in 16 bits; one more glyph would wrap round to the first
    // vertices.
    EXPECT_EQ(*std::max_element(l->indexBuffer().begin(), l->indexBuffer().begin() + l->indexCount()), 65535);
}

TEST_F(LabelTest, AMissingFontFallsBackToTheDefaultFontAndItsTexture)
{
    BitmapFontLabel* l = label(R"(font="noSuchFont" text="AB")");
    // The fallback replaces the name during loading, before a layout has run, so font() no longer
    // gives the name from the XML.
    EXPECT_STREQ(l->font().c_str(), "defaultFont");
    EXPECT_STREQ(l->texture().c_str(), "defaultFont");
    EXPECT_TRUE(l->layoutPending());
}

TEST_F(LabelTest, WithoutAnyFontNothingIsLaidOutAndTheEmptyNameIsSaved)
{
    // Takes the default font away too, so the fallback has nothing to find.
    Singleton<FontManager>::instance()->unloadAll();
    BitmapFontLabel* l = label(R"(font="noSuchFont" text="AB")");
    EXPECT_TRUE(l->font().empty());
    draw();
    EXPECT_EQ(l->vertexCount(), 0u);
    // The caller owns the def that createDef returns.
    std::unique_ptr<Component::Def> def(l->createDef());
    auto* saved = static_cast<BitmapFontLabel::Def*>(def.get());
    // The unknown name is not kept for the save, while the text is.
    EXPECT_TRUE(saved->font.empty());
    EXPECT_EQ(saved->text, "AB");
}

TEST_F(LabelTest, TheLayoutAsksDisplayText)
{
    Node* node = load(R"(<node name="twice"><TwiceLabel font="layout" text="AB"/></node>)");
    auto* l = node->getComponent<KRN::Test::TwiceLabel>();
    ASSERT_NE(l, nullptr);
    draw();
    // "AB" shown twice is four glyphs.
    EXPECT_EQ(l->vertexCount(), 16u);
    // The stored text is what a save writes.
    std::unique_ptr<Component::Def> def(l->createDef());
    EXPECT_EQ(static_cast<BitmapFontLabel::Def*>(def.get())->text, "AB");
}

TEST_F(LabelTest, AnEmptyTextLaysOutNothing)
{
    BitmapFontLabel* l = label(R"(font="layout")");
    draw();
    EXPECT_EQ(l->vertexCount(), 0u);
    // With no text the layout stays pending, unlike a text whose glyphs are all missing.
    EXPECT_TRUE(l->layoutPending());
}

} // namespace
