#pragma once

#include "components/rendering/RenderBase2D.h"

#include "platform/OpenGL/Framebuffer.h"
#include "platform/OpenGL/VBO.h"

#include <glm/vec4.hpp>

#include <array>
#include <memory>
#include <vector>

namespace KRN {

class Shader;

// A grid smoke simulation on the graphics card. Velocity and density live in
// six float framebuffers; every frame, when a camera's renderer reaches the
// component's face, one shader program runs the passes selected by
// "u_callFunction": seeding from "logoHollowfen" on the first frame, then a
// force source circling the grid's middle, vorticity, its confinement, the
// velocity solver and the density update. The fields are published as the
// textures "<linkedTextures>_0" to "_5" for GpuFluidDraw.
class GpuFluidSimulation : public RenderBase2D {
    KRN_COMPONENT(GpuFluidSimulation, RenderBase2D, UpdateStage::FrameDraw)
public:
    struct Def : RenderBase2D::Def {
        bool debugRender = false;
        V2i solverFboDim{64, 64};
        i32 quantityFboDimScale = 1;
        Symbol linkedTextures;
    };

    // Slots of the six framebuffers, in the order they are made.
    enum Slot { Density, DensityWork, Obstacle, Velocity, VelocityWork, Vorticity, SlotCount };

    // The pass operations ("u_callFunction").
    enum Operation : i32 { Seed = 0, Force = 10, Solve = 20, UpdateDensity = 30, CalcVorticity = 50, Confine = 60 };

    static void declareProperties(ComponentProperties<GpuFluidSimulation>& p);

    ~GpuFluidSimulation() override;

    void init(void* data, InitStage::Enum stage) override;
    // Framebuffers and the quad buffer go; the two density textures lose
    // their persistence. The renderer base's material reset is not run.
    void deInit() override;
    // The component base's only.
    void setActive(bool active) override;

    void onPreRender() override;
    void onPostRender() override;
    void update(UpdateStage::Enum stage);
    // Makes the quad buffer and looks up the attribute and uniform locations
    // in the current material's program (at LevelStarted).
    void initMaterial();

    V2f forceGridTextureSize() const { return m_forceGridTextureSize; }
    V2i solverFboDim() const { return m_solverFboDim; }
    // Stores the size (takes effect with the next linkedTextures or Def); a
    // size GpuEffects::acceptFramebufferSize refuses is logged and the
    // previous one stays.
    void setSolverFboDim(V2i dim);
    i32 quantityFboDimScale() const { return m_quantityFboDimScale; }
    // Stores the scale and the quantity size; 0 or less, or a density grid
    // acceptFramebufferSize refuses, is logged and the previous one stays.
    void setQuantityFboDimScale(i32 scale);
    Symbol linkedTextures() const { return m_linkedTextures; }
    // Makes the six framebuffers afresh (cleared) and arms the seeding.
    void setLinkedTextures(Symbol name);

    bool debugRender = false;

    // What tests and the drawing read.
    V2i quantitySize() const { return m_quantitySize; }
    i32 slot(Slot s) const { return m_slots[s]; }
    FixedSymbol textureName(int i) const { return m_textureNames[size_t(i)]; }
    const Framebuffer* framebuffer(int i) const { return m_framebuffers[size_t(i)].get(); }
    V2i framebufferSize(int i) const { return m_sizes[size_t(i)]; }
    bool seedPending() const { return m_seedPending; }
    // The force source at a real time: position and radius (texture
    // coordinates of the grid, radius in cells) and the push.
    V3f sourcePosAndRadius(double realTime) const;
    static V2f sourcePush(double realTime);
    // How many pass sequences ran.
    u32 sequences() const { return m_sequences; }
    // False while something the passes need is missing (no default camera,
    // no "noise"): the component then does nothing, reported once.
    bool operational() const { return m_operational; }

private:
    void makeFramebuffers();
    void destroyFramebuffers();
    void updateVertexBuffer();
    void takeForceGrid();
    // One full-screen pass into a framebuffer slot.
    void pass(i32 slot);
    void bindTexture(u32 unit, i32 slot);
    void setSampler(u32 uniform, i32 unit);
    void setOperation(Operation op);
    void reportOnce(const char* text);

    V2f m_forceGridTextureSize{0.0f, 0.0f};
    u32 m_forceGridTexture = 0;
    bool m_seedPending = false;
    u32 m_faceIndex = 0;
    bool m_hasFace = false;
    std::array<i32, SlotCount> m_slots{0, 1, 2, 3, 4, 5};
    std::array<i32, 19> m_uniforms{};
    Shader* m_shader = nullptr;
    std::unique_ptr<VBO> m_quad;
    i32 m_positionAttribute = -1;
    std::vector<V3f> m_faceVertices;
    std::array<std::unique_ptr<Framebuffer>, SlotCount> m_framebuffers;
    std::array<V2i, SlotCount> m_sizes{};
    V2i m_solverFboDim{64, 64};
    V2i m_quantitySize{64, 64};
    i32 m_quantityFboDimScale = 1;
    Symbol m_linkedTextures;
    std::array<FixedSymbol, SlotCount> m_textureNames;
    u32 m_sequences = 0;
    bool m_operational = false;
    bool m_reported = false;
    i32 m_restoreTexture = 0;
    bool m_restoreDepthWrites = true;

    static glm::ivec4 _main_viewport;
    static u32 _restoreFboId;
    static Framebuffer* _restoreFboPtr;
    static glm::ivec4 _restoreFboViewport;
};

} // namespace KRN
