#pragma once
// Writers of small image files in the forms that painting programs and web
// tools produce, made at test time from pixel values so the decoder is tested
// on every kind without binary fixtures.
#include <cstdint>
#include <string>
#include <vector>

namespace KRN::Test {

// Pixels: rows top first, `channels` bytes per pixel.
struct Image {
    uint32_t width = 0, height = 0;
    int channels = 0;
    std::vector<uint8_t> pixels;
    uint8_t at(uint32_t x, uint32_t y, int c) const { return pixels[(size_t(y) * width + x) * channels + c]; }
};

enum class PngForm {
    Plain,      // 8 bits per channel, rows in order
    Interlaced, // Adam7
    Sixteen,    // 16 bits per channel; each byte written twice, so it decodes back to the byte
};

// Grey, grey + alpha, RGB or RGBA after the channel count.
std::string pngFile(const Image& image, PngForm form = PngForm::Plain);
// Indexed colour: a palette of the image's distinct RGB(A) colours; a 4-channel
// image also gets a transparency chunk.
std::string palettePngFile(const Image& image);
// Only the signature and a header claiming the size, then an empty image.
std::string pngHeaderOnly(uint32_t width, uint32_t height);

// JPEG of an image made of flat 8 x 8 blocks (so every block has only its
// mean): 3-channel images in YCbCr, 1-channel in grey, quantised by 1.
std::string jpegFile(const Image& image, bool progressive);

// 24-bit BMP (RGB), rows bottom up, padded to four bytes.
std::string bmpFile(const Image& image);
// Uncompressed 32-bit TGA (RGBA), rows bottom up.
std::string tgaFile(const Image& image);

} // namespace KRN::Test
