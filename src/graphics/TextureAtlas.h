#pragma once

#include "base/Symbol.h"
#include "graphics/Resource.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace KRN {

class Texture;

// One image with the list of sprites packed into it, read from an atlas file
// (root "TextureAtlas" with "sprite" children). The image loads as a texture
// registered under the atlas's own name, so materials and renderers use an
// atlas exactly as a texture of that name. The sprite records are kept with
// the atlas and entered in one table shared by all atlases; nothing cuts the
// texture into frames by them.
class TextureAtlas : public Resource {
public:
    struct Def : ResourceDef {
        FixedSymbol filename; // full path of the atlas file
    };

    // One sprite: its rectangle in image pixels, top-left origin. The o*
    // values are kept as read; nothing interprets them.
    struct TextureDescription {
        FixedSymbol name;
        uint16_t x = 0;
        uint16_t y = 0;
        uint16_t w = 0;
        uint16_t h = 0;
        uint16_t oX = 0;
        uint16_t oY = 0;
        uint16_t oW = 0;
        uint16_t oH = 0;
    };

    using SpriteTable = std::map<FixedSymbol, const TextureDescription*>;

    TextureAtlas(FixedSymbol name, const Def& def);
    ~TextureAtlas() override;

    Def* def() const override { return m_def.get(); }

    // Reads the atlas file: image name, size and sprites. False when the file
    // is missing, malformed outside the shipped data, or has no "TextureAtlas".
    bool loadFromFile(const char* path);
    // Takes the texture of the atlas's name from the texture manager, loading
    // the image from the project's "textures/atlases/" folder when there is none.
    void loadTexture();
    // Takes the atlas's sprites out of the shared table and frees them; a
    // second call does nothing.
    void release();

    FixedSymbol imagePath() const { return m_imagePath; }
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    const std::vector<FixedSymbol>& sprites() const { return m_sprites; }
    // This atlas's own record of a sprite (null when it has none of that name).
    const TextureDescription* sprite(FixedSymbol name) const;
    // The texture taken by the last loadTexture, while the texture manager
    // still holds it under the atlas's name; null otherwise.
    Texture* texture() const;

    // Sprite name to record, shared by all atlases: the first atlas to name a
    // sprite keeps its record there.
    static const SpriteTable& allTextures() { return s_allTextures; }

private:
    FixedSymbol m_imagePath;
    int32_t m_width = 0;
    int32_t m_height = 0;
    Texture* m_texture = nullptr;
    std::vector<FixedSymbol> m_sprites;
    std::vector<std::unique_ptr<TextureDescription>> m_records;
    std::unique_ptr<Def> m_def;

    static inline SpriteTable s_allTextures;
};

} // namespace KRN
