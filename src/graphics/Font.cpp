/*
 * Loads a bitmap font from an XML description and turns strings into textured quads. loadFromFile
 * fills the glyph table, the named glyphs, the line metrics and the kerning, which the text
 * methods then only read, so it has to run first. A string passes through expandString, which puts
 * input labels in place of names in braces, and then through renderIntoVertices, which lays out
 * the glyphs and shifts the finished block for its alignment. getRenderDataForString joins the two
 * steps and allocates the buffers. The texture is found in the texture manager under the font's
 * own name.
 */
#include "graphics/Font.h"

#include "core/Enum.h"
#include "graphics/ResourceFiles.h"
#include "graphics/TextureManager.h"
#include "input/InputManager.h"
#include "input/MappingManager.h"
#include "platform/os/Logger.h"
#include "utils/StringUtils.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace KRN {

namespace {

// The leading decimal number of an attribute, 0 without one; `value` keeps
// its value when the attribute is missing.
void readInt(const TiXmlElement& element, const char* name, int32_t& value)
{
    // Parsed at 64 bits and then narrowed, so an id written as 4294967295 arrives as -1.
    if (const char* text = element.Attribute(name))
        value = static_cast<int32_t>(std::strtoll(text, nullptr, 10));
}

// Digits after a decimal point are lost: "12.7" gives 12. A missing attribute leaves the value
// alone, as in readInt.
void readFloatAsInt(const TiXmlElement& element, const char* name, float& value)
{
    int32_t number = 0;
    if (element.Attribute(name)) {
        readInt(element, name, number);
        value = float(number);
    }
}

char_description readGlyph(const TiXmlElement& element)
{
    char_description g;
    readInt(element, "id", g.id);
    readFloatAsInt(element, "x", g.x);
    readFloatAsInt(element, "y", g.y);
    readFloatAsInt(element, "width", g.width);
    readFloatAsInt(element, "height", g.height);
    readInt(element, "xoffset", g.xoffset);
    readInt(element, "yoffset", g.yoffset);
    int32_t advance = 0;
    readInt(element, "xadvance", advance);
    g.xadvance = static_cast<uint32_t>(advance);
    readInt(element, "page", g.page);
    return g;
}

// Ids of the enums that name the inputs.
constexpr int32_t JoyButtonEnum = 73;
constexpr int32_t MouseButtonEnum = 75;
constexpr int32_t KeysEnum = 76;

std::string labelOf(int32_t enumId, uint64_t value)
{
    const Enum* e = Enum::get(enumId);
    return e ? e->getLabel(value).c_str() : "";
}

// Works byte by byte. The step through unsigned char is required, since the C case functions are
// undefined for negative values, which the bytes of UTF-8 characters can be where char is signed.
void changeCase(std::string& text, int (*convert)(int))
{
    for (char& c : text)
        c = static_cast<char>(convert(static_cast<unsigned char>(c)));
}

// How a block moves as a whole for an alignment, given its width and height.
V2f alignmentOffset(Geometry::Alignment alignment, float w, float h)
{
    // The block is laid out from y = 0 downwards, so adding its height puts its lower edge on the
    // origin. A centred block of 101 x 40 moves by (-50, 20); rounding down keeps the offset
    // whole. Only the block moves: shorter lines stay flush with its left edge.
    switch (alignment) {
    case Geometry::Center:
        return {-std::floor(w / 2), std::floor(h / 2)};
    case Geometry::Top:
    case Geometry::TopLeft:
        return {0.0f, h};
    case Geometry::Right:
    case Geometry::BottomRight: // the right edge at the origin, as "right"
        return {-w, 0.0f};
    case Geometry::TopRight:
        return {-w, h};
    default: // left, bottom, bottom left: the block hangs from the origin
        return {0.0f, 0.0f};
    }
}

} // namespace

Font::Font(FixedSymbol name, const Def& def) : m_def(std::make_unique<Def>(def)) { setName(name); }

Font::~Font() = default;

