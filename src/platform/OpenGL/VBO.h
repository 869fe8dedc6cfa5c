#pragma once

#include <cstddef>
#include <cstdint>

namespace KRN {

// One GL buffer object of vertex floats or 32-bit indices with upload on
// demand. A static-draw buffer uploads at its first activation and again only
// after setUploadPending (the render manager calls it when it has emptied the
// pool the buffer draws); a stream-draw buffer uploads at every activation.
//
// The store is kept between uploads: it grows (to twice the need) when an
// upload does not fit and never shrinks, and a stream buffer orphans it at
// its kept size before writing, so the driver neither waits for draws that
// still read last frame's data nor allocates a store of a new size each
// frame.
class VBO {
public:
    static constexpr uint32_t StaticDraw = 0x88E4; // GL_STATIC_DRAW
    static constexpr uint32_t StreamDraw = 0x88E0; // GL_STREAM_DRAW
    enum Target : uint32_t {
        Vertices = 0x8892, // GL_ARRAY_BUFFER
        Indices = 0x8893,  // GL_ELEMENT_ARRAY_BUFFER
    };

    // `capacity` (floats or indices) sizes the store at the first upload
    // when it is larger than that upload.
    VBO(uint32_t usage, uint32_t capacity, Target target = Vertices);
    ~VBO();
    VBO(const VBO&) = delete;
    VBO& operator=(const VBO&) = delete;

    // Binds the buffer to its target.
    void bind() const;
    // Records the counts and binds the buffer; when an upload is pending,
    // writes floatCount floats from data into the store.
    void activate(uint32_t floatCount, uint32_t floatsPerVertex, const float* data);
    // The same for an index buffer: count indices.
    void activateIndices(uint32_t count, const uint32_t* data);
    // Binds the buffer and maps its first `count` floats (or indices) for
    // writing, the old contents dropped, the store grown as an upload would
    // grow it. Null where the driver maps no ranges or count is 0: upload
    // through activate then. Nothing may draw from the buffer until unmap.
    void* mapForWriting(uint32_t count);
    // Ends the writing with `count` floats (or indices) written and records
    // the counts as activate does; false when the driver lost the contents
    // meanwhile (the buffer is to be written again).
    bool unmap(uint32_t count, uint32_t floatsPerVertex);
    static bool mappingAvailable();

    void drawArrays(uint32_t mode, int first, int count) const;
    // Indices from client memory (no index buffer bound while they draw).
    void drawElements(uint32_t mode, int count, const uint16_t* indices) const;
    void drawElements(uint32_t mode, int count, const uint32_t* indices) const;
    // count 32-bit indices of the bound index buffer, from index `first` on.
    static void drawIndexed(uint32_t mode, int count, uint32_t first);
    // Through ARB_draw_instanced; draws nothing where the driver lacks it
    // (see instancingAvailable).
    void drawArraysInstanced(uint32_t mode, int first, int count, int instances) const;
    static bool instancingAvailable();
    // No index buffer bound: client-memory indices work again.
    static void unbindIndices();

    void setUploadPending() { m_uploadPending = true; }
    bool uploadPending() const { return m_uploadPending; }
    uint32_t name() const { return m_buffer; }
    // Floats (or indices) of the last activation.
    uint32_t floatCount() const { return m_floatCount; }
    uint32_t floatsPerVertex() const { return m_floatsPerVertex; }
    uint32_t usage() const { return m_usage; }
    Target target() const { return m_target; }
    // Bytes of the kept store.
    size_t storeBytes() const { return m_storeBytes; }

private:
    void upload(const void* data, size_t bytes);
    // Gives the bound buffer a store of at least `bytes`.
    void reserveStore(size_t bytes);

    uint32_t m_buffer = 0;
    uint32_t m_floatCount = 0;
    uint32_t m_floatsPerVertex = 0;
    uint32_t m_usage;
    Target m_target;
    size_t m_storeBytes = 0;
    size_t m_initialBytes = 0;
    bool m_uploadPending = true;
};

} // namespace KRN
