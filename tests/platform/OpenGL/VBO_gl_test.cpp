#include "platform/OpenGL/VBO.h"

#include "GLTestHelpers.h"
#include "platform/OpenGL/Framebuffer.h"

#include <vector>

using namespace KRN;
using KRN::Test::Pixel;

namespace {

std::vector<float> bufferContents(const VBO& vbo)
{
    vbo.bind();
    GLint bytes = 0;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
    std::vector<float> data(size_t(bytes) / sizeof(float));
    if (bytes > 0)
        glGetBufferSubData(GL_ARRAY_BUFFER, 0, bytes, data.data());
    return data;
}

using VBOTest = KRN::Test::GLTest;

TEST_F(VBOTest, StaticBufferUploadsOnceUntilMarkedPending)
{
    VBO vbo(VBO::StaticDraw, 1024);
    ASSERT_NE(vbo.name(), 0u);
    EXPECT_TRUE(vbo.uploadPending());
    const std::vector<float> first = {1, 2, 3, 4, 5, 6};
    vbo.activate(6, 2, first.data());
    EXPECT_EQ(KRN::Test::integerv(GL_ARRAY_BUFFER_BINDING), int(vbo.name()));
    EXPECT_FALSE(vbo.uploadPending());
    EXPECT_EQ(vbo.floatCount(), 6u);
    EXPECT_EQ(vbo.floatsPerVertex(), 2u);
    EXPECT_EQ(bufferContents(vbo), first);
    GLint usage = 0;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_USAGE, &usage);
    EXPECT_EQ(usage, GL_STATIC_DRAW);

    const std::vector<float> second = {9, 8, 7, 6, 5, 4, 3, 2};
    vbo.activate(8, 2, second.data());
    EXPECT_EQ(bufferContents(vbo), first); // not uploaded again
    EXPECT_EQ(vbo.floatCount(), 8u);

    vbo.setUploadPending();
    vbo.activate(8, 2, second.data());
    EXPECT_EQ(bufferContents(vbo), second);
}

TEST_F(VBOTest, StreamBufferUploadsAtEveryActivation)
{
    VBO vbo(VBO::StreamDraw, 0);
    const std::vector<float> first = {1, 2, 3};
    const std::vector<float> second = {4, 5, 6, 7, 8, 9};
    vbo.activate(3, 3, first.data());
    EXPECT_EQ(bufferContents(vbo), first);
    EXPECT_TRUE(vbo.uploadPending());
    vbo.activate(6, 3, second.data());
    EXPECT_EQ(bufferContents(vbo), second);
}

TEST_F(VBOTest, ZeroFloatsLeaveAnEmptyStore)
{
    VBO vbo(VBO::StreamDraw, 0);
    const std::vector<float> data = {1, 2, 3, 4};
    vbo.activate(4, 2, data.data());
    vbo.activate(0, 2, nullptr);
    EXPECT_TRUE(bufferContents(vbo).empty());
}

class VBODrawTest : public KRN::Test::GLTest {
protected:
    void SetUp() override
    {
        KRN::Test::GLTest::SetUp();
        Framebuffer::setTextureSource(&source);
        fb = std::make_unique<Framebuffer>(glm::ivec2(16, 8), 1, FixedSymbolize("draw"), false, 4);
        fb->activate({0, 0, 16, 8});
        Framebuffer::clear({0, 0, 0, 1});
    }

    void TearDown() override
    {
        RenderTarget::disableVertexAttrib(0);
        RenderTarget::setShaderProgram(0);
        if (program)
            RenderTarget::deleteShaderProgram(program);
        fb.reset();
        Framebuffer::setTextureSource(nullptr);
        KRN::Test::GLTest::TearDown();
    }

    void useProgram(const char* vertex)
    {
        program = KRN::Test::buildProgram(vertex, KRN::Test::PlainFragmentShader);
        RenderTarget::setShaderProgram(program);
        RenderTarget::setUniform4f(RenderTarget::getUniformLocation(program, "u_color"), 1, 0, 0, 1);
    }

