/*
 * Checks the RenderTarget wrappers by calling them and then asking GL itself what state resulted.
 * The tests cover materials, texture upload, renderer cleanup, program linking and uniforms. GL
 * state carries over from call to call, so tests often set a contrary value first, which makes a
 * wrapper that does nothing fail. The fixture keeps one texture bound throughout, because the
 * wrap, filter and upload calls act on the bound texture.
 */
#include "platform/OpenGL/RenderTarget.h"

#include "GLTestHelpers.h"
#include "common/TestSupport.h"
#include "platform/os/Logger.h"

#include <string>

using namespace KRN;

namespace {

// Gives a test its own texture, bound but without an image; the parameter tests need none, and the
// upload test supplies one.
class RenderTargetTest : public KRN::Test::GLTest {
protected:
    void SetUp() override
    {
        KRN::Test::GLTest::SetUp();
        RenderTarget::genTextures(1, &texture);
        RenderTarget::setTexture(texture);
    }

    void TearDown() override
    {
        RenderTarget::setTexture(0);
        RenderTarget::deleteTextures(1, &texture);
        KRN::Test::GLTest::TearDown();
    }

    // Reads from whichever texture is bound to GL_TEXTURE_2D, so a test must leave the fixture's
    // texture bound to get meaningful answers.
    static int texParameter(GLenum name)
    {
        GLint v = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, name, &v);
        return v;
    }

    uint32_t texture = 0;
};

