// The shared wind texture and the float render-target formats, on Mesa.
#include "components/rendering/RenderingTest.h"

#include "components/particlesystems/ForceGridParticles.h"
#include "components/particlesystems/ForceGridTexture.h"
#include "graphics/Material.h"
#include "graphics/Shader.h"
#include "components/particlesystems/GpuEffects.h"
#include "components/spatial/ForceGrid.h"
#include "graphics/Texture.h"
#include "graphics/TextureManager.h"
#include "resources/ForceGridResourceManager.h"

using namespace KRN;
using KRN::Test::RenderingGL;

namespace {

// Fixture for the wind texture that is built from the level's force grid, shared by its users and
// sampled by the particle shader. Each test loads nodes from XML, lets ForceGridTexture or a
// particle system build the texture, then reads texels and uniforms back through GL. The texture
// lives in the TextureManager under a fixed name, so it outlives the test's nodes and TearDown has
// to remove it. The last test needs no grid: it checks how GpuEffects picks a render-target
// format.
class ForceGridTextureGL : public RenderingGL {
protected:
    void SetUp() override
    {
        RenderingGL::SetUp();
        // The grid's own resource, which a level always carries.
        ForceGridResource::Def def;
        def.cells = V2u(1, 1);
        def.forces = {V2f(0.0f)};
        def.scope = FixedSymbolize("level");
        Singleton<ForceGridResourceManager>::instance()->load(FixedSymbolize("staticgrid0"), &def);
    }

    void TearDown() override
    {
        Singleton<ForceGridResourceManager>::destroyInstance();
        TextureManager* textures = Singleton<TextureManager>::instance();
        // A texture left behind would be found by name in the next test, with the old size and
        // forces. Tests without a grid never build one, hence the check before unloading.
        if (textures->getIfLoaded(FixedSymbolize(ForceGridTexture::Name)))
            textures->unload(FixedSymbolize(ForceGridTexture::Name));
        RenderingGL::TearDown();
    }

    // The level's grid of w x h cells; cell (c, r) blows (c, -r).
    ForceGrid* grid(u32 w, u32 h)
    {
        // The node's name matters: acquire() does not take a ForceGrid from a node called
        // otherwise, as the "wind" test shows.
        Node* node = load(R"(<node name="forceGrid"><ForceGrid/></node>)");
        ForceGrid* grid = node ? node->getComponent<ForceGrid>() : nullptr;
        if (!grid)
            return nullptr;
        // The size has to be set before the cells are written, as the loop indexes w * h of them.
        grid->setGridSize(V2u(w, h));
        for (u32 r = 0; r < h; ++r)
            for (u32 c = 0; c < w; ++c) {
                // Two different ramps with opposite signs expose swapped axes, swapped channels
                // and flipped rows: cell (3, 2) has to read (3, -2).
                grid->cells()[r * w + c].staticForce = V2f(float(c), -float(r));
                // The dynamic force must not reach the texture; if it were added, every texel
                // would be off by 1000.
                grid->cells()[r * w + c].dynamicForce = V2f(1000.0f, 1000.0f);
            }
        return grid;
    }

