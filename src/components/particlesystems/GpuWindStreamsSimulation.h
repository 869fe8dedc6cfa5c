#pragma once

#include "components/particlesystems/GpuParticleSystem.h"
#include "platform/OpenGL/Framebuffer.h"

#include <glm/vec4.hpp>

#include <array>
#include <memory>
#include <vector>

namespace KRN {

class ForceGrid;
class GpuWindStreamsConfigurator;

// Wind streams whose state lives on the graphics card: one RGBA float texel
// per stream in a pair of framebuffers, advanced once per frame and camera by
// drawing a full-screen quad into one of them with a shader that reads the
// other, the wind ("forceGridTexture", unit 1) and the respawn table
// ("redistributeTexture", unit 3). GpuWindStreamsDraw and
// GpuWindStreamsParticleDraw draw the state one frame behind.
class GpuWindStreamsSimulation : public GpuParticleSystem {
    KRN_COMPONENT(GpuWindStreamsSimulation, GpuParticleSystem, UpdateStage::FrameDraw)
public:
    struct Def : GpuParticleSystem::Def {
        float forceGridT = 0.0f;
        V2f redistributionWindRange{0.0f, 5.0f};
        float redistributionPreviewDistance = 5.0f;
        V2f redistributionForceInfluence{0.5f, 1.5f};
        bool debugRender = false;
        i32 controlPoints = 4;
        V2i fboDimension{8, 8};
        Symbol linkedTextures;
    };

    static void declareProperties(ComponentProperties<GpuWindStreamsSimulation>& p);

    ~GpuWindStreamsSimulation() override;
    void init(void* data, InitStage::Enum stage) override;
    // Framebuffers go; the state textures and the respawn table lose their
    // persistence so the texture manager's next pass may release them.
    void deInit() override;
    void onPreRender() override;
    void onPostRender() override;
    void initMaterial() override;
    void update(UpdateStage::Enum stage) override;
    // Stores the pass's quad once as persistent render data (LevelStarted).
    void updateVertexBuffer();

    V2f forceGridTextureSize() const { return m_forceGridTextureSize; }
    i32 controlPointCount() const { return m_controlPoints; }
    void setControlPointCount(i32 count) { m_controlPoints = count; }
    V2i fboDimension() const { return m_fboDimension; }
    // Stores the size; the framebuffers follow at the next linkedTextures or
    // Def. A size GpuEffects::acceptFramebufferSize refuses (a side of 0 or
    // less, beyond the driver's largest texture, too many texels) is logged
    // and the previous one stays.
    void setFboDimension(V2i dim);
    Symbol linkedTextures() const { return m_linkedTextures; }
    // Makes both framebuffers afresh with the initial state.
    void setLinkedTextures(Symbol name);

    float forceGridT = 0.0f;
    V2f redistributionWindRange{0.0f, 5.0f};
    float redistributionPreviewDistance = 5.0f;
    V2f redistributionForceInfluence{0.5f, 1.5f};
    bool debugRender = false;

    // What the drawing components and tests read.
    u8 readIndex() const { return m_readIndex; }
    u8 writeIndex() const { return m_writeIndex; }
    FixedSymbol textureName(int i) const { return m_textureNames[size_t(i)]; }
    const Framebuffer* framebuffer(int i) const { return m_framebuffers[size_t(i)].get(); }
    const std::vector<V2f>& respawnPositions() const { return m_respawn; }
    bool builtRespawnTable() const { return m_builtRespawnTable; }
    bool operational() const { return m_operational; }
    u32 passes() const { return m_passes; }

    static constexpr float InitialState[4] = {-100000.0f, -100000.0f, 0.1f, 0.1f};

private:
    void makeFramebuffers();
    void reportOnce(const char* text);

    V2f m_forceGridTextureSize{0.0f, 0.0f};
    u32 m_forceGridTexture = 0;
    u32 m_redistributionTexture = 0;
    i32 m_controlPoints = 4;
    std::array<i32, 8> m_uniforms{};
    std::vector<V3f> m_quad;
    u32 m_quadFace = 0;
    bool m_hasQuad = false;
    std::array<std::unique_ptr<Framebuffer>, 2> m_framebuffers;
    V2i m_fboDimension{8, 8};
    Symbol m_linkedTextures;
    std::array<FixedSymbol, 2> m_textureNames;
    u8 m_readIndex = 0;
    u8 m_writeIndex = 1;
    std::vector<V2f> m_respawn;
    bool m_builtRespawnTable = false;
    bool m_operational = false;
    bool m_reported = false;
    u32 m_passes = 0;

    static glm::ivec4 _main_viewport;
    static u32 _restoreFboId;
    static Framebuffer* _restoreFboPtr;
    static glm::ivec4 _restoreFboViewport;
};

} // namespace KRN
