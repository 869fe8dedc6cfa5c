#pragma once

#include "base/Symbol.h"
#include "graphics/Resource.h"
#include "math/Types.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace KRN {

// An image decoded from a file (or an empty image of a given size) uploaded
// into one GL texture object, with its frames: rectangles of the image, each
// given by the texture coordinates of its four corners in the texture
// manager's shared frame table. v = 0 is the first (top) row of the image.
//
// Corner order: setGrid (and four corners a caller gives) use (left, bottom),
// (left, top), (right, bottom), (right, top); frames from pixel boxes
// (key-colour frames) use (left, bottom), (right, bottom), (right, top),
// (left, top).
class Texture : public Resource {
public:
    struct Def : ResourceDef {
        FixedSymbol filename;      // full path; empty: a texture without an image
        bool useKeyColor = false;  // frames cut by key colour instead of a grid
        uint16_t rows = 1;
        uint16_t cols = 1;
        // Channel code of a texture without an image. 16 bits: the render-target
        // codes 337 and 437 do not fit in 8.
        uint16_t numChannels = 4;
        uint16_t width = 0;        // pixel size of a texture without an image
        uint16_t height = 0;
        bool preMultiplyAlpha = false;
        bool particleTexture = false; // carried and saved, no effect
        bool keepBitmapData = false;  // keep the decoded bytes after the upload
        // The element's file name would have left the textures folder: the
        // texture does not load, so the default stands in.
        bool fileRejected = false;
    };

    // The defaults the writer compares against.
    static const Def _defaultDef;

    Texture() = default;
    ~Texture() override;

    Def* def() const override { return m_def.get(); }
    void setDef(const Def& def) { m_def = std::make_unique<Def>(def); }

    // Decodes an image file into the bitmap with the file's own channel count
    // (and premultiplies 4-channel images when asked). A null or empty path
    // loads nothing and succeeds; an unreadable or undecodable file fails,
    // as does one claiming more than 16384 pixels a side or 2^26 in all.
    bool loadFromFile(const char* path);
    // Creates and fills the GL texture object; false when there is one already.
    bool upload();
    // Replaces a rectangle of a mipmap level with pixel data of the given GL
    // format and type.
    bool uploadData(int level, V2i offset, V2i size, unsigned int format, unsigned int type, const void* data);
    // Frees the decoded bytes.
    void clearCache();
    // Deletes the GL texture object.
    void release();

    // Replaces the frames by a grid, the top-left cell first, row by row.
    void setGrid(unsigned int cols, unsigned int rows);
    // Replaces the frames by the regions the key colour (the top-left pixel)
    // separates, inset by one texel; nothing without a bitmap.
    void useKeyColor();
    // Appends a frame; returns its number in this texture.
    unsigned int addFrame(const V2f* corners);
    unsigned int addFrame(const AxisAlignedBox2<unsigned int>& box);
    unsigned int addFrame(V4f rectangle); // x0, y0, x1, y1 in pixels

    // The frame's four corners in the frame table; the frame must exist.
    const V2f* frameCoordinates(unsigned int frame) const;
    // The frame's size in pixels, or the texture's size for a frame number
    // past the last frame.
    std::pair<uint32_t, uint32_t> frameSize(unsigned int frame) const;
    std::pair<uint32_t, uint32_t> frameSize() const { return frameSize(0); }
    unsigned int frameCount() const { return unsigned(m_frames.size()); }
    const std::vector<uint32_t>& frames() const { return m_frames; }

    uint32_t cols() const { return m_cols; }
    uint32_t rows() const { return m_rows; }
    uint32_t width() const { return m_width; }
    uint32_t height() const { return m_height; }
    uint16_t numChannels() const { return m_numChannels; }
    uint32_t format() const { return m_format; }
    uint32_t internalFormat() const { return m_internalFormat; }
    const uint8_t* bitmap() const { return m_bitmap; }
    uint32_t glTexture() const { return m_glTexture; }
    bool preMultiplyAlpha() const { return m_preMultiplyAlpha; }
    bool keepBitmapData() const { return m_keepBitmapData; }

    // The size and channel code of a texture without an image.
    void setEmptyImage(uint32_t width, uint32_t height, uint16_t numChannels);
    void setPreMultiplyAlpha(bool on) { m_preMultiplyAlpha = on; }
    void setKeepBitmapData(bool on) { m_keepBitmapData = on; }

    // GL internal format and pixel format of a channel code.
    static std::pair<uint32_t, uint32_t> formatsOf(uint32_t numChannels);

private:
    void freeBitmap();

    uint32_t m_cols = 0;
    uint32_t m_rows = 0;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint16_t m_numChannels = 0;
    uint32_t m_format = 0;
    uint32_t m_internalFormat = 0;
    uint8_t* m_bitmap = nullptr;
    uint32_t m_glTexture = 0;
    std::vector<uint32_t> m_frames;
    bool m_preMultiplyAlpha = false;
    bool m_keepBitmapData = false;
    std::unique_ptr<Def> m_def;
};

} // namespace KRN
