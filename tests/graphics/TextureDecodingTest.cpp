// Decoding and frames without a GL context: everything up to the upload.
#include "graphics/Texture.h"

#include "common/TestSupport.h"
#include "graphics/ImageWriters.h"
#include "graphics/TextureManager.h"
#include "platform/os/Logger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace KRN;

namespace {

std::string fixture(const char* name) { return KRN::Test::testDir() + "/graphics/fixtures/" + name; }

// Widened to int so that a failed comparison prints numbers, not characters. The bitmap must be
// loaded, and its rows are taken to follow each other without padding: 3 x 2 pixels with 4
// channels are read as 24 bytes.
std::vector<int> bytesOf(const Texture& texture)
{
    const size_t count = size_t(texture.width()) * texture.height() * texture.numChannels();
    return std::vector<int>(texture.bitmap(), texture.bitmap() + count);
}

struct Corner {
    float u, v;
};

// Compares corners in the order the frame stores them, which depends on how it was made: grid
// frames go left bottom, left top, right bottom, right top, while rectangle frames go round the
// outline. The frame must exist.
void expectCorners(const Texture& texture, unsigned frame, std::initializer_list<Corner> expected)
{
    const V2f* c = texture.frameCoordinates(frame);
    int i = 0;
    for (const Corner& e : expected) {
        EXPECT_FLOAT_EQ(c[i].x, e.u) << "frame " << frame << " corner " << i;
        EXPECT_FLOAT_EQ(c[i].y, e.v) << "frame " << frame << " corner " << i;
        ++i;
    }
}

TEST(TextureDecoding, RgbaImageDecodesToItsBytesTopRowFirst)
{
    Texture texture;
    ASSERT_TRUE(texture.loadFromFile(fixture("rgba_3x2.png").c_str()));
    EXPECT_EQ(texture.width(), 3u);
    EXPECT_EQ(texture.height(), 2u);
    EXPECT_EQ(texture.numChannels(), 4);
    // Without premultiplying, colour survives under zero alpha: the third pixel keeps its green of
    // 255.
    EXPECT_EQ(bytesOf(texture), (std::vector<int>{200, 100, 50, 128, 255, 0, 0, 255, 0, 255, 0, 0,
                                                  0, 0, 255, 255, 10, 20, 30, 40, 255, 255, 255, 255}));
}

// (c * a + 128) >> 8: an opaque 255 comes out as 254.
TEST(TextureDecoding, PremultipliesColourByAlphaRounded)
{
    Texture texture;
    // Set before the load, which does the multiplying.
    texture.setPreMultiplyAlpha(true);
    ASSERT_TRUE(texture.loadFromFile(fixture("rgba_3x2.png").c_str()));
    // First pixel, alpha 128: 200 * 128 + 128 = 25728, shifted right by 8 gives 100. Alpha itself
    // is unchanged, and alpha 0 clears the colour.
    EXPECT_EQ(bytesOf(texture), (std::vector<int>{100, 50, 25, 128, 254, 0, 0, 255, 0, 0, 0, 0,
                                                  0, 0, 254, 255, 2, 3, 5, 40, 254, 254, 254, 255}));
}

struct ChannelCase {
    const char* file;
    uint32_t width, height;
    uint16_t channels;
    std::vector<int> bytes;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ChannelCase. Without it a failing case is shown as raw bytes.
void PrintTo(const ChannelCase& c, std::ostream* os) { *os << c.file; }

class TextureChannels : public testing::TestWithParam<ChannelCase> {};

// The file's own channel count, whatever was asked; premultiplying touches
// only 4-channel images.
TEST_P(TextureChannels, DecodeWithTheFilesChannelsAndNoPremultiply)
{
    const ChannelCase& c = GetParam();
    Texture texture;
    // Asks for 4 channels first, so a loader that kept the request instead of the file's count
    // would fail here.
    texture.setEmptyImage(0, 0, 4);
    texture.setPreMultiplyAlpha(true);
    ASSERT_TRUE(texture.loadFromFile(fixture(c.file).c_str()));
    EXPECT_EQ(texture.width(), c.width);
    EXPECT_EQ(texture.height(), c.height);
    EXPECT_EQ(texture.numChannels(), c.channels);
    EXPECT_EQ(bytesOf(texture), c.bytes);
}

// In the grey and alpha image the pair 20, 128 must come back as it is; premultiplying would make
// the 20 a 10.
INSTANTIATE_TEST_SUITE_P(
    Files, TextureChannels,
    testing::Values(ChannelCase{"grey_5x2.png", 5, 2, 1, {0, 50, 100, 150, 200, 250, 1, 2, 3, 4}},
                    ChannelCase{"greyalpha_3x1.png", 3, 1, 2, {10, 255, 20, 128, 30, 0}},
                    ChannelCase{"rgb_3x2.png", 3, 2, 3,
                                {200, 100, 50, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}}));

TEST(TextureDecoding, UnreadableFilesFailAndNoPathLoadsNothing)
{
    std::string folder = KRN::Test::makeTempDir("notimages");
    KRN::Test::writeFile(folder + "/text.png", "this is not an image");
    Texture texture;
    EXPECT_FALSE(texture.loadFromFile((folder + "/text.png").c_str()));
    EXPECT_FALSE(texture.loadFromFile((folder + "/missing.png").c_str()));
    EXPECT_EQ(texture.bitmap(), nullptr);
    // No path counts as success with nothing loaded, unlike a path whose file is missing or
    // unreadable.
    EXPECT_TRUE(texture.loadFromFile(""));
    EXPECT_TRUE(texture.loadFromFile(nullptr));
    EXPECT_EQ(texture.bitmap(), nullptr);
}

// Images of every kind that painting programs and web tools write, made here
// from known pixels: each decodes to its size, its own channel count and its
// pixels (JPEG within rounding).
using KRN::Test::Image;

// Column, row and channel each add their own step, so swapped rows, columns or channels change the
// bytes. Pixel (6, 4), channel 0, is 222 + 364 = 586, which wraps to 74.
Image pattern(uint32_t width, uint32_t height, int channels)
{
    Image image{width, height, channels, {}};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                image.pixels.push_back(uint8_t((x * 37 + y * 91 + uint32_t(c) * 53) % 256));
    return image;
}

// A few colours, for palettes.
Image fourColours(int channels)
{
    // The alphas cover opaque, half and clear. With 3 channels the loop never reaches the alpha
    // column.
    static const uint8_t colours[4][4] = {{255, 0, 0, 255}, {0, 128, 0, 128}, {0, 0, 255, 0}, {250, 240, 10, 255}};
    Image image{6, 5, channels, {}};
    // Each row shifts the colours by two, so pixel (3, 2) takes colour 7 % 4 = 3.
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x)
            for (int c = 0; c < channels; ++c)
                image.pixels.push_back(colours[(x + 2 * y) % 4][c]);
    return image;
}

// Flat 8 x 8 blocks, which JPEG keeps up to rounding.
Image blocks(int channels)
{
    static const uint8_t colours[4][3] = {{200, 40, 40}, {30, 160, 60}, {60, 70, 220}, {128, 128, 128}};
    Image image{16, 16, channels, {}};
    // The quarter of the image picks the colour: pixel (9, 3) gives 1 + 2 * 0 = 1. A grey image
    // takes the first value of each colour, so its blocks are 200, 30, 60 and 128.
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            for (int c = 0; c < channels; ++c)
                image.pixels.push_back(colours[(x / 8) + 2 * (y / 8)][channels == 1 ? 0 : c]);
    return image;
}

// The pixels expected, the same pixels encoded as a file, and the largest difference allowed in
// one byte.
struct KindCase {
    const char* name;
    Image image;
    std::string file;
    int tolerance;
};

void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class ImageKinds : public testing::TestWithParam<KindCase> {};

TEST_P(ImageKinds, DecodeToTheirSizeChannelsAndPixels)
{
    const KindCase& c = GetParam();
    const std::string path = KRN::Test::makeTempDir("imagekinds") + "/" + c.name;
    KRN::Test::writeFile(path, c.file);
    Texture texture;
    ASSERT_TRUE(texture.loadFromFile(path.c_str()));
    // Size and channels must match before the pixels are compared, because the loop below indexes
    // the expected pixels by the decoded length.
    ASSERT_EQ(texture.width(), c.image.width);
    ASSERT_EQ(texture.height(), c.image.height);
    ASSERT_EQ(texture.numChannels(), c.image.channels);
    const std::vector<int> decoded = bytesOf(texture);
    // One check on the largest difference replaces a failure message for each byte.
    int worst = 0;
    for (size_t i = 0; i < decoded.size(); ++i)
        worst = std::max(worst, std::abs(decoded[i] - int(c.image.pixels[i])));
    EXPECT_LE(worst, c.tolerance);
}

using namespace KRN::Test;

// Each pair calls the same generator twice, so the expected pixels are those that were encoded.
// Lossless kinds must match exactly and only JPEG gets a tolerance. Palette images must come out
// as 3 or 4 channels of colour, not as indices. The interlaced sizes are no multiples of 8, and at
// 3 pixels wide the second interlace pass, which starts at column 4, is empty.
INSTANTIATE_TEST_SUITE_P(
    Files, ImageKinds,
    testing::Values(KindCase{"grey.png", pattern(7, 5, 1), pngFile(pattern(7, 5, 1)), 0},
                    KindCase{"greyalpha.png", pattern(7, 5, 2), pngFile(pattern(7, 5, 2)), 0},
                    KindCase{"rgb.png", pattern(7, 5, 3), pngFile(pattern(7, 5, 3)), 0},
                    KindCase{"rgba.png", pattern(7, 5, 4), pngFile(pattern(7, 5, 4)), 0},
                    KindCase{"palette.png", fourColours(3), palettePngFile(fourColours(3)), 0},
                    KindCase{"palettealpha.png", fourColours(4), palettePngFile(fourColours(4)), 0},
                    KindCase{"interlaced.png", pattern(11, 9, 4), pngFile(pattern(11, 9, 4), PngForm::Interlaced), 0},
                    KindCase{"interlacedgrey.png", pattern(3, 10, 1), pngFile(pattern(3, 10, 1), PngForm::Interlaced),
                             0},
                    KindCase{"sixteen.png", pattern(7, 5, 3), pngFile(pattern(7, 5, 3), PngForm::Sixteen), 0},
                    KindCase{"sixteenalpha.png", pattern(4, 3, 4), pngFile(pattern(4, 3, 4), PngForm::Sixteen), 0},
                    KindCase{"baseline.jpg", blocks(3), jpegFile(blocks(3), false), 3},
                    KindCase{"progressive.jpg", blocks(3), jpegFile(blocks(3), true), 3},
                    KindCase{"progressivegrey.jpg", blocks(1), jpegFile(blocks(1), true), 1},
                    KindCase{"image.bmp", pattern(5, 3, 3), bmpFile(pattern(5, 3, 3)), 0},
                    KindCase{"image.tga", pattern(5, 3, 4), tgaFile(pattern(5, 3, 4)), 0}));

namespace {

// Where the pixel data part of a PNG file ends (its check sum follows).
size_t idatEnd(const std::string& png)
{
    // A PNG chunk is a 4-byte big-endian length, a 4-byte type, the data and a 4-byte check sum;
    // the length counts the data alone. With the type at 37 and a length of 20, the data ends at
    // 37 + 4 + 20 = 61. The string must contain an IDAT chunk, and the first one is used.
    const size_t type = png.find("IDAT");
    // Plain char may be signed; without this cast a byte of 0x80 or more would widen to a huge
    // size_t and spoil the combined length.
    const auto byte = [&](size_t i) { return size_t(static_cast<unsigned char>(png[i])); };
    return type + 4 + (byte(type - 4) << 24 | byte(type - 3) << 16 | byte(type - 2) << 8 | byte(type - 1));
}

} // namespace

// Broken images fail cleanly: no crash, no bitmap, no huge allocation.
TEST(TextureDecoding, BrokenImagesFail)
{
    const std::string folder = KRN::Test::makeTempDir("brokenimages");
    const std::string png = pngFile(pattern(40, 30, 4));
    const std::string jpeg = jpegFile(blocks(3), true);
    // Half a file must fail rather than give a partly filled bitmap. The cut at two bytes past the
    // pixel data leaves half of the 4-byte check sum. Of the two header-only files, one has ten
    // billion pixels, more than 32 bits can count, and the other has few pixels but is too wide.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty.png", ""},
        {"truncated.png", png.substr(0, png.size() / 2)},
        {"truncated.jpg", jpeg.substr(0, jpeg.size() / 2)},
        // Cut inside the check sum after the pixel data: no part may be read
        // past the file's end.
        {"nochecksum.png", png.substr(0, idatEnd(png) + 2)},
        {"huge.png", pngHeaderOnly(100000, 100000)},
        {"hugegrey.png", pngHeaderOnly(100000, 1)},
        // Decodable, but wider than any texture: refused before the decoder
        // asks for its pixels.
        {"wide.png", pngFile(pattern(16385, 1, 1))},
        {"tall.png", pngFile(pattern(1, 16385, 1))},
    };
    for (const auto& c : cases) {
        const std::string path = folder + "/" + c.name;
        KRN::Test::writeFile(path, c.bytes);
        // A new texture for each file, so the null bitmap is the result of this load alone.
        Texture texture;
        EXPECT_FALSE(texture.loadFromFile(path.c_str())) << c.name;
        EXPECT_EQ(texture.bitmap(), nullptr) << c.name;
    }
    // A part claiming more bytes than follow it: refused before the decoder
    // makes room for them (134 MB here, in a file of 86 bytes).
    std::string cut = pngFile(pattern(3, 2, 4));
    // Overwrites the length in front of the type with 0x0800001d, that is 134217757 bytes. The
    // explicit count of 4 is needed because the zero bytes would otherwise end the string early.
    cut.replace(cut.find("IDAT") - 4, 4, std::string("\x08\x00\x00\x1d", 4));
    KRN::Test::writeFile(folder + "/cut.png", cut);
    // The log file is read below, so the logger must be running; another test may have started it
    // already.
    if (!logger.started())
        logger.start(true);
    // Remembers where the log ends now, so a message from an earlier load cannot satisfy the
    // check.
    const size_t logStart = KRN::Test::readFile(logger.path()).size();
    Texture cutShort;
    EXPECT_FALSE(cutShort.loadFromFile((folder + "/cut.png").c_str()));
    // The message shows that the length check refused the file, not some later decoding error.
    EXPECT_NE(KRN::Test::readFile(logger.path()).substr(logStart).find("cut.png is cut short"), std::string::npos);
    // The limit itself is allowed: 16384 pixels load, while 16385 failed above.
    const std::string widest = folder + "/widest.png";
    KRN::Test::writeFile(widest, pngFile(pattern(16384, 1, 1)));
    Texture texture;
    EXPECT_TRUE(texture.loadFromFile(widest.c_str()));
}

