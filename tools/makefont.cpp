// Rasterises a TrueType font into a bitmap font: one RGBA page image (white,
// coverage in alpha) and a BMFont XML file with the glyph rectangles,
// offsets, advances, kerning pairs and the engine's glyph names.
//
//     makefont <font.ttf> <pixel size> <out.fnt> <out.png>
//
// Run by hand (scripts/make_fonts.sh); its output is committed. SFML
// rasterises through an OpenGL texture, so it needs a display (Xvfb does).
#include <SFML/Graphics/Font.hpp>
#include <SFML/Graphics/Image.hpp>
#include <SFML/Graphics/Texture.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Named {
    const char* name;
    sf::Uint32 codePoint;
};

// Glyphs the engine's texts reach by name ("<left>").
const Named NamedGlyphs[] = {
    {"left", 0x2190}, {"up", 0x2191}, {"right", 0x2192}, {"down", 0x2193}, {"bullet", 0x2022},
};

// Beyond ASCII: a few letters of the European languages.
const sf::Uint32 ExtraCodePoints[] = {0xC4, 0xD6, 0xDC, 0xDF, 0xE4, 0xE9, 0xF6, 0xFC, 0xB0};

struct Glyph {
    sf::Uint32 codePoint = 0;
    const char* name = nullptr;
    sf::IntRect source; // in SFML's glyph texture
    int x = 0, y = 0;   // in our page
    int xoffset = 0, yoffset = 0, xadvance = 0;
};

constexpr int Padding = 2; // between glyphs on the page, against filtering bleed
constexpr int PageWidth = 256;

std::string baseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Shelf packing, tallest first; returns the page height (a power of two).
int pack(std::vector<Glyph*> glyphs)
{
    std::sort(glyphs.begin(), glyphs.end(),
              [](const Glyph* a, const Glyph* b) { return a->source.height > b->source.height; });
    int x = Padding, y = Padding, shelf = 0;
    for (Glyph* g : glyphs) {
        if (x + g->source.width + Padding > PageWidth) {
            x = Padding;
            y += shelf + Padding;
            shelf = 0;
        }
        g->x = x;
        g->y = y;
        x += g->source.width + Padding;
        shelf = std::max(shelf, g->source.height);
    }
    int height = 16;
    while (height < y + shelf + Padding)
        height *= 2;
    return height;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <font.ttf> <pixel size> <out.fnt> <out.png>\n", argv[0]);
        return 2;
    }
    const std::string ttf = argv[1];
    const unsigned size = unsigned(std::atoi(argv[2]));
    const std::string fntPath = argv[3], pngPath = argv[4];

    sf::Font font;
    if (size == 0 || !font.loadFromFile(ttf)) {
        std::fprintf(stderr, "cannot load %s at size %u\n", ttf.c_str(), size);
        return 1;
    }

    std::vector<Glyph> glyphs;
    auto add = [&](sf::Uint32 codePoint, const char* name) {
        const sf::Glyph& g = font.getGlyph(codePoint, size, false);
        Glyph out;
        out.codePoint = codePoint;
        out.name = name;
        out.source = g.textureRect;
        out.xoffset = int(std::lround(g.bounds.left));
        out.yoffset = int(std::lround(g.bounds.top)); // made relative to the line's top below
        out.xadvance = int(std::lround(g.advance));
        glyphs.push_back(out);
    };
    for (sf::Uint32 c = 32; c < 127; ++c)
        add(c, nullptr);
    for (sf::Uint32 c : ExtraCodePoints)
        add(c, nullptr);
    for (const Named& n : NamedGlyphs)
        add(n.codePoint, n.name);

    // The baseline lies `base` pixels below the line's top: the tallest ASCII glyph's top.
    int base = 0;
    for (const Glyph& g : glyphs)
        if (g.codePoint < 127)
            base = std::max(base, -g.yoffset);
    for (Glyph& g : glyphs)
        g.yoffset += base;
    const int lineHeight = int(std::lround(font.getLineSpacing(size)));

    // Every glyph is requested: SFML's texture is complete now.
    const sf::Image rendered = font.getTexture(size).copyToImage();
    std::vector<Glyph*> order;
    for (Glyph& g : glyphs)
        order.push_back(&g);
    const int pageHeight = pack(order);
    sf::Image page;
    page.create(PageWidth, unsigned(pageHeight), sf::Color(255, 255, 255, 0));
    for (const Glyph& g : glyphs)
        if (g.source.width > 0 && g.source.height > 0)
            page.copy(rendered, unsigned(g.x), unsigned(g.y), g.source);
    if (!page.saveToFile(pngPath)) {
        std::fprintf(stderr, "cannot write %s\n", pngPath.c_str());
        return 1;
    }

    std::vector<std::string> kernings;
    for (const Glyph& first : glyphs)
        for (const Glyph& second : glyphs) {
            const int amount = int(std::lround(font.getKerning(first.codePoint, second.codePoint, size)));
            if (amount != 0)
                kernings.push_back("\t\t<kerning first=\"" + std::to_string(first.codePoint) + "\" second=\"" +
                                   std::to_string(second.codePoint) + "\" amount=\"" + std::to_string(amount) +
                                   "\" />\n");
        }

    std::ofstream out(fntPath);
    out << "<?xml version=\"1.0\"?>\n<font>\n";
    out << "\t<info face=\"" << font.getInfo().family << "\" size=\"" << size
        << "\" bold=\"0\" italic=\"0\" charset=\"\" unicode=\"1\" stretchH=\"100\" smooth=\"1\" aa=\"1\""
           " padding=\"0,0,0,0\" spacing=\"0,0\" outline=\"0\" />\n";
    out << "\t<common lineHeight=\"" << lineHeight << "\" base=\"" << base << "\" scaleW=\"" << PageWidth
        << "\" scaleH=\"" << pageHeight << "\" pages=\"1\" packed=\"0\" />\n";
    out << "\t<pages>\n\t\t<page id=\"0\" file=\"" << baseName(pngPath) << "\" />\n\t</pages>\n";
    out << "\t<chars count=\"" << glyphs.size() << "\">\n";
    for (const Glyph& g : glyphs) {
        out << "\t\t<char id=\"" << g.codePoint << "\" x=\"" << g.x << "\" y=\"" << g.y << "\" width=\""
            << g.source.width << "\" height=\"" << g.source.height << "\" xoffset=\"" << g.xoffset
            << "\" yoffset=\"" << g.yoffset << "\" xadvance=\"" << g.xadvance << "\" page=\"0\" chnl=\"15\"";
        if (g.name)
            out << " name=\"" << g.name << "\"";
        out << " />\n";
    }
    out << "\t</chars>\n";
    out << "\t<kernings count=\"" << kernings.size() << "\">\n";
    for (const std::string& k : kernings)
        out << k;
    out << "\t</kernings>\n</font>\n";
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", fntPath.c_str());
        return 1;
    }
    std::printf("%s: %zu glyphs, %zu kerning pairs, page %dx%d\n", fntPath.c_str(), glyphs.size(),
                kernings.size(), PageWidth, pageHeight);
    return 0;
}