// Returns false, with the font unchanged, when the document can't be loaded or has no "font" root.
// The sections below are optional; a missing one leaves its members as they were and the load
// still succeeds.
bool Font::loadFromFile(const char* path)
{
    TiXmlDocument document;
    if (!ResourceFiles::loadDocument(document, path))
        return false;
    const TiXmlElement* font = document.FirstChildElement("font");
    if (!font)
        return false;

    if (const TiXmlElement* info = font->FirstChildElement("info")) {
        readInt(*info, "size", m_size);
        if (const char* spacing = info->Attribute("spacing")) {
            V2f value(0.0f);
            StringUtils::read(spacing, ',', value);
            // Half the spacing is kept, rounded down, and renderIntoVertices uses it doubled: a
            // spacing of 5 is stored as 2 and counts there as 4 pixels.
            m_spacing = V2f(std::floor(value.x * 0.5f), std::floor(value.y * 0.5f));
        }
    }
    if (const TiXmlElement* common = font->FirstChildElement("common")) {
        readInt(*common, "lineHeight", m_lineHeight);
        readInt(*common, "base", m_base);
        readInt(*common, "scaleW", m_scaleW);
        readInt(*common, "scaleH", m_scaleH);
    }
    // Only the presence of the element counts. Without it texture() returns null and setPersistent
    // leaves textures alone.
    m_hasPages = font->FirstChildElement("pages") != nullptr;

    if (const TiXmlElement* chars = font->FirstChildElement("chars")) {
        for (const TiXmlElement* c = chars->FirstChildElement("char"); c; c = c->NextSiblingElement("char")) {
            char_description glyph = readGlyph(*c);
            if (const char* name = c->Attribute("name"))
                m_namedGlyphs.emplace(name, glyph.id);
            m_glyphs.emplace(glyph.id, std::move(glyph));
        }
    }
    // Has to follow the glyphs, because each amount is stored in the second glyph of its pair
    // under the id of the first. A pair whose second glyph is unknown is dropped.
    if (const TiXmlElement* kernings = font->FirstChildElement("kernings")) {
        for (const TiXmlElement* k = kernings->FirstChildElement("kerning"); k;
             k = k->NextSiblingElement("kerning")) {
            int32_t first = 0, second = 0, amount = 0;
            readInt(*k, "first", first);
            readInt(*k, "second", second);
            readInt(*k, "amount", amount);
            auto glyph = m_glyphs.find(second);
            if (glyph != m_glyphs.end())
                glyph->second.kerning[static_cast<uint32_t>(first)] = amount;
        }
    }
    return true;
}

Texture* Font::texture() const
{
    // Looked up by name on every use: the texture manager may have replaced
    // the texture since the file was read, and a stored pointer would dangle.
    if (!m_hasPages || !Singleton<TextureManager>::exists())
        return nullptr;
    return Singleton<TextureManager>::instance()->get(name());
}

void Font::setPersistent(bool persistent)
{
    Resource::setPersistent(persistent);
    if (!m_hasPages || !Singleton<TextureManager>::exists())
        return;
    // Only the font's own texture: the fallback belongs to everybody.
    if (Texture* own = Singleton<TextureManager>::instance()->getIfLoaded(name()))
        own->setPersistent(persistent);
}

const char_description* Font::glyph(int32_t id) const
{
    auto it = m_glyphs.find(id);
    return it == m_glyphs.end() ? nullptr : &it->second;
}

// Replaces each {name} by the upper-case label of the input mapped to it. The button of a
// connected first gamepad wins, then the mouse button, then the key; with none of these the name
// itself is shown, so "{Jump}" becomes "JUMP". A brace that is never closed stays as text.
std::string Font::expandString(const std::string& text) const
{
    std::string out = text;
    const MappingManager* mappings =
        Singleton<MappingManager>::exists() ? Singleton<MappingManager>::instance() : nullptr;
    const bool padConnected =
        Singleton<InputManager>::exists() && Singleton<InputManager>::instance()->gamepadConnected(0);

    size_t p = 0;
    while (p < out.size()) {
        const size_t close = out[p] == '{' && p + 1 < out.size() ? out.find('}', p + 1) : std::string::npos;
        if (close == std::string::npos) {
            ++p;
            continue;
        }
        std::string token = out.substr(p + 1, close - p - 1);
        changeCase(token, std::tolower);
        std::string replacement = token;
        if (mappings) {
            const Mapping mapping = mappings->getMapping(token.c_str(), 0);
            if (mapping.gamepadButton != Joy::None && padConnected)
                replacement = labelOf(JoyButtonEnum, uint64_t(mapping.gamepadButton));
            else if (mapping.mouseButton != Mouse::None)
                replacement = labelOf(MouseButtonEnum, uint64_t(mapping.mouseButton));
            else if (mapping.key != Key::NONE)
                replacement = labelOf(KeysEnum, uint64_t(mapping.key));
        }
        changeCase(replacement, std::toupper);
        out.replace(p, close - p + 1, replacement);
        // Go on inside the replacement; after an empty one, at the text that
        // followed the braces.
        if (!replacement.empty())
            ++p;
    }
    return out;
}