TEST(TextureFrames, FourByTwoGridGivesEightFramesRowByRow)
{
    Texture texture;
    ASSERT_TRUE(texture.loadFromFile(fixture("grid_8x4.png").c_str()));
    texture.setGrid(4, 2);
    EXPECT_EQ(texture.cols(), 4u);
    EXPECT_EQ(texture.rows(), 2u);
    ASSERT_EQ(texture.frameCount(), 8u);
    // (left, bottom), (left, top), (right, bottom), (right, top); v = 0 is the top row.
    expectCorners(texture, 0, {{0, 0.5f}, {0, 0}, {0.25f, 0.5f}, {0.25f, 0}});
    // Frame 3 is column 3 of row 0, so u runs from 3/4 to 1 and v from 0 to 1/2.
    expectCorners(texture, 3, {{0.75f, 0.5f}, {0.75f, 0}, {1, 0.5f}, {1, 0}});
    expectCorners(texture, 4, {{0, 1}, {0, 0.5f}, {0.25f, 1}, {0.25f, 0.5f}});
    expectCorners(texture, 7, {{0.75f, 1}, {0.75f, 0.5f}, {1, 1}, {1, 0.5f}});
    for (unsigned frame = 0; frame < 8; ++frame)
        EXPECT_EQ(texture.frameSize(frame), (std::pair<uint32_t, uint32_t>{2, 2}));
    // Frames are numbered 0 to 7; a number past the end gives the size of the whole image.
    EXPECT_EQ(texture.frameSize(8), (std::pair<uint32_t, uint32_t>{8, 4}));

    // The cell the frame names holds the pixels drawn there.
    const V2f* c = texture.frameCoordinates(6);
    // Frame 6 is column 2 of row 1. Its second corner is the left top, (0.5, 0.5), which is pixel
    // (4, 2) and, with 3 bytes a pixel, byte (2 * 8 + 4) * 3 = 60.
    const uint32_t x = uint32_t(c[1].x * 8), y = uint32_t(c[1].y * 4);
    const uint8_t* pixel = texture.bitmap() + (y * 8 + x) * 3;
    // The fixture's red and green tell the cell: column 2 gives 90 and row 1 gives 105.
    EXPECT_EQ(pixel[0], 40 * 2 + 10);
    EXPECT_EQ(pixel[1], 100 * 1 + 5);

    // A grid with no columns removes the frames that were there, and the frame size falls back to
    // the whole image.
    texture.setGrid(0, 3);
    EXPECT_EQ(texture.frameCount(), 0u);
    EXPECT_EQ(texture.frameSize(), (std::pair<uint32_t, uint32_t>{8, 4}));
}