    static std::vector<float> texels(const Texture* texture)
    {
        // Two floats per texel. Red is never negative in the test grid, so a texel that was not
        // written cannot pass for a right one.
        std::vector<float> rg(size_t(texture->width()) * texture->height() * 2, -1.0f);
        glBindTexture(GL_TEXTURE_2D, texture->glTexture());
        // A row takes width * 8 bytes, a multiple of 4, so GL adds no padding and the rows lie
        // back to back in the vector.
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RG, GL_FLOAT, rg.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return rg;
    }
};

TEST_F(ForceGridTextureGL, OneTexelPerCellHoldsItsStaticForceRowZeroFirst)
{
    ASSERT_TRUE(GpuEffects::floatTexturesAvailable());
    ForceGrid* g = grid(200, 100);
    ASSERT_NE(g, nullptr);
    Texture* texture = ForceGridTexture::acquire(nullptr);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width(), 200u);
    EXPECT_EQ(texture->height(), 100u);
    GLint internal = 0;
    glBindTexture(GL_TEXTURE_2D, texture->glTexture());
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(internal, GL_RG32F);
    const std::vector<float> rg = texels(texture);
    // Counting mismatches gives one failure instead of up to 20000.
    int wrong = 0;
    for (u32 r = 0; r < 100; ++r)
        for (u32 c = 0; c < 200; ++c) {
            // Cell (3, 2) is at (2 * 200 + 3) * 2 = 806, its y force at 807.
            const size_t i = (size_t(r) * 200 + c) * 2;
            if (rg[i] != float(c) || rg[i + 1] != -float(r))
                ++wrong;
        }
    EXPECT_EQ(wrong, 0);

    // The second user finds it; a changed grid does not rebuild it.
    g->cells()[0].staticForce = V2f(7.0f, 7.0f);
    EXPECT_EQ(ForceGridTexture::acquire(nullptr), texture);
    // Cell 0 now holds (7, 7), but the texture keeps the 0 it was built with until update() is
    // called.
    EXPECT_EQ(texels(texture)[0], 0.0f);
    // The editor's rewrite of a rectangle of cells.
    ForceGridTexture::update(*g, 0, 0, 2, 1);
    const std::vector<float> after = texels(texture);
    EXPECT_EQ(after[0], 7.0f);
    EXPECT_EQ(after[1], 7.0f);
    EXPECT_EQ(after[2], 1.0f);
    // Index 401 is the y force of cell (0, 1), which still reads -1 after the rewrite in row 0.
    EXPECT_EQ(after[200 * 2 + 1], -1.0f);
}

TEST_F(ForceGridTextureGL, WithoutTheNodeForceGridThereIsNoTexture)
{
    load(R"(<node name="wind"><ForceGrid/></node>)");
    EXPECT_EQ(ForceGridTexture::acquire(nullptr), nullptr);
    // A failed acquire() must not leave an empty entry under the shared name either.
    EXPECT_EQ(Singleton<TextureManager>::instance()->getIfLoaded(FixedSymbolize(ForceGridTexture::Name)), nullptr);
}

TEST_F(ForceGridTextureGL, TheFirstWindParticleSystemBuildsTheTextureAndTellsWhereTheGridLies)
{
    ForceGrid* g = grid(200, 100);
    ASSERT_NE(g, nullptr);
    // The grid's extent in world units, separate from its 200 x 100 cells; half of it goes into
    // the offset checked below.
    g->setSize(V2f(1200.0f, 600.0f));
    auto* fg = loadRenderer<GpuParticleSystemFG>(
        R"(<node name="leaves" position="100 50"><GpuParticleSystemFG material="psStatelessExt" forceFactor="2.5"/></node>)");
    ASSERT_NE(fg, nullptr);
    Texture* texture = Singleton<TextureManager>::instance()->getIfLoaded(FixedSymbolize(ForceGridTexture::Name));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(fg->forceGridTextureSize(), V2f(200.0f, 100.0f));
    // The system swaps the material it was given for the variant that reads the wind.
    EXPECT_STREQ(fg->material().c_str(), "psStatelessFG");

    auto* ext = loadRenderer<GpuParticleSystemExt>(
        R"(<node name="dust"><GpuParticleSystemExt material="psStatelessExtOverlay"/></node>)");
    ASSERT_NE(ext, nullptr);
    EXPECT_EQ(Singleton<TextureManager>::instance()->getIfLoaded(FixedSymbolize(ForceGridTexture::Name)), texture);
    EXPECT_STREQ(ext->material().c_str(), "psStatelessExtOverlay");
    auto* plain = loadRenderer<GpuParticleSystemExt>(R"(<node name="ash"><GpuParticleSystemExt material="psStateless"/></node>)");
    ASSERT_NE(plain, nullptr);
    // A plain material is raised to its Ext variant, while the overlay above, already an Ext
    // material, is kept.
    EXPECT_STREQ(plain->material().c_str(), "psStatelessExt");

    // Material values once, the offset seen from the system before each draw.
    const Material* material = fg->materialInUse();
    EXPECT_EQ(*material->parameter(FixedSymbolize("u_forceGridTextureDim"))->valueAs<V2f>(), V2f(200.0f, 100.0f));
    EXPECT_EQ(*material->parameter(FixedSymbolize("s_tex1"))->valueAs<int32_t>(), 1);
    const GLuint program = material->shader()->program();
    // glUniform calls write to the program in use, so it is bound before onPreRender() and the
    // values can be read back from it.
    glUseProgram(program);
    fg->onPreRender();
    float offset[2] = {0, 0}, factor = 0;
    glGetUniformfv(program, glGetUniformLocation(program, "u_forceGridOffset"), offset);
    glGetUniformfv(program, glGetUniformLocation(program, "u_forceFactor"), &factor);
    glUseProgram(0);
    // Node position plus half the grid's size, with the grid at the origin: 100 + 1200 / 2 = 700
    // and 50 + 600 / 2 = 350.
    EXPECT_EQ(offset[0], 700.0f);
    EXPECT_EQ(offset[1], 350.0f);
    EXPECT_EQ(factor, 2.5f);
}

