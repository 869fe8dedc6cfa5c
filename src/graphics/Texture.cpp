#include "graphics/Texture.h"

#include "graphics/TextureManager.h"
#include "platform/OpenGL/RenderTarget.h"
#include "platform/os/File.h"
#include "platform/os/Logger.h"

#include <stb_image.h>

#include <algorithm>
#include <cstring>
#include <tuple>

namespace KRN {

namespace {

// GL values, named here so this file needs no GL header: every GL call goes
// through RenderTarget.
constexpr uint32_t GL_TEXTURE_2D_ = 0x0DE1;
constexpr uint32_t GL_TEXTURE_MAG_FILTER_ = 0x2800;
constexpr uint32_t GL_TEXTURE_MIN_FILTER_ = 0x2801;
constexpr uint32_t GL_TEXTURE_WRAP_S_ = 0x2802;
constexpr uint32_t GL_TEXTURE_WRAP_T_ = 0x2803;
constexpr int GL_CLAMP_ = 0x2900;
constexpr int GL_LINEAR_ = 0x2601;
constexpr uint32_t GL_RED_ = 0x1903, GL_RG_ = 0x8227, GL_RGB_ = 0x1907, GL_RGBA_ = 0x1908;

// Rows of decoded images are tightly packed, not padded to four bytes as GL
// assumes by default: without this a 1-, 2- or 3-channel image whose row is
// not a multiple of four bytes uploads sheared, and GL reads past the end of
// the decoded bytes.
class TightRows {
public:
    TightRows() { RenderTarget::setUnpackAlignment(1); }
    ~TightRows() { RenderTarget::setUnpackAlignment(4); }
};

TextureManager* manager() { return Singleton<TextureManager>::instance(); }

// No GL takes a texture wider than this, and a header may claim millions of
// pixels a side in a few bytes: the decoder would ask for gigabytes.
constexpr int MaxImageSide = 16384;
constexpr int64_t MaxImagePixels = int64_t(1) << 26;

// Whether every part ("chunk") of a PNG file fits in the bytes after it. A
// part's length is read before its bytes: the decoder makes room for a
// claimed 2 GB before finding the file ends. True for other formats.
bool pngPartsFit(const unsigned char* bytes, size_t length)
{
    static const unsigned char Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (length < 8 || std::memcmp(bytes, Signature, 8) != 0)
        return true;
    size_t at = 8;
    // A last part may end without its check sum: at can pass the end.
    while (at <= length && length - at >= 8) {
        const uint64_t part = uint64_t(bytes[at]) << 24 | uint64_t(bytes[at + 1]) << 16 |
                              uint64_t(bytes[at + 2]) << 8 | bytes[at + 3];
        // Its length and type, then its data (the check sum after it the
        // decoder does not need).
        if (part > length - at - 8)
            return false;
        if (std::memcmp(bytes + at + 4, "IEND", 4) == 0)
            return true;
        at += size_t(part) + 12;
    }
    return true;
}

} // namespace

const Texture::Def Texture::_defaultDef{};

Texture::~Texture()
{
    freeBitmap();
    release();
}

void Texture::freeBitmap()
{
    if (m_bitmap)
        stbi_image_free(m_bitmap);
    m_bitmap = nullptr;
}

void Texture::setEmptyImage(uint32_t width, uint32_t height, uint16_t numChannels)
{
    m_width = width;
    m_height = height;
    m_numChannels = numChannels;
}

bool Texture::loadFromFile(const char* path)
{
    if (!path || !*path)
        return true;
    char* file = nullptr;
    int length = 0;
    if (!File::load(path, file, length))
        return false;
    int width = 0, height = 0, channels = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(file);
    if (stbi_info_from_memory(bytes, length, &width, &height, &channels) &&
        (width > MaxImageSide || height > MaxImageSide || int64_t(width) * height > MaxImagePixels)) {
        KRN_LOG("Image %s claims %d x %d pixels, more than a texture holds; not loaded", path, width, height);
        delete[] file;
        return false;
    }
    if (!pngPartsFit(bytes, size_t(length))) {
        KRN_LOG("Image %s is cut short: a part claims more bytes than the file holds; not loaded", path);
        delete[] file;
        return false;
    }
    // The file's own channel count; 16-bit images come as 8 bits per channel.
    unsigned char* pixels = stbi_load_from_memory(bytes, length, &width, &height, &channels, 0);
    delete[] file;
    if (!pixels)
        return false;
    freeBitmap();
    m_bitmap = pixels;
    m_width = uint32_t(width);
    m_height = uint32_t(height);
    m_numChannels = uint16_t(channels);

    if (m_numChannels == 4 && m_preMultiplyAlpha) {
        const size_t count = size_t(m_width) * m_height;
        for (size_t i = 0; i < count; ++i) {
            uint8_t* p = m_bitmap + 4 * i;
            const unsigned a = p[3];
            for (int c = 0; c < 3; ++c)
                p[c] = uint8_t((p[c] * a + 128) >> 8);
        }
    }
    return true;
}

std::pair<uint32_t, uint32_t> Texture::formatsOf(uint32_t numChannels)
{
    switch (numChannels) {
    case 1: return {GL_RED_, GL_RED_};
    case 2: return {GL_RG_, GL_RG_};
    case 3: return {GL_RGB_, GL_RGB_};
    case 4: return {GL_RGBA_, GL_RGBA_};
    case 16: return {0x805B, GL_RGBA_}; // RGBA16
    case 18: return {0x8229, GL_RED_};  // R8
    case 32: return {0x8814, GL_RGBA_}; // RGBA32F
    case 117: return {0x822D, GL_RED_}; // R16F
    case 217: return {0x822F, GL_RG_};  // RG16F
    case 337: return {0x8815, GL_RGB_}; // RGB32F
    case 437: return {0x8814, GL_RGBA_}; // RGBA32F
    default: return {0x8058, GL_RGBA_}; // RGBA8
    }
}

bool Texture::upload()
{
    if (m_glTexture)
        return false;
    RenderTarget::genTextures(1, &m_glTexture);
    std::tie(m_internalFormat, m_format) = formatsOf(m_numChannels);
    RenderTarget::bindTexture(GL_TEXTURE_2D_, m_glTexture);
    {
        TightRows tight;
        RenderTarget::texImage2D(GL_TEXTURE_2D_, {m_internalFormat, m_width, m_height, m_format, m_bitmap});
    }
    RenderTarget::texParameteri(GL_TEXTURE_2D_, GL_TEXTURE_WRAP_S_, GL_CLAMP_);
    RenderTarget::texParameteri(GL_TEXTURE_2D_, GL_TEXTURE_WRAP_T_, GL_CLAMP_);
    RenderTarget::texParameteri(GL_TEXTURE_2D_, GL_TEXTURE_MIN_FILTER_, GL_LINEAR_);
    RenderTarget::texParameteri(GL_TEXTURE_2D_, GL_TEXTURE_MAG_FILTER_, GL_LINEAR_);
    RenderTarget::bindTexture(GL_TEXTURE_2D_, 0);
    return true;
}

bool Texture::uploadData(int level, V2i offset, V2i size, unsigned int format, unsigned int type, const void* data)
{
    RenderTarget::bindTexture(GL_TEXTURE_2D_, m_glTexture);
    {
        TightRows tight;
        RenderTarget::texSubImage2D(GL_TEXTURE_2D_, level, offset, size, format, type, data);
    }
    RenderTarget::bindTexture(GL_TEXTURE_2D_, 0);
    return true;
}

void Texture::clearCache() { freeBitmap(); }

void Texture::release()
{
    if (!m_glTexture)
        return;
    RenderTarget::deleteTextures(1, &m_glTexture);
    m_glTexture = 0;
}

void Texture::setGrid(unsigned int cols, unsigned int rows)
{
    m_frames.clear();
    if (rows > 0 && cols > 0) {
        const float du = 1.0f / float(cols);
        const float dv = 1.0f / float(rows);
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned int c = 0; c < cols; ++c) {
                const float left = float(c) * du, right = float(c + 1) * du;
                const float top = float(r) * dv, bottom = float(r + 1) * dv;
                const V2f corners[4] = {{left, bottom}, {left, top}, {right, bottom}, {right, top}};
                addFrame(corners);
            }
        }
    }
    m_cols = cols;
    m_rows = rows;
}