TEST(TextureFrames, EqualGridsShareFrameTableEntries)
{
    TextureManager* manager = Singleton<TextureManager>::instance();
    // The table outlives every texture: start from none, or a grid an
    // earlier run made is already there.
    manager->clearFrameCoordinates();
    Texture a, b;
    // The sizes differ on purpose: frames are stored as fractions of the image, so equal grids
    // give equal corners whatever the pixels.
    a.setEmptyImage(64, 64, 4);
    b.setEmptyImage(32, 16, 4);
    a.setGrid(3, 5);
    const uint32_t tableSize = manager->frameCount();
    b.setGrid(3, 5);
    EXPECT_EQ(manager->frameCount(), tableSize);
    EXPECT_EQ(a.frames(), b.frames());
    b.setGrid(5, 3);
    // A 5 x 3 grid also has 15 cells, but they are 1/5 wide instead of 1/3, so none matches an
    // entry already there.
    EXPECT_EQ(manager->frameCount(), tableSize + 15);

    const V2f corners[4] = {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}, {0.7f, 0.8f}};
    const uint32_t index = manager->registerFrameCoordinates(corners);
    EXPECT_EQ(manager->registerFrameCoordinates(corners), index);
    // Two numberings meet here: addFrame returns the position in the texture's own list, 15 after
    // the grid's frames 0 to 14, while that list holds the index into the shared table.
    EXPECT_EQ(a.addFrame(corners), 15u);
    EXPECT_EQ(a.frames().back(), index);
}

