// The resource loaders that need no OpenGL context: strings files, BMFont
// files, texture atlas files, animation bundles (through the level's resource
// file and the request pass) and images (decoding and framing).
#include "harnesses/Engine.h"
#include "harnesses/Harness.h"

#include "core/SceneManager.h"
#include "gameflow/LevelState.h"
#include "graphics/AnimationManager.h"
#include "graphics/Font.h"
#include "graphics/Texture.h"
#include "graphics/TextureAtlas.h"
#include "resources/LanguageManager.h"

#include <tinyxml.h>

#include <memory>

namespace KRN::Fuzz {

namespace {

std::string runStrings(const uint8_t* data, size_t size)
{
    startEngine();
    // Strings files come with the application; a package cannot bring its own.
    writeData("application/languages/Fuzz.strings", std::string(reinterpret_cast<const char*>(data), size));
    LanguageManager* languages = Singleton<LanguageManager>::instance();
    Language::Def def;
    if (Language* language = languages->load(FixedSymbolize("Fuzz"), &def)) {
        for (const auto& [key, text] : language->translations())
            if (std::string(language->translate(key.c_str())) != text)
                return "a translation does not come back under its own key";
    }
    languages->unloadAll();
    return {};
}

std::string runFont(const uint8_t* data, size_t size)
{
    startEngine();
    writeData("fonts/fuzz.fnt", std::string(reinterpret_cast<const char*>(data), size));
    Font font(FixedSymbolize("fuzz"), Font::Def{});
    if (!font.loadFromFile(dataPath("fonts/fuzz.fnt").c_str()))
        return {};
    // Every glyph the file could name, laid out in a few ways.
    const std::string text = "Hello, {jump} w\xc3\xb6rld!\n\tline two \xe2\x82\xac";
    std::vector<float> vertices(size_t(font.getNumVertices(text)) * 5);
    std::vector<unsigned short> indices(font.getNumIndices(text));
    V2f extent;
    for (Geometry::Alignment alignment : {Geometry::Left, Geometry::Center, Geometry::Right}) {
        font.renderIntoVertices(text, vertices.data(), indices.data(), 0, &extent, 1, false, alignment, true, 0.5f);
        font.renderIntoVertices(text, vertices.data(), indices.data(), 65000, &extent, -3, true, alignment, false,
                                0.0f);
    }
    return {};
}

std::string runAtlas(const uint8_t* data, size_t size)
{
    startEngine();
    writeData("atlases/fuzz.xml", std::string(reinterpret_cast<const char*>(data), size));
    TextureAtlas atlas(FixedSymbolize("fuzz"), TextureAtlas::Def{});
    if (atlas.loadFromFile(dataPath("atlases/fuzz.xml").c_str()))
        for (FixedSymbol sprite : atlas.sprites())
            if (!atlas.sprite(sprite))
                return std::string("sprite ") + sprite.c_str() + " is listed but has no record";
    atlas.release();
    return {};
}

// What the animation save writes for the level: the resource elements and
// the bundle file.
std::string savedAnimations()
{
    std::string saved = printedRoot([](TiXmlElement* root) {
        Singleton<AnimationManager>::instance()->saveToXml(root, SceneManager::levelScope());
    });
    return saved + "--- bundle\n" + readFileBytes(dataPath("animations/b.xml"));
}

// Part one is the level's resource file, part two the bundle "b".
std::string runAnimation(const uint8_t* data, size_t size)
{
    startEngine();
    clearData();
    const std::vector<std::string> parts = splitParts(data, size, 2);
    writeData("levels/alpha.resources.xml", parts[0]);
    if (parts.size() > 1)
        writeData("animations/b.xml", parts[1]);
    SceneManager* scenes = Singleton<SceneManager>::instance();
    const FixedSymbol kind = FixedSymbolize("animation");
    scenes->loadResources(describeScene(level()), kind);
    const std::string first = savedAnimations();
    // The save wrote the bundle: the next pass reads it back.
    scenes->loadResources(describeScene(level()), kind);
    const std::string second = savedAnimations();
    clearData();
    scenes->loadResources(describeScene(level()), kind);
    Singleton<AnimationManager>::instance()->unloadAll();
    if (first != second)
        return "saving and loading the animations again changed them:\n--- first\n" + first + "\n--- second\n" + second;
    return {};
}

std::string runImage(const uint8_t* data, size_t size)
{
    startEngine();
    writeData("textures/fuzz.img", std::string(reinterpret_cast<const char*>(data), size));
    Texture texture;
    texture.setPreMultiplyAlpha(size % 2 == 0);
    if (!texture.loadFromFile(dataPath("textures/fuzz.img").c_str()))
        return texture.bitmap() ? "a failed decode left a bitmap" : "";
    texture.setGrid(3, 2);
    texture.useKeyColor();
    return {};
}

RegisterHarness strings("strings", runStrings);
RegisterHarness font("font", runFont);
RegisterHarness atlas("atlas", runAtlas);
RegisterHarness animation("animation", runAnimation);
RegisterHarness image("image", runImage);

} // namespace

} // namespace KRN::Fuzz
