// The committed editor skin image: its size and the regions the dark skin
// reads from it.
#include "common/TestSupport.h"
#include <gtest/gtest.h>
#include <stb_image.h>

#include <string>

namespace {

// Decodes the editor skin image with stb_image into a small owning wrapper and checks chosen
// pixels of it against what the skin regions need. Each test makes its own SkinImage and asserts
// that pixels is not null before reading, because At and Rgba do plain pointer arithmetic with no
// check for null or bounds. The buffer is freed with the wrapper, which cannot be copied, so no
// two objects free the same one.
struct SkinImage {
    SkinImage()
    {
        const std::string path = KRN::Test::sourceDir() + "/data/global/textures/editor/DarkSkin2.png";
        // The 4 asks for four bytes a pixel whatever the file holds, and At counts on that;
        // channels receives the file's own count. A failed load gives null.
        pixels = stbi_load(path.c_str(), &width, &height, &channels, 4);
    }
    ~SkinImage() { stbi_image_free(pixels); }
    SkinImage(const SkinImage&) = delete;
    SkinImage& operator=(const SkinImage&) = delete;

    // Rows follow each other without padding: (85, 105) at width 512 starts at byte (105 * 512 +
    // 85) * 4 = 215380.
    const unsigned char* At(int x, int y) const { return pixels + (y * width + x) * 4; }
    std::string Rgba(int x, int y) const
    {
        const unsigned char* p = At(x, y);
        return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + ","
            + std::to_string(p[3]);
    }

    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    int channels = 0;
};

} // namespace

TEST(WidgetsSkinImage, IsFiveHundredTwelveByTwoHundredFiftySixWithOpaqueNineSliceCentres)
{
    SkinImage image;
    ASSERT_NE(image.pixels, nullptr);
    EXPECT_EQ(image.width, 512);
    EXPECT_EQ(image.height, 256);

    struct Region {
        const char* name;
        int x, y, w, h;
    };
    const Region nineSlices[] = {
        { "button", 194, 0, 24, 24 },
        { "button hover", 194, 25, 24, 24 },
        { "button down", 194, 50, 24, 24 },
        { "menu strip", 194, 75, 62, 21 },
        { "menu", 194, 130, 62, 32 },
        { "menu with icon column", 194, 97, 62, 32 },
        { "menu item open", 219, 50, 24, 24 },
        { "shadow", 223, 0, 32, 32 },
        { "text box", 0, 122, 24, 24 },
        { "text box focus", 25, 122, 24, 24 },
        { "tab active", 0, 97, 24, 24 },
        { "tab inactive", 25, 97, 24, 24 },
        { "tab control", 50, 97, 24, 24 },
        { "tab control inner", 58, 105, 8, 8 },
        { "tab title bar", 0, 147, 74, 16 },
        { "window", 0, 0, 32, 40 },
        { "window inactive", 32, 0, 32, 40 },
        { "scroll thumb", 203, 187, 10, 10 },
        { "pill", 136, 0, 24, 16 },
        { "pill selected", 136, 16, 24, 16 },
        { "pill hovered", 136, 32, 24, 16 },
    };
    // One pixel stands for each region, its middle: "button" is read at (194 + 12, 0 + 12) = (206,
    // 12).
    for (const Region& r : nineSlices)
        EXPECT_EQ(image.At(r.x + r.w / 2, r.y + r.h / 2)[3], 255) << r.name;

    EXPECT_NE(image.Rgba(85, 105), image.Rgba(97, 105)) << "check box off and on";
    EXPECT_NE(image.Rgba(206, 12), image.Rgba(206, 37)) << "button and its hover";
}

TEST(WidgetsSkinImage, ColourPickerOverlayShadesBySaturationAndValue)
{
    SkinImage image;
    ASSERT_NE(image.pixels, nullptr);
    // Saturation 0 at the left, value 1 at the top.
    EXPECT_EQ(image.Rgba(128, 162), "255,255,255,255") << "white";
    // Only the alpha counts here, as the colour of a fully transparent pixel does not show.
    EXPECT_EQ(image.At(191, 162)[3], 0) << "the pure hue shows through";
    EXPECT_EQ(image.Rgba(128, 225), "0,0,0,255") << "black";
    EXPECT_EQ(image.Rgba(191, 225), "0,0,0,255") << "black at full saturation too";
}
