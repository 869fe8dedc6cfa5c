#pragma once

#include "base/Singleton.h"
#include "graphics/ResourceManager.h"
#include "graphics/Texture.h"
#include "platform/OpenGL/FramebufferTextureSource.h"

#include <array>
#include <map>
#include <vector>

class TiXmlElement;

namespace KRN {

// The textures by name, read from the "texture" elements of the resource
// files; a name that is not loaded yields "defaultTexture". It owns the frame
// table every texture's frames point into (equal corner records are stored
// once) and makes the colour textures of framebuffers.
class TextureManager : public ResourceManager<Texture>, public FramebufferTextureSource {
public:
    TextureManager();
    ~TextureManager() override;

    // Sets the default name and loads the editor's two textures (persistent).
    void init();
    // Empties the frame table, then unloads every texture.
    void shutdown() override;

    // A new definition from a "texture" element. The image file is looked up
    // in the primary folder first, then the fallback folder (both ending in
    // "textures/"); a name that would leave the folder loads nothing.
    Texture::Def* createDefFromXml(const TiXmlElement* element, const char* primaryFolder,
                                   const char* fallbackFolder) const;

    // The loaded texture of that name, else one made from the definition
    // (decoded, uploaded, cut into frames); null when the image cannot be had.
    Texture* load(FixedSymbol name, const Texture::Def* def) override;
    // Deletes the GL texture object, then the texture.
    iterator unload(FixedSymbol name) override;
    // A texture requested again keeps its image, frames and attributes.
    void reconfigure(FixedSymbol, const Texture::Def*) override {}

    // The index of the frame with these four corners, stored once.
    uint32_t registerFrameCoordinates(const V2f* corners);
    // The frame's four corners. The pointer is good until the next registration.
    const V2f* frameCoordinates(uint32_t frame) const { return &m_frameCoordinates[size_t(frame) * 4]; }
    uint32_t frameCount() const { return uint32_t(m_frameCoordinates.size() / 4); }
    void clearFrameCoordinates();

    // One "texture" element per loaded texture of the scope, by name, with
    // the file name relative to its "textures/" folder and the attributes
    // that differ from the defaults.
    void saveToXml(TiXmlElement* parent, FixedSymbol scope) const;

    // The colour texture of a framebuffer: a texture without an image of the
    // given size and channel code, loaded under the framebuffer's name. A
    // texture of that name that does not fit is made anew.
    RenderTexture loadRenderTexture(FixedSymbol name, uint32_t width, uint32_t height,
                                    uint32_t channelCode) override;

private:
    std::vector<V2f> m_frameCoordinates;
    // Corner bytes to frame index: finds an equal record without a walk of the table.
    std::map<std::array<uint32_t, 8>, uint32_t> m_frameIndex;
};

} // namespace KRN