TEST_F(RenderTargetTest, MaterialWithBlendingSetsFactorsLinesAndWrap)
{
    RenderTarget::MaterialState material;
    material.srcBlendFactor = GL_ONE;
    material.dstBlendFactor = GL_ONE_MINUS_SRC_ALPHA;
    material.textureScale = {2.0f, 3.0f};
    material.wrapMode = GL_REPEAT;
    material.lineWidth = 1.5f;
    // A known starting width, so that 1.5 below can only come from setMaterial.
    glLineWidth(1.0f);
    RenderTarget::setMaterial(material);

    // enableBlending is not set above, so this also shows that a material blends by default.
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(KRN::Test::integerv(GL_BLEND_SRC_RGB), GL_ONE);
    EXPECT_EQ(KRN::Test::integerv(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
    // The material's factors apply to colour only. Alpha is blended separately as one plus one, so
    // it adds up whatever the material says.
    EXPECT_EQ(KRN::Test::integerv(GL_BLEND_SRC_ALPHA), GL_ONE);
    EXPECT_EQ(KRN::Test::integerv(GL_BLEND_DST_ALPHA), GL_ONE);
    EXPECT_TRUE(glIsEnabled(GL_LINE_SMOOTH));
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_FLOAT_EQ(width, 1.5f);
    EXPECT_EQ(texParameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(texParameter(GL_TEXTURE_WRAP_T), GL_REPEAT);

    // The texture matrix scales texture coordinates and stays the current matrix.
    EXPECT_EQ(KRN::Test::integerv(GL_MATRIX_MODE), GL_TEXTURE);
    // GL stores matrices by column: 0, 5, 10 and 15 are the diagonal and 12 is the x offset. With
    // scales 2 and 3 the coordinate (0.5, 0.5) becomes (1.0, 1.5).
    GLfloat m[16] = {};
    glGetFloatv(GL_TEXTURE_MATRIX, m);
    EXPECT_FLOAT_EQ(m[0], 2.0f);
    EXPECT_FLOAT_EQ(m[5], 3.0f);
    EXPECT_FLOAT_EQ(m[10], 1.0f);
    EXPECT_FLOAT_EQ(m[15], 1.0f);
    EXPECT_FLOAT_EQ(m[12], 0.0f);
}

TEST_F(RenderTargetTest, RenderToTextureMaterialBlendsColourByColour)
{
    RenderTarget::MaterialState material;
    material.rtt = true;
    RenderTarget::setMaterial(material);
    // The source colour is its own weight: 0.5 drawn over 1.0 gives 0.5 * 0.5 + 1.0 * 0.5 = 0.75.
    EXPECT_EQ(KRN::Test::integerv(GL_BLEND_SRC_RGB), GL_SRC_COLOR);
    EXPECT_EQ(KRN::Test::integerv(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_COLOR);
    // The source adds no alpha and only scales what is there: source 0.5 over stored 0.8 leaves
    // 0.4.
    EXPECT_EQ(KRN::Test::integerv(GL_BLEND_SRC_ALPHA), GL_ZERO);
    EXPECT_EQ(KRN::Test::integerv(GL_BLEND_DST_ALPHA), GL_SRC_ALPHA);
}

TEST_F(RenderTargetTest, MaterialWithoutBlendingLeavesTheLineWidth)
{
    // Starts from the opposite of what a blending material would leave, with blending itself on,
    // so both the change and the parts left alone can be seen.
    glLineWidth(1.0f);
    glDisable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    RenderTarget::MaterialState material;
    material.enableBlending = false;
    material.lineWidth = 3.0f;
    material.wrapMode = GL_MIRRORED_REPEAT;
    RenderTarget::setMaterial(material);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_LINE_SMOOTH));
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    // The material asks for 3, but line width and smoothing are applied only together with
    // blending.
    EXPECT_FLOAT_EQ(width, 1.0f);
    // The wrap mode does not depend on blending and is set either way.
    EXPECT_EQ(texParameter(GL_TEXTURE_WRAP_S), GL_MIRRORED_REPEAT);
}

TEST_F(RenderTargetTest, TextureParametersAreLinearWithTheMaterialsWrap)
{
    RenderTarget::MaterialState material;
    material.wrapMode = GL_REPEAT;
    // Nearest first, so that the linear filter read back must come from setTextureParameters.
    RenderTarget::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    RenderTarget::setTextureParameters(material);
    EXPECT_EQ(texParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(texParameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(texParameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(texParameter(GL_TEXTURE_WRAP_T), GL_REPEAT);
}

TEST_F(RenderTargetTest, TextureImageAndSubImageRoundTrip)
{
    const unsigned char pixels[2 * 2 * 4] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160};
    RenderTarget::texImage2D(GL_TEXTURE_2D, {GL_RGBA8, 2, 2, GL_RGBA, pixels});
    const unsigned char patch[4] = {1, 2, 3, 4};
    // Replaces the single texel at (1, 1). In a 2 by 2 RGBA image it starts at byte (1 * 2 + 1) *
    // 4 = 12.
    RenderTarget::texSubImage2D(GL_TEXTURE_2D, 0, {1, 1}, {1, 1}, GL_RGBA, GL_UNSIGNED_BYTE, patch);
    unsigned char back[16] = {};
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, back);
    EXPECT_EQ(back[0], 10);
    // Byte 7 is the alpha of texel (1, 0), which the patch must not touch.
    EXPECT_EQ(back[7], 80);
    EXPECT_EQ(back[12], 1);
    EXPECT_EQ(back[15], 4);
}

TEST_F(RenderTargetTest, AfterRendererResetsTheRendererState)
{
    RenderTarget::beforeRenderer();
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    uint32_t program = KRN::Test::buildProgram(KRN::Test::PlainVertexShader, KRN::Test::PlainFragmentShader);
    RenderTarget::setShaderProgram(program);
    RenderTarget::enableTexturing();
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    // Blending, the client arrays and the colour are dirtied with plain GL calls, since
    // afterRenderer has to reset them no matter who changed them.
    glEnable(GL_BLEND);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glColor4f(0.5f, 0.25f, 0.0f, 0.0f);

    RenderTarget::afterRenderer();
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_EQ(KRN::Test::integerv(GL_CURRENT_PROGRAM), 0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
    GLfloat colour[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    // Back to opaque white, so that later fixed-function drawing is not tinted by the last colour.
    EXPECT_EQ(std::vector<float>(colour, colour + 4), (std::vector<float>{1, 1, 1, 1}));
    // afterRenderer has already unbound the program, so the deletion takes effect at once.
    RenderTarget::deleteShaderProgram(program);
}

TEST_F(RenderTargetTest, LinkBindsTheStandardAttributes)
{
    // The shader uses all three attributes because the linker may drop an unused one, whose
    // location would then read as -1.
    uint32_t program = KRN::Test::buildProgram(R"(#version 120
attribute vec2 a_position;
attribute vec2 a_texcoord;
attribute vec4 a_color;
varying vec4 v_color;
void main() { v_color = a_color + vec4(a_texcoord, 0.0, 0.0); gl_Position = vec4(a_position, 0.0, 1.0); }
)",
                                          R"(#version 120
varying vec4 v_color;
void main() { gl_FragColor = v_color; }
)");
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    EXPECT_TRUE(linked);
    // Vertex data can be fed by fixed index without a lookup: position 0, texture coordinate 1,
    // colour 2.
    EXPECT_EQ(RenderTarget::getAttribLocation(program, "a_position"), 0);
    EXPECT_EQ(RenderTarget::getAttribLocation(program, "a_texcoord"), 1);
    EXPECT_EQ(RenderTarget::getAttribLocation(program, "a_color"), 2);
    EXPECT_EQ(RenderTarget::getAttribLocation(program, "missing"), -1);
    EXPECT_EQ(RenderTarget::getUniformLocation(program, "missing"), -1);
    RenderTarget::deleteShaderProgram(program);
}

TEST_F(RenderTargetTest, LinkFailureLogsTheInfoLogOnceAndReturnsTheProgram)
{
    if (!logger.started())
        logger.start(true);
    std::string before = KRN::Test::readFile(logger.path());
    // The undeclared name stops the vertex shader from compiling, and linking then fails as a
    // result.
    uint32_t program = KRN::Test::buildProgram("#version 120\nvoid main() { gl_Position = broken; }\n",
                                          KRN::Test::PlainFragmentShader);
    // Failure is not signalled by a zero name: the caller still receives a program object and has
    // to delete it.
    EXPECT_NE(program, 0u);
    EXPECT_TRUE(glIsProgram(program));
    std::string log = KRN::Test::readFile(logger.path()).substr(before.size());
    EXPECT_EQ(log.rfind("Link log: ", 0), 0u) << log;
    // Searching from index 1 skips the entry at the start, so any hit would be a second report.
    EXPECT_EQ(log.find("Link log: ", 1), std::string::npos) << log;
    RenderTarget::deleteShaderProgram(program);
}

TEST_F(RenderTargetTest, UniformsReachTheProgram)
{
    // Every uniform feeds an output, because the linker may remove unused ones. A removed uniform
    // has location -1, and GL silently ignores values sent there.
    uint32_t program = KRN::Test::buildProgram(R"(#version 120
attribute vec2 a_position;
uniform float u_f;
uniform vec2 u_v2;
uniform vec3 u_v3;
uniform int u_i;
uniform float u_fa[2];
uniform vec2 u_v2a[2];
uniform vec4 u_v4a[2];
uniform mat3 u_m3;
uniform mat4 u_m4;
uniform mat4 u_mv;
varying vec4 v;
void main() {
    v = vec4(u_f + u_v2.x + u_v3.z + float(u_i) + u_fa[1] + u_v2a[1].y + u_v4a[1].w + u_m3[0][1] + u_m4[1][0], 0.0, 0.0, 0.0);
    gl_Position = u_mv * vec4(a_position, 0.0, 1.0);
}
)",
                                          R"(#version 120
uniform vec4 u_color;
varying vec4 v;
void main() { gl_FragColor = u_color + v; }
)");
    // The setters take no program and act on the current one, so this must precede them.
    RenderTarget::setShaderProgram(program);
    auto at = [&](const char* name) { return RenderTarget::getUniformLocation(program, name); };
    auto readFloats = [&](const char* name, int n) {
        // glGetUniformfv writes as many floats as the uniform has, up to 16 for a mat4, whatever n
        // says. The buffer is therefore always 16 long and is cut to n afterwards.
        std::vector<float> out(16);
        glGetUniformfv(program, at(name), out.data());
        out.resize(size_t(n));
        return out;
    };
    RenderTarget::setUniform1f(at("u_f"), 1.5f);
    RenderTarget::setUniform2f(at("u_v2"), 1, 2);
    RenderTarget::setUniform3f(at("u_v3"), 1, 2, 3);
    RenderTarget::setUniform4f(at("u_color"), 1, 2, 3, 4);
    RenderTarget::setUniform1i(at("u_i"), 7);
    const float fa[2] = {5, 6};
    RenderTarget::setUniform1fv(at("u_fa"), 2, fa);
    const float v2a[4] = {1, 2, 3, 4};
    RenderTarget::setUniform2fv(at("u_v2a"), 2, v2a);
    const float v4a[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    RenderTarget::setUniform4fv(at("u_v4a"), 2, v4a);
    const float m3[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // With transpose on, the input is read row by row: the rows 1 2 3, 4 5 6, 7 8 9 are stored as
    // the columns 1 4 7, 2 5 8, 3 6 9.
    RenderTarget::setUniformMatrix3fv(at("u_m3"), 1, true, m3);
    float m4[16];
    for (int i = 0; i < 16; ++i)
        m4[i] = float(i);
    RenderTarget::setUniformMatrix4fv(at("u_m4"), 1, false, m4);
    // This setter has no transpose argument; the values must arrive in the order given.
    RenderTarget::setVertexUniformMatrix4fv(at("u_mv"), m4);

    EXPECT_EQ(readFloats("u_f", 1), (std::vector<float>{1.5f}));
    EXPECT_EQ(readFloats("u_v2", 2), (std::vector<float>{1, 2}));
    EXPECT_EQ(readFloats("u_v3", 3), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(readFloats("u_color", 4), (std::vector<float>{1, 2, 3, 4}));
    GLint i = 0;
    glGetUniformiv(program, at("u_i"), &i);
    EXPECT_EQ(i, 7);
    // Reading the second element shows that the count of 2 was honoured and not just the first
    // value sent.
    EXPECT_EQ(readFloats("u_fa[1]", 1), (std::vector<float>{6}));
    EXPECT_EQ(readFloats("u_v2a[1]", 2), (std::vector<float>{3, 4}));
    EXPECT_EQ(readFloats("u_v4a[1]", 4), (std::vector<float>{5, 6, 7, 8}));
    EXPECT_EQ(readFloats("u_m3", 9), (std::vector<float>{1, 4, 7, 2, 5, 8, 3, 6, 9})); // transposed
    EXPECT_EQ(readFloats("u_m4", 16), std::vector<float>(m4, m4 + 16));
    EXPECT_EQ(readFloats("u_mv", 16), std::vector<float>(m4, m4 + 16));
    // Unbound first, as a program in use would outlive its deletion.
    RenderTarget::setShaderProgram(0);
    RenderTarget::deleteShaderProgram(program);
}

} // namespace