TEST_F(ForceGridTextureGL, WithoutAGridTheParticlesHaveNoWind)
{
    auto* fg = loadRenderer<GpuParticleSystemFG>(R"(<node name="leaves"><GpuParticleSystemFG/></node>)");
    ASSERT_NE(fg, nullptr);
    EXPECT_TRUE(fg->ready()) << "it still draws";
    const GLuint program = fg->materialInUse()->shader()->program();
    glUseProgram(program);
    // Uniforms start at 0, so a 9 is planted first: the 0 read below then proves that
    // onPreRender() wrote it.
    glUniform1f(glGetUniformLocation(program, "u_forceFactor"), 9.0f);
    fg->onPreRender();
    float factor = -1;
    glGetUniformfv(program, glGetUniformLocation(program, "u_forceFactor"), &factor);
    glUseProgram(0);
    EXPECT_EQ(factor, 0.0f);
}

// Records what Mesa answers for each float render target the wind and fluid
// simulations attach; an incomplete one falls back to RGBA32F.
TEST_F(ForceGridTextureGL, FloatRenderTargetsAreCheckedAndFallBackToRgba32f)
{
    GpuEffects::resetProbes();
    struct Case {
        uint16_t code;
        const char* name;
    };
    const Case cases[] = {{32, "RGBA32F"}, {337, "RGB32F"}, {117, "R16F"}, {18, "R8"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint16_t chosen = GpuEffects::renderableFormat(c.code);
        const uint32_t status = GpuEffects::probedStatus(c.code);
        std::printf("Mesa: %s render target status 0x%x, used format %u\n", c.name, status, unsigned(chosen));
        EXPECT_NE(status, 0u) << "probed";
        // Either answer from the driver passes, as long as the chosen format agrees with the
        // status.
        if (status == GL_FRAMEBUFFER_COMPLETE)
            EXPECT_EQ(chosen, c.code);
        else
            EXPECT_EQ(chosen, 32);
        EXPECT_EQ(GpuEffects::renderableFormat(c.code), chosen) << "kept";
    }
    // RGBA32F itself is what the rest falls back to, so Mesa must render into it.
    EXPECT_EQ(GpuEffects::probedStatus(32), GLenum(GL_FRAMEBUFFER_COMPLETE));
    GLint fbo = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
    EXPECT_EQ(fbo, 0) << "the probe leaves the binding as it was";
}

} // namespace
