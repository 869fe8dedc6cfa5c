/*
 * These tests drive a vertex or index buffer through its life against a real GL context and check
 * the result from GL's side, not only from the object's own getters. The first group fills buffers
 * through activation or mapping, then reads the store back and compares sizes and floats. The
 * second group draws into a small off-screen target and reads pixels, red where the shape lies and
 * black elsewhere. Both lean on GL's current bindings, so the order of bind, fill, link and draw
 * matters.
 */
#include "platform/OpenGL/VBO.h"

#include "GLTestHelpers.h"
#include "platform/OpenGL/Framebuffer.h"

#include <cstring>
#include <memory>
#include <vector>

using namespace KRN;
using KRN::Test::Pixel;

namespace {

// The first `count` floats of the buffer's store (by default as many as the
// last activation named).
std::vector<float> bufferContents(const VBO& vbo, size_t count = size_t(-1))
{
    // GL reads from whatever is bound to the target, so the buffer is bound first; it stays bound
    // afterwards, and callers may query the binding point directly.
    vbo.bind();
    std::vector<float> data(count == size_t(-1) ? vbo.floatCount() : count);
    // An empty vector has no storage to read into, so a count of zero skips the GL call.
    if (!data.empty())
        glGetBufferSubData(vbo.target(), 0, GLsizeiptr(data.size() * sizeof(float)), data.data());
    return data;
}

// Asks GL for the allocated size in bytes, independently of what storeBytes() reports, so the
// tests can compare the two.
GLint storeSize(const VBO& vbo)
{
    vbo.bind();
    GLint bytes = 0;
    glGetBufferParameteriv(vbo.target(), GL_BUFFER_SIZE, &bytes);
    return bytes;
}

using VBOTest = KRN::Test::GLTest;

TEST_F(VBOTest, StaticBufferUploadsOnceUntilMarkedPending)
{
    VBO vbo(VBO::StaticDraw, 1024);
    ASSERT_NE(vbo.name(), 0u);
    EXPECT_TRUE(vbo.uploadPending());
    const std::vector<float> first = {1, 2, 3, 4, 5, 6};
    // Six floats at two per vertex describe three vertices.
    vbo.activate(6, 2, first.data());
    EXPECT_EQ(KRN::Test::integerv(GL_ARRAY_BUFFER_BINDING), int(vbo.name()));
    EXPECT_FALSE(vbo.uploadPending());
    EXPECT_EQ(vbo.floatCount(), 6u);
    EXPECT_EQ(vbo.floatsPerVertex(), 2u);
    EXPECT_EQ(bufferContents(vbo), first);
    GLint usage = 0;
    // Works on the binding point, relying on bufferContents() above having left this buffer bound.
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_USAGE, &usage);
    EXPECT_EQ(usage, GL_STATIC_DRAW);

    const std::vector<float> second = {9, 8, 7, 6, 5, 4, 3, 2};
    vbo.activate(8, 2, second.data());
    // The activation recorded eight floats but uploaded none, so the read is limited to the six
    // that were really written.
    EXPECT_EQ(bufferContents(vbo, first.size()), first); // not uploaded again
    EXPECT_EQ(vbo.floatCount(), 8u);

    // Marking the buffer pending makes the next activation upload even though the static buffer
    // was already filled.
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
    // A stream buffer stays pending after an upload, which is why the next activation replaces the
    // contents without being asked.
    EXPECT_TRUE(vbo.uploadPending());
    vbo.activate(6, 3, second.data());
    EXPECT_EQ(bufferContents(vbo), second);
}

TEST_F(VBOTest, ZeroFloatsUploadNothingAndKeepTheStore)
{
    VBO vbo(VBO::StreamDraw, 0);
    const std::vector<float> data = {1, 2, 3, 4};
    vbo.activate(4, 2, data.data());
    const GLint kept = storeSize(vbo);
    // Null data is accepted here because the count is zero; the recorded count drops to zero while
    // the allocation remains.
    vbo.activate(0, 2, nullptr);
    EXPECT_EQ(vbo.floatCount(), 0u);
    EXPECT_TRUE(bufferContents(vbo).empty());
    EXPECT_EQ(storeSize(vbo), kept);
}