    // x y of the left half of the target, as two triangles and as a strip of four.
    const std::vector<float> leftHalf = {-1, -1, 0, -1, 0, 1, -1, -1, 0, 1, -1, 1};
    const std::vector<float> leftQuad = {-1, -1, 0, -1, 0, 1, -1, 1};

    KRN::Test::GLTextureSource source;
    std::unique_ptr<Framebuffer> fb;
    uint32_t program = 0;
};

TEST_F(VBODrawTest, DrawArraysUsesTheLinkedAttribute)
{
    useProgram(KRN::Test::PlainVertexShader);
    VBO vbo(VBO::StaticDraw, 0);
    vbo.activate(uint32_t(leftHalf.size()), 2, leftHalf.data());
    RenderTarget::linkOffsetAttributeLocation(&vbo, 2, 2, 0, 0);
    RenderTarget::enableVertexAttrib(0);
    vbo.drawArrays(GL_TRIANGLES, 0, 6);
    RenderTarget::afterDraw();
    EXPECT_EQ(KRN::Test::integerv(GL_ARRAY_BUFFER_BINDING), 0);
    EXPECT_EQ(KRN::Test::readPixel(2, 4), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(KRN::Test::readPixel(13, 4), (Pixel{0, 0, 0, 255}));
}

TEST_F(VBODrawTest, AttributeOffsetAndStrideSkipOtherFloats)
{
    useProgram(KRN::Test::PlainVertexShader);
    // Each vertex: a float to skip, then x y.
    std::vector<float> interleaved;
    for (size_t i = 0; i < leftHalf.size(); i += 2)
        interleaved.insert(interleaved.end(), {42.0f, leftHalf[i] + 1.0f, leftHalf[i + 1]});
    VBO vbo(VBO::StreamDraw, 0);
    vbo.activate(uint32_t(interleaved.size()), 3, interleaved.data());
    RenderTarget::linkOffsetAttributeLocation(&vbo, 2, 3, 1, 0);
    RenderTarget::enableVertexAttrib(0);
    vbo.drawArrays(GL_TRIANGLES, 0, 6);
    EXPECT_EQ(KRN::Test::readPixel(13, 4), (Pixel{255, 0, 0, 255})); // moved to the right half
    EXPECT_EQ(KRN::Test::readPixel(2, 4), (Pixel{0, 0, 0, 255}));
}

TEST_F(VBODrawTest, DrawElementsReadsIndicesFromClientMemory)
{
    useProgram(KRN::Test::PlainVertexShader);
    VBO vbo(VBO::StaticDraw, 0);
    vbo.activate(uint32_t(leftQuad.size()), 2, leftQuad.data());
    RenderTarget::linkOffsetAttributeLocation(&vbo, 2, 2, 0, 0);
    RenderTarget::enableVertexAttrib(0);
    const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
    vbo.drawElements(GL_TRIANGLES, 6, indices);
    EXPECT_EQ(KRN::Test::readPixel(2, 1), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(KRN::Test::readPixel(2, 6), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(KRN::Test::readPixel(13, 4), (Pixel{0, 0, 0, 255}));
}

TEST_F(VBODrawTest, InstancedDrawRepeatsTheShape)
{
    ASSERT_TRUE(VBO::instancingAvailable()) << KRN::Test::GLTestContext::describe();
    useProgram(R"(#version 120
#extension GL_ARB_draw_instanced : require
attribute vec2 a_position;
void main() { gl_Position = vec4(a_position + vec2(float(gl_InstanceIDARB), 0.0), 0.0, 1.0); }
)");
    VBO vbo(VBO::StaticDraw, 0);
    vbo.activate(uint32_t(leftHalf.size()), 2, leftHalf.data());
    RenderTarget::linkOffsetAttributeLocation(&vbo, 2, 2, 0, 0);
    RenderTarget::enableVertexAttrib(0);
    vbo.drawArraysInstanced(GL_TRIANGLES, 0, 6, 2);
    EXPECT_EQ(KRN::Test::readPixel(2, 4), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(KRN::Test::readPixel(13, 4), (Pixel{255, 0, 0, 255})); // the second instance
}

} // namespace
