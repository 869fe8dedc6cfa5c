#pragma once

#include "base/Symbol.h"
#include "graphics/Resource.h"
#include "math/Geometry.h"
#include "math/Types.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace KRN {

class Texture;

// One glyph of a bitmap font: its rectangle in the font's texture (pixels, y
// from the top row), where its quad sits relative to the pen, how far the
// pen moves, and the kerning against the characters that may precede it.
struct char_description {
    int32_t id = -1; // the code point it draws
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    int32_t xoffset = 0;
    int32_t yoffset = 0; // downwards from the line's top
    uint32_t xadvance = 0;
    int32_t page = 0;
    // Code point of the preceding character to the amount in pixels.
    std::map<uint32_t, int32_t> kerning;
};

// A bitmap font read from a BMFont XML file. It draws from the texture that
// has the font's own name in the texture manager, and lays text out into
// quads of four vertices and six 16-bit indices per drawn glyph.
//
// Markup (unless `plain`): "\n" or a line feed breaks the line, "\\" draws a
// backslash, "<name>" draws the named glyph. Tokens "{mapping}" are replaced
// beforehand by expandString with the key or button bound to that mapping.
class Font : public Resource {
public:
    struct Def : ResourceDef {
        FixedSymbol filename; // full path of the font file
    };

    // Indices are 16 bits wide: one buffer holds at most this many glyphs
    // from base index 0.
    static constexpr unsigned MaxIndexedVertices = 65536;

    Font(FixedSymbol name, const Def& def);
    ~Font() override;

    Def* def() const override { return m_def.get(); }

    // Reads the font file. False when it is missing, malformed outside the
    // shipped data, or has no "font" element; the font then draws nothing.
    bool loadFromFile(const char* path);
    // The font's and its texture's persistent flag.
    void setPersistent(bool persistent);

    // A copy of the text with every "{mapping}" token replaced by the
    // upper-cased label of the gamepad button, mouse button or key bound to
    // player 0's mapping of that (lower-cased) name, or by the token itself.
    std::string expandString(const std::string& text) const;

    // Upper bounds for the buffers of renderIntoVertices: every drawn glyph
    // consumes at least one byte of the text.
    unsigned getNumVertices(const std::string& text) const { return 4 * unsigned(text.size()); }
    unsigned getNumIndices(const std::string& text) const { return 6 * unsigned(text.size()); }

    // Lays the text out: per drawn glyph four vertices of (x, y, u, v), or
    // (x, y, z, u, v) with `withDepth`, and six indices from baseIndex + 4 n.
    // Returns the number of glyphs drawn; `size` (may be null) receives the
    // block's width and height. The buffers must hold getNumVertices and
    // getNumIndices entries. Layout stops at the last glyph whose indices
    // still fit in 16 bits.
    unsigned renderIntoVertices(const std::string& text, float* vertices, unsigned short* indices,
                                unsigned short baseIndex, V2f* size, int tracking, bool plain,
                                Geometry::Alignment alignment, bool withDepth, float depth) const;

    // Expands the text and lays it out from base index 0 into new buffers
    // that the caller frees with delete[].
    void getRenderDataForString(const std::string& text, float** vertices, unsigned* vertexCount,
                                unsigned short** indices, unsigned* indexCount, V2f* size, int tracking,
                                bool plain, Geometry::Alignment alignment, bool withDepth, float depth) const;

    int32_t size() const { return m_size; }
    int32_t lineHeight() const { return m_lineHeight; }
    int32_t base() const { return m_base; }
    int32_t scaleW() const { return m_scaleW; }
    int32_t scaleH() const { return m_scaleH; }
    V2f spacing() const { return m_spacing; }
    // The texture of the font's name (the texture manager's fallback when it
    // has none of that name); null for a font without "pages".
    Texture* texture() const;
    const std::map<int32_t, char_description>& glyphs() const { return m_glyphs; }
    const char_description* glyph(int32_t id) const;
    const std::map<std::string, int32_t>& namedGlyphs() const { return m_namedGlyphs; }

private:
    struct Layout;

    int32_t m_size = 0;
    int32_t m_lineHeight = 0;
    int32_t m_base = 0;
    int32_t m_scaleW = 0;
    int32_t m_scaleH = 0;
    V2f m_spacing{0.0f, 0.0f};
    bool m_hasPages = false;
    std::map<int32_t, char_description> m_glyphs;
    std::map<std::string, int32_t> m_namedGlyphs;
    std::unique_ptr<Def> m_def;
};

} // namespace KRN