TEST(TextureFrames, KeyColourCutsTheRectanglesInsetByOneTexel)
{
    Texture texture;
    ASSERT_TRUE(texture.loadFromFile(fixture("keycolor_16x8.png").c_str()));
    texture.useKeyColor();
    ASSERT_EQ(texture.frameCount(), 2u);
    // Rectangles at x 2..5 and 9..13, rows 2..5; corners (left, bottom),
    // (right, bottom), (right, top), (left, top).
    const float top = 3.0f / 8, bottom = 5.0f / 8;
    // The inset moves each edge inwards by one texel. Columns 2 to 5 cover the span from 2 to 6,
    // which becomes 3 to 5; columns 9 to 13 become 10 to 13, and rows 2 to 5 become 3 to 5.
    expectCorners(texture, 0, {{3.0f / 16, bottom}, {5.0f / 16, bottom}, {5.0f / 16, top}, {3.0f / 16, top}});
    expectCorners(texture, 1, {{10.0f / 16, bottom}, {13.0f / 16, bottom}, {13.0f / 16, top}, {10.0f / 16, top}});
}

TEST(TextureFrames, AllKeyColourImageHasNoFrames)
{
    Texture texture;
    ASSERT_TRUE(texture.loadFromFile(fixture("allkey_4x4.png").c_str()));
    // Gives the texture four frames first, so the count of 0 shows that the key colour search
    // replaces old frames even when it finds no rectangle.
    texture.setGrid(2, 2);
    texture.useKeyColor();
    EXPECT_EQ(texture.frameCount(), 0u);
    EXPECT_EQ(texture.frameSize(0), (std::pair<uint32_t, uint32_t>{4, 4}));
}

