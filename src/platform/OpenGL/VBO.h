#pragma once

#include <cstdint>

namespace KRN {

// One GL vertex buffer of floats with upload on demand. A static-draw buffer
// uploads at its first activation and again only after setUploadPending (the
// render manager calls it when it has emptied the pool the buffer draws);
// a stream-draw buffer uploads at every activation.
class VBO {
public:
    static constexpr uint32_t StaticDraw = 0x88E4; // GL_STATIC_DRAW
    static constexpr uint32_t StreamDraw = 0x88E0; // GL_STREAM_DRAW

    // `capacity` is not used: the store is sized at each upload.
    VBO(uint32_t usage, uint32_t capacity);
    ~VBO();
    VBO(const VBO&) = delete;
    VBO& operator=(const VBO&) = delete;

    void bind() const;
    // Records the counts and binds the buffer; when an upload is pending,
    // re-specifies the store with floatCount floats and fills it from data.
    void activate(uint32_t floatCount, uint32_t floatsPerVertex, const float* data);

    void drawArrays(uint32_t mode, int first, int count) const;
    // Unsigned 16-bit indices from client memory.
    void drawElements(uint32_t mode, int count, const uint16_t* indices) const;
    // Unsigned 32-bit indices from client memory (render data past 65,535 vertices).
    void drawElements(uint32_t mode, int count, const uint32_t* indices) const;
    // Through ARB_draw_instanced; draws nothing where the driver lacks it
    // (see instancingAvailable).
    void drawArraysInstanced(uint32_t mode, int first, int count, int instances) const;
    static bool instancingAvailable();

    void setUploadPending() { m_uploadPending = true; }
    bool uploadPending() const { return m_uploadPending; }
    uint32_t name() const { return m_buffer; }
    uint32_t floatCount() const { return m_floatCount; }
    uint32_t floatsPerVertex() const { return m_floatsPerVertex; }
    uint32_t usage() const { return m_usage; }

private:
    uint32_t m_buffer = 0;
    uint32_t m_floatCount = 0;
    uint32_t m_floatsPerVertex = 0;
    uint32_t m_usage;
    bool m_uploadPending = true;
};

} // namespace KRN