void Texture::useKeyColor()
{
    if (!m_bitmap)
        return;
    m_frames.clear();
    const size_t pixelBytes = m_numChannels;
    const size_t rowBytes = size_t(m_width) * pixelBytes;
    const uint8_t* key = m_bitmap;
    auto isKey = [&](uint32_t x, uint32_t y) {
        return std::memcmp(m_bitmap + y * rowBytes + x * pixelBytes, key, pixelBytes) == 0;
    };

    std::vector<AxisAlignedBox2<unsigned int>> boxes;
    for (uint32_t y = 0; y < m_height; ++y) {
        for (uint32_t x = 0; x < m_width;) {
            if (isKey(x, y)) {
                ++x;
                continue;
            }
            auto inside = std::find_if(boxes.begin(), boxes.end(), [&](const AxisAlignedBox2<unsigned int>& b) {
                return b.min.x <= x && x <= b.max.x && b.min.y <= y && y <= b.max.y;
            });
            if (inside != boxes.end()) {
                x = inside->max.x + 1;
                continue;
            }
            uint32_t x1 = x + 1;
            while (x1 < m_width && !isKey(x1, y))
                ++x1;
            uint32_t y1 = y + 1;
            while (y1 < m_height && !isKey(x1 - 1, y1))
                ++y1;
            boxes.push_back({{x, y}, {x1, y1}});
            x = x1 + 1;
        }
    }
    for (const auto& box : boxes)
        addFrame(box);
}

unsigned int Texture::addFrame(const V2f* corners)
{
    m_frames.push_back(manager()->registerFrameCoordinates(corners));
    return unsigned(m_frames.size() - 1);
}

unsigned int Texture::addFrame(const AxisAlignedBox2<unsigned int>& box)
{
    return addFrame(V4f(float(box.min.x), float(box.min.y), float(box.max.x), float(box.max.y)));
}

unsigned int Texture::addFrame(V4f rectangle)
{
    // Inset by one texel on each side, so filtering never reaches the key colour.
    const float w = float(m_width), h = float(m_height);
    const float left = (rectangle.x + 1) / w, right = (rectangle.z - 1) / w;
    const float top = (rectangle.y + 1) / h, bottom = (rectangle.w - 1) / h;
    const V2f corners[4] = {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
    return addFrame(corners);
}

const V2f* Texture::frameCoordinates(unsigned int frame) const
{
    return manager()->frameCoordinates(m_frames[frame]);
}

std::pair<uint32_t, uint32_t> Texture::frameSize(unsigned int frame) const
{
    if (frame >= m_frames.size())
        return {m_width, m_height};
    const V2f* c = frameCoordinates(frame);
    // Truncated towards zero; a frame narrower than its inset counts as 0.
    auto pixels = [](float extent, uint32_t size) {
        const float value = extent * float(size);
        return value > 0 ? uint32_t(value) : 0u;
    };
    return {pixels(c[2].x - c[0].x, m_width), pixels(c[0].y - c[1].y, m_height)};
}

} // namespace KRN