TEST(TextureFrames, KeyColourWithoutBitmapKeepsTheFrames)
{
    Texture texture;
    // Sets a size without any pixels, so there is nothing to search and the two grid frames stay.
    texture.setEmptyImage(8, 8, 4);
    texture.setGrid(2, 1);
    texture.useKeyColor();
    EXPECT_EQ(texture.frameCount(), 2u);
}

TEST(TextureFrames, PixelRectangleFramesAreInset)
{
    Texture texture;
    texture.setEmptyImage(100, 50, 4);
    // The vector holds left, top, right and bottom, not a width and height. Left is (10 + 1) / 100
    // = 0.11, right (31 - 1) / 100 = 0.3, top (20 + 1) / 50 = 0.42 and bottom (41 - 1) / 50 = 0.8.
    EXPECT_EQ(texture.addFrame(V4f(10, 20, 31, 41)), 0u);
    expectCorners(texture, 0, {{0.11f, 0.8f}, {0.3f, 0.8f}, {0.3f, 0.42f}, {0.11f, 0.42f}});
    // A box over the whole image is inset as well, by 1/100 across and 1/50 down, so its frame
    // does not reach the image's edges.
    AxisAlignedBox2<unsigned int> box{{0, 0}, {100, 50}};
    EXPECT_EQ(texture.addFrame(box), 1u);
    expectCorners(texture, 1, {{0.01f, 0.98f}, {0.99f, 0.98f}, {0.99f, 0.02f}, {0.01f, 0.02f}});
}

} // namespace
