/*
 * Turns an Image into the bytes of a PNG, JPEG, BMP or TGA file, built up in a std::string. The
 * small put and marker helpers append to the string they are given, so the order of calls is the
 * order of bytes in the file. The PNG functions first make the filtered rows and then pass them to
 * one function that adds the signature, header, chunks and compression. The JPEG function reduces
 * the image to one DC coefficient per block and component, then sends those through a bit writer
 * that must be finished before the next marker. BMP and TGA are stored uncompressed, bottom row
 * first and blue before red.
 */
#include "graphics/ImageWriters.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace KRN::Test {

namespace {

// Most significant byte first, the order PNG uses: 0x01020304 is appended as 01 02 03 04.
void put32be(std::string& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((v >> shift) & 0xff);
}
// Least significant byte first. Bits above the low sixteen are dropped, so callers must keep
// values at 65535 or less.
void put16le(std::string& out, uint32_t v)
{
    out += char(v & 0xff);
    out += char((v >> 8) & 0xff);
}
void put32le(std::string& out, uint32_t v)
{
    put16le(out, v & 0xffff);
    put16le(out, v >> 16);
}

// ---- PNG

void pngChunk(std::string& out, const char* kind, const std::string& data)
{
    // The length counts the data alone, without the four type bytes and the checksum.
    put32be(out, uint32_t(data.size()));
    // Exactly four characters are taken from kind, so it must have at least that many. Type and
    // data are joined because the checksum covers both.
    std::string body = std::string(kind, 4) + data;
    out += body;
    put32be(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

std::string deflated(const std::string& raw)
{
    // compressBound gives the largest size the result can need. compress2 then replaces size with
    // the bytes really used, and the resize below cuts off the rest.
    uLongf size = compressBound(uLong(raw.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
              uLong(raw.size()), 9);
    out.resize(size);
    return out;
}

// rawImage must already hold filter bytes and samples that fit the depth and colour type.
// extraChunks is a flat list of kind, data, kind, data; they go before IDAT, where a palette has
// to be.
std::string png(uint32_t width, uint32_t height, int depth, int colourType, bool interlaced,
                const std::vector<std::string>& extraChunks, const std::string& rawImage)
{
    std::string out = "\x89PNG\r\n\x1a\n";
    std::string header;
    put32be(header, width);
    put32be(header, height);
    header += char(depth);
    header += char(colourType);
    header += '\0'; // deflate
    header += '\0'; // adaptive filters
    header += char(interlaced ? 1 : 0);
    pngChunk(out, "IHDR", header);
    for (size_t i = 0; i + 1 < extraChunks.size(); i += 2)
        pngChunk(out, extraChunks[i].c_str(), extraChunks[i + 1]);
    pngChunk(out, "IDAT", deflated(rawImage));
    pngChunk(out, "IEND", "");
    return out;
}

int colourTypeOf(int channels)
{
    // Indexed by channel count, 1 to 4, with no range check; entry 0 is a filler. Three channels
    // give type 2 (RGB), four give 6 (RGBA).
    static const int types[] = {0, 0, 4, 2, 6};
    return types[channels];
}

// One sub-image's rows, each after filter byte 0.
std::string rows(const Image& image, uint32_t x0, uint32_t y0, uint32_t dx, uint32_t dy, int bytesPerSample)
{
    std::string raw;
    // A 4-pixel-wide image has no column for the pass starting at x = 4. Without this return the
    // loop would still add a filter byte for each row, and the decoder would read later passes
    // from the wrong place.
    if (x0 >= image.width || y0 >= image.height)
        return raw; // an empty pass is left out
    for (uint32_t y = y0; y < image.height; y += dy) {
        raw += '\0';
        // With two bytes per sample the value is repeated, which multiplies it by 257: 200 becomes
        // 51400, the same fraction of 65535 as 200 is of 255.
        for (uint32_t x = x0; x < image.width; x += dx)
            for (int c = 0; c < image.channels; ++c)
                for (int b = 0; b < bytesPerSample; ++b)
                    raw += char(image.at(x, y, c));
    }
    return raw;
}

// ---- JPEG

class BitWriter {
public:
    explicit BitWriter(std::string& out) : m_out(out) {}
    // Takes the low count bits, highest first; a count of 0 writes nothing. Bits stay in m_byte
    // until eight are there.
    void put(uint32_t bits, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            m_byte = uint8_t((m_byte << 1) | ((bits >> i) & 1));
            if (++m_filled == 8)
                flushByte();
        }
    }
    // Fills the last byte with ones, as JPEG asks: pending bits 101 become 10111111. On a byte
    // boundary it adds nothing.
    void finish()
    {
        while (m_filled)
            put(1, 1);
    }

private:
    void flushByte()
    {
        m_out += char(m_byte);
        // In scan data 0xff would start a marker, so a zero after it tells the decoder that it is
        // data.
        if (m_byte == 0xff)
            m_out += '\0'; // byte stuffing
        m_byte = 0;
        m_filled = 0;
    }
    std::string& m_out;
    uint8_t m_byte = 0;
    int m_filled = 0;
};

// The length is big-endian and includes its own two bytes: a 65-byte body is written with length
// 67. Start and end of image have no length, so jpegFile appends them directly.
void marker(std::string& out, uint8_t kind, const std::string& body)
{
    out += '\xff';
    out += char(kind);
    out += char(((body.size() + 2) >> 8) & 0xff);
    out += char((body.size() + 2) & 0xff);
    out += body;
}

// DC table: the twelve magnitude categories, each coded by its own 4-bit number.
// AC table: only the end-of-band symbol, coded "0".
std::string huffmanTables()
{
    std::string body;
    body += '\x00';
    // Sixteen counts, one per code length. JPEG hands out codes of one length in rising order, so
    // twelve 4-bit codes run from 0000 to 1011 and each equals its category, which putDc relies
    // on.
    for (int length = 1; length <= 16; ++length)
        body += char(length == 4 ? 12 : 0);
    for (int category = 0; category < 12; ++category)
        body += char(category);
    body += '\x10';
    for (int length = 1; length <= 16; ++length)
        body += char(length == 1 ? 1 : 0);
    body += '\x00';
    return body;
}

// The category is the bit length of the magnitude. For 5 it is 3, giving 0011 then 101; for -5 the
// value is -5 + 8 - 1 = 2, giving 0011 then 010. Zero is just 0000. The table ends at category 11,
// so differences must stay within 2047 either way.
void putDc(BitWriter& bits, int diff)
{
    int magnitude = std::abs(diff), category = 0;
    while (magnitude >> category)
        ++category;
    bits.put(uint32_t(category), 4);
    if (category)
        bits.put(uint32_t(diff > 0 ? diff : diff + (1 << category) - 1), category);
}

} // namespace

std::string pngFile(const Image& image, PngForm form)
{
    const int bytesPerSample = form == PngForm::Sixteen ? 2 : 1;
    std::string raw;
    if (form == PngForm::Interlaced) {
        // First column, first row, column step and row step of each Adam7 pass. An 8 x 8 image
        // gives 1, 1, 2, 4, 8, 16 and 32 pixels, together 64. The passes follow each other in one
        // compressed stream.
        static const uint32_t passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                              {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto& p : passes)
            raw += rows(image, p[0], p[1], p[2], p[3], 1);
    } else {
        raw = rows(image, 0, 0, 1, 1, bytesPerSample);
    }
    return png(image.width, image.height, 8 * bytesPerSample, colourTypeOf(image.channels),
               form == PngForm::Interlaced, {}, raw);
}

std::string palettePngFile(const Image& image)
{
    // Maps a colour to its palette index, in order of first appearance. The index is one byte, so
    // the image may have at most 256 distinct colours, and it needs at least three channels.
    std::map<std::vector<uint8_t>, uint8_t> indexOf;
    std::string palette, alpha, raw;
    for (uint32_t y = 0; y < image.height; ++y) {
        raw += '\0';
        for (uint32_t x = 0; x < image.width; ++x) {
            std::vector<uint8_t> colour;
            for (int c = 0; c < image.channels; ++c)
                colour.push_back(image.at(x, y, c));
            // size() is read before the insertion, so the first colour gets index 0. A colour seen
            // before keeps its old index and adds nothing to the palette.
            auto [it, added] = indexOf.emplace(colour, uint8_t(indexOf.size()));
            if (added) {
                for (int c = 0; c < 3; ++c)
                    palette += char(colour[size_t(c)]);
                if (image.channels == 4)
                    alpha += char(colour[3]);
            }
            raw += char(it->second);
        }
    }
    std::vector<std::string> chunks{"PLTE", palette};
    // The alpha entries run parallel to the palette entries, and the transparency chunk must come
    // after PLTE.
    if (!alpha.empty()) {
        chunks.push_back("tRNS");
        chunks.push_back(alpha);
    }
    return png(image.width, image.height, 8, 3, false, chunks, raw);
}

std::string pngHeaderOnly(uint32_t width, uint32_t height)
{
    // The data is sixteen zero bytes whatever size is claimed, so a huge size needs no pixels in
    // memory.
    return png(width, height, 8, 6, false, {}, std::string(16, '\0'));
}

std::string jpegFile(const Image& image, bool progressive)
{
    const int components = image.channels == 1 ? 1 : 3;
    // Rounded up, so a partly filled block at the edge counts: a width of 20 gives 3 blocks.
    const uint32_t blocksX = (image.width + 7) / 8, blocksY = (image.height + 7) / 8;
    // Each block's mean, per component, as its DC coefficient (8 × the level shifted by 128).
    std::vector<std::vector<int>> dc(static_cast<size_t>(components));
    for (uint32_t by = 0; by < blocksY; ++by)
        for (uint32_t bx = 0; bx < blocksX; ++bx) {
            // The top left pixel stands for the whole block, which is exact only when blocks are
            // flat.
            const uint32_t x = std::min(bx * 8, image.width - 1), y = std::min(by * 8, image.height - 1);
            double level[3];
            if (components == 1) {
                level[0] = image.at(x, y, 0);
            } else {
                const double r = image.at(x, y, 0), g = image.at(x, y, 1), b = image.at(x, y, 2);
                level[0] = 0.299 * r + 0.587 * g + 0.114 * b;
                level[1] = -0.168736 * r - 0.331264 * g + 0.5 * b + 128;
                level[2] = 0.5 * r - 0.418688 * g - 0.081312 * b + 128;
            }
            // Level 255 gives 1016 and level 0 gives -1024, so the largest difference between
            // neighbours is 2040, within the DC table's reach.
            for (int c = 0; c < components; ++c)
                dc[size_t(c)].push_back(int(std::lround(8 * (level[c] - 128))));
        }

    std::string out = "\xff\xd8";
    // Table 0 with 64 ones: coefficients are stored unscaled.
    marker(out, 0xdb, std::string(1, '\0') + std::string(64, '\x01'));
    std::string frame;
    frame += '\x08';
    frame += char(image.height >> 8);
    frame += char(image.height & 0xff);
    frame += char(image.width >> 8);
    frame += char(image.width & 0xff);
    frame += char(components);
    for (int c = 0; c < components; ++c) {
        frame += char(c + 1);
        // Sampling 1 x 1: no component is subsampled, so all have the same number of blocks.
        frame += '\x11';
        frame += '\0';
    }
    marker(out, progressive ? 0xc2 : 0xc0, frame);
    marker(out, 0xc4, huffmanTables());

    // Component ids are one-based and match the frame header. The zero after each id picks DC
    // table 0 and AC table 0; start and end bound the coefficients the scan carries.
    const auto scanHeader = [&](int first, int count, int start, int end) {
        std::string body;
        body += char(count);
        for (int c = first; c < first + count; ++c) {
            body += char(c + 1);
            body += '\0';
        }
        body += char(start);
        body += char(end);
        body += '\0';
        marker(out, 0xda, body);
    };
    const size_t blocks = dc[0].size();
    // Baseline: one interleaved scan, every block its DC and then end of band.
    // Progressive: the DC scan, then per component a scan of the AC band.
    scanHeader(0, components, 0, progressive ? 0 : 63);
    {
        BitWriter bits(out);
        // DC values are coded as differences from the previous block of the same component,
        // starting from 0. Two blocks of 1016 are sent as 1016 and 0.
        std::vector<int> previous(size_t(components), 0);
        for (size_t b = 0; b < blocks; ++b)
            for (int c = 0; c < components; ++c) {
                putDc(bits, dc[size_t(c)][b] - previous[size_t(c)]);
                previous[size_t(c)] = dc[size_t(c)][b];
                if (!progressive)
                    bits.put(0, 1);
            }
        bits.finish();
    }
    // JPEG allows just one component in a scan of AC coefficients, hence a scan for each. Every
    // block is a single end-of-band bit.
    if (progressive)
        for (int c = 0; c < components; ++c) {
            scanHeader(c, 1, 1, 63);
            BitWriter bits(out);
            for (size_t b = 0; b < blocks; ++b)
                bits.put(0, 1);
            bits.finish();
        }
    out += "\xff\xd9";
    return out;
}

std::string bmpFile(const Image& image)
{
    // Rounds the row up to a multiple of four: 5 pixels are 15 bytes, stored as 16.
    const uint32_t stride = (image.width * 3 + 3) & ~3u;
    const uint32_t dataSize = stride * image.height;
    std::string out = "BM";
    // 54 is the 14-byte file header plus the 40-byte info header, and so also the offset of the
    // pixels written below.
    put32le(out, 54 + dataSize);
    put32le(out, 0);
    put32le(out, 54);
    put32le(out, 40);
    put32le(out, image.width);
    put32le(out, image.height);
    put16le(out, 1);
    put16le(out, 24);
    put32le(out, 0);
    put32le(out, dataSize);
    put32le(out, 2835);
    put32le(out, 2835);
    put32le(out, 0);
    put32le(out, 0);
    // The test comes before the decrement, so the body sees height - 1 down to 0 and the unsigned
    // counter never wraps inside it.
    for (uint32_t row = image.height; row-- > 0;) {
        std::string line;
        for (uint32_t x = 0; x < image.width; ++x)
            for (int c = 2; c >= 0; --c)
                line += char(image.at(x, row, c));
        line.resize(stride, '\0');
        out += line;
    }
    return out;
}

std::string tgaFile(const Image& image)
{
    // The first 12 of the 18 header bytes, zero except for the image type: no id text and no
    // colour map.
    std::string out(12, '\0');
    out[2] = 2; // uncompressed true colour
    put16le(out, image.width);
    put16le(out, image.height);
    out += char(32);
    out += char(8); // eight alpha bits, origin bottom left
    // Needs a 4-channel image, since the alpha is read from channel 3. Rows have no padding.
    for (uint32_t row = image.height; row-- > 0;)
        for (uint32_t x = 0; x < image.width; ++x) {
            for (int c = 2; c >= 0; --c)
                out += char(image.at(x, row, c));
            out += char(image.at(x, row, 3));
        }
    return out;
}

} // namespace KRN::Test
