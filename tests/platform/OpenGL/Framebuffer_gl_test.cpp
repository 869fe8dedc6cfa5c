/*
 * Drives Framebuffer against a live GL context and compares its own bookkeeping with what GL
 * reports. A framebuffer asks the static texture source for its colour texture. The fixture
 * installs a recording GLTextureSource, so tests can see the requested name and size, and the last
 * test swaps in the real TextureManager. The static _currentFbo members are shared by all
 * framebuffers and follow activate, deactivate and destruction, so tests check them next to the GL
 * binding.
 */
#include "platform/OpenGL/Framebuffer.h"

#include "GLTestHelpers.h"
#include "common/TestSupport.h"
#include "graphics/TextureManager.h"
#include "platform/os/Logger.h"

#include <memory>

using namespace KRN;
using KRN::Test::Pixel;

namespace {

// Framebuffers made in a test body are destroyed before TearDown runs, so the source is still
// installed for as long as they live, unless the test replaces it.
class FramebufferTest : public KRN::Test::GLTest {
protected:
    void SetUp() override
    {
        KRN::Test::GLTest::SetUp();
        Framebuffer::setTextureSource(&source);
    }

    void TearDown() override
    {
        // The static pointer refers to a member of this fixture and must not outlive it.
        Framebuffer::setTextureSource(nullptr);
        KRN::Test::GLTest::TearDown();
    }

    KRN::Test::GLTextureSource source;
};

TEST_F(FramebufferTest, RendersAClearedColourThatReadsBack)
{
    Framebuffer fb({32, 16}, 1, FixedSymbolize("camera1"), false, 4);
    ASSERT_EQ(fb.status(), uint32_t(GL_FRAMEBUFFER_COMPLETE)) << KRN::Test::GLTestContext::describe();
    fb.activate({0, 0, 32, 16});
    Framebuffer::clear({0.25f, 0.5f, 0.75f, 1.0f});
    // Eight-bit channels hold the value times 255, rounded: 0.25 gives 63.75 and so 64, 0.5 gives
    // 127.5 and so 128, 0.75 gives 191.25 and so 191.
    EXPECT_EQ(KRN::Test::readPixel(0, 0), (Pixel{64, 128, 191, 255}));
    // The opposite corner of the 32 by 16 area shows that the clear covered it in full.
    EXPECT_EQ(KRN::Test::readPixel(31, 15), (Pixel{64, 128, 191, 255}));
    fb.deactivate();
    EXPECT_EQ(KRN::Test::integerv(GL_FRAMEBUFFER_BINDING), 0);

    // The colour went into the texture the framebuffer draws into.
    std::vector<unsigned char> texels(32 * 16 * 4);
    glBindTexture(GL_TEXTURE_2D, fb.glTexture());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_EQ(texels[0], 64);
    // 32 * 16 * 4 is 2048 bytes, so index 2046 is the blue channel of the last texel.
    EXPECT_EQ(texels[texels.size() - 2], 191);
}

TEST_F(FramebufferTest, DivisorShrinksTextureAndViewport)
{
    Framebuffer fb({1280, 720}, 2, FixedSymbolize("KorrinDirectorsCam"), true, 4);
    ASSERT_EQ(source.requests.size(), 1u);
    EXPECT_EQ(source.requests[0].name, "KorrinDirectorsCam");
    // Only the texture is divided: 1280 / 2 = 640 and 720 / 2 = 360. width() and height() go on
    // reporting the undivided size.
    EXPECT_EQ(source.requests[0].width, 640u);
    EXPECT_EQ(source.requests[0].height, 360u);
    EXPECT_EQ(source.requests[0].channelCode, 4u);
    EXPECT_EQ(fb.width(), 1280);
    EXPECT_EQ(fb.height(), 720);
    EXPECT_EQ(fb.status(), uint32_t(GL_FRAMEBUFFER_COMPLETE));

    // Callers pass viewports in undivided units. GL receives them divided by 2, while
    // _currentFboViewport keeps the rectangle as it was passed.
    fb.activate({0, 0, 1280, 720});
    EXPECT_EQ(KRN::Test::integerv4(GL_VIEWPORT), (std::array<int, 4>{0, 0, 640, 360}));
    EXPECT_EQ(KRN::Test::integerv4(GL_SCISSOR_BOX), (std::array<int, 4>{0, 0, 640, 360}));
    EXPECT_EQ(KRN::Test::integerv(GL_FRAMEBUFFER_BINDING), int(fb.framebufferName()));
    EXPECT_EQ(KRN::Test::integerv(GL_DRAW_BUFFER), GL_COLOR_ATTACHMENT0);
    EXPECT_EQ(Framebuffer::_currentFboId, fb.framebufferName());
    EXPECT_EQ(Framebuffer::_currentFboPtr, &fb);
    EXPECT_EQ(Framebuffer::_currentFboViewport, glm::ivec4(0, 0, 1280, 720));

    // The depth attachment is a renderbuffer of the reduced size.
    GLint depthBits = 0, depthWidth = 0;
    // Both queries read whatever is bound, so they must come before the framebuffer is
    // deactivated. The second one also relies on the depth renderbuffer still being bound to
    // GL_RENDERBUFFER.
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                          GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depthBits);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &depthWidth);
    EXPECT_GT(depthBits, 0);
    EXPECT_EQ(depthWidth, 640);

    // The screen has no divisor, so this rectangle reaches GL unchanged.
    fb.deactivateAndRestoreScreenViewport({0, 0, 1280, 720});
    EXPECT_EQ(KRN::Test::integerv4(GL_VIEWPORT), (std::array<int, 4>{0, 0, 1280, 720}));
    EXPECT_EQ(KRN::Test::integerv4(GL_SCISSOR_BOX), (std::array<int, 4>{0, 0, 1280, 720}));
    EXPECT_EQ(Framebuffer::_currentFboId, 0u);
    EXPECT_EQ(Framebuffer::_currentFboPtr, nullptr);
}