// Writes four vertices and six indices per drawn glyph and returns the number of glyphs. A glyph
// uses up at least one byte of text, so buffers sized for text.size() glyphs are enough. Braces
// are not expanded here. With `plain` set, line breaks, backslashes and <name> lose their special
// meaning.
unsigned Font::renderIntoVertices(const std::string& text, float* vertices, unsigned short* indices,
                                  unsigned short baseIndex, V2f* size, int tracking, bool plain,
                                  Geometry::Alignment alignment, bool withDepth, float depth) const
{
    // Floats per vertex: x, y, the depth if asked for, then u and v.
    const unsigned stride = withDepth ? 5 : 4;
    // Indices are 16 bits: stop before a glyph whose last index would wrap.
    const unsigned maxGlyphs = (MaxIndexedVertices - baseIndex) / 4;

    float texW = 0.0f, texH = 0.0f;
    if (const Texture* t = texture(); t && t->width() && t->height()) {
        texW = float(t->width());
        texH = float(t->height());
    } else {
        // No texture to measure: the page size the file declares.
        texW = float(std::max(m_scaleW, 0));
        texH = float(std::max(m_scaleH, 0));
    }
    auto u = [texW](float pixels) { return texW > 0.0f ? pixels / texW : 0.0f; };
    auto v = [texH](float pixels) { return texH > 0.0f ? pixels / texH : 0.0f; };

    // The height starts at one line, so an empty text still measures (0, line height), and a
    // trailing line break adds a full line.
    V2f block(0.0f, float(m_lineHeight));
    float penX = 0.0f, penY = 0.0f, lineWidth = 0.0f;
    unsigned n = 0;
    int64_t previous = -1; // no preceding drawn character
    const char* bytes = text.c_str();
    const size_t length = text.size();

    size_t p = 0;
    while (p < length) {
        const unsigned char b = static_cast<unsigned char>(bytes[p]);
        int32_t c = -1;
        size_t consumed = 1;
        bool lineBreak = false;
        const char_description* g = nullptr;
        bool named = false;

        if (!plain && b == '\\') {
            const char next = p + 1 < length ? bytes[p + 1] : '\0';
            if (next == 'n' || next == 'N') {
                lineBreak = true;
                consumed = 2;
            } else {
                // A doubled backslash draws one; before other characters the backslash is drawn
                // and the next step handles what follows.
                c = '\\';
                if (next == '\\')
                    consumed = 2;
            }
        } else if (!plain && b == '\n') {
            lineBreak = true;
        } else if (!plain && b == '<') {
            c = '<';
            const size_t close = text.find('>', p + 1);
            if (close != std::string::npos) {
                auto found = m_namedGlyphs.find(text.substr(p + 1, close - p - 1));
                // An unknown name leaves `consumed` at 1, so the '<' and the text after it are
                // drawn as ordinary characters.
                if (found != m_namedGlyphs.end()) {
                    c = found->second;
                    g = glyph(c);
                    named = true;
                    consumed = close - p + 1;
                }
            }
        } else if (!plain && b == 0) {
            p += 1;
            continue;
        } else {
            // One byte per step: the continuation bytes of a character read
            // as invalid on their own steps and are skipped.
            unsigned sequence = 0;
            c = static_cast<int32_t>(StringUtils::decodeUTF8Char(bytes + p, sequence));
        }
        p += consumed;

        if (lineBreak) {
            block.y += float(m_lineHeight);
            penY -= float(m_lineHeight);
            penX = 0.0f;
            lineWidth = 0.0f;
            previous = -1; // kerning pairs glyphs of one line only
            continue;
        }
        if (!named)
            g = c >= 1 ? glyph(c) : nullptr;
        // A character without a glyph takes no space and leaves `previous` as it was, so kerning
        // applies between the drawn glyphs on either side of it.
        if (!g)
            continue;
        // Checked only once a glyph is known, so skipped characters don't count. The glyphs
        // written before the cut are still aligned and measured.
        if (n >= maxGlyphs) {
            KRN_LOG("Font %s: text cut after %u glyphs, the most one buffer of 16-bit indices holds", name().c_str(),
                    n);
            break;
        }

        // Tracking and kerning come before the glyph and also move the pen. With tracking 2,
        // xoffset 1 and xadvance 10, the first glyph starts at 3 and leaves the pen at 12; a
        // second one with kerning -1 starts at 12 + 1 + 1 = 14 and leaves it at 23.
        int32_t adv = tracking;
        if (previous >= 0) {
            auto kern = g->kerning.find(static_cast<uint32_t>(previous));
            if (kern != g->kerning.end())
                adv += kern->second;
        }
        const float left = penX + float(g->xoffset + adv);
        // y grows upwards on screen while yoffset and the texture's y grow downwards, hence the
        // subtractions here and the additions in the texture coordinates.
        const float top = penY - float(g->yoffset);
        const float bottom = top - g->height;
        const float right = left + g->width;
        const float uL = u(g->x - 2 * m_spacing.x), uR = u(g->x + g->width);
        const float vT = v(g->y - 2 * m_spacing.y), vB = v(g->y + g->height);
        const float corners[4][4] = {{left, top, uL, vT}, {right, top, uR, vT}, {right, bottom, uR, vB},
                                     {left, bottom, uL, vB}};
        float* out = vertices + size_t(n) * 4 * stride;
        for (const auto& corner : corners) {
            *out++ = corner[0];
            *out++ = corner[1];
            if (withDepth)
                *out++ = depth;
            *out++ = corner[2];
            *out++ = corner[3];
        }
        const unsigned short first = static_cast<unsigned short>(baseIndex + 4 * n);
        unsigned short* idx = indices + size_t(n) * 6;
        // Both triangles share the diagonal from top left to bottom right but wind in opposite
        // directions, so the whole quad shows only with face culling off.
        const unsigned short quad[6] = {0, 1, 2, 0, 3, 2};
        for (unsigned i = 0; i < 6; ++i)
            idx[i] = static_cast<unsigned short>(first + quad[i]);

        // Signed: a negative tracking or kerning must not wrap the advance.
        const float advance = float(adv + static_cast<int64_t>(g->xadvance));
        penX += advance;
        lineWidth += advance;
        // The block is as wide as its widest line, measured by pen advances and not by the glyphs'
        // right edges.
        block.x = std::max(block.x, lineWidth);
        ++n;
        previous = c;
    }

    // Has to wait for the end of the layout, since the offset depends on the final width and
    // height.
    const V2f offset = alignmentOffset(alignment, block.x, block.y);
    if (offset.x != 0.0f || offset.y != 0.0f) {
        for (unsigned i = 0; i < 4 * n; ++i) {
            vertices[size_t(i) * stride] += offset.x;
            vertices[size_t(i) * stride + 1] += offset.y;
        }
    }
    if (size)
        *size = block;
    return n;
}

// The caller owns both arrays and frees them with delete[], even for an empty text. `vertices` and
// `indices` must not be null; the counts and the size may be.
void Font::getRenderDataForString(const std::string& text, float** vertices, unsigned* vertexCount,
                                  unsigned short** indices, unsigned* indexCount, V2f* size, int tracking,
                                  bool plain, Geometry::Alignment alignment, bool withDepth, float depth) const
{
    const std::string expanded = expandString(text);
    // Measured after the expansion, which can lengthen the text. This is an upper bound, so the
    // arrays may be larger than the counts returned.
    const size_t length = expanded.size();
    float* v = new float[(withDepth ? 5 : 4) * 4 * length];
    unsigned short* i = new unsigned short[6 * length];
    const unsigned n = renderIntoVertices(expanded, v, i, 0, size, tracking, plain, alignment, withDepth, depth);
    *vertices = v;
    *indices = i;
    if (vertexCount)
        *vertexCount = 4 * n;
    if (indexCount)
        *indexCount = 6 * n;
}

} // namespace KRN
