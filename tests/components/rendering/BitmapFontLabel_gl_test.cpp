// Labels in the default font, drawn through "camera1" and read back.
#include "RenderingTest.h"

#include <cmath>

using namespace KRN;
using KRN::Test::RenderingGL;

namespace {

// Lit pixels in the columns [from, to) of the screen.
int litIn(int from, int to)
{
    int lit = 0;
    for (int x = from; x < to; ++x)
        for (int y = 0; y < 64; ++y) {
            const auto p = KRN::Test::pixelAt(x, y);
            // The first three channels are added up, so faint pixels with a sum of 300 or less do
            // not count as lit.
            lit += p[0] + p[1] + p[2] > 300 ? 1 : 0;
        }
    return lit;
}

TEST_F(RenderingGL, LeftAndCenterLabelsLightTheirGlyphsPixels)
{
    auto* label = loadRenderer<BitmapFontLabel>(
        R"(<node name="l" layer="main"><BitmapFontLabel font="defaultFont" text="HH" alignment="left"/></node>)");
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->material().c_str(), "font");
    EXPECT_STREQ(label->texture().c_str(), "defaultFont");
    frame();
    // The camera shows 64 units around the origin on 64 pixels, so x 0 is column 32. Left-aligned
    // text starts there and leaves the left half dark.
    EXPECT_EQ(litIn(0, 32), 0);
    EXPECT_GT(litIn(32, 64), 20);
    const V2f leftCorner(label->vertexBuffer()[0], label->vertexBuffer()[1]);

    // Writing the alignment alone moves nothing; the setText that follows, with the same text,
    // rebuilds the vertices.
    label->alignment = Geometry::Center;
    label->setText("HH");
    frame();
    EXPECT_GT(litIn(0, 32), 20);
    EXPECT_GT(litIn(32, 64), 20);
    // Rounded down like the layout's own shift, or an odd size would be off by half a unit.
    const V2f half(std::floor(label->size().x / 2.0f), std::floor(label->size().y / 2.0f));
    EXPECT_EQ(V2f(label->vertexBuffer()[0], label->vertexBuffer()[1]), leftCorner + V2f(-half.x, half.y));
}

TEST_F(RenderingGL, ATextWithoutGlyphsInTheFontRegistersNoFace)
{
    auto* label = loadRenderer<BitmapFontLabel>(
        R"(<node name="l" layer="main"><BitmapFontLabel font="defaultFont" text="A"/></node>)");
    registerFrame();
    EXPECT_EQ(faces(camera), 1u);
    drawFrame();
    label->setText("\xe4\xb8\xad\xe4\xb8\xad"); // two characters the font lacks
    registerFrame();
    EXPECT_EQ(label->vertexCount(), 0u);
    // The label is still visible, but without vertices it is not handed to the camera.
    EXPECT_EQ(faces(camera), 0u);
}

TEST_F(RenderingGL, AHiddenLabelRegistersNothing)
{
    auto* label = loadRenderer<BitmapFontLabel>(
        R"(<node name="l" layer="main"><BitmapFontLabel font="defaultFont" text="A" visible="false"/></node>)");
    registerFrame();
    EXPECT_EQ(faces(camera), 0u);
    // Showing the label is enough: the next registered frame picks it up.
    label->setVisible(true);
    registerFrame();
    EXPECT_EQ(faces(camera), 1u);
}

} // namespace