TEST_F(FramebufferTest, ClearStaysInsideTheScissorBox)
{
    Framebuffer fb({16, 16}, 1, FixedSymbolize("scissored"), false, 4);
    RenderTarget::beforeRenderer(); // scissor test on
    fb.activate({0, 0, 16, 16});
    // Blackens the whole target first, so that pixels outside the smaller box have a known value.
    Framebuffer::clear({0, 0, 0, 1});
    // The box covers 8 to 15 on both axes. (12, 12) lies inside, (2, 2) is outside on both, and
    // (12, 2) is outside on y alone.
    fb.activate({8, 8, 8, 8});
    Framebuffer::clear({1, 1, 1, 1});
    EXPECT_EQ(KRN::Test::readPixel(12, 12), (Pixel{255, 255, 255, 255}));
    EXPECT_EQ(KRN::Test::readPixel(2, 2), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(KRN::Test::readPixel(12, 2), (Pixel{0, 0, 0, 255}));
    RenderTarget::afterRenderer();
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

TEST_F(FramebufferTest, DepthBufferTakesPartInTheDepthTest)
{
    Framebuffer fb({8, 8}, 1, FixedSymbolize("deep"), true, 4);
    fb.activate({0, 0, 8, 8});
    Framebuffer::clear({0, 0, 0, 1});
    RenderTarget::enableDepthTest();
    RenderTarget::activateDepthTest(true); // clears depth to 1
    EXPECT_TRUE(KRN::Test::integerv(GL_DEPTH_WRITEMASK));
    uint32_t program = KRN::Test::buildProgram(KRN::Test::PlainVertexShader, KRN::Test::PlainFragmentShader);
    RenderTarget::setShaderProgram(program);
    int color = RenderTarget::getUniformLocation(program, "u_color");
    // With GL_LESS a fragment passes only when it is strictly nearer than the stored depth.
    glDepthFunc(GL_LESS);
    // A near red quad, then a far green one: the red one stays in front.
    auto quad = [&](float z, float r, float g) {
        RenderTarget::setUniform4f(color, r, g, 0, 1);
        glBegin(GL_QUADS);
        // Attribute 0 stands for the vertex position in compatibility GL, so each of these calls
        // emits a vertex, as glVertex would.
        glVertexAttrib3f(0, -1, -1, z);
        glVertexAttrib3f(0, 1, -1, z);
        glVertexAttrib3f(0, 1, 1, z);
        glVertexAttrib3f(0, -1, 1, z);
        glEnd();
    };
    // The plain vertex shader reads only x and y and writes z as 0, so with the default depth
    // range the quad lands at depth 0.5. That beats the cleared 1.0 and the red is stored. The
    // second quad also lands at 0.5, and 0.5 < 0.5 fails.
    quad(0.0f, 1, 0);
    quad(0.0f, 0, 1); // equal depth fails GL_LESS
    EXPECT_EQ(KRN::Test::readPixel(4, 4), (Pixel{255, 0, 0, 255}));
    RenderTarget::activateDepthTest(false);
    EXPECT_FALSE(KRN::Test::integerv(GL_DEPTH_WRITEMASK));
    RenderTarget::disableDepthTest();
    // GL puts off deleting a program while it is in use, so it is unbound first.
    RenderTarget::setShaderProgram(0);
    RenderTarget::deleteShaderProgram(program);
}

TEST_F(FramebufferTest, PrimaryBindsTheScreenWithItsViewport)
{
    Framebuffer fb({8, 8}, 1, FixedSymbolize("other"), false, 4);
    fb.activate({0, 0, 8, 8});
    // The numbers differ from the 8 by 8 framebuffer in every place, so a viewport left over from
    // it cannot pass for this one.
    Framebuffer::activatePrimary({1, 2, 30, 40});
    EXPECT_EQ(KRN::Test::integerv(GL_FRAMEBUFFER_BINDING), 0);
    EXPECT_EQ(KRN::Test::integerv4(GL_VIEWPORT), (std::array<int, 4>{1, 2, 30, 40}));
    EXPECT_EQ(KRN::Test::integerv4(GL_SCISSOR_BOX), (std::array<int, 4>{1, 2, 30, 40}));
    EXPECT_EQ(Framebuffer::_currentFboPtr, nullptr);
    EXPECT_EQ(Framebuffer::_currentFboViewport, glm::ivec4(1, 2, 30, 40));
    Framebuffer::activateSecondary({3, 4, 5, 6});
    EXPECT_EQ(KRN::Test::integerv4(GL_VIEWPORT), (std::array<int, 4>{3, 4, 5, 6}));
    Framebuffer::deactivatePrimary();
    Framebuffer::deactivateSecondary();
    // Neither deactivate call touches the viewport: the rectangle of the last activation stays in
    // force.
    EXPECT_EQ(KRN::Test::integerv4(GL_VIEWPORT), (std::array<int, 4>{3, 4, 5, 6}));
}

TEST_F(FramebufferTest, DestroyingTheCurrentFramebufferForgetsIt)
{
    // Held by pointer so that the test can destroy it while it is still the bound framebuffer.
    auto fb = std::make_unique<Framebuffer>(glm::ivec2(8, 8), 1, FixedSymbolize("gone"), true, 4);
    fb->activate({0, 0, 8, 8});
    // Taken now, because the object cannot be asked once it is gone.
    uint32_t name = fb->framebufferName();
    fb.reset();
    EXPECT_EQ(Framebuffer::_currentFboPtr, nullptr);
    EXPECT_EQ(Framebuffer::_currentFboId, 0u);
    EXPECT_EQ(KRN::Test::integerv(GL_FRAMEBUFFER_BINDING), 0);
    EXPECT_FALSE(glIsFramebuffer(name));
}

TEST_F(FramebufferTest, CreatingAgainReplacesTheGLObjects)
{
    Framebuffer fb({8, 8}, 1, FixedSymbolize("again"), true, 4);
    // Kept to prove that create() frees the previous objects instead of leaking them. The second
    // call asks for no depth, so the depth name must drop to 0 and not keep the old value.
    uint32_t oldFbo = fb.framebufferName(), oldDepth = fb.depthBufferName();
    fb.create({4, 4}, 1, FixedSymbolize("again"), false, 4);
    EXPECT_FALSE(glIsFramebuffer(oldFbo));
    EXPECT_FALSE(glIsRenderbuffer(oldDepth));
    EXPECT_EQ(fb.depthBufferName(), 0u);
    EXPECT_EQ(fb.width(), 4);
}

TEST_F(FramebufferTest, ZeroDivisorCountsAsOne)
{
    // A divisor of 0 is stored as 1, which keeps the size division defined: the request is 8 / 1 =
    // 8 wide and the viewport stays 8 by 6.
    Framebuffer fb({8, 6}, 0, FixedSymbolize("undivided"), false, 4);
    EXPECT_EQ(fb.divisor(), 1u);
    ASSERT_EQ(source.requests.size(), 1u);
    EXPECT_EQ(source.requests[0].width, 8u);
    fb.activate({0, 0, 8, 6});
    EXPECT_EQ(KRN::Test::integerv4(GL_VIEWPORT), (std::array<int, 4>{0, 0, 8, 6}));
}

TEST_F(FramebufferTest, WithoutATextureSourceItIsIncompleteAndSaysSo)
{
    // Must come before the constructor, which is where the texture is requested.
    Framebuffer::setTextureSource(nullptr);
    if (!logger.started())
        logger.start(true);
    // The global logger may already hold output from other tests, so only the text added after
    // this point is compared.
    std::string before = KRN::Test::readFile(logger.path());
    Framebuffer fb({8, 8}, 1, FixedSymbolize("untextured"), false, 4);
    EXPECT_EQ(fb.glTexture(), 0u);
    EXPECT_NE(fb.status(), uint32_t(GL_FRAMEBUFFER_COMPLETE));
    // The comparison is exact, so building the framebuffer has to log this one line and nothing
    // more.
    EXPECT_EQ(KRN::Test::readFile(logger.path()).substr(before.size()), "Framebuffer untextured has no colour texture\n");
}

// The texture manager is the source the engine runs with: the colour texture
// is a texture resource named like the framebuffer.
TEST_F(FramebufferTest, TextureManagerMakesTheColourTextureResource)
{
    TextureManager* textures = Singleton<TextureManager>::instance();
    Framebuffer::setTextureSource(textures);
    auto fb = std::make_unique<Framebuffer>(glm::ivec2(32, 16), 2, FixedSymbolize("camera1"), true, 4);
    Texture* texture = textures->getIfLoaded(FixedSymbolize("camera1"));
    // The pointer is dereferenced below, so a missing texture has to end the test here.
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(fb->texture(), texture);
    EXPECT_EQ(fb->glTexture(), texture->glTexture());
    // 32 / 2 = 16 and 16 / 2 = 8: the resource has the divided size.
    EXPECT_EQ(texture->width(), 16u);
    EXPECT_EQ(texture->height(), 8u);
    // An empty filename symbol: this texture is not loaded from a file.
    EXPECT_EQ(texture->def()->filename, FixedSymbol());
    EXPECT_EQ(fb->status(), uint32_t(GL_FRAMEBUFFER_COMPLETE)) << KRN::Test::GLTestContext::describe();

    fb->activate({0, 0, 32, 16});
    Framebuffer::clear({1.0f, 0.5f, 0.25f, 1.0f});
    EXPECT_EQ(KRN::Test::readPixel(15, 7), (Pixel{255, 128, 64, 255}));
    fb->deactivate();
    std::vector<unsigned char> texels(16 * 8 * 4);
    glBindTexture(GL_TEXTURE_2D, texture->glTexture());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ((Pixel{texels[0], texels[1], texels[2], texels[3]}), (Pixel{255, 128, 64, 255}));

    // Made again at the same size, the texture is taken again; at another
    // size it is made anew.
    fb->create({32, 16}, 2, FixedSymbolize("camera1"), false, 4);
    EXPECT_EQ(textures->getIfLoaded(FixedSymbolize("camera1")), texture);
    fb->create({64, 32}, 2, FixedSymbolize("camera1"), false, 4);
    // Looked up again because the resource was replaced; the earlier pointer is not used from here
    // on.
    Texture* bigger = textures->getIfLoaded(FixedSymbolize("camera1"));
    ASSERT_NE(bigger, nullptr);
    EXPECT_EQ(bigger->width(), 32u);
    EXPECT_EQ(fb->glTexture(), bigger->glTexture());
    EXPECT_EQ(fb->status(), uint32_t(GL_FRAMEBUFFER_COMPLETE));

    // The framebuffer goes first, as it still refers to a texture that belongs to the manager.
    fb.reset();
    textures->shutdown();
}

} // namespace