// The store is specified only when an upload does not fit; smaller uploads
// write into it, so a frame's upload allocates nothing once the store has
// grown to the frame's size.
TEST_F(VBOTest, StoreGrowsOnlyWhenAnUploadDoesNotFit)
{
    struct Case {
        uint32_t usage;
        VBO::Target target;
    };
    for (const Case& c : {Case{VBO::StreamDraw, VBO::Vertices}, Case{VBO::StreamDraw, VBO::Indices},
                          Case{VBO::StaticDraw, VBO::Vertices}}) {
        SCOPED_TRACE(c.target == VBO::Indices ? "indices" : c.usage == VBO::StaticDraw ? "static" : "stream");
        VBO vbo(c.usage, 0, c.target);
        // Each upload starts from a different value (1, 500, 9000), so floats left from an earlier
        // upload cannot pass for the new ones.
        auto upload = [&](size_t count, float first) {
            std::vector<float> data(count);
            for (size_t i = 0; i < count; ++i)
                data[i] = first + float(i);
            // Without this the static case would upload only the first time.
            vbo.setUploadPending();
            if (c.target == VBO::Indices) {
                // The same 32-bit patterns as indices: read back, they compare bit for bit.
                std::vector<uint32_t> indices(count);
                std::memcpy(indices.data(), data.data(), count * sizeof(float));
                vbo.activateIndices(uint32_t(count), indices.data());
            } else {
                vbo.activate(uint32_t(count), 1, data.data());
            }
            // The read covers floatCount() elements, so this also checks that index activation
            // records its count.
            EXPECT_EQ(bufferContents(vbo), data);
            EXPECT_EQ(size_t(storeSize(vbo)), vbo.storeBytes());
        };
        // 100 floats need 400 bytes; the 60 that follow need 240 and fit, so the store keeps its
        // size; 5000 need 20000 and force it to grow.
        upload(100, 1);
        const size_t first = vbo.storeBytes();
        EXPECT_GE(first, 400u);
        upload(60, 500);
        EXPECT_EQ(vbo.storeBytes(), first);
        upload(5000, 9000);
        EXPECT_GE(vbo.storeBytes(), 20000u);
    }
}

// What is written into the mapped store is what the buffer holds after
// unmap; the store grows as an upload's would and is kept for smaller writes.
TEST_F(VBOTest, MappedWritesReachTheStore)
{
    ASSERT_TRUE(VBO::mappingAvailable()) << KRN::Test::GLTestContext::describe();
    for (const VBO::Target target : {VBO::Vertices, VBO::Indices}) {
        SCOPED_TRACE(target == VBO::Indices ? "indices" : "vertices");
        VBO vbo(VBO::StreamDraw, 0, target);
        // Mapping zero elements yields null rather than a pointer.
        EXPECT_EQ(vbo.mapForWriting(0), nullptr);
        std::vector<size_t> stores;
        for (const uint32_t count : {100u, 60u, 5000u}) {
            auto* out = static_cast<float*>(vbo.mapForWriting(count));
            ASSERT_NE(out, nullptr);
            // Mapping leaves the buffer bound to its own target.
            EXPECT_EQ(KRN::Test::integerv(target == VBO::Indices ? GL_ELEMENT_ARRAY_BUFFER_BINDING
                                                                 : GL_ARRAY_BUFFER_BINDING),
                      int(vbo.name()));
            std::vector<float> data(count);
            for (uint32_t i = 0; i < count; ++i)
                data[i] = float(count) + float(i);
            // The expected values stay in a separate vector because the mapped pointer must not be
            // used once the buffer is unmapped.
            std::copy(data.begin(), data.end(), out);
            // The count and floats per vertex are handed over at unmap, which records them as
            // activation does.
            EXPECT_TRUE(vbo.unmap(count, 1));
            EXPECT_EQ(vbo.floatCount(), count);
            EXPECT_EQ(bufferContents(vbo), data);
            EXPECT_EQ(size_t(storeSize(vbo)), vbo.storeBytes());
            EXPECT_GE(vbo.storeBytes(), size_t(count) * 4);
            stores.push_back(vbo.storeBytes());
        }
        ASSERT_EQ(stores.size(), 3u);
        EXPECT_EQ(stores[1], stores[0]);
    }
}

// Each test gets a 16 by 8 target cleared to opaque black. Clip-space x from -1 to 0 covers pixel
// columns 0 to 7, so column 2 lies in the left half and column 13 in the right.
class VBODrawTest : public KRN::Test::GLTest {
protected:
    void SetUp() override
    {
        KRN::Test::GLTest::SetUp();
        // Set before the framebuffer is built and withdrawn in TearDown only after it is
        // destroyed, so the source is in place for the framebuffer's whole life.
        Framebuffer::setTextureSource(&source);
        fb = std::make_unique<Framebuffer>(glm::ivec2(16, 8), 1, FixedSymbolize("draw"), false, 4);
        fb->activate({0, 0, 16, 8});
        Framebuffer::clear({0, 0, 0, 1});
    }

    void TearDown() override
    {
        // GL state is released before the objects it refers to, and the base class comes last
        // because the deletions still need its context. Switching to program 0 first lets the
        // deletion take effect at once.
        RenderTarget::disableVertexAttrib(0);
        RenderTarget::setShaderProgram(0);
        // Still zero when a test stops before building a program.
        if (program)
            RenderTarget::deleteShaderProgram(program);
        fb.reset();
        Framebuffer::setTextureSource(nullptr);
        KRN::Test::GLTest::TearDown();
    }

    // Keeps the program's name for TearDown, which deletes just the last one, so call it once per
    // test.
    void useProgram(const char* vertex)
    {
        program = KRN::Test::buildProgram(vertex, KRN::Test::PlainFragmentShader);
        RenderTarget::setShaderProgram(program);
        // A uniform is set on the current program, so this has to follow setShaderProgram(). The
        // colour is opaque red.
        RenderTarget::setUniform4f(RenderTarget::getUniformLocation(program, "u_color"), 1, 0, 0, 1);
    }

    // The plain program and the left quad's corners in a buffer of that
    // usage, linked to attribute 0: ready for indexed draws.
    std::unique_ptr<VBO> leftQuadBuffer(uint32_t usage)
    {
        useProgram(KRN::Test::PlainVertexShader);
        auto vbo = std::make_unique<VBO>(usage, 0);
        vbo->activate(uint32_t(leftQuad.size()), 2, leftQuad.data());
        RenderTarget::linkOffsetAttributeLocation(vbo.get(), 2, 2, 0, 0);
        RenderTarget::enableVertexAttrib(0);
        return vbo;
    }

    // x y of the left half of the target, as two triangles and as a strip of four.
    const std::vector<float> leftHalf = {-1, -1, 0, -1, 0, 1, -1, -1, 0, 1, -1, 1};
    // Indexed as 0 1 2 and 0 2 3, these four corners give the same six positions as leftHalf.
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
    // Twelve floats at two per vertex make the six vertices drawn.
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
    // The first vertex becomes 42, 0, -1: adding 1 to x moves the shape from -1..0 to 0..1, the
    // right half.
    for (size_t i = 0; i < leftHalf.size(); i += 2)
        interleaved.insert(interleaved.end(), {42.0f, leftHalf[i] + 1.0f, leftHalf[i + 1]});
    VBO vbo(VBO::StreamDraw, 0);
    vbo.activate(uint32_t(interleaved.size()), 3, interleaved.data());
    // Two floats are read per vertex, with a stride of three floats and an offset of one, so the
    // 42 is never taken as a coordinate.
    RenderTarget::linkOffsetAttributeLocation(&vbo, 2, 3, 1, 0);
    RenderTarget::enableVertexAttrib(0);
    vbo.drawArrays(GL_TRIANGLES, 0, 6);
    EXPECT_EQ(KRN::Test::readPixel(13, 4), (Pixel{255, 0, 0, 255})); // moved to the right half
    EXPECT_EQ(KRN::Test::readPixel(2, 4), (Pixel{0, 0, 0, 255}));
}

TEST_F(VBODrawTest, DrawElementsReadsIndicesFromClientMemory)
{
    const std::unique_ptr<VBO> vbo = leftQuadBuffer(VBO::StaticDraw);
    const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
    vbo->drawElements(GL_TRIANGLES, 6, indices);
    // Rows 1 and 6 of column 2 fall on opposite sides of the quad's diagonal, so both triangles
    // must have been drawn.
    EXPECT_EQ(KRN::Test::readPixel(2, 1), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(KRN::Test::readPixel(2, 6), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(KRN::Test::readPixel(13, 4), (Pixel{0, 0, 0, 255}));
}

TEST_F(VBODrawTest, DrawIndexedReadsTheBoundIndexBufferFromItsOffset)
{
    const std::unique_ptr<VBO> vbo = leftQuadBuffer(VBO::StreamDraw);
    // Three indices that draw nothing, then the quad's two triangles.
    const uint32_t indices[] = {0, 0, 0, 0, 1, 2, 0, 2, 3};
    VBO indexBuffer(VBO::StreamDraw, 0, VBO::Indices);
    indexBuffer.activateIndices(9, indices);
    EXPECT_EQ(KRN::Test::integerv(GL_ELEMENT_ARRAY_BUFFER_BINDING), int(indexBuffer.name()));
    // Draws six indices starting at the fourth. Starting at the first would draw 0 0 0 and 0 1 2,
    // leaving the second triangle's pixel black.
    VBO::drawIndexed(GL_TRIANGLES, 6, 3);
    EXPECT_EQ(KRN::Test::readPixel(2, 1), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(KRN::Test::readPixel(2, 6), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(KRN::Test::readPixel(13, 4), (Pixel{0, 0, 0, 255}));

    // Client-memory indices draw with the index buffer still bound, and the
    // frame's end leaves no index buffer bound.
    Framebuffer::clear({0, 0, 0, 1});
    indexBuffer.bind();
    const uint16_t clientIndices[] = {0, 1, 2, 0, 2, 3};
    vbo->drawElements(GL_TRIANGLES, 6, clientIndices);
    EXPECT_EQ(KRN::Test::readPixel(2, 1), (Pixel{255, 0, 0, 255}));
    // Bound again so that afterDraw() has an index buffer to unbind, whatever the draw above left
    // behind.
    indexBuffer.bind();
    RenderTarget::afterDraw();
    EXPECT_EQ(KRN::Test::integerv(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
}

TEST_F(VBODrawTest, InstancedDrawRepeatsTheShape)
{
    ASSERT_TRUE(VBO::instancingAvailable()) << KRN::Test::GLTestContext::describe();
    // The shader shifts each instance right by its number: instance 0 covers x from -1 to 0 and
    // instance 1 covers 0 to 1.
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
